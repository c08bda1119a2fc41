#include "resolve/name_resolver.h"

#include <algorithm>
#include <span>
#include <string>

#include "codeglow/ascii_case.h"
#include "resolve/type_walk.h"
#include "resolve/value_kinds.h"

namespace codeglow::resolve {

using pascal::Declaration;
using pascal::DeclKind;
using pascal::Reach;
using pascal::RefContext;
using pascal::Reference;
using pascal::Scope;
using pascal::ScopeKind;
using pascal::SourceModel;
using pascal::TypeExpr;
using pascal::TypeForm;

// Takes in the models added to the set since it last looked: their indexes and answers.
void TakeNewModels(Resolver& r);

namespace {

constexpr std::uint8_t kBusy = 1;
constexpr std::uint8_t kDone = 2;
/// How deep one question may lead to others (a type's type's ...), past any real code.
constexpr int kMaxDepth = 64;
/// More declarations of one name than this are a source gone wrong, not overloads.
constexpr std::size_t kMaxCandidates = 64;
/// How many aliases and ancestors a walk follows before it gives up on a cycle.
constexpr int kMaxHops = 32;

bool IsTypeName(const Declaration& decl) {
    return decl.kind == DeclKind::Type || decl.kind == DeclKind::GenericParam ||
           decl.kind == DeclKind::Module;
}

bool IsSection(ScopeKind kind) {
    return kind == ScopeKind::Program || kind == ScopeKind::UnitInterface ||
           kind == ScopeKind::UnitImplementation || kind == ScopeKind::Fragment;
}

// ---------------------------------------------------------------------------------------
// Candidates: what one name may mean, gathered scope by scope until a scope settles it.

struct Candidates {
    std::vector<Target> found{};
    bool settled = false;
    bool tooMany = false;
};

/// What the place of the use lets a name be.
struct Wanted {
    RefContext context = RefContext::Code;
    /// A function's own name inside it is its result, not a call of it.
    bool ownNameIsResult = true;
    /// The model of the use: another unit's private members are not seen from it.
    std::uint32_t from = kNone;
    /// In a search of a class's members, the model of the class it starts from: another
    /// unit's protected members are seen through a class of the use's unit only.
    std::uint32_t through = kNone;
};

Target UnitModule(Resolver& r, std::uint32_t fromModel, std::string_view name) {
    if (r.set->findUnit == nullptr) {
        return {};
    }
    const std::uint32_t model = r.set->findUnit(r.set->context, fromModel, name);
    TakeNewModels(r);  // a finder may add the unit to the set when it is first asked for
    if (model == kNone || model >= r.set->models.size() || ModelOf(r, model).module == kNone) {
        return {};
    }
    return {model, ModelOf(r, model).module};
}

bool Fits(const Declaration& decl, std::uint32_t model, const Wanted& wanted) {
    if ((decl.visibility == pascal::Visibility::Private ||
         decl.visibility == pascal::Visibility::StrictPrivate) &&
        model != wanted.from) {
        return false;
    }
    if (decl.visibility == pascal::Visibility::Protected && model != wanted.from &&
        wanted.through != kNone && wanted.through != wanted.from) {
        return false;  // the compiler goes on to the ancestors, as if it were not there
    }
    if (decl.kind == DeclKind::EnumValue && (decl.flags & pascal::kScopedEnum) != 0) {
        return false;  // only TEnum.Value names it
    }
    if (decl.kind == DeclKind::Result && (decl.flags & pascal::kImplicit) != 0 &&
        !EqualsIgnoringAsciiCase(decl.name, "Result") && !wanted.ownNameIsResult) {
        return false;
    }
    switch (wanted.context) {
        case RefContext::Type:
            return IsTypeName(decl);
        case RefContext::Label:
            return decl.kind == DeclKind::Label;
        default:
            return decl.kind != DeclKind::Label;
    }
}

/// The name a named type written in scope comes to through the aliases ("T1 = T2;") that
/// the model declares there or in the scopes around it.
std::string_view AliasedName(const Resolver& r, std::uint32_t model, std::uint32_t scope,
                             std::string_view name) {
    const SourceModel& m = ModelOf(r, model);
    for (int hop = 0; hop < kMaxHops; ++hop) {
        bool followed = false;
        for (std::uint32_t s = scope; s != kNone && !followed; s = m.scopes[s].parent) {
            FoundNames found;
            FindNames(*r.names[model], m, s, name, found);
            for (const std::uint32_t d : found) {
                const Declaration& decl = m.declarations[d];
                if (decl.kind == DeclKind::Type && decl.type != kNone &&
                    m.types[decl.type].form == pascal::TypeForm::Named &&
                    m.types[decl.type].ref != kNone) {
                    name = m.references[m.types[decl.type].ref].name;
                    followed = true;
                    break;
                }
            }
            if (!followed && found.count != 0) {
                return name;  // declared here, and not as an alias
            }
        }
        if (!followed) {
            return name;
        }
    }
    return name;
}

/// What a named type comes to through its aliases ("T1 = T2;"), across units: the first
/// declaration that is not an alias, or, for a name the sources do not declare (LongInt),
/// that name. Neither when that is not known.
struct TypeIdentity {
    Target decl{};
    std::string_view name{};
};

TypeIdentity IdentityOf(Resolver& r, std::uint32_t model, std::uint32_t type) {
    TypeIdentity identity;
    for (int hop = 0; hop < kMaxHops && type != kNone; ++hop) {
        const TypeExpr& t = ModelOf(r, model).types[type];
        if (t.form != TypeForm::Named || t.ref == kNone) {
            return identity;  // what the alias before it declared, if any
        }
        const Target decl = TypeDeclOf(r, model, t.ref);
        if (!decl.found()) {
            const Reference& ref = ModelOf(r, model).references[t.ref];
            return ref.base == kNone ? TypeIdentity{{}, ref.name} : TypeIdentity{};
        }
        identity = {decl, {}};
        model = decl.model;
        type = DeclOf(r, decl).type;
    }
    return identity;
}

/// Whether two written types (of modelA and modelB) are one type to the compiler: "string"
/// both, or named types that come to one declaration, or to one name the sources do not
/// declare. Types not known to be one do not count as one.
bool SameParameterTypes(Resolver& r, std::uint32_t modelA, std::uint32_t a, std::uint32_t modelB,
                        std::uint32_t b) {
    if (a == kNone || b == kNone) {
        return a == b;  // untyped
    }
    const TypeExpr& ta = ModelOf(r, modelA).types[a];
    const TypeExpr& tb = ModelOf(r, modelB).types[b];
    if (ta.form == TypeForm::String && tb.form == TypeForm::String) {
        return ta.count == 0 && tb.count == 0;  // "string"; string[n] is not told apart by n
    }
    const TypeIdentity ia = IdentityOf(r, modelA, a);
    const TypeIdentity ib = IdentityOf(r, modelB, b);
    if (ia.decl.found() || ib.decl.found()) {
        return ia.decl == ib.decl;
    }
    return !ia.name.empty() && EqualsIgnoringAsciiCase(ia.name, ib.name);
}

/// Whether two parameters of headings in model are of one type: as written, through the
/// model's aliases ("IdeaCryptKey = TIdeaCryptKey" in one, the other in the other), or
/// through other units' (THandle in one, System's LongInt that it stands for in the other).
bool SameParameterType(Resolver& r, std::uint32_t model, const Declaration& a,
                       const Declaration& b) {
    const SourceModel& m = ModelOf(r, model);
    if (SameTypeText(m, a.type, b.type)) {
        return true;
    }
    if (a.type == kNone || b.type == kNone || m.types[a.type].form != pascal::TypeForm::Named ||
        m.types[b.type].form != pascal::TypeForm::Named || m.types[a.type].ref == kNone ||
        m.types[b.type].ref == kNone) {
        return false;
    }
    const pascal::Reference& ra = m.references[m.types[a.type].ref];
    const pascal::Reference& rb = m.references[m.types[b.type].ref];
    if (ra.base != kNone || rb.base != kNone) {
        return false;  // a qualified name: looked at as written only
    }
    return EqualsIgnoringAsciiCase(AliasedName(r, model, ra.scope, ra.name),
                                   AliasedName(r, model, rb.scope, rb.name)) ||
           SameParameterTypes(r, model, a.type, model, b.type);
}

/// Two headings of one routine: the interface's or forward one and its body.
bool SameHeading(Resolver& r, std::uint32_t model, const Declaration& a, const Declaration& b) {
    if (a.kind != b.kind || !EqualsIgnoringAsciiCase(a.name, b.name)) {
        return false;
    }
    if ((b.flags & pascal::kParamsOmitted) != 0 || (a.flags & pascal::kParamsOmitted) != 0) {
        return true;
    }
    const SourceModel& m = ModelOf(r, model);
    if (a.signature == kNone || b.signature == kNone) {
        return a.signature == b.signature;
    }
    const pascal::Signature& sa = m.signatures[a.signature];
    const pascal::Signature& sb = m.signatures[b.signature];
    if (sa.parameterCount != sb.parameterCount) {
        return false;
    }
    for (std::uint32_t i = 0; i < sa.parameterCount; ++i) {
        const Declaration& pa = m.declarations[m.lists[sa.firstParameter + i]];
        const Declaration& pb = m.declarations[m.lists[sb.firstParameter + i]];
        if (!SameParameterType(r, model, pa, pb)) {
            return false;
        }
    }
    return true;
}

/// A routine's body in the implementation (or after a forward heading) stands for the
/// heading declared first: that is the declaration a use names.
Target FirstHeading(Resolver& r, Target t) {
    const SourceModel& m = ModelOf(r, t.model);
    const Declaration& decl = m.declarations[t.declaration];
    if (decl.kind != DeclKind::Routine || (decl.flags & pascal::kForward) != 0) {
        return t;
    }
    FoundNames found;
    FindNames(*r.names[t.model], m, decl.scope, decl.name, found);
    for (const std::uint32_t d : found) {
        const Declaration& other = m.declarations[d];
        if (d < t.declaration && other.kind == DeclKind::Routine &&
            (other.flags & pascal::kForward) != 0 && SameHeading(r, t.model, other, decl)) {
            return {t.model, d};
        }
    }
    const Scope& scope = m.scopes[decl.scope];
    if (scope.kind != ScopeKind::UnitImplementation || scope.parent == kNone ||
        m.scopes[scope.parent].kind != ScopeKind::UnitInterface) {
        return t;
    }
    FindNames(*r.names[t.model], m, scope.parent, decl.name, found);
    for (const std::uint32_t d : found) {
        if ((d & kUsesBit) == 0 && m.declarations[d].kind == DeclKind::Routine &&
            SameHeading(r, t.model, m.declarations[d], decl)) {
            return {t.model, d};
        }
    }
    return t;
}

/// Whether two routines take the same parameters, passed alike: the compiler then takes
/// the one it found first, and the other is hidden (an overridden method, a unit's routine
/// under a nearer one).
bool SameParameters(Resolver& r, Target a, Target b) {
    const SourceModel& ma = ModelOf(r, a.model);
    const SourceModel& mb = ModelOf(r, b.model);
    const Declaration& da = ma.declarations[a.declaration];
    const Declaration& db = mb.declarations[b.declaration];
    if (da.signature == kNone || db.signature == kNone) {
        return da.signature == db.signature;
    }
    const pascal::Signature& sa = ma.signatures[da.signature];
    const pascal::Signature& sb = mb.signatures[db.signature];
    if (sa.parameterCount != sb.parameterCount) {
        return false;
    }
    constexpr std::uint32_t kPassing =
        pascal::kVarParam | pascal::kOutParam | pascal::kConstRefParam;
    for (std::uint32_t i = 0; i < sa.parameterCount; ++i) {
        const Declaration& pa = ma.declarations[ma.lists[sa.firstParameter + i]];
        const Declaration& pb = mb.declarations[mb.lists[sb.firstParameter + i]];
        if ((pa.flags & kPassing) != (pb.flags & kPassing) ||
            !SameParameterTypes(r, a.model, pa.type, b.model, pb.type)) {
            return false;
        }
    }
    return true;
}

/// The method an override overrides: the nearest ancestor's method of its name that takes
/// the same parameters; none when an ancestor is not known.
Target OverriddenBy(Resolver& r, Target t) {
    return NearestInAncestors(r, t, [&](Target inherited) {
        return IsRoutine(DeclOf(r, inherited)) && SameParameters(r, inherited, t);
    });
}

/// Whether the compiler goes on looking past routine t for more of its name: t is declared
/// an overload, or overrides a method that is (an override takes that from it).
bool IsOverload(Resolver& r, Target t) {
    for (int hop = 0; hop < kMaxHops && t.found(); ++hop) {
        const Declaration& decl = DeclOf(r, t);
        if ((decl.flags & pascal::kOverload) != 0) {
            return true;
        }
        if ((decl.flags & pascal::kOverride) == 0) {
            return false;
        }
        t = OverriddenBy(r, t);
    }
    return false;
}

/// Whether a routine found in an earlier scope than t takes t's parameters, and so hides it.
bool HiddenByEarlier(Resolver& r, const Candidates& c, Target t) {
    const Declaration& decl = DeclOf(r, t);
    for (const Target earlier : c.found) {
        const Declaration& other = DeclOf(r, earlier);
        if (IsRoutine(other) && (earlier.model != t.model || other.scope != decl.scope) &&
            SameParameters(r, earlier, t)) {
            return true;
        }
    }
    return false;
}

void Add(Resolver& r, Candidates& c, Target t) {
    if (c.found.size() >= kMaxCandidates) {
        c.settled = true;  // more than any real overload set: too many to choose from
        c.tooMany = true;
        return;
    }
    t = FirstHeading(r, t);
    if (std::find(c.found.begin(), c.found.end(), t) != c.found.end()) {
        return;
    }
    if (IsRoutine(DeclOf(r, t)) && HiddenByEarlier(r, c, t)) {
        return;
    }
    c.found.push_back(t);
}

/// After a scope: a name other than a routine's settles it, and so do routines none of
/// which is an overload, since they hide what outer scopes declare.
void Settle(Resolver& r, Candidates& c) {
    if (c.found.empty()) {
        return;
    }
    bool overload = false;
    for (const Target t : c.found) {
        if (!IsRoutine(DeclOf(r, t))) {
            c.settled = true;
            return;
        }
        overload = overload || IsOverload(r, t);
    }
    c.settled = !overload;
}

/// The names scope of model declares, as candidates; uses entries (the section's names
/// for units) only when withUnits.
void NamesOf(Resolver& r, std::uint32_t model, std::uint32_t scope, std::string_view name,
             const Wanted& wanted, bool withUnits, Candidates& c) {
    FoundNames found;
    FindNames(*r.names[model], ModelOf(r, model), scope, name, found);
    const bool onlyRoutines = !c.found.empty();
    for (const std::uint32_t index : found) {
        if ((index & kUsesBit) != 0) {
            if (withUnits && !onlyRoutines) {
                const Target unit = UnitModule(r, model, name);
                if (unit.found()) {
                    Add(r, c, unit);
                }
            }
            continue;
        }
        const Declaration& decl = ModelOf(r, model).declarations[index];
        if (!Fits(decl, model, wanted)) {
            continue;
        }
        if (onlyRoutines && !IsRoutine(decl)) {
            c.settled = true;  // a name of an outer scope that is not a routine ends the overloads
            return;
        }
        Add(r, c, {model, index});
    }
}

/// The type a helper's body helps, when it has members; none for other bodies.
Body HelpedBodyOf(Resolver& r, Body body) {
    if (!body.found() || body.scope == kNone) {
        return {};
    }
    const Scope& scope = ModelOf(r, body.model).scopes[body.scope];
    if (scope.kind != ScopeKind::HelperBody || scope.helperFor == kNone) {
        return {};
    }
    const Body helped = BodyOf(r, {body.model, scope.helperFor});
    if (!helped.found() || helped.scope == kNone) {
        return helped;
    }
    // A helper helps no helper: a cycle of them ends here.
    const bool helper = ModelOf(r, helped.model).scopes[helped.scope].kind == ScopeKind::HelperBody;
    return helper ? Body{} : helped;
}

/// The members of body named name, then, until a member settles it, its ancestors'.
void MembersOf(Resolver& r, Body body, std::string_view name, const Wanted& wanted, Candidates& c) {
    const Body helped = HelpedBodyOf(r, body);
    const std::uint32_t through = wanted.through != kNone ? wanted.through : body.model;
    for (int hop = 0; body.found() && !c.settled && hop < kMaxHops; ++hop) {
        const SourceModel& m = ModelOf(r, body.model);
        if (body.scope == kNone) {
            const TypeExpr& type = m.types[body.type];
            for (std::uint32_t i = 0; i < type.count; ++i) {
                const std::uint32_t value = m.lists[type.first + i];
                if (EqualsIgnoringAsciiCase(m.declarations[value].name, name)) {
                    Add(r, c, {body.model, value});
                }
            }
            Settle(r, c);
            return;
        }
        Wanted member = wanted;
        member.through = through;
        NamesOf(r, body.model, body.scope, name, member, false, c);
        Settle(r, c);
        body = AncestorOf(r, body);
    }
    if (helped.found() && !c.settled) {
        MembersOf(r, helped, name, wanted, c);  // a helper's methods hide the helped type's
    }
}

// ---------------------------------------------------------------------------------------
// Choosing among routines by the arguments of the call.

std::uint32_t ArgumentCountOf(const Reference& ref) {
    return IsCalled(ref) ? ref.argumentCount : 0u;
}

bool TakesCount(const Resolver& r, Target t, std::uint32_t count) {
    const SourceModel& m = ModelOf(r, t.model);
    const Declaration& decl = m.declarations[t.declaration];
    if (decl.signature == kNone) {
        return count == 0;
    }
    const pascal::Signature& sig = m.signatures[decl.signature];
    const bool more = (decl.flags & pascal::kVarargs) != 0;  // C's varargs take any number more
    return (count <= sig.parameterCount || more) && count + sig.defaultCount >= sig.parameterCount;
}

/// How well the call's arguments fit a routine's parameters: -1 when one cannot; doubt
/// when an argument's or a parameter's type is not known.
/// The parameter of routine that argument i of a call goes to; null past those it names.
const Declaration* ParameterAt(const Resolver& r, Target routine, std::uint32_t i) {
    const SourceModel& m = ModelOf(r, routine.model);
    const pascal::Signature& sig = m.signatures[m.declarations[routine.declaration].signature];
    return i < sig.parameterCount ? &m.declarations[m.lists[sig.firstParameter + i]] : nullptr;
}

/// How well argument i of the call fits its parameter of routine (FitOfKinds); 0, a fit
/// that weighs nothing, past the parameters a varargs routine names.
int ArgumentFit(Resolver& r, std::uint32_t model, const Reference& call, Target routine,
                std::uint32_t i) {
    const Declaration* param = ParameterAt(r, routine, i);
    if (param == nullptr) {
        return 0;
    }
    const pascal::Argument& arg = ModelOf(r, model).arguments[call.firstArgument + i];
    const ValueKind have = ArgumentKindOf(r, model, arg);
    const ValueKind want = TypeKindOf(r, routine.model, param->type);
    if ((param->flags & (pascal::kVarParam | pascal::kOutParam)) != 0 &&
        NeverTakesTheVariable(have, want)) {
        return -1;
    }
    return FitOfKinds(r, have, want);
}

int FitOf(Resolver& r, std::uint32_t model, const Reference& call, Target routine, bool& doubt) {
    int total = 0;
    for (std::uint32_t i = 0; i < ArgumentCountOf(call); ++i) {
        const int fit = ArgumentFit(r, model, call, routine, i);
        if (fit < 0) {
            return -1;
        }
        doubt = doubt || fit == kFitUnknown;
        total += fit;
    }
    return total;
}

/// Whether the arguments whose kinds are not known leave best ahead of the other fitting
/// routines: at each of them best and the other take one type, so it weighs alike in both.
bool DoubtsAlike(Resolver& r, std::uint32_t model, const Reference& call, Target best,
                 const std::vector<Target>& fits) {
    for (const Target t : fits) {
        if (t == best) {
            continue;
        }
        for (std::uint32_t i = 0; i < ArgumentCountOf(call); ++i) {
            if (ArgumentFit(r, model, call, best, i) != kFitUnknown &&
                ArgumentFit(r, model, call, t, i) != kFitUnknown) {
                continue;
            }
            const Declaration* a = ParameterAt(r, best, i);
            const Declaration* b = ParameterAt(r, t, i);
            if (a == nullptr || b == nullptr ||
                !SameParameterTypes(r, best.model, a->type, t.model, b->type)) {
                return false;
            }
        }
    }
    return true;
}

/// Whether only the kinds of string its parameters take tell routine a from b for the call:
/// at each argument both take a string, or values of one kind. The compiler ranks string
/// conversions by code page (an AnsiString goes to a UTF8String before a UnicodeString),
/// which the kinds here do not tell apart.
bool DifferInStringsOnly(Resolver& r, const Reference& call, Target a, Target b) {
    const auto signatureOf = [&](Target t) -> const pascal::Signature& {
        const SourceModel& m = ModelOf(r, t.model);
        return m.signatures[m.declarations[t.declaration].signature];
    };
    // Past its parameters a varargs routine takes anything: one kind, as the other's.
    const auto paramKind = [&](Target t, Target other, std::uint32_t i) {
        if (i >= signatureOf(t).parameterCount) {
            t = other;
        }
        const SourceModel& m = ModelOf(r, t.model);
        const pascal::Signature& sig = signatureOf(t);
        return i < sig.parameterCount
                   ? TypeKindOf(r, t.model, m.declarations[m.lists[sig.firstParameter + i]].type)
                   : ValueKind{};
    };
    bool strings = false;
    for (std::uint32_t i = 0; i < ArgumentCountOf(call); ++i) {
        const ValueKind ka = paramKind(a, b, i);
        const ValueKind kb = paramKind(b, a, i);
        if (ka.basic == Basic::String && kb.basic == Basic::String) {
            strings = true;
        } else if (ka.basic != kb.basic || ka.type != kb.type) {
            return false;
        }
    }
    return strings;
}

/// The kinds of value whose types overloads may tell apart by name alone.
bool IsScalar(Basic basic) {
    return basic == Basic::String || basic == Basic::Integer || basic == Basic::Real ||
           basic == Basic::Char || basic == Basic::Boolean;
}

/// Whether two written types are the very same type: the same declaration at the end of
/// their aliases, or the same type the sources do not declare ("Integer", whose size the
/// mode sets, only within one model).
bool IdenticalTypes(Resolver& r, std::uint32_t modelA, std::uint32_t a, std::uint32_t modelB,
                    std::uint32_t b) {
    if (a == kNone || b == kNone) {
        return false;
    }
    const TypeIdentity ia = IdentityOf(r, modelA, a);
    const TypeIdentity ib = IdentityOf(r, modelB, b);
    if (ia.decl.found() || ib.decl.found()) {
        return ia.decl == ib.decl;
    }
    return !ia.name.empty() && EqualsIgnoringAsciiCase(ia.name, ib.name) &&
           (!EqualsIgnoringAsciiCase(ia.name, "integer") || modelA == modelB);
}

/// The type of what a named argument holds, as written; none for any other argument.
TypeRef ArgumentType(Resolver& r, std::uint32_t model, const pascal::Argument& arg) {
    if (arg.kind != pascal::ArgumentKind::Reference || arg.reference == kNone) {
        return {};
    }
    const Target t = ResolveReference(r, model, arg.reference);
    if (!t.found()) {
        return {};
    }
    const Reference& ref = ModelOf(r, model).references[arg.reference];
    const unsigned first = IsRoutine(DeclOf(r, t)) && IsCalled(ref) ? 1 : 0;
    return ApplyPostfix(r, ValueTypeOf(r, t), model, ref, first);
}

/// Whether every one of routines takes at parameter i the very type routine takes there.
bool AllTakeItsType(Resolver& r, const std::vector<Target>& routines, Target routine,
                    const Declaration& param, std::uint32_t i) {
    return std::all_of(routines.begin(), routines.end(), [&](Target t) {
        const Declaration* other = ParameterAt(r, t, i);
        return other != nullptr &&
               IdenticalTypes(r, t.model, other->type, routine.model, param.type);
    });
}

/// How fpc ranks the conversion of an AnsiChar to a string of kind (defcmp's char to
/// string): ShortString first, then the AnsiStrings, UnicodeString, WideString; 0 for a
/// kind it does not tell.
int RankForAnAnsiChar(const ValueKind& kind) {
    if (IsStringNamed(kind, "shortstring")) {
        return 1;
    }
    if (IsStringNamed(kind, "ansistring") || IsStringNamed(kind, "rawbytestring") ||
        IsStringNamed(kind, "utf8string")) {
        return 2;
    }
    return IsStringNamed(kind, "unicodestring") ? 3 : IsStringNamed(kind, "widestring") ? 4 : 0;
}

/// Whether routine's parameter i, of kind want, is where an AnsiChar goes before it goes to
/// that of any other of fits: each of them takes a string there whose conversion fpc ranks
/// below.
bool BestForAnAnsiChar(Resolver& r, const std::vector<Target>& fits, Target routine,
                       const ValueKind& want, std::uint32_t i) {
    const int rank = RankForAnAnsiChar(want);
    return rank != 0 && std::all_of(fits.begin(), fits.end(), [&](Target t) {
               const Declaration* other = ParameterAt(r, t, i);
               return t == routine || (other != nullptr && RankForAnAnsiChar(TypeKindOf(
                                                               r, t.model, other->type)) > rank);
           });
}

/// Whether routine (one of fits) takes at each argument that goes to a string, a number, a
/// character or a Boolean the argument's very type, and has such a parameter. An argument
/// whose type is not known passes where every one of fits takes one type (SizeOf(Integer)
/// for an Integer they all take).
bool TakesTheArgumentsTypes(Resolver& r, std::uint32_t model, const Reference& call, Target routine,
                            const std::vector<Target>& fits) {
    bool any = false;
    for (std::uint32_t i = 0; i < ArgumentCountOf(call); ++i) {
        const Declaration* param = ParameterAt(r, routine, i);
        if (param == nullptr) {
            continue;
        }
        const ValueKind want = TypeKindOf(r, routine.model, param->type);
        if (!IsScalar(want.basic)) {
            continue;
        }
        const pascal::Argument& arg = ModelOf(r, model).arguments[call.firstArgument + i];
        if (arg.kind == pascal::ArgumentKind::Char && arg.ansiStrings &&
            want.basic == Basic::String) {
            // A character literal is an AnsiChar there; it takes no string as it is.
            if (AllTakeItsType(r, fits, routine, *param, i)) {
                continue;
            }
            if (!BestForAnAnsiChar(r, fits, routine, want, i)) {
                return false;
            }
        } else if (want.basic == Basic::String) {
            const bool takes = arg.kind == pascal::ArgumentKind::String && arg.ansiStrings
                                   ? IsStringNamed(want, "ansistring")
                                   : SameStringType(ArgumentKindOf(r, model, arg), want);
            if (!takes) {
                return false;
            }
        } else {
            const TypeRef type = ArgumentType(r, model, arg);
            if (!type.found() && AllTakeItsType(r, fits, routine, *param, i)) {
                continue;
            }
            if (!type.found() ||
                !IdenticalTypes(r, type.model, type.type, routine.model, param->type)) {
                return false;
            }
        }
        any = true;
    }
    return any;
}

/// Whether routines a and b take one type at each argument of call (in model) where they do
/// not both take a string, a number, a character or a Boolean: where a takes the argument's
/// very type there, b needs a conversion, to a string or number of another size or kind,
/// which fpc ranks below none. A string literal under {$H+} goes to an AnsiString as it is,
/// and so to any other string type of the AnsiString kind (RawByteString, UTF8String): b
/// must take a UnicodeString, a WideString or a ShortString there.
bool TakeOneTypeButScalars(Resolver& r, std::uint32_t model, const Reference& call, Target a,
                           Target b) {
    for (std::uint32_t i = 0; i < ArgumentCountOf(call); ++i) {
        const Declaration* pa = ParameterAt(r, a, i);
        const Declaration* pb = ParameterAt(r, b, i);
        if (pa == nullptr || pb == nullptr) {
            return false;
        }
        const ValueKind kb = TypeKindOf(r, b.model, pb->type);
        const pascal::Argument& arg = ModelOf(r, model).arguments[call.firstArgument + i];
        if (arg.kind == pascal::ArgumentKind::String && arg.ansiStrings &&
            kb.basic == Basic::String) {
            if (IsStringNamed(kb, "unicodestring") || IsStringNamed(kb, "widestring") ||
                IsStringNamed(kb, "shortstring")) {
                continue;
            }
            return false;
        }
        if (IsScalar(TypeKindOf(r, a.model, pa->type).basic) && IsScalar(kb.basic)) {
            continue;
        }
        if (!SameParameterTypes(r, a.model, pa->type, b.model, pb->type)) {
            return false;
        }
    }
    return true;
}

/// Of routines that fit a call and tell one another apart only by which string, number,
/// character or Boolean type they take, the one that takes the arguments' very types: the
/// compiler takes it, since the others cannot take those types too (two such routines
/// would be one overload twice), so each needs a conversion somewhere. None when there is
/// no such routine.
Target TheOneOfTheArgumentsTypes(Resolver& r, std::uint32_t model, const Reference& call,
                                 const std::vector<Target>& fits) {
    Target chosen;
    for (const Target t : fits) {
        if (TakesTheArgumentsTypes(r, model, call, t, fits)) {
            if (chosen.found()) {
                return {};
            }
            chosen = t;
        }
    }
    if (!chosen.found()) {
        return {};
    }
    for (const Target t : fits) {
        if (t != chosen && !TakeOneTypeButScalars(r, model, call, chosen, t)) {
            return {};
        }
    }
    return chosen;
}

/// One of routines when they are all functions whose results are one type.
Target WithOneResult(Resolver& r, const std::vector<Target>& routines) {
    const auto resultOf = [&](Target t) {
        const Declaration& d = DeclOf(r, t);
        return d.signature == kNone ? kNone : ModelOf(r, t.model).signatures[d.signature].result;
    };
    if (routines.size() < 2 || resultOf(routines[0]) == kNone) {
        return {};
    }
    for (const Target t : routines) {
        if (resultOf(t) == kNone || !SameParameterTypes(r, routines[0].model, resultOf(routines[0]),
                                                        t.model, resultOf(t))) {
            return {};
        }
    }
    return routines[0];
}

Target ChooseRoutine(Resolver& r, std::uint32_t model, const Reference& ref,
                     const std::vector<Target>& routines);

/// ChooseRoutine, noting for a call it leaves unresolved what the fitting overloads give
/// when that is one type.
Target ChooseRoutineOrResult(Resolver& r, std::uint32_t model, const Reference& ref,
                             const std::vector<Target>& routines) {
    const Target chosen = ChooseRoutine(r, model, ref, routines);
    if (!chosen.found() && IsCalled(ref)) {
        std::vector<Target> fitting;
        for (const Target t : routines) {
            if (TakesCount(r, t, ArgumentCountOf(ref))) {
                fitting.push_back(t);
            }
        }
        r.alike = WithOneResult(r, fitting);
    }
    return chosen;
}

Target ChooseRoutine(Resolver& r, std::uint32_t model, const Reference& ref,
                     const std::vector<Target>& routines) {
    if (routines.size() == 1) {
        return routines[0];  // no overloads: whatever the arguments, the compiler takes it
    }
    std::vector<Target> fitting;
    for (const Target t : routines) {
        if (TakesCount(r, t, ArgumentCountOf(ref))) {
            fitting.push_back(t);
        }
    }
    if (fitting.size() == 1) {
        return fitting[0];
    }
    if (fitting.empty() || !IsCalled(ref) || (ref.flags & pascal::kAddressOf) != 0) {
        return {};
    }
    Target best;
    int bestFit = -1;
    bool bestDoubt = false;
    bool tie = false;
    int left = 0;
    std::vector<Target> fits;
    for (const Target t : fitting) {
        bool doubt = false;
        const int fit = FitOf(r, model, ref, t, doubt);
        if (fit < 0) {
            continue;
        }
        ++left;
        fits.push_back(t);
        if (fit > bestFit) {
            best = t;
            bestFit = fit;
            bestDoubt = doubt;
            tie = false;
        } else if (fit == bestFit) {
            tie = true;
        }
    }
    if (left == 1) {
        return best;
    }
    if (tie || (bestDoubt && !DoubtsAlike(r, model, ref, best, fits))) {
        return TheOneOfTheArgumentsTypes(r, model, ref, fits);
    }
    for (const Target t : fits) {
        if (t != best && DifferInStringsOnly(r, ref, best, t)) {
            return TheOneOfTheArgumentsTypes(r, model, ref, fits);
        }
    }
    return best;
}

/// Whether two positions in model are one place of one text: a file included twice is
/// read twice, as two files of one name.
bool SamePlace(const SourceModel& m, pascal::SourcePos a, pascal::SourcePos b) {
    if (a.line != b.line || a.column != b.column) {
        return false;
    }
    return a.file == b.file ||
           (a.file < m.files.size() && b.file < m.files.size() && !m.files[a.file].name.empty() &&
            EqualsIgnoringAsciiCase(m.files[a.file].name, m.files[b.file].name));
}

/// How many type parameters a generic class, record or interface takes; kNone when
/// that is not known (a generic of another form) or it is no generic.
std::uint32_t GenericArity(Resolver& r, Target t) {
    const SourceModel& m = ModelOf(r, t.model);
    const Declaration& decl = m.declarations[t.declaration];
    if ((decl.flags & pascal::kGeneric) == 0 || decl.type == kNone ||
        m.types[decl.type].scope == kNone) {
        return kNone;
    }
    const std::uint32_t generic = m.scopes[m.types[decl.type].scope].parent;
    if (generic == kNone || m.scopes[generic].kind != ScopeKind::GenericParams ||
        m.scopes[generic].owner != t.declaration) {
        return kNone;
    }
    return CountDeclarations(*r.names[t.model], generic);
}

Target Choose(Resolver& r, std::uint32_t model, const Reference& ref, const Candidates& c) {
    if (c.found.empty() || c.tooMany) {
        return {};
    }
    std::vector<Target> routines;
    for (const Target t : c.found) {
        if (IsRoutine(DeclOf(r, t))) {
            routines.push_back(t);
        }
    }
    if (routines.size() < c.found.size()) {
        // Not a routine: a forward type declaration stands for the full one that follows;
        // of generics of one name, the one with as many parameters as the use gives.
        const bool specialized = (ref.flags & pascal::kSpecialized) != 0;
        const auto fits = [&](Target t) {
            const Declaration& decl = DeclOf(r, t);
            return !IsRoutine(decl) && (decl.flags & pascal::kForward) == 0 &&
                   (!specialized || GenericArity(r, t) == ref.typeArgumentCount ||
                    GenericArity(r, t) == kNone);
        };
        const auto chosen = std::find_if(c.found.begin(), c.found.end(), fits);
        if (chosen == c.found.end()) {
            return IsRoutine(DeclOf(r, c.found[0])) ? Target{} : c.found[0];
        }
        // Two of one name in one scope come from branches of a condition that could not
        // be evaluated ("{$if sizeof(TCell)=4}"), or from macros that rename a declaration
        // in each place a file is included: which one is meant is not known. One file
        // included twice declares the same text twice, which a link can name.
        const Declaration& first = DeclOf(r, *chosen);
        const bool twice = std::any_of(chosen + 1, c.found.end(), [&](Target t) {
            return fits(t) && t.model == chosen->model && DeclOf(r, t).scope == first.scope &&
                   GenericArity(r, t) == GenericArity(r, *chosen) &&
                   !SamePlace(ModelOf(r, t.model), DeclOf(r, t).pos, first.pos);
        });
        return twice ? Target{} : *chosen;
    }
    return ChooseRoutineOrResult(r, model, ref, routines);
}

// ---------------------------------------------------------------------------------------
// The lookups, by how a name is reached.

Wanted WantedFor(const Resolver& r, std::uint32_t model, const Reference& ref) {
    const SourceModel& m = ModelOf(r, model);
    Wanted wanted;
    wanted.context = ref.context;
    wanted.from = model;
    const bool delphi = pascal::IsDelphiMode(m.scopes[ref.scope].mode);
    wanted.ownNameIsResult =
        !IsCalled(ref) && (!delphi || (ref.flags & pascal::kAssignTarget) != 0);
    return wanted;
}

/// The units a section's uses clauses name, the last named first.
std::span<const UsedUnit> UnitsUsedIn(const Resolver& r, std::uint32_t model,
                                      std::uint32_t section) {
    const std::vector<UsedUnit>& all = r.usedUnits[model];
    const auto range = std::equal_range(
        all.begin(), all.end(), UsedUnit{section, 0},
        [](const UsedUnit& a, const UsedUnit& b) { return a.section < b.section; });
    return {range.first, range.second};
}

/// The units a section's uses clauses name, last first: their interfaces' names.
void UsedUnitsOf(Resolver& r, std::uint32_t model, std::uint32_t section, std::string_view name,
                 const Wanted& wanted, Candidates& c) {
    for (const UsedUnit& used : UnitsUsedIn(r, model, section)) {
        if (c.settled) {
            return;
        }
        if (used.model != model) {
            NamesOf(r, used.model, 0, name, wanted, false, c);
            Settle(r, c);
        }
    }
}

void ImplicitUnits(Resolver& r, std::uint32_t model, std::string_view name, const Wanted& wanted,
                   pascal::CompilerMode mode, Candidates& c) {
    const bool objpas = mode == pascal::CompilerMode::ObjFpc || pascal::IsDelphiMode(mode);
    const std::uint32_t order[2] = {objpas ? r.implicitUnits[1] : kNone, r.implicitUnits[0]};
    for (const std::uint32_t unit : order) {
        if (unit != kNone && unit != model && !c.settled) {
            NamesOf(r, unit, 0, name, wanted, false, c);
            Settle(r, c);
        }
    }
}

/// What a helper must be for: a type of the sources (aliases followed) or, for one they
/// do not declare (Integer, string), its name.
struct HelpedType {
    TypeRef type{};
    std::string_view name{};
};

bool Helps(Resolver& r, std::uint32_t model, std::uint32_t helper, const HelpedType& want) {
    const SourceModel& m = ModelOf(r, model);
    const Declaration& decl = m.declarations[helper];
    const TypeExpr& type = m.types[decl.type];
    if (type.scope == kNone || m.scopes[type.scope].helperFor == kNone) {
        return false;
    }
    const TypeRef helped{model, m.scopes[type.scope].helperFor};
    if (want.type.found()) {
        const TypeRef plain = Unalias(r, helped);
        return plain.model == want.type.model && plain.type == want.type.type;
    }
    return EqualsIgnoringAsciiCase(UndeclaredTypeName(r, helped), want.name);
}

/// The last helper for want that scope of model declares.
Body HelperIn(Resolver& r, std::uint32_t model, std::uint32_t scope, const HelpedType& want) {
    const std::vector<std::uint32_t>& helpers = r.names[model]->helpers;
    for (auto it = helpers.rbegin(); it != helpers.rend(); ++it) {
        const Declaration& decl = ModelOf(r, model).declarations[*it];
        if (decl.scope == scope && Helps(r, model, *it, want)) {
            return BodyOf(r, {model, decl.type});
        }
    }
    return {};
}

/// The helper in force for want where scope is: only one is, the last one in scope (this
/// unit's, then the units of its uses clauses, the last named first).
Body HelperFor(Resolver& r, std::uint32_t model, std::uint32_t scope, const HelpedType& want) {
    if (!want.type.found() && want.name.empty()) {
        return {};
    }
    const SourceModel& m = ModelOf(r, model);
    for (std::uint32_t s = scope; s != kNone; s = m.scopes[s].parent) {
        Body helper = HelperIn(r, model, s, want);
        if (helper.found() || !IsSection(m.scopes[s].kind)) {
            if (helper.found()) {
                return helper;
            }
            continue;
        }
        for (const UsedUnit& used : UnitsUsedIn(r, model, s)) {
            if (used.model != model) {
                helper = HelperIn(r, used.model, 0, want);
                if (helper.found()) {
                    return helper;
                }
            }
        }
    }
    for (const std::uint32_t unit : r.implicitUnits) {
        if (unit != kNone && unit != model) {
            const Body helper = HelperIn(r, unit, 0, want);
            if (helper.found()) {
                return helper;
            }
        }
    }
    return {};
}

/// The members a dot after the name base reaches, from scope: those of the helper in
/// force for its type first, then the type's own.
void MembersAfter(Resolver& r, std::uint32_t model, std::uint32_t scope, std::uint32_t base,
                  std::string_view name, const Wanted& wanted, Candidates& c) {
    Body self;
    const TypeRef type = TypeAfter(r, model, base, &self);
    if (self.found()) {
        MembersOf(r, self, name, wanted, c);
        return;
    }
    const HelpedType want{Unalias(r, type), UndeclaredTypeName(r, type)};
    const Body helper = HelperFor(r, model, scope, want);
    if (helper.found()) {
        MembersOf(r, helper, name, wanted, c);  // goes on to the helped type's members
        return;
    }
    MembersOf(r, BodyWithMembers(r, type), name, wanted, c);
}

/// Whether the members a dot after the name base reaches are known: its type has a body.
bool MembersKnownAfter(Resolver& r, std::uint32_t model, std::uint32_t base) {
    Body self;
    const TypeRef type = TypeAfter(r, model, base, &self);
    return self.found() || BodyWithMembers(r, type).found();
}

/// A generic class's type parameters, which its methods' bodies see after its members.
void GenericParamsOf(Resolver& r, Body body, std::string_view name, const Wanted& wanted,
                     Candidates& c) {
    if (c.settled || !body.found() || body.scope == kNone) {
        return;
    }
    const Scope& scope = ModelOf(r, body.model).scopes[body.scope];
    if (scope.parent != kNone &&
        ModelOf(r, body.model).scopes[scope.parent].kind == ScopeKind::GenericParams) {
        NamesOf(r, body.model, scope.parent, name, wanted, false, c);
        Settle(r, c);
    }
}

/// Whether the routines scope declares as name are, to the compiler, more of those the
/// unit's interface declares as name: an implementation's routine of a name the interface
/// has joins the interface's overloads, with or without "overload", so it hides none.
bool JoinsInterfaceRoutines(Resolver& r, std::uint32_t model, std::uint32_t scope,
                            std::string_view name) {
    const SourceModel& m = ModelOf(r, model);
    const std::uint32_t parent = m.scopes[scope].parent;
    if (m.scopes[scope].kind != ScopeKind::UnitImplementation || parent == kNone ||
        m.scopes[parent].kind != ScopeKind::UnitInterface) {
        return false;
    }
    FoundNames found;
    FindNames(*r.names[model], m, parent, name, found);
    return std::any_of(found.begin(), found.end(), [&](std::uint32_t d) {
        return (d & kUsesBit) == 0 && IsRoutine(m.declarations[d]);
    });
}

Target LookupPlain(Resolver& r, std::uint32_t model, const Reference& ref) {
    const SourceModel& m = ModelOf(r, model);
    const Wanted wanted = WantedFor(r, model, ref);
    Candidates c;
    bool interfaceSeen = false;  // the unit's interface, looked at before its implementation's uses
    for (std::uint32_t s = ref.scope; s != kNone && !c.settled; s = m.scopes[s].parent) {
        const Scope& scope = m.scopes[s];
        if (scope.kind == ScopeKind::With) {
            // Inside a with whose subject's members are not known any name may be one of
            // them: it stays plain.
            if (scope.subject == kNone || !MembersKnownAfter(r, model, scope.subject)) {
                return {};
            }
            // In a method the compiler judges protected members by the method's class,
            // which is this unit's; elsewhere by the subject's class.
            Wanted inWith = wanted;
            if (EnclosingMethodClass(r, model, ref.scope, nullptr).found()) {
                inWith.through = model;
            }
            MembersAfter(r, model, s, scope.subject, ref.name, inWith, c);
            continue;
        }
        if (IsTypeBody(scope.kind)) {
            Body self{model, s, kNone};
            if (scope.owner != kNone) {
                self.type = m.declarations[scope.owner].type;
            }
            MembersOf(r, self, ref.name, wanted, c);
            continue;
        }
        if (!(scope.kind == ScopeKind::UnitInterface && interfaceSeen)) {
            NamesOf(r, model, s, ref.name, wanted, IsSection(scope.kind), c);
            if (c.found.empty() || !JoinsInterfaceRoutines(r, model, s, ref.name)) {
                Settle(r, c);
            }
        }
        if (scope.kind == ScopeKind::UnitImplementation && scope.parent != kNone &&
            m.scopes[scope.parent].kind == ScopeKind::UnitInterface && !c.settled) {
            // The compiler stacks the units the implementation uses below the unit's own
            // interface: what the unit declares there comes first.
            NamesOf(r, model, scope.parent, ref.name, wanted, true, c);
            Settle(r, c);
            interfaceSeen = true;
        }
        if (scope.kind == ScopeKind::Routine && scope.qualifier != kNone) {
            // A method's body: its class's members, then the classes it is nested in.
            const SourceModel& qm = m;
            for (std::uint32_t q = scope.qualifier; q != kNone && !c.settled;
                 q = qm.references[q].base) {
                const Target type = TypeDeclOf(r, model, q);
                if (!type.found()) {
                    continue;
                }
                const Body body = BodyOf(r, {type.model, DeclOf(r, type).type});
                MembersOf(r, body, ref.name, wanted, c);
                GenericParamsOf(r, body, ref.name, wanted, c);
            }
        }
        if (IsSection(scope.kind)) {
            UsedUnitsOf(r, model, s, ref.name, wanted, c);
        }
    }
    if (!c.settled) {
        ImplicitUnits(r, model, ref.name, wanted, m.scopes[ref.scope].mode, c);
    }
    return Choose(r, model, ref, c);
}

/// "unit_space.tools" in code: the names before a dot that resolve to nothing, and this
/// one, spell a unit of the source's uses clauses. Its last part stands for the unit.
Target DottedUnit(Resolver& r, std::uint32_t model, const Reference& ref) {
    const SourceModel& m = ModelOf(r, model);
    std::string dotted(ref.name);
    for (std::uint32_t b = ref.base; b != kNone; b = m.references[b].base) {
        const Reference& part = m.references[b];
        if (part.postfix != 0 || (part.reach != Reach::Plain && part.reach != Reach::AfterDot)) {
            return {};
        }
        dotted.insert(0, std::string(part.name) + ".");
        if (part.reach == Reach::Plain) {
            break;
        }
    }
    for (const pascal::UsesEntry& uses : m.uses) {
        if (uses.reference != kNone &&
            EqualsIgnoringAsciiCase(m.references[uses.reference].name, dotted)) {
            return UnitModule(r, model, dotted);
        }
    }
    return {};
}

Target LookupAfterDot(Resolver& r, std::uint32_t model, const Reference& ref) {
    if (ref.base == kNone) {
        return {};
    }
    const Target base = ResolveReference(r, model, ref.base);
    if (!base.found()) {
        const Target unit = DottedUnit(r, model, ref);
        if (unit.found()) {
            return unit;
        }
    }
    const Wanted wanted = WantedFor(r, model, ref);
    Candidates c;
    if (base.found() && DeclOf(r, base).kind == DeclKind::Module) {
        NamesOf(r, base.model, 0, ref.name, wanted, false, c);
        return Choose(r, model, ref, c);
    }
    MembersAfter(r, model, ref.scope, ref.base, ref.name, wanted, c);
    return Choose(r, model, ref, c);
}

Target LookupInherited(Resolver& r, std::uint32_t model, const Reference& ref) {
    std::uint32_t method = kNone;
    const Body own = EnclosingMethodClass(r, model, ref.scope, &method);
    const Body ancestor = AncestorOf(r, own);
    if (!ancestor.found()) {
        return {};
    }
    std::string_view name = ref.name;
    if (ref.reach == Reach::BareInherited) {
        if (method == kNone) {
            return {};
        }
        name = ModelOf(r, model).declarations[method].name;
    }
    Candidates c;
    Wanted wanted = WantedFor(r, model, ref);
    wanted.through = model;  // the method's class, which is this unit's: protected is seen
    MembersOf(r, ancestor, name, wanted, c);
    return Choose(r, model, ref, c);
}

/// A field of a record constant: a field of the record type of what it initializes,
/// through the arrays of records around it.
Target LookupRecordField(Resolver& r, std::uint32_t model, const Reference& ref) {
    if (ref.base == kNone) {
        return {};
    }
    const Reference& owner = ModelOf(r, model).references[ref.base];
    const Target decl = owner.reach == Reach::Declaring ? Target{model, owner.declaration}
                                                        : ResolveReference(r, model, ref.base);
    if (!decl.found() || decl.declaration == kNone) {
        return {};
    }
    TypeRef type{decl.model, DeclOf(r, decl).type};
    for (int level = 0; level < 16; ++level) {
        type = Unalias(r, type);
        if (!type.found() || ModelOf(r, type.model).types[type.type].form != TypeForm::Array) {
            break;
        }
        type = {type.model, ModelOf(r, type.model).types[type.type].element};
    }
    const Body body = BodyOf(r, type);
    if (!body.found() || body.scope == kNone) {
        return {};
    }
    Candidates c;
    MembersOf(r, body, ref.name, WantedFor(r, model, ref), c);
    return Choose(r, model, ref, c);
}

Target Compute(Resolver& r, std::uint32_t model, std::uint32_t index) {
    const Reference& ref = ModelOf(r, model).references[index];
    if ((ref.flags & pascal::kInactiveCode) != 0 || ref.scope == kNone) {
        return {};
    }
    if (ref.reach == Reach::Declaring) {
        return ref.declaration == kNone ? Target{} : Target{model, ref.declaration};
    }
    if (ref.context == RefContext::UnitName) {
        return UnitModule(r, model, ref.name);
    }
    if (ref.context == RefContext::RecordField) {
        return LookupRecordField(r, model, ref);
    }
    switch (ref.reach) {
        case Reach::Plain:
            return LookupPlain(r, model, ref);
        case Reach::AfterDot:
            return LookupAfterDot(r, model, ref);
        case Reach::AfterInherited:
        case Reach::BareInherited:
            return LookupInherited(r, model, ref);
        default:
            return {};
    }
}

}  // namespace

Target HeadingOf(Resolver& r, Target t) {
    if (!t.found()) {
        return t;
    }
    const Declaration& decl = DeclOf(r, t);
    if ((decl.flags & pascal::kMethodBody) == 0) {
        return FirstHeading(r, t);
    }
    const SourceModel& m = ModelOf(r, t.model);
    if (decl.opens == kNone) {
        return {};
    }
    const Body body = MethodClass(r, t.model, m.scopes[decl.opens]);
    if (!body.found() || body.scope == kNone) {
        return {};
    }
    FoundNames found;
    FindNames(*r.names[body.model], ModelOf(r, body.model), body.scope, decl.name, found);
    Target only;
    int methods = 0;
    for (const std::uint32_t index : found) {
        if ((index & kUsesBit) != 0) {
            continue;
        }
        const Declaration& member = ModelOf(r, body.model).declarations[index];
        if (member.kind != DeclKind::Method) {
            continue;
        }
        if (body.model == t.model && SameHeading(r, t.model, member, decl)) {
            return {body.model, index};
        }
        only = {body.model, index};
        ++methods;
    }
    return methods == 1 ? only : Target{};
}

void TakeNewModels(Resolver& r) {
    const ModelSet& set = *r.set;
    // Each model's uses clauses may bring in more models: the loop takes them too.
    for (std::size_t i = r.names.size(); i < set.models.size(); ++i) {
        if (i < set.indexes.size() && set.indexes[i] != nullptr) {
            r.names.push_back(set.indexes[i]);
        } else {
            r.names.push_back(&r.madeNames.emplace_back(MakeNameIndex(*set.models[i])));
        }
        if (i == 0) {
            r.firstAnswers.resize(set.models[0]->references.size());
        }
        std::vector<UsedUnit> used;
        const SourceModel& m = *set.models[i];
        for (std::size_t u = m.uses.size(); u-- > 0 && set.findUnit != nullptr;) {
            const pascal::UsesEntry& uses = m.uses[u];
            if (uses.kind != pascal::UsesKind::Uses || uses.reference == kNone) {
                continue;
            }
            const std::uint32_t unit = set.findUnit(set.context, static_cast<std::uint32_t>(i),
                                                    m.references[uses.reference].name);
            if (unit < set.models.size() && set.models[unit]->module != kNone) {
                used.push_back({uses.scope, unit});
            }
        }
        std::stable_sort(used.begin(), used.end(), [](const UsedUnit& a, const UsedUnit& b) {
            return a.section < b.section;
        });
        r.usedUnits.push_back(std::move(used));
    }
}

Resolver MakeResolver(const ModelSet& set) {
    Resolver r;
    r.set = &set;
    TakeNewModels(r);
    r.implicitUnits = {kNone, kNone};
    if (set.findUnit != nullptr) {
        r.implicitUnits[0] = set.findUnit(set.context, kNone, "system");
        r.implicitUnits[1] = set.findUnit(set.context, kNone, "objpas");
        TakeNewModels(r);
    }
    return r;
}

Target ResolveReference(Resolver& r, std::uint32_t model, std::uint32_t reference) {
    const auto answerOf = [&r, model, reference]() -> Resolver::Answer& {
        return model == 0 ? r.firstAnswers[reference]
                          : r.otherAnswers[(std::uint64_t{model} << 32) | reference];
    };
    Resolver::Answer& asked = answerOf();
    if (asked.state == kDone) {
        return asked.target;
    }
    if (asked.state == kBusy || r.depth >= kMaxDepth) {
        return {};  // a question that asks itself: no answer
    }
    asked.state = kBusy;
    ++r.depth;
    r.alike = {};
    const Target answer = Compute(r, model, reference);
    if (r.alike.found() && !answer.found()) {
        r.resultsAlike.emplace((std::uint64_t{model} << 32) | reference, r.alike);
    }
    r.alike = {};  // set by this reference's overloads, or by one asked on the way
    --r.depth;
    // Found again: the map may have grown meanwhile.
    Resolver::Answer& done = answerOf();
    done.state = kDone;
    done.target = answer;
    return answer;
}

Target OverloadWithTheResult(const Resolver& r, std::uint32_t model, std::uint32_t reference) {
    const auto found = r.resultsAlike.find((std::uint64_t{model} << 32) | reference);
    return found == r.resultsAlike.end() ? Target{} : found->second;
}

}  // namespace codeglow::resolve
