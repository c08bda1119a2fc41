/*
 * Runs scripts of Pascal compiler directives through the conditional-compilation state and checks
 * what that state says after them. RunScript builds a state with StartConditionals, hands
 * directive steps to ApplyDirective in order and reads the same state back for the check steps, so
 * each step depends on those before it. Three tables of scripts feed one parameterized test. Plain
 * tests cover what a script cannot express: the stored order of defines and values, the parsing of
 * mode names, and allocations. For the last of these the program's operator new is replaced, and
 * it counts only while a flag shared with that test is set.
 */
#include "pascal/conditionals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Counts the allocations made while a test asks for it, to show which directives cost none.
// Not under AddressSanitizer, which has operator new and delete of its own.
#if defined(__SANITIZE_ADDRESS__)
#define CODEGLOW_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature is called in a nested #if, because a preprocessor that lacks it could not parse
// the call even behind a defined() test in the same condition.
#define CODEGLOW_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef CODEGLOW_COUNT_ALLOCATIONS
// Also reached when __has_feature exists but reports no AddressSanitizer, since the inner #if then
// defines nothing.
#define CODEGLOW_COUNT_ALLOCATIONS 1
#endif

namespace {
// Read on every call of the replaced operator new, including those made while globals such as
// kStart are built. Its constant initializer gives it a value before any of them run.
std::atomic<bool> countAllocations{false};
// Meaningful only between a reset and the moment counting stops. Frees are not counted, so memory
// released and taken again still shows up as an allocation.
std::atomic<int> allocations{0};
}  // namespace

