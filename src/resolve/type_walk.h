#pragma once

// Types as the resolver walks them: from a declaration to the type of what it holds, its
// aliases followed, to the body whose members a dot after it reaches.

#include <cstdint>
#include <string_view>

#include "pascal/source_model.h"
#include "resolve/name_index.h"
#include "resolve/name_resolver.h"

namespace codeglow::resolve {

inline const pascal::SourceModel& ModelOf(const Resolver& r, std::uint32_t model) {
    return *r.set->models[model];
}

inline const pascal::Declaration& DeclOf(const Resolver& r, Target t) {
    return ModelOf(r, t.model).declarations[t.declaration];
}

inline bool IsRoutine(const pascal::Declaration& decl) {
    return decl.kind == pascal::DeclKind::Routine || decl.kind == pascal::DeclKind::Method;
}

using pascal::IsTypeBody;

inline bool IsCalled(const pascal::Reference& ref) {
    return pascal::PostfixAt(ref.postfix, 0) == pascal::kCall;
}

struct TypeRef {
    std::uint32_t model = kNone;
    std::uint32_t type = kNone;  ///< a pascal::TypeExpr
    bool found() const { return model != kNone && type != kNone; }
};

/// A type with members: a class, object, record, interface or helper body, or an enum.
struct Body {
    std::uint32_t model = kNone;
    std::uint32_t scope = kNone;  ///< the body; kNone for an enum
    std::uint32_t type = kNone;   ///< the pascal::TypeExpr of the body or the enum
    bool found() const { return model != kNone; }
};

/// The type declaration ref names, or none when it names something else.
Target TypeDeclOf(Resolver& r, std::uint32_t model, std::uint32_t ref);

/// The type named or written, its aliases followed, up to what it is made of.
TypeRef Unalias(Resolver& r, TypeRef t);

/// The body a type has members in; none for a type without members.
Body BodyOf(Resolver& r, TypeRef t);

/// The type of what a declaration holds or gives: a variable's, a function's result, a
/// constructor's class.
TypeRef ValueTypeOf(Resolver& r, Target t);

/// The type after the postfix operators of ref (a reference of model) from the first'th.
TypeRef ApplyPostfix(Resolver& r, TypeRef t, std::uint32_t model, const pascal::Reference& ref,
                     unsigned first);

/// The type of what a dot after reference ref reaches into: a type's own (TFoo.Create,
/// or a cast TFoo(x).Bar), or the type of what the name holds, after its postfix. An
/// undeclared Self gives no type but, when self is not null, its method's class there.
TypeRef TypeAfter(Resolver& r, std::uint32_t model, std::uint32_t ref, Body* self);

/// The type t of what ref names as the specialization it is reached through gives it:
/// when t is a generic's parameter, the type argument that the type before the dot (or,
/// in a method's body, the method's class) binds it to, else its constraint; none when
/// neither is known; t itself for any other type.
TypeRef SpecializedType(Resolver& r, std::uint32_t model, const pascal::Reference& ref, TypeRef t);

/// The body whose members a dot after a value of type reaches, through a pointer too.
Body BodyWithMembers(Resolver& r, TypeRef type);

/// The name of the type the sources do not declare (Integer, string, TObject) that type
/// is, aliases followed; empty for any other type.
std::string_view UndeclaredTypeName(Resolver& r, TypeRef type);

/// The class whose method's body scope is; none for other scopes.
Body MethodClass(Resolver& r, std::uint32_t model, const pascal::Scope& scope);

/// The innermost method body around scope and the class it belongs to; method receives
/// the body's declaration when not null.
Body EnclosingMethodClass(Resolver& r, std::uint32_t model, std::uint32_t scope,
                          std::uint32_t* method);

/// The body of the class a type body inherits from: the first type of its ancestor list.
Body AncestorOf(Resolver& r, Body body);

/// The nearest ancestor's declaration of the name member t (of a type body) declares for
/// which accept(its target) holds; none when no ancestor that is known has one.
template <typename Accept>
Target NearestInAncestors(Resolver& r, Target t, Accept accept) {
    constexpr int kMaxAncestors = 32;
    const pascal::Declaration& decl = DeclOf(r, t);
    Body body{t.model, decl.scope, pascal::kNone};
    for (int hop = 0; hop < kMaxAncestors; ++hop) {
        body = AncestorOf(r, body);
        if (!body.found() || body.scope == pascal::kNone) {
            return {};
        }
        FoundNames found;
        FindNames(*r.names[body.model], ModelOf(r, body.model), body.scope, decl.name, found);
        for (const std::uint32_t index : found) {
            if ((index & kUsesBit) == 0 && accept(Target{body.model, index})) {
                return {body.model, index};
            }
        }
    }
    return {};
}

}  // namespace codeglow::resolve
