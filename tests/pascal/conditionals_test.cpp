#include "pascal/conditionals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Counts the allocations made while counting is on, to show which directives allocate.
// A sanitizer brings its own operator new, so there the count is not taken.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CODEGLOW_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define CODEGLOW_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef CODEGLOW_COUNTS_ALLOCATIONS
#define CODEGLOW_COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

#if CODEGLOW_COUNTS_ALLOCATIONS
void* operator new(std::size_t size) {
    if (g_counting) {
        ++g_allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace codeglow::pascal {
namespace {

/// The state after each directive: '+' compiled, '~' compiled but doubtful, '-' not.
std::string Trace(ConditionalState state, const std::vector<std::string>& directives) {
    std::string trace;
    for (const std::string& directive : directives) {
        ApplyDirective(state, directive);
        trace += !IsActive(state) ? '-' : IsDoubtful(state) ? '~' : '+';
    }
    return trace;
}

std::string Trace(const std::vector<std::string>& directives) {
    return Trace(StartConditionals({"FPC", "Linux", "FPC_FULLVERSION:=30202"}), directives);
}

struct TraceCase {
    std::vector<std::string> directives;
    std::string trace;
};

void ExpectTraces(const std::vector<TraceCase>& cases) {
    for (const TraceCase& c : cases) {
        std::string shown;
        for (const std::string& d : c.directives) {
            shown += "{$" + d + "}";
        }
        EXPECT_EQ(Trace(c.directives), c.trace) << shown;
    }
}

TEST(ConditionalDirectives, FollowsIfdefBranchesInAnyCase) {
    ExpectTraces({
        {{"ifdef FPC", "else", "endif"}, "+-+"},
        {{"IFDEF linux", "ELSE", "ENDIF"}, "+-+"},
        {{"IfNDef fpc", "Else", "EndIf"}, "-++"},
        {{"ifdef NOPE", "else", "endif"}, "-++"},
        {{"ifndef NOPE", "endif"}, "++"},
        // Trailing text, blanks, tabs and CR after the argument are a comment.
        {{"ifdef FPC comment", "else FPC", "endif FPC"}, "+-+"},
        {{"ifdef\tNOPE\r", "else\r", "endif\t"}, "-++"},
        // Not a directive of its own: "ifdefFPC", and a blank before the name.
        {{"ifdefFPC", "endif"}, "++"},
        {{" ifdef NOPE", "ifdef NOPE", "endif"}, "+-+"},
        // A name that is missing cannot be tested.
        {{"ifdef", "endif"}, "~+"},
    });
}

TEST(ConditionalDirectives, TracksNestingAndIgnoresWhatIsUnbalanced) {
    ExpectTraces({
        // Branches inside an off branch stay off, their {$else} too.
        {{"ifdef NOPE", "ifdef FPC", "else", "endif", "else", "endif"}, "----++"},
        {{"ifdef FPC", "ifdef NOPE", "else", "endif", "endif"}, "+-+++"},
        // An {$endif} or {$else} without an {$if} changes nothing.
        {{"endif", "else", "ifdef NOPE", "endif", "endif"}, "++-++"},
        // A second {$else} changes nothing.
        {{"ifdef NOPE", "else", "else", "endif"}, "-+++"},
        {{"ifdef FPC", "else", "else", "endif"}, "+--+"},
    });
}

TEST(ConditionalDirectives, TakesOneBranchOfAnIfChain) {
    ExpectTraces({
        {{"if defined(FPC)", "elseif defined(FPC)", "else", "endif"}, "+--+"},
        {{"if defined(NOPE)", "elseif defined(FPC)", "elseif defined(FPC)", "else", "ifend"},
         "-+--+"},
        {{"if defined(NOPE)", "elseif defined(NOPE)", "else", "endif"}, "--++"},
        {{"if defined(NOPE)", "ifdef FPC", "elseif 1", "endif", "else", "endif"}, "----++"},
        // {$elseif} follows only {$if}: after {$ifdef} the compiler changes nothing.
        {{"ifdef FPC", "elseif 0", "endif"}, "+++"},
        {{"ifdef NOPE", "elseif 1", "endif"}, "--+"},
        // No {$elseif} after {$else}.
        {{"if 0", "else", "elseif 1", "endif"}, "-+++"},
    });
}

TEST(ConditionalDirectives, IgnoresDefinesAndModesInOffBranches) {
    ExpectTraces({
        {{"define X", "ifdef x", "undef X", "ifdef X", "endif", "endif"}, "+++-++"},
        {{"ifdef NOPE", "define X", "endif", "ifdef X", "endif"}, "--+-+"},
        {{"ifdef FPC", "undef fpc", "endif", "ifdef FPC", "endif"}, "+++-+"},
        {{"ifdef NOPE", "undef FPC", "endif", "ifdef FPC", "endif"}, "--+++"},
        {{"ifdef NOPE", "mode delphi", "endif", "ifdef FPC_DELPHI", "endif"}, "--+-+"},
        {{"mode delphi", "ifdef FPC_DELPHI", "endif"}, "+++"},
    });
}

TEST(ConditionalDirectives, MarksWhatCannotBeEvaluatedAsDoubtful) {
    ExpectTraces({
        {{"ifopt R+", "else", "endif"}, "~-+"},
        {{"if declared(TObject)", "ifdef FPC", "endif", "else", "endif"}, "~~~-+"},
        {{"if declared(TObject)", "ifdef NOPE", "else", "endif", "endif"}, "~-~~+"},
        {{"if SomeConstant > 2", "endif"}, "~+"},
        {{"if sizeof(pointer) = 8", "endif"}, "~+"},
        {{"if System.MaxInt > 2", "endif"}, "~+"},
        {{"if FPC_VERSION >= 3", "endif"}, "~+"},  // no value given for it here
        {{"if 2.5 > 1", "endif"}, "~+"},
        {{"if 'a' = 'a'", "endif"}, "~+"},
        {{"if 1 div 0 = 1", "endif"}, "~+"},
        {{"if 2", "endif"}, "~+"},  // not a boolean
        {{"if X in [1, 2]", "endif"}, "~+"},
        // A doubtful branch after a sure one is off; one after a false one doubtful.
        {{"if defined(NOPE)", "elseif declared(X)", "else", "endif"}, "-~-+"},
        {{"if defined(FPC)", "elseif declared(X)", "endif"}, "+-+"},
    });
}

TEST(ConditionalDirectives, EvaluatesConditionsWithTheCompilersPrecedence) {
    ExpectTraces({
        {{"if defined(FPC) and not defined(NOPE)"}, "+"},
        {{"if defined(NOPE) or undefined(NOPE)"}, "+"},
        {{"if undefined NOPE"}, "+"},
        {{"if defined FPC"}, "+"},
        {{"if (defined(FPC))"}, "+"},
        {{"if defined(FPC) comment after the expression"}, "+"},
        // not binds to its factor: (not FPC) or FPC.
        {{"if not defined(FPC) or defined(FPC)"}, "+"},
        // and binds closer than =: 1 = (1 and 0).
        {{"if 1 = 1 and 0"}, "-"},
        {{"if 3 >= 2 and 1"}, "+"},
        {{"if 2 + 3 * 4 = 14"}, "+"},
        {{"if (2 + 3) * 4 = 20"}, "+"},
        {{"if 7 div 2 = 3"}, "+"},
        {{"if 10 mod 3 = 1"}, "+"},
        {{"if (1 shl 4) = 16"}, "+"},
        {{"if 256 shr 4 <> 16"}, "-"},
        {{"if $10 = 16"}, "+"},
        {{"if %101 = 5"}, "+"},
        {{"if &17 = 15"}, "+"},
        {{"if 6 xor 3 = 5"}, "+"},
        {{"if true xor false"}, "+"},
        {{"if ord(true) = 1"}, "+"},
        {{"if 1"}, "+"},
        {{"if 0"}, "-"},
        {{"if FALSE"}, "-"},
    });
}

TEST(ConditionalDirectives, ShortCutsAndOrAroundWhatIsUnknown) {
    ExpectTraces({
        {{"if declared(X) or defined(FPC)"}, "+"},
        {{"if defined(FPC) or declared(X)"}, "+"},
        {{"if declared(X) and defined(NOPE)"}, "-"},
        {{"if defined(NOPE) and declared(X)"}, "-"},
        {{"if declared(X) and defined(FPC)"}, "~"},
        {{"if defined(NOPE) or declared(X)"}, "~"},
        {{"if not declared(X)"}, "~"},
    });
}

TEST(ConditionalDirectives, ComparesDefinesThatHaveANumberAsValue) {
    ExpectTraces({
        {{"if FPC_FULLVERSION >= 30000"}, "+"},
        {{"if FPC_FULLVERSION < 30000"}, "-"},
        {{"if defined(FPC) and (FPC_FULLVERSION > 20701)"}, "+"},
        {{"define X:=3", "if X >= 2", "endif"}, "+++"},
        {{"define X := 3", "if X > 3", "endif"}, "+-+"},
        {{"define X:=$10", "if X = 16"}, "++"},
        {{"define X:=-1", "if X < 0"}, "++"},
        {{"define B:=3", "define C:=B", "if C = 3"}, "+++"},
        // The value runs to the close: "3 " is no number.
        {{"define A:=3 ", "if A = 3"}, "+~"},
        {{"define X:=1+2", "if X = 3"}, "+~"},
        // Without a value, or with it taken away, a define has no number.
        {{"define Y", "if Y = 1"}, "+~"},
        {{"define X:=3", "define X", "if X = 3"}, "++~"},
        {{"define X:=3", "undef X", "if X = 3"}, "++~"},
        // {$define} gives TRUE as text, which is no boolean.
        {{"define T:=TRUE", "if T"}, "+~"},
    });
}

TEST(ConditionalDirectives, SkipsSwitchesBeforeADirective) {
    ExpectTraces({
        {{"R+,IFDEF NOPE", "endif"}, "-+"},
        {{"H+,R-,ifdef FPC", "else", "endif"}, "+-+"},
        {{"R+,$IFDEF NOPE", "endif"}, "-+"},
        {{"H+"}, "+"},
        // In an off branch the compiler sees only the switch.
        {{"ifdef NOPE", "R+,ENDIF", "endif"}, "--+"},
    });
}

TEST(ConditionalDirectives, KnowsTheMacPasDirectives) {
    const std::vector<TraceCase> cases = {
        {{"ifc undefined FPC", "elsec", "endc"}, "-++"},
        {{"ifc defined FPC", "elifc 1", "elsec", "endc"}, "+--+"},
        {{"setc X := 3", "ifc X = 3", "endc"}, "+++"},
        {{"setc T := TRUE", "ifc T", "elsec", "endc"}, "++-+"},
        {{"setc F = 1 > 2", "ifc F", "elsec", "endc"}, "+-++"},
        {{"definec D 5", "ifc D = 5", "endc", "undefc D", "ifc defined D", "endc"}, "++++-+"},
        // {$ifend} and {$ifopt} are no conditionals in mode MacPas.
        {{"ifc 0", "ifend", "endc"}, "--+"},
        {{"ifopt R+", "endc"}, "++"},
    };
    for (const TraceCase& c : cases) {
        EXPECT_EQ(Trace(StartConditionals({"FPC"}, CompilerMode::MacPas), c.directives), c.trace)
            << c.directives.front();
    }
    // Outside mode MacPas they are no directives, and {$ifend} closes an {$if}.
    ExpectTraces({{{"ifc 0", "endc"}, "++"}, {{"if 0", "ifend"}, "-+"}});
}

TEST(ConditionalDirectives, SurvivesMalformedConditions) {
    const std::string deep = "if " + std::string(100000, '(') + "1";
    ExpectTraces({
        {{deep, "endif"}, "~+"},
        {{"if (defined(FPC)", "endif"}, "~+"},
        {{"if", "endif"}, "~+"},
        {{"if defined(", "endif"}, "~+"},
        {{"if 'unclosed", "endif"}, "~+"},
        {{"if 1 +", "endif"}, "~+"},
        {{"if @", "endif"}, "~+"},
        {{"if 99999999999999999999 > 1", "endif"}, "~+"},
        {{"define", "undef", "mode", "mode nonsense", "ifdef FPC"}, "+++++"},
    });
}

TEST(ConditionalDirectives, ChangesModeAndItsDefines) {
    ConditionalState state = StartConditionals({"FPC"});
    EXPECT_EQ(state.mode, CompilerMode::Fpc);
    ApplyDirective(state, "MODE DelphiUnicode");
    EXPECT_EQ(state.mode, CompilerMode::DelphiUnicode);
    EXPECT_TRUE(IsDefined(state, "FPC_DELPHI"));
    EXPECT_TRUE(IsDefined(state, "FPC_UNICODESTRINGS"));
    EXPECT_TRUE(IsDefined(state, "UNICODE"));
    ApplyDirective(state, "mode objfpc");
    EXPECT_EQ(state.mode, CompilerMode::ObjFpc);
    EXPECT_TRUE(IsDefined(state, "FPC_OBJFPC"));
    EXPECT_FALSE(IsDefined(state, "FPC_DELPHI"));
    EXPECT_FALSE(IsDefined(state, "UNICODE"));
    ApplyDirective(state, "modeswitch unicodestrings");
    EXPECT_TRUE(IsDefined(state, "FPC_UNICODESTRINGS"));
    ApplyDirective(state, "modeswitch unicodestrings-");
    EXPECT_FALSE(IsDefined(state, "FPC_UNICODESTRINGS"));
    ApplyDirective(state, "mode default");
    EXPECT_EQ(state.mode, CompilerMode::Fpc);
    EXPECT_FALSE(IsDefined(state, "FPC_OBJFPC"));
    ApplyDirective(state, "mode klingon");
    EXPECT_EQ(state.mode, CompilerMode::Fpc);
    EXPECT_TRUE(IsDefined(state, "FPC"));
}

TEST(ConditionalStart, TakesDefinesWithValuesAndTheModesDefines) {
    const ConditionalState state =
        StartConditionals({"FPC", "fpc", "Linux", "FPC_FULLVERSION:=30202", "X:=1", "X:=2", ":=9"},
                          CompilerMode::ObjFpc);
    EXPECT_TRUE(std::is_sorted(state.defines.begin(), state.defines.end()));
    EXPECT_EQ(state.defines,
              (std::vector<std::string>{"fpc", "fpc_fullversion", "fpc_objfpc", "linux", "x"}));
    EXPECT_TRUE(IsDefined(state, "LINUX"));
    EXPECT_TRUE(IsDefined(state, "linux"));
    EXPECT_FALSE(IsDefined(state, "linu"));
    EXPECT_FALSE(IsDefined(state, "linuxx"));
    EXPECT_EQ(MacroValue(state, "fpc_FullVersion"), "30202");
    EXPECT_EQ(MacroValue(state, "X"), "2");  // the last one given
    EXPECT_EQ(MacroValue(state, "FPC"), "");
    EXPECT_EQ(MacroValue(state, "NOPE"), "");
    EXPECT_TRUE(IsActive(state));
    EXPECT_FALSE(IsDoubtful(state));

    const ConditionalState unicode = StartConditionals({}, CompilerMode::DelphiUnicode);
    EXPECT_EQ(unicode.defines,
              (std::vector<std::string>{"fpc_delphi", "fpc_unicodestrings", "unicode"}));
}

TEST(ConditionalModeNames, ReadsTheModesFpcKnows) {
    struct ModeCase {
        std::string_view name;
        bool known;
        CompilerMode mode;
    };
    const ModeCase cases[] = {
        {"objfpc", true, CompilerMode::ObjFpc},
        {"DELPHI", true, CompilerMode::Delphi},
        {"DelphiUnicode", true, CompilerMode::DelphiUnicode},
        {"tp", true, CompilerMode::Tp},
        {"macpas", true, CompilerMode::MacPas},
        {"iso", true, CompilerMode::Iso},
        {"fpc", true, CompilerMode::Fpc},
        {"default", true, CompilerMode::Fpc},
        {"extendedpascal", false, CompilerMode::Tp},
        {"gpc", false, CompilerMode::Tp},
        {"", false, CompilerMode::Tp},
        {"objfpc ", false, CompilerMode::Tp},
    };
    for (const ModeCase& c : cases) {
        CompilerMode mode = CompilerMode::Tp;
        EXPECT_EQ(ParseCompilerMode(c.name, mode), c.known) << c.name;
        EXPECT_EQ(mode, c.mode) << c.name;
    }
}

TEST(ConditionalDirectives, AllocatesNothingForDirectivesThatAreNoConditionals) {
    if (!CODEGLOW_COUNTS_ALLOCATIONS) {
        GTEST_SKIP() << "allocations are not counted under a sanitizer";
    }
    ConditionalState state = StartConditionals({"FPC", "FPC_FULLVERSION:=30202"});
    state.branches.reserve(8);
    const char* const directives[] = {
        "I somefile.inc", "H+",        "R-,Q+",
        "warnings off",   "inline on", "asmmode intel",
        "ifdef FPC",      "else",      "endif",
        "ifndef NOPE",    "endif",     "if FPC_FULLVERSION > 1",
        "elseif 1",       "endif",     "ifopt R+",
        "endif",
    };
    g_allocations = 0;
    g_counting = true;
    for (const char* directive : directives) {
        ApplyDirective(state, directive);
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_TRUE(state.branches.empty());
}

}  // namespace
}  // namespace codeglow::pascal
