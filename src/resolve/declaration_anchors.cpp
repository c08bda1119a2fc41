#include "resolve/declaration_anchors.h"

#include <unordered_map>

#include "codeglow/ascii_case.h"

namespace codeglow::resolve {

using pascal::Declaration;
using pascal::kNone;
using pascal::Scope;
using pascal::ScopeKind;
using pascal::SourceModel;

namespace {

/// Whether a scope's owner names the declarations inside it: a type's body, a routine, a
/// property's or procedural type's parameters. A generic's parameters are named by the
/// type, whose body lies inside them.
bool NamesItsDeclarations(ScopeKind kind) {
    return kind == ScopeKind::Routine || kind == ScopeKind::Signature || pascal::IsTypeBody(kind);
}

/// "TOuter.TInner." for a method body's "procedure TOuter.TInner.Bar".
std::string QualifierOf(const SourceModel& m, const Scope& scope) {
    std::string qualifier;
    for (std::uint32_t q = scope.qualifier; q != kNone; q = m.references[q].base) {
        qualifier.insert(0, std::string(m.references[q].name) + ".");
        if (m.references[q].reach != pascal::Reach::AfterDot) {
            break;
        }
    }
    return qualifier;
}

/// What the declarations of scope are qualified with: the anchor of the innermost type or
/// routine around them, without its "d-", and a dot. Owners come before what they own, so
/// theirs is known.
std::string PrefixOf(const SourceModel& m, const std::vector<std::string>& anchors,
                     std::uint32_t scope) {
    for (int depth = 0; scope != kNone && depth < 256; ++depth, scope = m.scopes[scope].parent) {
        const Scope& s = m.scopes[scope];
        if (NamesItsDeclarations(s.kind) && s.owner < anchors.size() && !anchors[s.owner].empty()) {
            return anchors[s.owner].substr(2) + ".";
        }
    }
    return {};
}

}  // namespace

std::vector<std::string> DeclarationAnchors(const SourceModel& model) {
    std::vector<std::string> anchors(model.declarations.size());
    std::unordered_map<std::string, std::uint32_t> seen;  // file and lower-case name
    for (std::uint32_t d = 0; d < model.declarations.size(); ++d) {
        const Declaration& decl = model.declarations[d];
        if ((decl.flags & pascal::kImplicit) != 0 || decl.scope >= model.scopes.size()) {
            continue;
        }
        std::string name = PrefixOf(model, anchors, decl.scope);
        if ((decl.flags & pascal::kMethodBody) != 0 && decl.opens != kNone) {
            name += QualifierOf(model, model.scopes[decl.opens]);
        }
        name += decl.name;
        const std::uint32_t count = ++seen[std::to_string(decl.pos.file) + ":" + LowerAscii(name)];
        anchors[d] = "d-" + name + (count > 1 ? "~" + std::to_string(count) : "");
    }
    return anchors;
}

}  // namespace codeglow::resolve
