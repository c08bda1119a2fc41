// Sources that are broken, hostile or not Pascal at all: the parse ends, its model holds
// together, and where a declaration follows the damage, the parse finds its place again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_test_support.h"

namespace codeglow::pascal {
namespace {

using test::CaseName;

// An empty string comes back for zero times. The whole length is reserved first, so the long
// sources, such as 100000 opening parentheses, are built without reallocating on the way.
std::string Repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

struct HostileCase {
    const char* name;
    // A std::string, not a C string: the cases binary and nul_bytes_in_names hold NUL bytes and
    // pass an explicit length, where a conversion from const char* would end at the first NUL.
    std::string source;
    const char* survivor;  ///< a routine declared after the damage, or nullptr
};

class ParserHostileSources : public testing::TestWithParam<HostileCase> {};

// Returning at all is half of the check, since a parser that hung or overflowed its stack on the
// deep cases would take the test down with it. The other half is ModelProblem, whose empty string
// means it found nothing to report.
TEST_P(ParserHostileSources, EndWithAWholeModelInEveryMode) {
    for (CompilerMode mode : {CompilerMode::Fpc, CompilerMode::ObjFpc, CompilerMode::Delphi,
                              CompilerMode::Tp, CompilerMode::MacPas, CompilerMode::Iso}) {
        const SourceModel model = test::Parse(GetParam().source, mode);
        EXPECT_EQ(ModelProblem(model), "") << static_cast<int>(mode);
        // Under Iso only the model is checked; the survivor is looked for in the other five modes.
        if (GetParam().survivor != nullptr && mode != CompilerMode::Iso) {
            const Declaration* survivor = test::Find(model, GetParam().survivor);
            // The null test comes first, so a missing survivor fails the expectation instead of
            // being dereferenced. Method is accepted beside Routine, so class_without_end passes
            // whichever of the two the parser makes of a routine that follows an open class.
            EXPECT_TRUE(survivor != nullptr &&
                        (survivor->kind == DeclKind::Routine || survivor->kind == DeclKind::Method))
                << static_cast<int>(mode);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Damage, ParserHostileSources, testing::Values(
    HostileCase{"empty", "", nullptr},
    HostileCase{"only_a_heading_word", "unit", nullptr},
    HostileCase{"binary", std::string("\x00\x01\xff\xfe{\x00'\x80\x7f(*", 12) + "\x1b[0m", nullptr},
    HostileCase{"unclosed_comment", "unit U; interface { procedure Hidden;", nullptr},
    HostileCase{"unclosed_paren_comment", "program P; (* begin", nullptr},
    HostileCase{"unclosed_string", "program P; begin X := 'abc\nprocedure Q; end.", nullptr},
    HostileCase{"deep_parentheses", "begin X := " + Repeat("(", 100000) + "1; end.", nullptr},
    HostileCase{"deep_brackets_and_sets", "const C = " + Repeat("[", 50000) + ";", nullptr},
    HostileCase{"deep_blocks", "program P; begin " + Repeat("begin ", 20000) + "end.", nullptr},
    HostileCase{"deep_routines", "program P; " + Repeat("procedure A; ", 20000) + "begin end.",
        nullptr},
    HostileCase{"deep_records", "type T = " + Repeat("record a: ", 20000) + "Integer;", nullptr},
    HostileCase{"deep_generics", "type T = specialize G<" + Repeat("specialize G<", 20000), nullptr},
    HostileCase{"long_chains", "begin " + Repeat("a.", 100000) + "b := " + Repeat("c^", 100000) +
        "; end.", nullptr},
    HostileCase{"long_name", "var " + Repeat("x", 200000) + ": Integer;", nullptr},
    HostileCase{"many_postfixes", "begin a(1)(2)(3)[4][5]^^^(6)(7)(8)[9] := 1 end.", nullptr},
    HostileCase{"not_pascal", "#include <stdio.h>\nint main(void) { printf(\"%d\", 1); return 0; }",
        nullptr},
    HostileCase{"stray_ends", "unit U; interface implementation end; end; end;\n"
        "procedure Survivor; begin end; end.", "Survivor"},
    HostileCase{"statement_without_end", "unit U; interface implementation\n"
        "procedure A; begin if X then begin Y;\nprocedure Survivor; begin end;\nend.", "Survivor"},
    HostileCase{"class_without_end", "unit U; interface type T = class procedure X;\n"
        "implementation procedure Survivor; begin end; end.", "Survivor"},
    HostileCase{"garbage_between_routines", "unit U; interface implementation\n"
        "procedure A; begin end; ) ] := ?? !! 12 'x' then else ;\n"
        "procedure Survivor; begin end; end.", "Survivor"},
    HostileCase{"broken_heading", "unit U; interface implementation\n"
        "procedure (a: ; b: array of) : ; begin end;\nprocedure Survivor; begin end; end.",
        "Survivor"},
    HostileCase{"broken_parameters_and_types", "program P;\n"
        "type T = class(;) F: ; property : read; end;\n"
        "procedure Survivor(a, : b; const); begin end;\nbegin end.", "Survivor"},
    HostileCase{"statements_of_other_compilers", "program P; begin\n"
        "x = y ? 1 : 2; for (i = 0; i < 10; i++) { }; end.\nprocedure Late; begin end;",
        nullptr},
    HostileCase{"text_after_the_final_end", "program P; begin end.\nprocedure Junk; begin end;",
        nullptr},
    HostileCase{"nul_bytes_in_names", std::string("program P; var a\0b: Integer; begin end.", 38),
        nullptr}), CaseName());
// clang-format on

TEST(ParserRecovery, IsNotedWhereTokensWereSkippedAndNotWhereNoneWere) {
    // An intact source comes first: a parser that noted a recovery on every parse would satisfy
    // the second half and fail here.
    const SourceModel clean = test::Parse("program P; begin X := 1; end.");
    EXPECT_TRUE(clean.recoveries.empty());
    const SourceModel broken =
        test::Parse("unit U; interface implementation\nprocedure A; begin end; ) ] ??\nend.");
    // Asserted, not expected, because front() on an empty vector is undefined.
    ASSERT_FALSE(broken.recoveries.empty());
    // Lines count from 1, and the stray tokens stand after the first newline.
    EXPECT_EQ(broken.recoveries.front().pos.line, 2u);
    EXPECT_GE(broken.recoveries.front().skipped, 1u);
}

TEST(ParserRecovery, NothingAfterTheFinalEndIsRead) {
    const SourceModel model = test::Parse("program P; begin end.\nprocedure Junk; begin X end;");
    // Neither part of the routine may leave a trace: its heading would show as a declaration, its
    // body as a reference to X.
    EXPECT_EQ(test::Find(model, "Junk"), nullptr);
    EXPECT_EQ(test::FindUse(model, "X"), kNone);
}

TEST(ParserRecovery, AModelIsReusedWithoutTracesOfTheLastSource) {
    SourceModel model;
    ParseOptions options;
    // The first source has what the second lacks, a uses clause and a type, so whatever the next
    // ParseSource call failed to reset would still be in the model.
    ParseSource("unit U; interface uses A; type T = class end; implementation end.", options,
                model);
    ParseSource("program Q; begin end.", options, model);
    // The whole list is compared, so a leftover U or T would show as an extra line.
    EXPECT_EQ(test::Declarations(model), (std::vector<std::string>{"Module Q @Program"}));
    EXPECT_TRUE(model.uses.empty());
    EXPECT_EQ(model.moduleKind, ModuleKind::Program);
    EXPECT_EQ(ModelProblem(model), "");
}

// A unit of some hundred thousand tokens is parsed from a window of them: what it declares,
// the names of a long stretch of code that is not compiled, and a skip longer than the
// window are what they are in a short unit.
TEST(ParserWindow, ALongSourceIsParsedAsAShortOneIs) {
    constexpr int kRoutines = 3000;
    constexpr int kInactive = 6000;
    constexpr int kJunk = 5000;
    std::string source = "program P;\n";
    for (int k = 0; k < kRoutines; ++k) {
        const std::string n = std::to_string(k);
        source +=
            "procedure R" + n + "; var v" + n + ": Integer; begin v" + n + " := " + n + "; end;\n";
        if (k == kRoutines / 2) {
            source += "{$ifdef never}\n";
            for (int i = 0; i < kInactive; ++i) {
                source += "gone" + std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
            }
            source += "{$endif}\n";
        }
    }
    // A declaration that goes wrong: the rest of it up to its ";" is skipped at once.
    source += "const C = 1\n";
    const std::size_t junkLine = 3 + kRoutines + 2 + kInactive / 10;
    for (int i = 0; i < kJunk; ++i) {
        source += ") ";
    }
    source += ";\nbegin R7;\nend.\n";
    const SourceModel model = test::Parse(source);
    EXPECT_EQ(ModelProblem(model), "");
    // The module and C, then a routine and its local for each of the 3000: 6002. A name from the
    // inactive block taken as a declaration would raise the count.
    EXPECT_EQ(model.declarations.size(), 2u + 2u * kRoutines);
    for (const int k : {0, kRoutines / 2, kRoutines / 2 + 1, kRoutines - 1}) {
        const std::string n = std::to_string(k);
        const Declaration* routine = test::Find(model, "R" + n);
        ASSERT_NE(routine, nullptr) << n;
        const auto line =
            static_cast<std::uint32_t>(2 + k + (k > kRoutines / 2 ? 2 + kInactive / 10 : 0));
        EXPECT_EQ(routine->pos.line, line) << n;
        const std::uint32_t use = test::FindUse(model, "v" + n);
        // kNone is no index, so the test has to stop here before it reaches into references.
        ASSERT_NE(use, kNone) << n;
        EXPECT_EQ(model.references[use].pos.line, line) << n;
    }
    std::size_t inactive = 0;
    std::uint32_t lastInactive = kNone;
    for (std::uint32_t r = 0; r < model.references.size(); ++r) {
        if ((model.references[r].flags & kInactiveCode) != 0) {
            ++inactive;
            lastInactive = r;
        }
    }
    EXPECT_EQ(inactive, static_cast<std::size_t>(kInactive));
    ASSERT_NE(lastInactive, kNone);
    // With the count of 6000 this shows that the stretch was kept to its end, up to gone5999.
    EXPECT_EQ(model.references[lastInactive].name, "gone" + std::to_string(kInactive - 1));
    ASSERT_FALSE(model.recoveries.empty());
    EXPECT_EQ(model.recoveries.front().pos.line, junkLine);
    EXPECT_EQ(model.recoveries.front().pos.column, 0u);
    // Each ")" is one token and all 5000 belong to a single recovery; the ";" that ends the skip
    // is not counted.
    EXPECT_EQ(model.recoveries.front().skipped, static_cast<std::uint32_t>(kJunk));
    const std::uint32_t call = test::FindUse(model, "R7");
    ASSERT_NE(call, kNone);
    EXPECT_EQ(model.references[call].pos.line, junkLine + 1);
}

}  // namespace
}  // namespace codeglow::pascal