#if CODEGLOW_COUNT_ALLOCATIONS
// Out of line, so that no caller sees malloc and free paired with new and delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    // Relaxed order is enough: the flag and the counter publish no other data, and a thread sees
    // its own writes in order.
    if (countAllocations.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // must return a non-null pointer even for size 0. One byte is asked for instead.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Has to be replaced together with operator new, because memory from malloc must go back through
// free. The default array forms forward to these operators, so they are covered too. Deleting null
// stays harmless, as free ignores it.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form, which compilers may call when they know the object's size. free needs no size,
// so it is dropped.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace codeglow::pascal {
namespace {

// A script is a list of steps, in the order a scanner meets them: a directive's text (what
// stands between "{$" and "}"), or a check of the state at that point:
//   "=on"     code here is compiled, for certain
//   "=off"    code here is not compiled
//   "=doubt"  code here is compiled only because a condition could not be evaluated
//   "+NAME"   NAME is defined;  "-NAME"  NAME is not defined
//   "?NAME"   whether NAME is defined is doubtful
// Unless a case says otherwise it starts from these defines, in mode FPC. Cases marked
// "fpc:" give what Debian's fpc 3.2.2 prints for the same directives with {$info} in each
// branch (the expected states are the compiler's, not the author's).
const std::vector<std::string> kStart = {"FPC",
                                         "UNIX",
                                         "A",
                                         "FPC_VERSION:=3",
                                         "FPC_RELEASE:=2",
                                         "FPC_PATCH:=2",
                                         "FPC_FULLVERSION:=30202"};

// One row of the tables below. The two members with defaults come last, so that a row can leave
// them out and give just a name and its steps.
struct ScriptCase {
    std::string_view name;
    // Views into string literals, which live as long as the program. A step built at run time
    // would need an owner that outlives the table.
    std::vector<std::string_view> steps;
    CompilerMode mode = CompilerMode::Fpc;
    // A row that lists its own defines replaces kStart as a whole, nothing is merged: FPC_VERSION,
    // for one, then has no value unless the row gives it. The default is copied while the tables
    // are initialized, so kStart must stay defined above them in this file.
    std::vector<std::string> defines = kStart;
};

// Plays one script against a fresh state. Failed checks do not stop it, so one run reports each
// step that went wrong, though a wrong state early on can make later checks fail as well.
void RunScript(const ScriptCase& c) {
    ConditionalState state = StartConditionals(c.defines, c.mode);
    int index = 0;
    for (std::string_view step : c.steps) {
        // Counted before use, so the first step is 1. Checks count as steps as well as directives.
        ++index;
        const std::string where = std::string(c.name) + ", step " + std::to_string(index) + " (" +
                                  std::string(step) + ")";
        // The first character alone tells a check from a directive, so a directive's text must not
        // begin with "=", "+", "-" or "?". Such characters further in are harmless: "R+,IFDEF
        // NOPE" goes to ApplyDirective.
        if (step.starts_with("=")) {
            const std::string_view want = step.substr(1);
            // Activity is asked first, so a branch that is not compiled counts as "off" even if
            // doubt surrounds it. "on" therefore means both active and certain.
            const std::string_view got =
                !IsActive(state) ? "off" : (IsDoubtful(state) ? "doubt" : "on");
            EXPECT_EQ(got, want) << where;
        } else if (step.starts_with("+")) {
            // Two questions are needed for a certain answer: IsDefined gives the state of the
            // name, IsDoubtfulName whether that state can be relied on.
            EXPECT_TRUE(IsDefined(state, step.substr(1))) << where;
            EXPECT_FALSE(IsDoubtfulName(state, step.substr(1))) << where;
        } else if (step.starts_with("-")) {
            EXPECT_FALSE(IsDefined(state, step.substr(1))) << where;
            EXPECT_FALSE(IsDoubtfulName(state, step.substr(1))) << where;
        } else if (step.starts_with("?")) {
            // Checks the doubt alone and leaves open what IsDefined answers for such a name.
            EXPECT_TRUE(IsDoubtfulName(state, step.substr(1))) << where;
        } else {
            // The text goes in exactly as written, with its blanks, tabs and line ends, because
            // some cases test how these are read: " ifdef NOPE" with a leading blank must do
            // nothing.
            ApplyDirective(state, step);
        }
    }
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScriptCase. It makes failure output show the case's name in place of the object's raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

/// A test name from the case's: its letters and digits, the rest as "_".
std::string CaseName(const testing::TestParamInfo<ScriptCase>& info) {
    // The index keeps test names unique even when two case names reduce to the same letters. It
    // also means that inserting a row renames the tests after it.
    std::string name = std::to_string(info.index) + "_";
    for (char ch : info.param.name) {
        // GoogleTest accepts only ASCII letters, digits and underscores in a parameter's name,
        // hence the explicit ranges, which no locale can widen.
        const bool alnum =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (alnum) {
            name += ch;
        } else if (name.back() != '_') {
            name += '_';
        }
    }
    // Stops at the index's last digit at the latest, so the name cannot become empty.
    while (name.back() == '_') {
        name.pop_back();
    }
    return name;
}

// Adds nothing to its base. It exists to give the three tables one suite to be instantiated under.
class ConditionalScripts : public testing::TestWithParam<ScriptCase> {};

// Registered once per row of each table, so a row can be run and can fail on its own.
TEST_P(ConditionalScripts, GiveTheCompilersStates) {
    RunScript(GetParam());
}

// Directives that need no expression evaluated. The checks between steps show which branch an
// endif closes: in "deep nesting" the innermost "ifdef A" stays off because "ifdef NOPE" around it
// is off, the first endif leaves the code off, and only the second turns it on again. Directive
// words must match whole, so "ifdefx NOPE" opens no branch, and surplus endif and else steps must
// leave the state as it was.
const ScriptCase kIfdefCases[] = {
    {"ifdef of a define", {"=on", "ifdef FPC", "=on", "else", "=off", "endif", "=on"}},
    {"ifdef of no define", {"ifdef NOPE", "=off", "else", "=on", "endif", "=on"}},
    {"ifndef", {"ifndef FPC", "=off", "else", "=on", "endif", "ifndef NOPE", "=on", "endif"}},
    {"any letter case (fpc: T9)",
     {"IfDef fpc", "=on", "ENDIF", "IFDEF Fpc", "=on", "EndIf", "iFdEf nOpE", "=off", "eNdIf"}},
    {"text after the argument (fpc: T8)",
     {"ifdef A trailing words", "=on", "endif A", "ifdef NOPE comment", "=off", "endif NOPE",
      "=on"}},
    {"blanks, tabs, CR, LF",
     {"ifdef\tA\r", "=on", "endif\r", "ifdef   NOPE  ", "=off", "endif", "ifdef\r\nA", "=on",
      "endif"}},
    {"a blank before the name: no directive", {" ifdef NOPE", "=on", " endif", "=on"}},
    {"ifdef without a name (fpc: P15)", {"ifdef", "=off", "endif", "ifndef", "=on", "endif"}},
    {"define and undef",
     {"-B", "define B", "+B", "ifdef b", "=on", "endif", "undef B", "-B", "ifdef B", "=off",
      "endif", "undef NEVER", "-NEVER"}},
    {"define and undef in any case",
     {"DEFINE MixedCase", "+mixedcase", "+MIXEDCASE", "Undef MIXEDcase", "-MixedCase"}},
    {"defines in a branch that is off are ignored",
     {"ifdef NOPE", "define B", "undef A", "endif", "-B", "+A"}},
    {"nested branches in a branch that is off are not evaluated",
     {"ifdef NOPE", "=off", "ifdef A", "=off", "else", "=off", "endif", "ifndef NOPE", "=off",
      "endif", "=off", "else", "=on", "ifdef A", "=on", "endif", "endif", "=on"}},
    {"an endif without an open branch is ignored",
     {"endif", "=on", "ifdef NOPE", "=off", "endif", "endif", "=on", "ifend", "=on"}},
    {"a second else is ignored (fpc: E1)",
     {"ifdef NOPE", "=off", "else", "=on", "else", "=on", "endif", "=on"}},
    {"a second else after a taken branch",
     {"ifdef A", "=on", "else", "=off", "else", "=off", "endif", "=on"}},
    {"ifopt counts as doubtful, and so does its else",
     {"ifopt R+", "=doubt", "else", "=doubt", "endif", "=on"}},
    {"deep nesting",
     {"ifdef A", "ifdef A", "ifdef A", "ifdef A", "ifdef A", "ifdef NOPE", "ifdef A", "=off",
      "endif", "=off", "endif", "=on", "endif", "endif", "endif", "endif", "endif", "=on"}},
    {"directives that are not conditional change nothing",
     {"I foo.inc", "H+", "R-", "warnings off", "info ifdef NOPE", "ifdefx NOPE", "modeswitch x",
      "=on", "+A", "-NOPE"}},
    {"switches before a directive (handledirectives)",
     {"R+,IFDEF NOPE", "=off", "endif", "H+,DEFINE B", "+B", "R-,$UNDEF B", "-B", "R+", "=on"}},
};
// The prefix and CaseName together form the name to filter by, such as
// IfdefElseEndif/ConditionalScripts.GiveTheCompilersStates/0_ifdef_of_a_define.
INSTANTIATE_TEST_SUITE_P(IfdefElseEndif, ConditionalScripts, testing::ValuesIn(kIfdefCases),
                         CaseName);

// Expressions have three outcomes: true, false and doubtful. Operands are chosen so that a wrong
// reading flips the result: with only A defined, "defined(A) or defined(B) and defined(C)" is on,
// but would be off if "or" bound tighter. The version sum is 3*10000+2*100+2 = 30202. An unknown
// operand matters only while the other does not decide: "sizeof(X) and 0" is off, yet "sizeof(X)
// or 1" is doubtful, since its number depends on X.
const ScriptCase kIfCases[] = {
    {"defined, and, not (fpc: T1)", {"if defined(A) and not defined(B)", "=on", "endif"}},
    {"not, or, else (fpc: T2)",
     {"if not defined(A) or defined(B)", "=off", "else", "=on", "endif"}},
    {"not binds tighter than and (fpc: P1)", {"if not defined(A) and defined(B)", "=off", "endif"}},
    {"and binds tighter than or (fpc: P2)",
     {"if defined(A) or defined(B) and defined(C)", "=on", "endif"}},
    {"defined without parentheses (fpc: D1)", {"if defined A", "=on", "endif"}},
    {"undefined", {"if undefined(NOPE)", "=on", "endif", "if undefined(A)", "=off", "endif"}},
    {"defines with values (fpc: T3, T12, P5, P6, P14)",
     {"if FPC_FULLVERSION >= 30200", "=on", "endif", "if FPC_FULLVERSION>30202", "=off", "endif",
      "if FPC_VERSION = 3", "=on", "endif", "if (FPC_VERSION > 2) and (FPC_RELEASE >= 2)", "=on",
      "endif", "if FPC_VERSION*10000+FPC_RELEASE*100+FPC_PATCH = FPC_FULLVERSION", "=on", "endif"}},
    {"a value defined in the source (fpc: T6)",
     {"define V:=3", "if V>=2", "=on", "else", "=off", "endif", "if V = 4", "=off", "endif"}},
    {"a value that names a define (fpc with {$define V:=3} seen: T13)",
     {"define V:=3", "define Q:=V", "if Q=3", "=on", "endif"}},
    {"blanks around a value are dropped", {"define W := 3 ", "if W = 3", "=on", "endif"}},
    {"a define without a value has none",
     {"define V:=3", "define V", "if V = 3", "=doubt", "endif", "if A", "=doubt", "endif"}},
    {"undef drops the value", {"define V:=3", "undef V", "if V = 3", "=doubt", "endif"}},
    {"numbers and operators (fpc: T10, T11, T14, T15, P3, P4, P9, P11, P12, P13)",
     {"if 1",
      "=on",
      "endif",
      "if 0",
      "=off",
      "endif",
      "if true and (1=1)",
      "=on",
      "endif",
      "if defined(A) = true",
      "=on",
      "endif",
      "if $10 = 16",
      "=on",
      "endif",
      "if 1 + 1 = 2",
      "=on",
      "endif",
      "if 2 * 3 - 1 = 5",
      "=on",
      "endif",
      "if 7 div 2 = 3",
      "=on",
      "endif",
      "if 1 shl 4 = 16",
      "=on",
      "endif",
      "if defined(A) xor defined(B)",
      "=on",
      "endif",
      "if not 0",
      "=on",
      "endif",
      "if %101 = 5",
      "=on",
      "endif",
      "if &17 = 15",
      "=on",
      "endif",
      "if 7 mod 4 <> 3",
      "=off",
      "endif",
      "if FALSE",
      "=off",
      "endif"}},
    {"a false left side decides (fpc: T4 and its twin)",
     {"if defined(FPC) or declared(NoSuch)", "=on", "endif",
      "if not defined(FPC) and declared(NoSuch)", "=off", "endif"}},
    {"a decisive right side",
     {"if declared(X) and defined(NOPE)", "=off", "endif", "if declared(X) or defined(A)", "=on",
      "endif", "if sizeof(X) and 0", "=off", "endif", "if sizeof(X) or 1", "=doubt", "endif"}},
    {"what needs the program's symbols cannot be evaluated",
     {"if declared(TObject)", "=doubt", "endif", "if sizeof(TFoo) = 8", "=doubt", "endif",
      "if high(integer) > 0", "=doubt", "endif", "if ord(true) = 1",    "=doubt", "endif",
      "if SomeConstant > 3",  "=doubt", "endif", "if System.Foo = 1",   "=doubt", "endif",
      "if declared(TList<>)", "=doubt", "endif"}},
    {"sizeof of the compiler's own types, by the target's defines and the mode (fpc: x86_64)",
     {"if sizeof(pointer) = 8",
      "=on",
      "endif",
      "if sizeof(extended) = 10",
      "=on",
      "endif",
      "if sizeof(integer) = 4",
      "=on",
      "endif",
      "if sizeof(PtrUInt) = 8",
      "=on",
      "endif",
      "if sizeof(LongInt) = 4",
      "=on",
      "endif",
      "if sizeof(Double) < 8",
      "=off",
      "endif",
      "mode fpc",
      "if sizeof(integer) = 2",
      "=on",
      "endif",
      "if sizeof(TFoo) = 8",
      "=doubt",
      "endif",
      "if sizeof(System.Pointer) = 8",
      "=doubt",
      "endif"},
     CompilerMode::ObjFpc,
     {"FPC", "UNIX", "CPU64", "CPUX86_64", "FPC_HAS_TYPE_EXTENDED", "FPC_HAS_TYPE_DOUBLE"}},
    {"sizeof without the target's answer",
     {"if sizeof(extended) = 8", "=on", "endif", "if sizeof(pointer) = 4", "=on", "endif",
      "if declared(X)", "undef CPU32", "mode delphi", "endif", "if sizeof(pointer) = 4", "=doubt",
      "endif", "if sizeof(integer) = 4", "=doubt", "endif"},
     CompilerMode::Fpc,
     {"FPC", "CPU32", "FPC_HAS_TYPE_DOUBLE"}},
    {"what fpc 3.2.2 gets wrong or rejects is not evaluated (fpc: S1 to S8, P7)",
     {"if 'abc' < 'abd'", "=doubt", "endif", "if 'a' = 'b'",   "=doubt", "endif",
      "if -1 < 0",        "=doubt", "endif", "if 2 in [1,2]",  "=doubt", "endif",
      "if 1.5 > 1",       "=doubt", "endif", "if 2",           "=doubt", "endif",
      "if not 18 < 0",    "=doubt", "endif", "if 1 div 0 = 0", "=doubt", "endif"}},
    {"malformed expressions are doubtful",
     {"if",
      "=doubt",
      "endif",
      "if defined(",
      "=doubt",
      "endif",
      "if (1 = 1",
      "=doubt",
      "endif",
      "if 1 = ",
      "=doubt",
      "endif",
      "if defined(A) and",
      "=doubt",
      "endif",
      "if 'unclosed",
      "=doubt",
      "endif",
      "if @",
      "=doubt",
      "endif"}},
    {"what follows a complete expression is ignored",
     {"if defined(A) trailing words", "=on", "endif", "if 1 = 1 2", "=on", "endif"}},
    {"elseif chain",
     {"if defined(NOPE)", "=off", "elseif defined(A)", "=on", "elseif defined(FPC)", "=off", "else",
      "=off", "endif", "=on"}},
    {"elseif after a taken if",
     {"if defined(A)", "=on", "elseif true", "=off", "else", "=off", "endif"}},
    {"elseif after ifdef is ignored (fpc: E2)",
     {"ifdef FPC", "=on", "elseif true", "=on", "endif", "ifdef NOPE", "=off", "elseif true",
      "=off", "endif", "=on"}},
    {"elseif after else is ignored",
     {"if defined(NOPE)", "else", "=on", "elseif true", "=on", "endif"}},
    {"ifend closes an if", {"if defined(NOPE)", "=off", "ifend", "=on"}},
    {"doubt: the rest of the chain is doubtful too",
     {"if declared(X)", "=doubt", "elseif defined(FPC)", "=doubt", "elseif defined(A)", "=off",
      "else", "=off", "endif", "=on"}},
    {"doubt: an else after a doubtful branch",
     {"if declared(X)", "=doubt", "else", "=doubt", "endif", "=on", "if declared(X)",
      "elseif declared(Y)", "=doubt", "elseif defined(NOPE)", "=off", "else", "=doubt", "endif"}},
    {"doubt: enclosed branches inherit it",
     {"if declared(X)", "ifdef A", "=doubt", "ifdef NOPE", "=off", "else", "=doubt", "endif",
      "endif", "=doubt", "endif", "=on"}},
    {"doubt: a define in a doubtful branch is doubtful",
     {"if declared(X)", "define B", "undef A",  "define V:=3", "?B",
      "endif",          "?B",       "?A",       "ifdef B",     "=doubt",
      "endif",          "ifndef A", "=doubt",   "endif",       "if defined(B)",
      "=doubt",         "endif",    "if V = 3", "=doubt",      "endif",
      "define B",       "+B",       "undef A",  "-A"}},
    {"doubt: a define in the else of a doubtful branch",
     {"if declared(X)", "define B", "else", "ifdef B", "=doubt", "else", "=doubt", "endif",
      "endif"}},
};
// In a chain, doubt lasts until a condition that is certainly true: that branch is itself
// doubtful, as an earlier one may have been taken, and those after it are off. A define made under
// doubt stays doubtful after the endif, until a define or undef in certain code settles it.
INSTANTIATE_TEST_SUITE_P(IfElseifIfend, ConditionalScripts, testing::ValuesIn(kIfCases), CaseName);

// Which words are directives depends on the mode in force at that step: "ifc" does nothing in mode
// FPC and opens a branch in MacPas, where "ifend" in turn closes nothing. UNICODE depends on the
// path taken: it survives a change from delphiunicode to delphi, but not one to tp. In mode ISO "0
// shl 1 = 0" ends after the 0 and is off, while in mode FPC the whole comparison is read and is
// on.
const ScriptCase kModeCases[] = {
    {"mode defines its name (fpc: M1, M2)",
     {"-FPC_OBJFPC",
      "mode objfpc",
      "+FPC_OBJFPC",
      "mode delphi",
      "-FPC_OBJFPC",
      "+FPC_DELPHI",
      "-UNICODE",
      "mode delphiunicode",
      "+FPC_DELPHI",
      "+UNICODE",
      "+FPC_UNICODESTRINGS",
      "mode delphi",
      "+UNICODE",
      "mode tp",
      "-FPC_DELPHI",
      "+FPC_TP",
      "-UNICODE",
      "-FPC_UNICODESTRINGS",
      "mode macpas",
      "+FPC_MACPAS",
      "mode iso",
      "-FPC_MACPAS",
      "+FPC_ISO",
      "mode extendedpascal",
      "-FPC_ISO",
      "+FPC_EXTENDEDPASCAL",
      "mode fpc",
      "-FPC_EXTENDEDPASCAL",
      "mode ObjFPC",
      "+FPC_OBJFPC",
      "mode default",
      "-FPC_OBJFPC"}},
    {"an unknown mode changes nothing",
     {"mode objfpc", "mode gpc", "+FPC_OBJFPC", "mode", "+FPC_OBJFPC"}},
    {"a mode in a branch that is off is ignored",
     {"ifdef NOPE", "mode delphi", "endif", "-FPC_DELPHI", "ifc defined(NOPE)", "=on"}},
    {"a mode in a doubtful branch is doubtful",
     {"if declared(X)", "mode delphi", "endif", "?FPC_DELPHI", "ifdef FPC_DELPHI", "=doubt",
      "endif"}},
    {"macpas directives are not directives in mode FPC",
     {"ifc defined(NOPE)", "=on", "elsec", "=on", "endc", "setc X := 1", "-X", "ifend", "=on"}},
    {"macpas directives (fpc: M3, C1, C3, C4, C5)",
     {"mode macpas", "+FPC_MACPAS", "setc X := 3",
      "ifc X = 3",   "=on",         "elsec",
      "=off",        "endc",        "ifc defined FPC",
      "=on",         "endc",        "setc Y := defined(FPC) and (X > 2)",
      "ifc Y",       "=on",         "endc",
      "if X = 3",    "=on",         "endif",
      "elifc",       "=on",         "ifc defined(NOPE)",
      "=off",        "elifc X = 3", "=on",
      "elsec",       "=off",        "endc",
      "=on"}},
    {"in mode macpas ifend and ifopt are no directives (fpc: C5's warning)",
     {"mode macpas", "if defined(NOPE)", "=off", "ifend", "=off", "endif", "=on", "ifopt R+", "=on",
      "endif", "=on"}},
    {"macpas: undefined, definec, undefc",
     {"mode macpas", "ifc undefined NOPE", "=on", "endc", "definec D 5", "ifc D = 5", "=on", "endc",
      "undefc D", "-D", "setc F = false", "ifc F", "=off", "endc", "setc U := declared(Q)", "+U",
      "ifc U", "=doubt", "endc"}},
    {"mode ISO has no shl and shr: the expression ends before them",
     {"mode iso", "if 0 shl 1 = 0", "=off", "endif", "mode fpc", "if 0 shl 1 = 0", "=on", "endif"}},
    {"a start mode defines its name as -M does",
     {"+FPC_OBJFPC", "mode fpc", "-FPC_OBJFPC"},
     CompilerMode::ObjFpc},
    {"a start in mode DelphiUnicode",
     {"+FPC_DELPHI", "+UNICODE", "+FPC_UNICODESTRINGS"},
     CompilerMode::DelphiUnicode},
    {"a start in mode MacPas knows ifc",
     {"ifc defined(NOPE)", "=off", "endc", "+FPC_MACPAS"},
     CompilerMode::MacPas},
    {"start defines in any case, with values",
     {"+abc", "+X", "if X = 17", "=on", "endif", "if Y = 2", "=on", "endif"},
     CompilerMode::Fpc,
     {"ABC", " X := 17 ", "Y:=1", "Y:=2"}},
};
INSTANTIATE_TEST_SUITE_P(Modes, ConditionalScripts, testing::ValuesIn(kModeCases), CaseName);

// With no defines given, even FPC is undefined, although the mode is Fpc: that name has to come
// from the caller's list. An empty name counts as not defined.
TEST(Conditionals, AStateStartsCompiledAndCertain) {
    const ConditionalState state = StartConditionals({});
    EXPECT_TRUE(IsActive(state));
    EXPECT_FALSE(IsDoubtful(state));
    EXPECT_FALSE(IsDefined(state, "FPC"));
    EXPECT_FALSE(IsDefined(state, ""));
    EXPECT_EQ(state.mode, CompilerMode::Fpc);
}

// The start list holds "ALPHA" and "alpha", which become one entry, so the state begins as alpha,
// mid, v, zeta. The steps then insert three names in their places and remove "mid". "a_1" comes
// before "alpha" because "_" is less than "l" in ASCII.
TEST(Conditionals, DefinesStaySortedAndLowerCase) {
    ConditionalState state = StartConditionals({"Zeta", "ALPHA", "mid", "alpha", "V:=1"});
    for (std::string_view d : {"define Beta", "define ZZZ:=4", "define a_1", "undef mid"}) {
        ApplyDirective(state, d);
    }
    EXPECT_EQ(state.defines,
              (std::vector<std::string>{"a_1", "alpha", "beta", "v", "zeta", "zzz"}));
    EXPECT_EQ(MacroValue(state, "ZZZ"), "4");
    EXPECT_EQ(MacroValue(state, "v"), "1");
    // A define without a value and an unknown name both give an empty text, so MacroValue alone
    // cannot tell them apart; IsDefined can.
    EXPECT_EQ(MacroValue(state, "beta"), "");
    EXPECT_EQ(MacroValue(state, "nothing"), "");
    // setc is a directive only in mode macpas, so the mode has to change first. It changes after
    // the comparison of the whole define list above, because a mode adds a name of its own to that
    // list.
    ApplyDirective(state, "mode macpas");
    ApplyDirective(state, "setc S := 2 > 1");
    // A setc stores the result of its expression, not the expression's text: 2 > 1 is kept as
    // "TRUE".
    EXPECT_EQ(MacroValue(state, "s"), "TRUE");
    // values holds only the names that have a value, sorted by name, so alpha, beta and zeta are
    // absent. This is an ASSERT because the lines below index into the vector.
    ASSERT_EQ(state.values.size(), 3u);
    EXPECT_EQ(state.values[0].name, "s");
    EXPECT_EQ(state.values[1].name, "v");
    EXPECT_EQ(state.values[1].text, "1");
    EXPECT_EQ(state.values[2].name, "zzz");
    EXPECT_EQ(state.values[2].text, "4");
}

// Names match in any letter case. Both "iso" and "extendedpascal" give Iso, so the enumerator does
// not tell them apart, although the mode directive defines a different name for each.
TEST(Conditionals, ParsesTheModeNamesTheCompilerTakes) {
    struct ModeName {
        std::string_view name;
        CompilerMode mode;
    };
    for (const ModeName& m :
         {ModeName{"fpc", CompilerMode::Fpc}, ModeName{"DEFAULT", CompilerMode::Fpc},
          ModeName{"ObjFPC", CompilerMode::ObjFpc}, ModeName{"delphi", CompilerMode::Delphi},
          ModeName{"DelphiUnicode", CompilerMode::DelphiUnicode}, ModeName{"TP", CompilerMode::Tp},
          ModeName{"macpas", CompilerMode::MacPas}, ModeName{"ISO", CompilerMode::Iso},
          ModeName{"extendedpascal", CompilerMode::Iso}}) {
        CompilerMode mode = CompilerMode::Tp;
        // The variable starts with a mode other than the expected one, so that a parse which
        // returns true without storing its result is noticed.
        if (m.mode == CompilerMode::Tp) {
            mode = CompilerMode::Fpc;
        }
        EXPECT_TRUE(ParseCompilerMode(m.name, mode)) << m.name;
        EXPECT_EQ(mode, m.mode) << m.name;
    }
    // A name has to match as a whole: the trailing blank in "objfpc ", the extra digit in
    // "delphi2" and the mere beginning "mac" are each refused.
    for (std::string_view bad : {"", "gpc", "objfpc ", "delphi2", "mac"}) {
        CompilerMode mode = CompilerMode::Tp;
        EXPECT_FALSE(ParseCompilerMode(bad, mode)) << bad;
        // A refused name must leave the caller's mode untouched, so a caller may pass its current
        // mode directly.
        EXPECT_EQ(mode, CompilerMode::Tp) << bad;
    }
}

TEST(Conditionals, DirectivesThatAreNotConditionalAllocateNothing) {
    // Without the replaced operators the counter would stay at 0 and the test would pass having
    // measured nothing, so it is reported as skipped.
    if (!CODEGLOW_COUNT_ALLOCATIONS) {
        GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
    }
    ConditionalState state = StartConditionals(kStart);
    // Opening a branch may grow this vector, which would be counted against the directives. At
    // most two branches are open at once below, so 8 leaves room to spare.
    state.branches.reserve(8);  // room for the branches opened below
    allocations = 0;
    // Set last, after the state is built and the counter cleared, so that the setup's own
    // allocations stay out of the count.
    countAllocations = true;
    // The list holds views of literals, so the loop itself allocates nothing. It mixes unrelated
    // switches, a "mode" without a name, balanced branches, an expression that is evaluated, and a
    // stray "elseif" with no branch open.
    for (std::string_view d :
         {"I include.inc", "H+", "R-,Q-", "mode", "warnings off", "codepage utf8", "notes off",
          "asmmode intel", "packrecords c", "ifdef A", "ifndef NOPE", "else", "endif", "endif",
          "if defined(A) and (FPC_FULLVERSION >= 30000) or declared(Foo)", "endif", "elseif true",
          "ifopt R+", "endif"}) {
        ApplyDirective(state, d);
    }
    // Counting stops before the checks, since GoogleTest may allocate while it evaluates or
    // reports them.
    countAllocations = false;
    EXPECT_EQ(allocations.load(), 0);
    // Each branch opened above is closed again, so the state must be back to compiled code.
    EXPECT_TRUE(IsActive(state));
}

}  // namespace
}  // namespace codeglow::pascal
