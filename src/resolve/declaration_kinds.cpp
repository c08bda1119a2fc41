/*
 * Turns a declaration of a parsed Pascal unit into a small number that indexes a fixed table of
 * display words. The choice starts from the declaration's kind; where that is too coarse, the
 * module's kind, the type's form, the routine's signature or the declaration's flags refine it.
 * Enumerators, words and lookup arrays are tied together by position alone, so a change to one has
 * to be carried through to the others.
 */
#include "resolve/declaration_kinds.h"

#include <array>
#include <iterator>

namespace codeglow::resolve {

using pascal::DeclKind;
using pascal::RoutineKind;
using pascal::TypeForm;

namespace {

// Each value is the index of its text in kWords, so a new word goes at the same place in both
// lists. Inserting one in the middle renumbers all that follow, which matters to data that keeps
// the numbers. kWordCount stays last because it sizes the table.
enum Word : std::uint8_t {
    kUnit,
    kProgram,
    kLibrary,
    kPackage,
    kConstant,
    kTypedConstant,
    kResourceString,
    kType,
    kClass,
    kRecord,
    kObject,
    kInterface,
    kHelper,
    kEnumType,
    kSetType,
    kArrayType,
    kPointerType,
    kProceduralType,
    kClassReference,
    kVariable,
    kThreadVariable,
    kLocalVariable,
    kField,
    kClassField,
    kProperty,
    kMethod,
    kClassMethod,
    kConstructor,
    kDestructor,
    kOperator,
    kProcedure,
    kFunction,
    kParameter,
    kResult,
    kEnumValue,
    kLabel,
    kTypeParameter,
    kExceptionVariable,
    kLoopVariable,
    kWordCount
};

// A missing string would still compile: the array would end in an empty view and the words after
// the gap would shift by one.
constexpr std::array<std::string_view, kWordCount> kWords{
    "unit",
    "program",
    "library",
    "package",
    "constant",
    "typed constant",
    "resource string",
    "type",
    "class",
    "record",
    "object",
    "interface",
    "helper",
    "enumerated type",
    "set type",
    "array type",
    "pointer type",
    "procedural type",
    "class reference",
    "variable",
    "thread variable",
    "local variable",
    "field",
    "class field",
    "property",
    "method",
    "class method",
    "constructor",
    "destructor",
    "operator",
    "procedure",
    "function",
    "parameter",
    "function result",
    "enumerated value",
    "label",
    "type parameter",
    "exception variable",
    "loop variable",
};

Word ModuleWord(pascal::ModuleKind kind) {
    switch (kind) {
        case pascal::ModuleKind::Program:
            return kProgram;
        case pascal::ModuleKind::Library:
            return kLibrary;
        case pascal::ModuleKind::Package:
            return kPackage;
        default:
            return kUnit;
    }
}

// By TypeForm, in its order.
constexpr Word kTypeWords[] = {
    kType,   kType,           kType,   kPointerType,    kArrayType, kArrayType, kSetType,
    kType,   kClassReference, kType,   kEnumType,       kType,      kRecord,    kClass,
    kObject, kInterface,      kHelper, kProceduralType, kType,
};
// This checks the number of entries, not their order: two forms swapped in the enumeration would
// pass and give wrong words.
static_assert(std::size(kTypeWords) == static_cast<std::size_t>(TypeForm::Distinct) + 1);

// A declaration whose type index is out of range gets the plain "type", as do the forms that have
// no word of their own.
Word TypeWord(const pascal::SourceModel& model, const pascal::Declaration& declaration) {
    return declaration.type < model.types.size()
               ? kTypeWords[static_cast<std::size_t>(model.types[declaration.type].form)]
               : kType;
}

// A routine's word by its signature; a method's by whether it belongs to the class.
Word RoutineWord(const pascal::SourceModel& model, const pascal::Declaration& declaration) {
    const bool method = declaration.kind == DeclKind::Method;
    // Without a valid signature the routine counts as a procedure, which gives "procedure", or
    // "method" or "class method" for a method.
    const RoutineKind kind = declaration.signature < model.signatures.size()
                                 ? model.signatures[declaration.signature].kind
                                 : RoutineKind::Procedure;
    // Constructors, destructors and operators are settled before the class flag is looked at, so a
    // class constructor is still a "constructor". Whether a routine returns a value shows only
    // outside a type: a method that is a function is a "method".
    switch (kind) {
        case RoutineKind::Constructor:
            return kConstructor;
        case RoutineKind::Destructor:
            return kDestructor;
        case RoutineKind::Operator:
            return kOperator;
        case RoutineKind::Function:
            return method ? ((declaration.flags & pascal::kClassMember) ? kClassMethod : kMethod)
                          : kFunction;
        default:
            return method ? ((declaration.flags & pascal::kClassMember) ? kClassMethod : kMethod)
                          : kProcedure;
    }
}

// By DeclKind, in its order, for the kinds whose word the kind alone gives.
constexpr Word kKindWords[] = {
    kUnit,           kConstant,          kResourceString, kType,      kVariable,
    kThreadVariable, kLocalVariable,     kField,          kProperty,  kMethod,
    kProcedure,      kParameter,         kResult,         kEnumValue, kLabel,
    kTypeParameter,  kExceptionVariable, kLoopVariable,
};
static_assert(std::size(kKindWords) == static_cast<std::size_t>(DeclKind::ForVar) + 1);

// Kinds with a case of their own never reach kKindWords; their entries there only hold the places,
// so that the later kinds keep their index.
Word WordOf(const pascal::SourceModel& model, const pascal::Declaration& declaration) {
    switch (declaration.kind) {
        case DeclKind::Module:
            return ModuleWord(model.moduleKind);
        case DeclKind::Const:
            return (declaration.flags & pascal::kTypedConst) ? kTypedConstant : kConstant;
        case DeclKind::Type:
            return TypeWord(model, declaration);
        case DeclKind::Field:
            return (declaration.flags & pascal::kClassMember) ? kClassField : kField;
        case DeclKind::Method:
        case DeclKind::Routine:
            return RoutineWord(model, declaration);
        default:
            return kKindWords[static_cast<std::size_t>(declaration.kind)];
    }
}

}  // namespace

std::span<const std::string_view> KindWords() {
    return kWords;
}

std::uint8_t KindWordOf(const pascal::SourceModel& model, std::uint32_t declaration) {
    // An index past the last declaration yields "variable", number 19, so the result is a valid
    // place in KindWords even then.
    const Word word = declaration < model.declarations.size()
                          ? WordOf(model, model.declarations[declaration])
                          : kVariable;
    return word;
}

}  // namespace codeglow::resolve
