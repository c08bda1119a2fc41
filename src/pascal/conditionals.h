#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Conditional compilation as the compiler evaluates it: which stretches of a source are
// compiled, given the defines in force and the directives seen so far.
namespace codeglow::pascal {

/// The compiler modes that change what a source means.
enum class CompilerMode : std::uint8_t { Fpc, ObjFpc, Delphi, DelphiUnicode, Tp, MacPas, Iso };

/// Where a scan stands in a source's conditional directives: the defines in force, the
/// open {$if}/{$ifdef} branches and the mode.
struct ConditionalState {
    std::vector<std::string> defines{};  ///< lower case, sorted
    /// A define that carries a value: {$define X:=3}, {$setc X:=TRUE}, -dX:=3.
    struct Macro {
        std::string name{};             ///< lower case
        std::string value{};            ///< as written
        bool compilerVariable = false;  ///< set by {$setc}: TRUE and FALSE read as booleans
    };
    std::vector<Macro> values{};  ///< sorted by name; each name is also in defines
    struct Branch {
        bool active = true;        ///< this branch's code is compiled (its enclosing ones too)
        bool taken = false;        ///< some branch of this {$if} chain was taken
        bool doubtful = false;     ///< on only because a condition (its own or an enclosing
                                   ///< one) could not be evaluated
        bool afterElse = false;    ///< {$else} was seen: no {$else} or {$elseif} follows
        bool takesElseIf = false;  ///< opened by {$if}: {$elseif} may follow
    };
    std::vector<Branch> branches{};
    CompilerMode mode = CompilerMode::Fpc;
};

/// The mode named as {$mode NAME} or -MNAME writes it (any letter case; "default" is Fpc).
/// False, and mode unchanged, for a name the compiler does not know, and for
/// "extendedpascal", which is not modelled: {$mode extendedpascal} changes nothing.
bool ParseCompilerMode(std::string_view name, CompilerMode& mode);

/// A state for the start of a source: defines (any letter case) are in force, mode is the
/// mode given on the command line. A define may carry a value as fpc's -d does
/// ("FPC_FULLVERSION:=30202"). The mode's own define is added as the compiler adds it
/// (FPC_OBJFPC, FPC_DELPHI, FPC_TP, FPC_MACPAS, FPC_ISO; DelphiUnicode also
/// FPC_UNICODESTRINGS and UNICODE).
ConditionalState StartConditionals(const std::vector<std::string>& defines,
                                   CompilerMode mode = CompilerMode::Fpc);

/// Takes in one directive: the text between "{$" (or "(*$") and its close, such as
/// "IFDEF FPC", "define Foo", "if defined(X) and not defined(Y)", "elseif ...", "else",
/// "endif", "ifend", "mode objfpc". Defines and mode changes in branches that are off are
/// ignored; directives that do not bear on conditions change nothing. A condition that
/// cannot be evaluated counts as true, and the branch is marked doubtful.
///
/// As the compiler does: {$ifend} and {$ifopt} are not conditionals in mode MacPas, which
/// has {$ifc} {$elifc} {$elsec} {$endc} {$setc} {$definec} {$undefc} instead; {$elseif}
/// follows only {$if} (after {$ifdef} it changes nothing); an {$else} or {$endif} without
/// an open {$if} is ignored; switches may come first ("R+,IFDEF X"). {$if} evaluates
/// defined(), undefined(), not/and/or/xor, comparisons and integer arithmetic of numbers
/// and of defines whose value is a number; anything else (declared(), sizeof(), a name
/// that may be a constant, a string) cannot be evaluated. A define's value is its text up
/// to the close, so "{$define X:=3 }" has the value "3 ", which is not a number.
/// Allocates nothing but to define, undefine, change mode or open more branches at once
/// than before.
void ApplyDirective(ConditionalState& state, std::string_view directive);

/// True when code at this point is compiled.
bool IsActive(const ConditionalState& state);

/// True when code at this point is compiled only because some enclosing condition could
/// not be evaluated.
bool IsDoubtful(const ConditionalState& state);

/// True when name (any case) is defined now.
bool IsDefined(const ConditionalState& state, std::string_view name);

/// The value name (any case) was defined with ("3" for {$define X:=3}), or empty when it
/// has none or is not defined.
std::string_view MacroValue(const ConditionalState& state, std::string_view name);

}  // namespace codeglow::pascal
