// libFuzzer target: parses its input as a Pascal source, in a mode its first byte chooses,
// every include directive reading a piece of the input again (so includes nest, and cycle
// up to the depth limit), and aborts when the model does not hold together, when the
// lexer and the highlighter's scan disagree on the input, or when the name resolver, with
// every unit name meaning the input itself, answers a name with a declaration of another.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codeglow/ascii_case.h"
#include "pascal/declaration_parser.h"
#include "pascal/model_check.h"
#include "pascal/scan_agreement.h"
#include "resolve/name_resolver.h"

namespace {

using namespace codeglow::pascal;

// An include file: the input from an offset its name chooses.
IncludeText PieceOfInput(void* context, std::string_view name, std::uint16_t) {
    const std::string_view input = *static_cast<const std::string_view*>(context);
    if (name.empty() || input.empty()) {
        return {};
    }
    const std::size_t from = static_cast<unsigned char>(name[0]) * 7u % input.size();
    return {name[0] != '!', input.substr(from)};
}

void Fail(std::string_view what, const std::string& problem, std::string_view input) {
    std::fprintf(stderr, "%.*s: %s\nsource: %.*s\n", static_cast<int>(what.size()), what.data(),
                 problem.c_str(), static_cast<int>(input.size() < 2000 ? input.size() : 2000),
                 input.data());
    std::abort();
}

std::uint32_t EveryUnitIsTheInput(void*, std::uint32_t, std::string_view) {
    return 0;
}

void ResolveEveryName(const SourceModel& model, std::string_view input) {
    codeglow::resolve::ModelSet set;
    set.models = {&model};
    set.findUnit = EveryUnitIsTheInput;
    codeglow::resolve::Resolver resolver = codeglow::resolve::MakeResolver(set);
    for (std::uint32_t r = 0; r < model.references.size(); ++r) {
        const codeglow::resolve::Target t = codeglow::resolve::ResolveReference(resolver, 0, r);
        if (!t.found()) {
            continue;
        }
        const Declaration& decl = model.declarations[t.declaration];
        const Reference& ref = model.references[r];
        if (ref.reach == Reach::BareInherited) {
            // The word of a bare "inherited;" names the ancestor's method of the method it
            // stands in, whatever that one is called.
            if (decl.kind != DeclKind::Method) {
                Fail("resolver", "inherited answered with " + std::string(decl.name), input);
            }
            continue;
        }
        if (decl.kind != DeclKind::Module &&
            !codeglow::EqualsIgnoringAsciiCase(decl.name, ref.name)) {
            Fail("resolver", std::string(ref.name) + " answered with " + std::string(decl.name),
                 input);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto mode = static_cast<CompilerMode>(size > 0 ? data[0] % 7 : 0);
    ParseOptions options;
    options.conditions = StartConditionals({"fpc", "unix"}, mode);
    options.lex.readInclude = PieceOfInput;
    options.lex.includeContext = &input;
    options.lex.maxIncludeDepth = 4;
    static SourceModel model;  // reused, as a run over a tree reuses it
    ParseSource(input, options, model);
    const std::string problem = ModelProblem(model);
    if (!problem.empty()) {
        Fail("model", problem, input);
    }
    const std::string disagreement = ScanDisagreement(input);
    if (!disagreement.empty()) {
        Fail("lexer and highlighter disagree", disagreement, input);
    }
    ResolveEveryName(model, input);
    return 0;
}
