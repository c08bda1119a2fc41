#include "resolve/type_walk.h"

#include <algorithm>
#include <vector>

#include "codeglow/ascii_case.h"

namespace codeglow::resolve {

using pascal::Declaration;
using pascal::DeclKind;
using pascal::Reference;
using pascal::Scope;
using pascal::ScopeKind;
using pascal::SourceModel;
using pascal::TypeExpr;
using pascal::TypeForm;

namespace {

/// How many aliases a walk follows before it gives up on a cycle.
constexpr int kMaxHops = 32;

}  // namespace

Target TypeDeclOf(Resolver& r, std::uint32_t model, std::uint32_t ref) {
    const Target t = ResolveReference(r, model, ref);
    if (!t.found() || DeclOf(r, t).kind != DeclKind::Type) {
        return {};
    }
    return t;
}

/// The type named or written, its aliases followed, up to what it is made of.
TypeRef Unalias(Resolver& r, TypeRef t) {
    for (int hop = 0; t.found() && hop < kMaxHops; ++hop) {
        const TypeExpr& type = ModelOf(r, t.model).types[t.type];
        if (type.form == TypeForm::Distinct) {
            t = {t.model, type.element};
            continue;
        }
        if (type.form != TypeForm::Named && type.form != TypeForm::Specialized) {
            return t;
        }
        if (type.ref == kNone) {
            return {};
        }
        const Target decl = TypeDeclOf(r, t.model, type.ref);
        if (!decl.found()) {
            return {};
        }
        t = {decl.model, DeclOf(r, decl).type};
    }
    return {};
}

Body BodyOf(Resolver& r, TypeRef t) {
    t = Unalias(r, t);
    if (!t.found()) {
        return {};
    }
    const TypeExpr& type = ModelOf(r, t.model).types[t.type];
    switch (type.form) {
        case TypeForm::Class:
        case TypeForm::Object:
        case TypeForm::Record:
        case TypeForm::Interface:
        case TypeForm::Helper:
            if (type.scope == kNone) {
                return {};
            }
            return {t.model, type.scope, t.type};
        case TypeForm::Enum:
            return {t.model, kNone, t.type};
        default:
            return {};
    }
}

/// The property that gives t its type and parameters: t itself, or for a property that
/// only changes an inherited one ("property Items; default;"), the nearest ancestor's of
/// its name that gives a type; none when no ancestor does.
Target PropertyWithType(Resolver& r, Target t) {
    const Declaration& decl = DeclOf(r, t);
    if (decl.type != kNone || (decl.flags & pascal::kRedeclared) == 0 || decl.scope == kNone) {
        return t;
    }
    return NearestInAncestors(r, t, [&](Target inherited) {
        const Declaration& d = DeclOf(r, inherited);
        return d.kind == DeclKind::Property && d.type != kNone;
    });
}

TypeRef ValueTypeOf(Resolver& r, Target t) {
    const SourceModel& m = ModelOf(r, t.model);
    const Declaration& decl = m.declarations[t.declaration];
    if (decl.kind == DeclKind::Property && decl.type == kNone) {
        const Target inherited = PropertyWithType(r, t);
        return inherited.found() && inherited != t ? ValueTypeOf(r, inherited) : TypeRef{};
    }
    switch (decl.kind) {
        case DeclKind::Var:
        case DeclKind::ThreadVar:
        case DeclKind::Local:
        case DeclKind::Field:
        case DeclKind::Parameter:
        case DeclKind::Result:
        case DeclKind::ExceptionVar:
        case DeclKind::Property:
        case DeclKind::Const:
            return {t.model, decl.type};
        case DeclKind::Routine:
        case DeclKind::Method: {
            if (decl.signature == kNone) {
                return {};
            }
            const pascal::Signature& sig = m.signatures[decl.signature];
            if (sig.kind == pascal::RoutineKind::Constructor) {
                const Scope& body = m.scopes[decl.scope];
                if (!IsTypeBody(body.kind) || body.owner == kNone) {
                    return {};
                }
                return {t.model, m.declarations[body.owner].type};
            }
            return {t.model, sig.result};
        }
        default:
            return {};
    }
}

/// The type of the default array property of a class (or its ancestors'): what an index
/// of the object itself gives.
TypeRef DefaultPropertyType(Resolver& r, Body body) {
    for (int hop = 0; body.found() && body.scope != kNone && hop < kMaxHops; ++hop) {
        for (const NameEntry& entry : EntriesOf(*r.names[body.model], body.scope)) {
            if ((entry.index & kUsesBit) != 0) {
                continue;
            }
            const Declaration& decl = ModelOf(r, body.model).declarations[entry.index];
            if (decl.kind == DeclKind::Property && (decl.flags & pascal::kDefaultProperty) != 0) {
                return ValueTypeOf(r, {body.model, entry.index});  // redeclared: inherited
            }
        }
        body = AncestorOf(r, body);
    }
    return {};
}

/// The type after the postfix operators from the first'th: an index of an array gives its
/// element, a dereference a pointer's; a call of a procedural value its result.
TypeRef ApplyPostfix(Resolver& r, TypeRef t, std::uint32_t model, const Reference& ref,
                     unsigned first) {
    const std::uint16_t postfix = ref.postfix;
    const pascal::CompilerMode mode = ModelOf(r, model).scopes[ref.scope].mode;
    const bool autoderef = pascal::IsDelphiMode(mode);
    for (unsigned i = first; i < 8 && t.found(); ++i) {
        const pascal::PostfixOp op = pascal::PostfixAt(postfix, i);
        if (op == pascal::kPostfixEnd) {
            break;
        }
        t = Unalias(r, t);
        if (!t.found()) {
            return {};
        }
        const SourceModel& m = ModelOf(r, t.model);
        const TypeExpr& type = m.types[t.type];
        if (op == pascal::kIndex && type.form == TypeForm::Array && type.count <= 1) {
            t = {t.model, type.element};
        } else if (op == pascal::kIndex && type.scope != kNone &&
                   (type.form == TypeForm::Class || type.form == TypeForm::Record ||
                    type.form == TypeForm::Object || type.form == TypeForm::Interface)) {
            t = DefaultPropertyType(r, {t.model, type.scope, t.type});
        } else if (op == pascal::kDeref && type.form == TypeForm::Pointer) {
            t = {t.model, type.element};
        } else if (op == pascal::kIndex && type.form == TypeForm::Pointer) {
            // The Delphi modes index a pointer to an array as the array; otherwise an index
            // of a pointer is pointer arithmetic, and gives what it points to.
            const TypeRef pointee = {t.model, type.element};
            const TypeRef array = autoderef ? Unalias(r, pointee) : TypeRef{};
            const TypeExpr* arrayType =
                array.found() ? &ModelOf(r, array.model).types[array.type] : nullptr;
            t = arrayType != nullptr && arrayType->form == TypeForm::Array && arrayType->count <= 1
                    ? TypeRef{array.model, arrayType->element}
                    : pointee;
        } else if (op == pascal::kCall && type.form == TypeForm::Procedure &&
                   type.signature != kNone) {
            t = {t.model, m.signatures[type.signature].result};
        } else {
            return {};
        }
    }
    return t;
}

/// The class a method's body belongs to, from the name that qualifies its heading.
Body MethodClass(Resolver& r, std::uint32_t model, const Scope& scope) {
    if (scope.kind != ScopeKind::Routine || scope.qualifier == kNone) {
        return {};
    }
    const Target type = TypeDeclOf(r, model, scope.qualifier);
    if (!type.found()) {
        return {};
    }
    return BodyOf(r, {type.model, DeclOf(r, type).type});
}

/// The innermost method body around scope, and the class it belongs to.
Body EnclosingMethodClass(Resolver& r, std::uint32_t model, std::uint32_t scope,
                          std::uint32_t* method) {
    const SourceModel& m = ModelOf(r, model);
    for (std::uint32_t s = scope; s != kNone; s = m.scopes[s].parent) {
        if (m.scopes[s].kind == ScopeKind::Routine && m.scopes[s].qualifier != kNone) {
            if (method != nullptr) {
                *method = m.scopes[s].owner;
            }
            return MethodClass(r, model, m.scopes[s]);
        }
    }
    return {};
}

namespace {

/// A generic's parameters given by one specialization: the generic's declaration and the
/// type arguments, TypeExprs of model in lists[first, + count].
struct Binding {
    Target generic{};
    std::uint32_t model = kNone;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

/// The specializations a type goes through, its ancestors' included: TNames =
/// specialize TNamedList<TNamed>, whose ancestor is specialize TList<T>.
std::vector<Binding> BindingsOf(Resolver& r, TypeRef t) {
    std::vector<Binding> bindings;
    for (int hop = 0; t.found() && hop < kMaxHops; ++hop) {
        const SourceModel& m = ModelOf(r, t.model);
        const TypeExpr& type = m.types[t.type];
        if (type.form == TypeForm::Named || type.form == TypeForm::Specialized) {
            const Target decl = type.ref == kNone ? Target{} : TypeDeclOf(r, t.model, type.ref);
            if (!decl.found()) {
                break;
            }
            if (type.form == TypeForm::Specialized) {
                bindings.push_back({decl, t.model, type.first, type.count});
            }
            t = {decl.model, DeclOf(r, decl).type};
        } else if (type.scope != kNone && m.scopes[type.scope].ancestorCount > 0) {
            t = {t.model, m.lists[m.scopes[type.scope].firstAncestor]};
        } else {
            break;
        }
    }
    return bindings;
}

/// The generic parameter a type names, or none.
Target GenericParamOf(Resolver& r, TypeRef t) {
    if (!t.found()) {
        return {};
    }
    const TypeExpr& type = ModelOf(r, t.model).types[t.type];
    if (type.form != TypeForm::Named || type.ref == kNone) {
        return {};
    }
    const Target decl = ResolveReference(r, t.model, type.ref);
    return decl.found() && DeclOf(r, decl).kind == DeclKind::GenericParam ? decl : Target{};
}

/// Which of its generic's parameters param is, 0 first.
std::uint32_t ParamPosition(const Resolver& r, Target param) {
    const SourceModel& m = ModelOf(r, param.model);
    const std::uint32_t scope = m.declarations[param.declaration].scope;
    std::uint32_t position = 0;
    for (const NameEntry& entry : EntriesOf(*r.names[param.model], scope)) {
        position += (entry.index & kUsesBit) == 0 && entry.index < param.declaration ? 1u : 0u;
    }
    return position;
}

}  // namespace

TypeRef SpecializedType(Resolver& r, std::uint32_t model, const pascal::Reference& ref, TypeRef t) {
    Target param = GenericParamOf(r, t);
    if (!param.found()) {
        return t;
    }
    std::vector<Binding> bindings;
    if (ref.reach == pascal::Reach::AfterDot && ref.base != kNone) {
        bindings = BindingsOf(r, TypeAfter(r, model, ref.base, nullptr));
    } else if (ref.reach == pascal::Reach::Plain) {
        // A member named in a method's body: bound as the method's class binds it.
        const Body own = EnclosingMethodClass(r, model, ref.scope, nullptr);
        if (own.found()) {
            bindings = BindingsOf(r, {own.model, own.type});
        }
    }
    for (int hop = 0; param.found() && hop < kMaxHops; ++hop) {
        const SourceModel& m = ModelOf(r, param.model);
        const Scope& params = m.scopes[m.declarations[param.declaration].scope];
        const Target generic{param.model, params.owner};
        const std::uint32_t position = ParamPosition(r, param);
        const auto bound = std::find_if(bindings.begin(), bindings.end(), [&](const Binding& b) {
            return b.generic == generic && position < b.count;
        });
        if (bound == bindings.end()) {
            // Unbound, as in the generic's own body: what its constraint lets it be.
            const std::uint32_t constraint = m.declarations[param.declaration].type;
            return constraint == kNone ? TypeRef{} : TypeRef{param.model, constraint};
        }
        t = {bound->model, ModelOf(r, bound->model).lists[bound->first + position]};
        param = GenericParamOf(r, t);  // an argument that is another generic's parameter
    }
    return param.found() ? TypeRef{} : t;
}

/// The class a constructor called after the name owner makes: the class owner names, or
/// the one a class reference's type ("class of T") names; none when owner is neither (or
/// a generic, whose specialization the constructor's own type carries).
TypeRef ConstructedBy(Resolver& r, std::uint32_t model, std::uint32_t owner) {
    const Reference& ref = ModelOf(r, model).references[owner];
    if (ref.postfix != 0 || (ref.flags & pascal::kSpecialized) != 0) {
        return {};
    }
    const Target t = ResolveReference(r, model, owner);
    if (!t.found()) {
        return {};
    }
    const Declaration& decl = DeclOf(r, t);
    if (decl.kind == DeclKind::Type) {
        return (decl.flags & pascal::kGeneric) != 0 ? TypeRef{} : TypeRef{t.model, decl.type};
    }
    const TypeRef value = Unalias(r, ValueTypeOf(r, t));
    if (!value.found() || ModelOf(r, value.model).types[value.type].form != TypeForm::ClassOf) {
        return {};
    }
    return {value.model, ModelOf(r, value.model).types[value.type].element};
}

bool IsConstructor(const Resolver& r, Target t) {
    const SourceModel& m = ModelOf(r, t.model);
    const Declaration& decl = m.declarations[t.declaration];
    return IsRoutine(decl) && decl.signature != kNone &&
           m.signatures[decl.signature].kind == pascal::RoutineKind::Constructor;
}

TypeRef TypeAfter(Resolver& r, std::uint32_t model, std::uint32_t ref, Body* self) {
    const Reference& base = ModelOf(r, model).references[ref];
    const Target t = ResolveReference(r, model, ref);
    if (!t.found()) {
        if (base.reach != pascal::Reach::Plain || !EqualsIgnoringAsciiCase(base.name, "Self")) {
            return {};
        }
        const Body own = EnclosingMethodClass(r, model, base.scope, nullptr);
        if (base.postfix == 0) {
            if (self != nullptr) {
                *self = own;
            }
            return {};
        }
        // Self[i]: the default array property of the method's class.
        return own.found() && own.type != kNone
                   ? ApplyPostfix(r, {own.model, own.type}, model, base, 0)
                   : TypeRef{};
    }
    const Declaration& decl = DeclOf(r, t);
    TypeRef type;
    unsigned first = 0;
    if (decl.kind == DeclKind::Type) {
        type = {t.model, decl.type};
        first = IsCalled(base) ? 1 : 0;  // a cast
    } else {
        type = SpecializedType(r, model, base, ValueTypeOf(r, t));
        // TDerived.Create gives a TDerived, whichever ancestor declares Create.
        if (IsConstructor(r, t) && base.reach == pascal::Reach::AfterDot && base.base != kNone) {
            const TypeRef made = ConstructedBy(r, model, base.base);
            type = made.found() ? made : type;
        }
        // A function's call gives its result; an index of an array property its element.
        const Target property = decl.kind == DeclKind::Property ? PropertyWithType(r, t) : t;
        const bool indexed = decl.kind == DeclKind::Property && property.found() &&
                             DeclOf(r, property).signature != kNone &&
                             pascal::PostfixAt(base.postfix, 0) == pascal::kIndex;
        first = (IsRoutine(decl) && IsCalled(base)) || indexed ? 1 : 0;
    }
    return ApplyPostfix(r, type, model, base, first);
}

Body BodyWithMembers(Resolver& r, TypeRef type) {
    Body body = BodyOf(r, type);
    if (!body.found()) {
        // A pointer to a record or object is dereferenced by the dot itself; a class
        // reference reaches its class's members (its constructors, its class methods).
        const TypeRef plain = Unalias(r, type);
        if (plain.found()) {
            const TypeExpr& expr = ModelOf(r, plain.model).types[plain.type];
            if (expr.form == TypeForm::Pointer || expr.form == TypeForm::ClassOf) {
                body = BodyOf(r, {plain.model, expr.element});
            }
        }
    }
    return body;
}

std::string_view UndeclaredTypeName(Resolver& r, TypeRef t) {
    for (int hop = 0; t.found() && hop < kMaxHops; ++hop) {
        const SourceModel& m = ModelOf(r, t.model);
        const TypeExpr& type = m.types[t.type];
        if (type.form != TypeForm::Named || type.ref == kNone) {
            return {};
        }
        const Target decl = ResolveReference(r, t.model, type.ref);
        if (!decl.found()) {
            return m.references[type.ref].name;
        }
        if (DeclOf(r, decl).kind != DeclKind::Type) {
            return {};
        }
        t = {decl.model, DeclOf(r, decl).type};
    }
    return {};
}

/// The body of the class a type body inherits from: the first type of its ancestor list.
Body AncestorOf(Resolver& r, Body body) {
    if (body.scope == kNone) {
        return {};
    }
    const SourceModel& m = ModelOf(r, body.model);
    const Scope& scope = m.scopes[body.scope];
    if (scope.ancestorCount == 0) {
        return {};
    }
    return BodyOf(r, {body.model, m.lists[scope.firstAncestor]});
}

}  // namespace codeglow::resolve
