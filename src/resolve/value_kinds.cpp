#include "resolve/value_kinds.h"

#include <array>

#include "codeglow/ascii_case.h"
#include "resolve/type_walk.h"

namespace codeglow::resolve {

using pascal::ArgumentKind;
using pascal::Declaration;
using pascal::DeclKind;
using pascal::Reference;
using pascal::SourceModel;
using pascal::TypeExpr;
using pascal::TypeForm;

namespace {

// The scores are ordered, so a caller can compare them: 3 and 2 lie above kFitUnknown (1), and -1
// lies below them all.
constexpr int kExact = 3;
constexpr int kConverted = 2;
// Bounds both alias chains and ancestor walks, so that declarations naming each other in a circle
// end the search instead of running forever.
constexpr int kHops = 32;

struct NamedBasic {
    std::string_view name;
    Basic basic;
};

// The System unit's types that the compiler declares itself: no source names them.
constexpr std::array kBuiltinTypes{
    NamedBasic{"integer", Basic::Integer},
    NamedBasic{"longint", Basic::Integer},
    NamedBasic{"int64", Basic::Integer},
    NamedBasic{"byte", Basic::Integer},
    NamedBasic{"word", Basic::Integer},
    NamedBasic{"cardinal", Basic::Integer},
    NamedBasic{"shortint", Basic::Integer},
    NamedBasic{"smallint", Basic::Integer},
    NamedBasic{"longword", Basic::Integer},
    NamedBasic{"qword", Basic::Integer},
    NamedBasic{"nativeint", Basic::Integer},
    NamedBasic{"nativeuint", Basic::Integer},
    NamedBasic{"sizeint", Basic::Integer},
    NamedBasic{"sizeuint", Basic::Integer},
    NamedBasic{"ptrint", Basic::Integer},
    NamedBasic{"ptruint", Basic::Integer},
    NamedBasic{"uint64", Basic::Integer},
    NamedBasic{"int32", Basic::Integer},
    NamedBasic{"double", Basic::Real},
    NamedBasic{"single", Basic::Real},
    NamedBasic{"extended", Basic::Real},
    NamedBasic{"real", Basic::Real},
    NamedBasic{"currency", Basic::Real},
    NamedBasic{"string", Basic::String},
    NamedBasic{"ansistring", Basic::String},
    NamedBasic{"unicodestring", Basic::String},
    NamedBasic{"widestring", Basic::String},
    NamedBasic{"shortstring", Basic::String},
    NamedBasic{"rawbytestring", Basic::String},
    NamedBasic{"utf8string", Basic::String},
    NamedBasic{"char", Basic::Char},
    NamedBasic{"ansichar", Basic::Char},
    NamedBasic{"widechar", Basic::Char},
    NamedBasic{"unicodechar", Basic::Char},
    NamedBasic{"boolean", Basic::Boolean},
    NamedBasic{"bytebool", Basic::Boolean},
    NamedBasic{"wordbool", Basic::Boolean},
    NamedBasic{"longbool", Basic::Boolean},
    NamedBasic{"pointer", Basic::Pointer},
    NamedBasic{"pchar", Basic::Pointer},
};

// The compiler's own routines whose result kind does not depend on their arguments.
constexpr std::array kBuiltinResults{
    NamedBasic{"length", Basic::Integer}, NamedBasic{"sizeof", Basic::Integer},
    NamedBasic{"ord", Basic::Integer},    NamedBasic{"round", Basic::Integer},
    NamedBasic{"trunc", Basic::Integer},  NamedBasic{"chr", Basic::Char},
    NamedBasic{"copy", Basic::String},    NamedBasic{"concat", Basic::String},
};

// Unknown doubles as the answer for a name that is not in the table, so no entry may carry it as
// its kind.
template <std::size_t N>
Basic BasicNamed(const std::array<NamedBasic, N>& table, std::string_view name) {
    for (const NamedBasic& entry : table) {
        if (EqualsIgnoringAsciiCase(entry.name, name)) {
            return entry.basic;
        }
    }
    return Basic::Unknown;
}

ValueKind KindOfUnknownName(std::string_view name) {
    const Basic basic = BasicNamed(kBuiltinTypes, name);
    if (basic == Basic::String) {
        ValueKind kind{basic};
        for (const NamedBasic& entry : kBuiltinTypes) {
            if (EqualsIgnoringAsciiCase(entry.name, name)) {
                kind.stringName = entry.name;  // "string" without its model: not compared
            }
        }
        return kind;
    }
    if (basic != Basic::Unknown) {
        return {basic};
    }
    ValueKind kind{Basic::Named};
    kind.name = name;
    return kind;
}

ValueKind KindOfTypeDecl(Resolver& r, Target decl, int hops);

ValueKind KindOfType(Resolver& r, TypeRef t, int hops) {
    if (t.model == kNone) {
        return {};
    }
    if (t.type == kNone) {
        return {Basic::Untyped};
    }
    const SourceModel& m = ModelOf(r, t.model);
    const TypeExpr& type = m.types[t.type];
    switch (type.form) {
        case TypeForm::String:
            if (type.count == 0 && (type.flags & pascal::kAnsiString) != 0) {
                return {.basic = Basic::String, .stringName = "ansistring"};
            }
            if (type.count == 0) {
                return {.basic = Basic::String, .stringName = "string", .stringModel = t.model};
            }
            return {Basic::String};  // string[n]
        case TypeForm::Pointer:
            return {Basic::Pointer};
        case TypeForm::Subrange:
            return {Basic::Integer};
        case TypeForm::ArrayOfConst:
            return {Basic::ArrayOfConst};
        case TypeForm::Array:
            if (type.count == 0 && type.element != kNone && hops <= kHops) {
                ValueKind kind{Basic::OpenArray};
                kind.element = KindOfType(r, {t.model, type.element}, hops + 1).basic;
                return kind;
            }
            return {};
        case TypeForm::Named: {
            if (type.ref == kNone || hops > kHops) {
                return {};
            }
            const Target decl = ResolveReference(r, t.model, type.ref);
            if (!decl.found()) {
                return KindOfUnknownName(m.references[type.ref].name);
            }
            return KindOfTypeDecl(r, decl, hops + 1);
        }
        default:
            return {};
    }
}

ValueKind KindOfTypeDecl(Resolver& r, Target decl, int hops) {
    const Declaration& d = DeclOf(r, decl);
    if (d.kind != DeclKind::Type || d.type == kNone) {
        return {};
    }
    const TypeExpr& type = ModelOf(r, decl.model).types[d.type];
    if (type.form == TypeForm::Named || type.form == TypeForm::Subrange ||
        type.form == TypeForm::String || type.form == TypeForm::Pointer) {
        return KindOfType(r, {decl.model, d.type}, hops);  // an alias keeps its kind
    }
    if (type.form == TypeForm::Distinct && type.element != kNone) {
        // "UTF8String = type AnsiString(CP_UTF8)": a string of its own code page.
        ValueKind element = KindOfType(r, {decl.model, type.element}, hops);
        if (element.basic == Basic::String) {
            element.stringName = {};
            element.type = decl;  // a type of its own
            return element;
        }
    }
    ValueKind kind{Basic::Named};
    kind.type = decl;
    kind.form = type.form;
    kind.typeFlags = type.flags;
    return kind;
}

// What "@name" (name being reference) takes the address of: a routine of a unit or program,
// or a method of an instance; None for anything else (a nested routine, a class or static
// method, a variable) and for a name not found.
Address AddressOf(Resolver& r, std::uint32_t model, std::uint32_t reference) {
    if (reference == kNone) {
        return Address::None;
    }
    const Target t = ResolveReference(r, model, reference);
    if (!t.found()) {
        return Address::None;
    }
    const Declaration& d = DeclOf(r, t);
    const SourceModel& m = ModelOf(r, t.model);
    if (d.kind == DeclKind::Routine) {
        const bool nested =
            d.scope < m.scopes.size() && m.scopes[d.scope].kind == pascal::ScopeKind::Routine;
        return nested ? Address::None : Address::Routine;
    }
    if (d.kind == DeclKind::Method && (d.flags & (pascal::kClassMember | pascal::kStatic)) == 0) {
        return Address::Method;
    }
    return Address::None;
}

// How a class reference fits a parameter of kind want: a "class of" type, an untyped
// pointer or a type the sources do not declare as far as the kinds can tell (the classes
// are not compared), nothing else.
int FitOfClassRef(const ValueKind& want) {
    if (want.basic == Basic::Named && want.type.found()) {
        return want.form == TypeForm::ClassOf ? kFitUnknown : -1;
    }
    return want.basic == Basic::Named || want.basic == Basic::Pointer ||
                   want.basic == Basic::OpenArray
               ? kFitUnknown
               : -1;
}

// How a routine's or a method's address fits a parameter: a procedural type of its sort
// and an untyped pointer exactly (the procedural type's parameters are not compared, so
// two of them, or one and a pointer, are a tie), one of the other sort, a class, record or
// enum not at all, and a type the sources do not declare as far as the kinds can tell.
int FitOfAddress(const ValueKind& have, const ValueKind& want) {
    if (want.basic == Basic::Named && want.type.found()) {
        if (want.form != TypeForm::Procedure || (want.typeFlags & pascal::kReferenceTo) != 0) {
            return want.form == TypeForm::Procedure ? kFitUnknown : -1;
        }
        const bool ofObject = (want.typeFlags & pascal::kOfObject) != 0;
        return ofObject == (have.address == Address::Method) ? kExact : -1;
    }
    if (want.basic == Basic::Pointer) {
        return kExact;
    }
    return want.basic == Basic::Named || want.basic == Basic::OpenArray ? kFitUnknown : -1;
}

ValueKind KindOfReference(Resolver& r, std::uint32_t model, std::uint32_t index) {
    const Reference& ref = ModelOf(r, model).references[index];
    const Target t = ResolveReference(r, model, index);
    if (!t.found()) {
        if (const Target alike = OverloadWithTheResult(r, model, index); alike.found()) {
            const TypeRef type = ApplyPostfix(r, ValueTypeOf(r, alike), model, ref, 1);
            return type.found() && type.type != kNone ? KindOfType(r, type, 0) : ValueKind{};
        }
        if (!IsCalled(ref)) {
            // The compiler's own constants.
            const bool truth = EqualsIgnoringAsciiCase(ref.name, "true") ||
                               EqualsIgnoringAsciiCase(ref.name, "false");
            return truth && ref.base == kNone ? ValueKind{Basic::Boolean} : ValueKind{};
        }
        const Basic result = BasicNamed(kBuiltinResults, ref.name);
        return result != Basic::Unknown ? ValueKind{result} : KindOfUnknownName(ref.name);
    }
    const Declaration& decl = DeclOf(r, t);
    if (decl.kind == DeclKind::Type) {
        // A cast is of its type; a class named as a value is a class reference (THTML_Text
        // for a "class of" parameter).
        if (IsCalled(ref) || (ref.flags & pascal::kAsTarget) != 0) {
            return KindOfTypeDecl(r, t, 0);  // a cast, or "X as T"
        }
        const ValueKind named = KindOfTypeDecl(r, t, 0);
        return named.basic == Basic::Named && named.form == TypeForm::Class
                   ? ValueKind{.basic = Basic::ClassRef, .type = named.type}
                   : ValueKind{};
    }
    if (decl.kind == DeclKind::Const && decl.type == kNone) {
        return {decl.flags & pascal::kConstInteger  ? Basic::Integer
                : decl.flags & pascal::kConstReal   ? Basic::Real
                : decl.flags & pascal::kConstString ? Basic::String
                : decl.flags & pascal::kConstChar   ? Basic::Char
                                                    : Basic::Unknown};
    }
    if (decl.kind == DeclKind::EnumValue) {
        return decl.owner == kNone ? ValueKind{} : KindOfTypeDecl(r, {t.model, decl.owner}, 0);
    }
    const unsigned first = IsRoutine(decl) && IsCalled(ref) ? 1 : 0;
    const TypeRef type = ApplyPostfix(r, ValueTypeOf(r, t), model, ref, first);
    if (type.found() && type.type != kNone) {
        return KindOfType(r, type, 0);
    }
    return {};
}

// Compares bodies, by model and type index together since an index means nothing outside its
// model. The walk starts at have's own body, so a type counts as descending from itself. It looks
// at no more than 32 bodies and answers false beyond that.
bool Descends(Resolver& r, Target have, Target want) {
    Body body = BodyOf(r, {have.model, DeclOf(r, have).type});
    const Declaration& wanted = DeclOf(r, want);
    const TypeRef wantType = Unalias(r, {want.model, wanted.type});
    for (int hop = 0; body.found() && hop < kHops; ++hop) {
        if (body.model == wantType.model && body.type == wantType.type) {
            return true;
        }
        body = AncestorOf(r, body);
    }
    return false;
}

// Forms left out here, arrays for example, are not ruled out against a string or number:
// FitOfKinds answers kFitUnknown for them.
bool HasMembers(TypeForm form) {
    return form == TypeForm::Class || form == TypeForm::Record || form == TypeForm::Object ||
           form == TypeForm::Interface || form == TypeForm::Enum;
}

// Direction matters: where TDog descends from TAnimal, a TDog argument fits a TAnimal parameter
// with 2, while a TAnimal argument for a TDog parameter gives -1.
int FitOfNamed(Resolver& r, const ValueKind& have, const ValueKind& want) {
    if (have.type.found() && want.type.found()) {
        if (have.type == want.type) {
            return kExact;
        }
        return Descends(r, have.type, want.type) ? kConverted : -1;
    }
    if (!have.type.found() && !want.type.found()) {
        // Two different undeclared names may still be related by an alias or by descent, so they
        // are not rejected.
        return EqualsIgnoringAsciiCase(have.name, want.name) ? kExact : kFitUnknown;
    }
    // A type the sources do not declare cannot descend from one they do.
    return have.type.found() ? kFitUnknown : -1;
}

}  // namespace

ValueKind TypeKindOf(Resolver& r, std::uint32_t model, std::uint32_t type) {
    return KindOfType(r, {model, type}, 0);
}

ValueKind ArgumentKindOf(Resolver& r, std::uint32_t model, const pascal::Argument& argument) {
    switch (argument.kind) {
        case ArgumentKind::String:
            return {.basic = Basic::String, .literal = true};
        case ArgumentKind::Char:
            return {.basic = Basic::Char, .literal = true};
        case ArgumentKind::Integer:
            return {Basic::Integer};
        case ArgumentKind::Real:
            return {Basic::Real};
        case ArgumentKind::Nil:
            return {Basic::Pointer};
        case ArgumentKind::AddressOf:
            return {.basic = Basic::Pointer, .address = AddressOf(r, model, argument.reference)};
        case ArgumentKind::Set:
            return {Basic::Set};
        case ArgumentKind::Reference:
            return argument.reference == kNone ? ValueKind{}
                                               : KindOfReference(r, model, argument.reference);
        default:
            return {};
    }
}

int FitOfKinds(Resolver& r, const ValueKind& have, const ValueKind& want) {
    if (want.basic == Basic::Untyped) {
        return kConverted;
    }
    if (have.basic == Basic::Unknown || want.basic == Basic::Unknown) {
        return kFitUnknown;
    }
    if (have.address != Address::None) {
        return FitOfAddress(have, want);
    }
    if (have.basic == Basic::ClassRef) {
        return FitOfClassRef(want);
    }
    if (want.basic == Basic::ArrayOfConst) {
        return have.basic == Basic::Set ? kExact : -1;
    }
    if (want.basic == Basic::OpenArray && have.basic == Basic::String) {
        // A string goes to an array of characters only.
        return want.element == Basic::Char      ? kConverted
               : want.element == Basic::Unknown ? kFitUnknown
                                                : -1;
    }
    if (want.basic == Basic::OpenArray && have.basic == Basic::Named && have.type.found() &&
        have.form == TypeForm::Class && want.element != Basic::Unknown) {
        // fpc takes an instance for an open array of its class, as one element; which class
        // the elements are is not compared, so this fit never beats an exact one.
        return want.element == Basic::Named ? kConverted : -1;
    }
    if (have.basic == Basic::OpenArray && want.basic != Basic::OpenArray) {
        // An open or a dynamic array goes to an open array (or an untyped parameter, above),
        // never to a string, number, set, enum or an instance; what else it may go to (a
        // pointer, a named array type) the kinds cannot tell.
        const bool never =
            want.basic == Basic::Integer || want.basic == Basic::Real ||
            want.basic == Basic::String || want.basic == Basic::Char ||
            want.basic == Basic::Boolean || want.basic == Basic::Set ||
            (want.basic == Basic::Named && want.type.found() && HasMembers(want.form));
        return never ? -1 : kFitUnknown;
    }
    if (want.basic == Basic::OpenArray || have.basic == Basic::OpenArray) {
        return kFitUnknown;
    }
    if (have.basic == Basic::Named && want.basic == Basic::Named) {
        return FitOfNamed(r, have, want);
    }
    if (have.basic == Basic::Named || want.basic == Basic::Named) {
        // A record, class or enum of the sources is no number or string, and the other
        // way round; a type they do not declare may be anything.
        const ValueKind& named = have.basic == Basic::Named ? have : want;
        const ValueKind& other = have.basic == Basic::Named ? want : have;
        if (named.type.found() && HasMembers(named.form) && other.basic != Basic::Pointer) {
            return -1;
        }
        return kFitUnknown;
    }
    if (have.basic == want.basic) {
        return kExact;
    }
    if ((have.basic == Basic::Integer && want.basic == Basic::Real) ||
        (have.basic == Basic::Char && want.basic == Basic::String) ||
        (have.literal && want.basic == Basic::Pointer)) {
        return kConverted;  // the kinds tell no PChar from a Pointer, which takes no literal
    }
    return -1;
}

bool NeverTakesTheVariable(const ValueKind& have, const ValueKind& want) {
    const bool scalar = have.basic == Basic::Integer || have.basic == Basic::Real ||
                        have.basic == Basic::String || have.basic == Basic::Char ||
                        have.basic == Basic::Boolean;
    if (!scalar || have.literal) {
        return false;
    }
    switch (want.basic) {
        case Basic::Pointer:
        case Basic::Set:
        case Basic::ArrayOfConst:
        case Basic::OpenArray:
        case Basic::ClassRef:
            return true;
        case Basic::Named:
            if (want.type.found()) {
                switch (want.form) {
                    case TypeForm::Class:
                    case TypeForm::Record:
                    case TypeForm::Object:
                    case TypeForm::Interface:
                    case TypeForm::Array:
                    case TypeForm::ArrayOfConst:
                    case TypeForm::Set:
                    case TypeForm::File:
                    case TypeForm::Procedure:
                    case TypeForm::Pointer:
                    case TypeForm::ClassOf:
                        return true;
                    default:
                        return false;  // an enum, a subrange, an alias not followed
                }
            }
            return EqualsIgnoringAsciiCase(want.name, "variant") ||
                   EqualsIgnoringAsciiCase(want.name, "olevariant");
        default:
            return false;
    }
}

bool IsStringNamed(const ValueKind& kind, std::string_view name) {
    return kind.basic == Basic::String && !kind.type.found() &&
           EqualsIgnoringAsciiCase(kind.stringName, name);
}

bool SameStringType(const ValueKind& a, const ValueKind& b) {
    if (a.basic != Basic::String || b.basic != Basic::String) {
        return false;
    }
    if (a.type.found() || b.type.found()) {
        return a.type == b.type;
    }
    if (a.stringName.empty() || !EqualsIgnoringAsciiCase(a.stringName, b.stringName)) {
        return false;
    }
    // What "string" is depends on the model's switches ({$H+}, the mode).
    return a.stringName != "string" || (a.stringModel == b.stringModel && a.stringModel != kNone);
}

// Compares the form and the name as written, without resolving it, so an alias and the type it
// stands for count as different. Both indexes must belong to model.
bool SameTypeText(const SourceModel& model, std::uint32_t a, std::uint32_t b) {
    if (a == kNone || b == kNone) {
        return a == b;
    }
    const TypeExpr& ta = model.types[a];
    const TypeExpr& tb = model.types[b];
    if (ta.form != tb.form) {
        return false;
    }
    if (ta.ref != kNone && tb.ref != kNone) {
        return EqualsIgnoringAsciiCase(model.references[ta.ref].name,
                                       model.references[tb.ref].name);
    }
    return ta.ref == tb.ref;
}

}  // namespace codeglow::resolve
