#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Conditional compilation as the compiler evaluates it: which stretches of a source are
// compiled, given the defines in force and the directives seen so far.
//
// The rules are Free Pascal 3.2.2's (compiler/scanner.pas):
// - {$define X}, {$undef X}, {$ifdef X}, {$ifndef X}, {$ifopt X+}, {$else}, {$endif},
//   {$if expr}, {$elseif expr}, {$ifend}, {$mode name} in any letter case. In mode MacPas
//   also {$ifc}, {$elifc}, {$elsec}, {$endc}, {$setc X := expr}, {$definec X value} and
//   {$undefc X}, and there {$ifend} and {$ifopt} are not directives, as in the compiler.
// - In {$if}: defined(X), undefined(X) (also without the parentheses), not, and, or, xor,
//   parentheses, TRUE, FALSE, numbers ($hex, %binary, &octal), the comparisons
//   = <> < > <= >=, + - * div mod shl shr on whole numbers (mode ISO has no shl, shr),
//   and defines that have a value ({$define X:=3}, or X:=3 given to StartConditionals)
//   or a {$setc} value. The value of a define is its text with the blanks around it
//   dropped, read as a number, TRUE or FALSE, or as the name of another define (to a
//   depth of 16). What follows a complete expression is ignored, as by the compiler.
// - sizeof() of the compiler's own types, by the target's defines: Byte to Int64, Single,
//   Double, Comp, Currency, the Boolean and Char types; Pointer, PtrInt, PtrUInt,
//   SizeInt, SizeUInt, NativeInt and NativeUInt by CPU32 or CPU64; Extended by
//   FPC_HAS_TYPE_EXTENDED (10 bytes, else Double's 8); Integer by the mode (4 in ObjFPC
//   and Delphi, 2 in the others). A define or mode that a doubtful branch changed leaves
//   them doubtful.
// - What cannot be evaluated with certainty counts as true and the branch is doubtful:
//   {$ifopt}, declared(), sizeof() of other types, high(), ord(), option(), any other
//   name followed by "(", sets, real numbers, quoted strings (fpc 3.2.2 reads each as
//   ''), names that are no define or whose value is no number (they may be Pascal
//   constants), and expressions that are not well formed. As in the compiler "false and
//   x" is false and "true or x" true whatever x; "x and false" is false too, and "x or
//   true" true when x is a boolean (declared(), a comparison).
// - Branches inside a branch that is off are tracked but not evaluated; defines, undefs
//   and modes in branches that are off are ignored; an {$endif} without an open branch,
//   a second {$else}, and an {$elseif} after {$ifdef}, {$ifndef}, {$ifopt} or {$else}
//   are ignored (the compiler reports them and goes on the same way).
// - A branch after one that was on only in doubt is doubtful too, and a later {$else}
//   is on (in doubt) unless an earlier branch of the chain was on for certain. A name
//   defined, undefined or set in a doubtful branch is doubtful from there on: {$ifdef},
//   defined() and its value cannot be evaluated until a certain {$define} or {$undef}.
//   A {$mode} in a doubtful branch makes the mode's names doubtful the same way.
// - {$mode} undefines the old mode's name and defines the new one's (FPC_OBJFPC,
//   FPC_DELPHI, FPC_TP, FPC_MACPAS, FPC_ISO; none for mode FPC); mode DelphiUnicode also
//   defines FPC_UNICODESTRINGS and UNICODE, which the modes without ansistrings by
//   default (FPC, ObjFPC, TP, MacPas, ISO) undefine. Mode DEFAULT is FPC and mode
//   EXTENDEDPASCAL counts as ISO but defines FPC_EXTENDEDPASCAL.
// Where this differs from the compiler it errs towards "on", or evaluates what the
// compiler rejects: undefined(X) is "not defined(X)" (the compiler says false also for a
// name it saw undefined); a define keeps its value when macros are off ({$macro off},
// where the compiler drops it) and without the blanks after it ("{$define X:=3 }" is "3 "
// to the compiler, no number); every {$mode} counts, where the compiler takes only a
// module's first. Only the first of these can happen in code the compiler accepts.
namespace codeglow::pascal {

/// The compiler modes that change what a source means.
enum class CompilerMode : std::uint8_t { Fpc, ObjFpc, Delphi, DelphiUnicode, Tp, MacPas, Iso };

/// The Delphi modes: {$mode delphi} and {$mode delphiunicode}.
constexpr bool IsDelphiMode(CompilerMode mode) {
    return mode == CompilerMode::Delphi || mode == CompilerMode::DelphiUnicode;
}

/// Where a scan stands in a source's conditional directives: the defines in force, the
/// open {$if}/{$ifdef} branches and the mode.
struct ConditionalState {
    std::vector<std::string> defines{};  ///< lower case, sorted
    /// The value of a define that has one: {$define X:=3} or {$setc X:=3}.
    struct Value {
        std::string name;  ///< lower case, also in defines
        std::string text;  ///< as written, without the blanks around it
    };
    std::vector<Value> values{};  ///< sorted by name
    /// Lower case, sorted: names defined, undefined or given a value in a doubtful branch.
    /// defines and values hold them as if the branch was compiled, but whether they are
    /// defined is not certain, so conditions on them cannot be evaluated.
    std::vector<std::string> doubtfulNames{};
    struct Branch {
        bool active = true;       ///< this branch's code is compiled (its enclosing ones too)
        bool taken = false;       ///< some branch of this {$if} chain was taken
        bool doubtful = false;    ///< on only because its condition could not be evaluated
                                  ///< (or that of an earlier branch of its chain, or of an
                                  ///< enclosing branch)
        bool maybeTaken = false;  ///< some branch of this chain was on only in doubt
        bool isIf = false;        ///< opened by {$if} or {$ifc}: {$elseif} may follow
        bool inElse = false;      ///< past its {$else}
    };
    std::vector<Branch> branches{};
    CompilerMode mode = CompilerMode::Fpc;
};

/// A state for the start of a source: defines (any letter case) are in force, mode is the
/// mode given on the command line. A define may carry a value as fpc's -d does,
/// "FPC_FULLVERSION:=30202". A mode other than Fpc also defines its name, as -M does
/// (FPC_OBJFPC for ObjFpc; FPC_DELPHI, FPC_UNICODESTRINGS and UNICODE for DelphiUnicode).
/// It sorts the defines: for many sources, make one state and copy it for each.
ConditionalState StartConditionals(const std::vector<std::string>& defines,
                                   CompilerMode mode = CompilerMode::Fpc);

/// Takes in one directive: the text between "{$" (or "(*$") and its close, such as
/// "IFDEF FPC", "define Foo", "if defined(X) and not defined(Y)", "elseif ...", "else",
/// "endif", "ifend", "mode objfpc". Defines and mode changes in branches that are off are
/// ignored; directives that do not bear on conditions change nothing. A condition that
/// cannot be evaluated counts as true, and the branch is marked doubtful. The name must
/// start the text ("{$ ifdef X}" is no directive to the compiler either), switches may
/// come first ("R+,IFDEF X"), and what follows the directive's argument ("ifdef FPC
/// comment", "endif FPC") is ignored. A directive that is not a conditional one costs a
/// look at its name and allocates nothing.
void ApplyDirective(ConditionalState& state, std::string_view directive);

/// True when code at this point is compiled.
bool IsActive(const ConditionalState& state);

/// True when code at this point is compiled only because some enclosing condition could
/// not be evaluated.
bool IsDoubtful(const ConditionalState& state);

/// True when name (any case) is defined now (when it was defined or undefined in a
/// doubtful branch: as if that branch was compiled).
bool IsDefined(const ConditionalState& state, std::string_view name);

/// True when whether name (any case) is defined now is not certain: it was defined,
/// undefined or given a value in a doubtful branch since it was last certain.
bool IsDoubtfulName(const ConditionalState& state, std::string_view name);

/// The value name (any case) was defined with ("3" for {$define X:=3}, "TRUE" for
/// {$setc X:=true}), or empty when it has none or is not defined.
std::string_view MacroValue(const ConditionalState& state, std::string_view name);

/// The mode whose name a {$mode} directive gives (any case: "objfpc", "DelphiUnicode",
/// "default"); false, with mode unchanged, for a name the compiler does not take.
bool ParseCompilerMode(std::string_view name, CompilerMode& mode);

}  // namespace codeglow::pascal
