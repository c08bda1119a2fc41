// What the resolver answers where the compiler's warnings cannot prove it (fields of
// record constants, which fpc never reports) or where the answer must be none: types
// that name themselves, bases whose type is not known, overloads that cannot be told
// apart. The rules fpc proves are checked by check_links.py on the fixtures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pascal/declaration_parser.h"
#include "resolve/name_resolver.h"

namespace codeglow::resolve {
namespace {

using pascal::CompilerMode;
using pascal::Declaration;
using pascal::Reference;
using pascal::SourceModel;

struct ResolveCase {
    const char* name;
    const char* source;
    /// "Name@line -> Name@line" for a use and its declaration, "Name@line -> none".
    std::vector<std::string> answers;
};

/// "X@3": the answer for every use of a name on a line.
std::string PlaceOf(std::string_view name, std::uint32_t line) {
    return std::string(name) + "@" + std::to_string(line);
}

std::vector<std::string> Answers(const SourceModel& model, const std::vector<std::string>& asked) {
    ModelSet set;
    set.models = {&model};
    Resolver resolver = MakeResolver(set);
    std::vector<std::string> answers;
    for (const std::string& question : asked) {
        const std::string use = question.substr(0, question.find(" -> "));
        std::string answer = use + " -> (no such use)";
        for (std::uint32_t r = 0; r < model.references.size(); ++r) {
            const Reference& ref = model.references[r];
            if (ref.reach == pascal::Reach::Declaring || PlaceOf(ref.name, ref.pos.line) != use) {
                continue;
            }
            const Target t = ResolveReference(resolver, 0, r);
            if (!t.found()) {
                answer = use + " -> none";
            } else {
                const Declaration& decl = model.declarations[t.declaration];
                answer = use + " -> " + PlaceOf(decl.name, decl.pos.line);
            }
        }
        answers.push_back(answer);
    }
    return answers;
}

class Resolving : public testing::TestWithParam<ResolveCase> {};

TEST_P(Resolving, AnswersAsTheCompilerWouldOrNotAtAll) {
    pascal::ParseOptions options;
    options.conditions = pascal::StartConditionals({}, CompilerMode::ObjFpc);
    const SourceModel model = pascal::ParseSource(GetParam().source, options);
    EXPECT_EQ(Answers(model, GetParam().answers), GetParam().answers);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Resolving, testing::Values(
    ResolveCase{"record_constants_name_their_types_fields", R"(program P;
type
  TPoint = record X, Y: Integer; end;
  TLine = record A, B: TPoint; end;
const
  Origin: TPoint = (X: 0; Y: 0);
  Corners: array[0..1] of TPoint = ((X: 1; Y: 2), (X: 3; Y: 4));
var
  Line: TLine = (A: (X: 5; Y: 6); B: (X: 7; Y: 8));
begin end.)",
        {"X@6 -> X@3", "Y@6 -> Y@3", "X@7 -> X@3", "A@9 -> A@4", "X@9 -> X@3",
         "B@9 -> B@4"}},
    ResolveCase{"self_reaches_the_methods_class", R"(program P;
type
  TCounter = class
    Count: Integer;
    procedure Bump;
  end;
procedure TCounter.Bump;
begin
  Self.Count := 1;
end;
begin end.)",
        {"Count@9 -> Count@4"}},
    ResolveCase{"types_that_name_themselves_give_nothing", R"(program P;
type
  TA = TB;
  TB = TA;
  TC = class(TC)
    procedure Run;
  end;
var
  A: TA;
  C: TC;
begin
  A.X := 1;
  C.Run;
  C.Missing;
end.)",
        {"X@12 -> none", "Run@13 -> Run@6", "Missing@14 -> none"}},
    ResolveCase{"nothing_after_a_type_not_known", R"(program P;
var
  V: TNowhere;
  Count: Integer;
begin
  V.Count := 1;
  Count := 2;
end.)",
        {"Count@6 -> none", "Count@7 -> Count@4"}},
    ResolveCase{"overloads_not_told_apart_give_nothing", R"(program P;
procedure Put(A: TOne); overload; begin end;
procedure Put(B: TTwo); overload; begin end;
procedure Put(A, B: Integer); overload; begin end;
begin
  Put(Unknown);
  Put(1, 2);
end.)",
        {"Put@6 -> none", "Put@7 -> Put@4"}},
    ResolveCase{"a_name_declared_past_reason_gives_nothing", []() {
        // An include of itself can declare one name hundreds of times in one scope.
        static std::string source = "program P;\n";
        for (int i = 0; i < 200; ++i) {
            source += "procedure F(A: Integer); overload; begin end;\n";
        }
        source += "begin\n  F(1);\nend.";
        return source.c_str();
    }(),
        {"F@203 -> none"}}),
    [](const testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace codeglow::resolve
