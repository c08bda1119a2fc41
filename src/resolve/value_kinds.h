#pragma once

// What kind of value an argument is and a parameter takes, as far as the sources tell,
// to choose among overloaded routines as the compiler does: an exact fit over one the
// value converts to, and no choice where a kind is not known and it would matter.

#include <cstdint>
#include <string_view>

#include "pascal/source_model.h"
#include "resolve/name_resolver.h"

namespace codeglow::resolve {

enum class Basic : std::uint8_t {
    Unknown,
    Untyped,  ///< an untyped parameter ("var X"): takes anything
    Integer,
    Real,
    String,
    Char,
    Boolean,
    Pointer,       ///< also nil and @x
    Set,           ///< a set constructor "[a, b]"
    ArrayOfConst,  ///< an "array of const" parameter: takes a set constructor only
    OpenArray,     ///< "array of T": element says the kind of T
    Named,         ///< a type of the sources (type), or one they do not declare (name)
    ClassRef,      ///< a class type named as a value (type): goes to a "class of" parameter
};

/// What an "@name" argument takes the address of, as far as overloads tell them apart.
enum class Address : std::uint8_t {
    None,     ///< no routine: a variable's address, nil, or not known
    Routine,  ///< a routine of a unit or program: goes to a procedural type
    Method,   ///< a method of an instance: goes to a "procedure of object"
};

struct ValueKind {
    Basic basic = Basic::Unknown;
    Target type{};            ///< Named: the type's declaration, when the set has it
    std::string_view name{};  ///< Named without a declaration: the name as written
    pascal::TypeForm form = pascal::TypeForm::Unknown;  ///< Named: what the type is
    bool literal = false;             ///< a string or character literal: goes to a PChar too
    Basic element = Basic::Unknown;   ///< OpenArray: the kind of its elements
    Address address = Address::None;  ///< Pointer: the "@name" of a routine or method
    std::uint8_t typeFlags = 0;       ///< Named procedural type: its pascal::TypeFlag bits
    /// String: the compiler's name of its type ("unicodestring", "string"), empty when not
    /// known; a distinct string type of the sources ("UTF8String") is its declaration, type.
    std::string_view stringName{};
    /// String named "string": the model it is written in, whose switches say what it is.
    std::uint32_t stringModel = pascal::kNone;
};

/// FitOfKinds: the argument fits, but a kind was not known.
inline constexpr int kFitUnknown = 1;

/// The kind of a value of the written type (a TypeExpr of model); Untyped for kNone.
ValueKind TypeKindOf(Resolver& r, std::uint32_t model, std::uint32_t type);

/// The kind of value an argument of a call in model is.
ValueKind ArgumentKindOf(Resolver& r, std::uint32_t model, const pascal::Argument& argument);

/// How well a value of kind have fits a parameter of kind want: 3 exactly, 2 by a
/// conversion, kFitUnknown when that is not known, -1 not at all.
int FitOfKinds(Resolver& r, const ValueKind& have, const ValueKind& want);

/// Whether two string kinds are known to be one type: the same distinct type of the
/// sources, or the same type of the compiler's ("string" only within one model).
bool SameStringType(const ValueKind& a, const ValueKind& b);

/// Whether kind is the string type the compiler calls name ("ansistring", "shortstring"),
/// and no type of the sources.
bool IsStringNamed(const ValueKind& kind, std::string_view name);

/// Whether a var or out parameter that wants want can never take a variable that has have:
/// it takes a variable of its very type, so a string, number, character or Boolean goes to
/// no pointer, set, array, record, class or Variant there.
bool NeverTakesTheVariable(const ValueKind& have, const ValueKind& want);

/// Whether two written types read the same (a heading repeated in the implementation).
bool SameTypeText(const pascal::SourceModel& model, std::uint32_t a, std::uint32_t b);

}  // namespace codeglow::resolve
