// The name index finds in a scope exactly the declarations a walk of the model's
// declarations finds, in source order, whatever case a name is asked in: on a unit with
// many scopes, overloads and names that differ only in case, so that scopes and hashes
// share slots of the index's table.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codeglow/ascii_case.h"
#include "pascal/declaration_parser.h"
#include "resolve/name_index.h"

namespace codeglow::resolve {
namespace {

// A unit of records with fields, overloaded routines with locals, and enumerations, some
// names shared between scopes and spelt in another case.
std::string ManyScopes() {
    std::string text = "unit Many;\n{$mode objfpc}\ninterface\nuses Classes, SysUtils;\ntype\n";
    for (int r = 0; r < 60; ++r) {
        text += "  TRec" + std::to_string(r) + " = record\n";
        for (int f = 0; f < 12; ++f) {
            text += "    Field" + std::to_string(f) + (f % 3 == 0 ? ", FIELD_X" : "") +
                    std::to_string(f) + ": Integer;\n";
        }
        text += "  end;\n";
        text += "  TKind" + std::to_string(r) + " = (kA" + std::to_string(r) + ", kB" +
                std::to_string(r) + ");\n";
    }
    text += "implementation\n";
    for (int p = 0; p < 80; ++p) {
        const std::string name = p % 2 == 0 ? "Overloaded" : "OVERLOADED";
        text += "procedure " + name + "(A" + std::to_string(p) + ": Integer" +
                std::string(static_cast<std::size_t>(p % 5), ';') + (p % 5 != 0 ? " B: Byte" : "") +
                "); overload;\nvar\n  i, Local" + std::to_string(p % 7) +
                ", field1: Integer;\nbegin\nend;\n";
    }
    text += "end.\n";
    return text;
}

TEST(NameIndex, FindsWhatAWalkOfTheDeclarationsFindsInEveryScope) {
    pascal::ParseOptions options;
    options.conditions = pascal::StartConditionals({}, pascal::CompilerMode::ObjFpc);
    const std::string text = ManyScopes();  // the model's names point into it
    const pascal::SourceModel model = pascal::ParseSource(text, options);
    const NameIndex index = MakeNameIndex(model);
    ASSERT_GT(model.scopes.size(), 100u);

    std::set<std::pair<std::uint32_t, std::string>> asked;
    for (const pascal::Declaration& decl : model.declarations) {
        if (decl.scope != pascal::kNone) {
            asked.insert({decl.scope, std::string(decl.name)});
        }
    }
    // Names no scope declares, and names of one scope asked in another.
    for (std::uint32_t scope = 0; scope < model.scopes.size(); ++scope) {
        asked.insert({scope, "NotDeclaredAnywhere"});
        asked.insert({scope, "field1"});
        asked.insert({scope, "kA7"});
    }
    FoundNames found;
    std::size_t nonEmpty = 0;
    for (const auto& [scope, name] : asked) {
        std::vector<std::uint32_t> walked;
        for (std::uint32_t d = 0; d < model.declarations.size(); ++d) {
            const pascal::Declaration& decl = model.declarations[d];
            if (decl.scope == scope && (decl.flags & pascal::kMethodBody) == 0 &&
                EqualsIgnoringAsciiCase(decl.name, name)) {
                walked.push_back(d);
            }
        }
        std::string upper = name;
        for (char& c : upper) {
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        for (const std::string& spelt : {name, upper}) {
            FindNames(index, model, scope, spelt, found);
            EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()), walked)
                << spelt << " in scope " << scope;
        }
        nonEmpty += walked.empty() ? 0 : 1;
    }
    EXPECT_GT(nonEmpty, 1000u);  // the table held many keys, not a few
}

}  // namespace
}  // namespace codeglow::resolve
