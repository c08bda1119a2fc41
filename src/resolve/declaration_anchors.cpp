#include "resolve/declaration_anchors.h"

#include <unordered_map>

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

/// Appends what the declarations of scope are qualified with: the anchor of the innermost
/// type or routine around them, without its "d-", and a dot. Owners come before what they
/// own, so theirs is known.
void AppendPrefix(const SourceModel& m, const Anchors& anchors, std::uint32_t scope,
                  std::string& out) {
    for (int depth = 0; scope != kNone && depth < 256; ++depth, scope = m.scopes[scope].parent) {
        const Scope& s = m.scopes[scope];
        if (NamesItsDeclarations(s.kind) && s.owner < anchors.size() && !anchors[s.owner].empty()) {
            out += anchors[s.owner].substr(2);
            out += '.';
            return;
        }
    }
}

}  // namespace

Anchors DeclarationAnchors(const SourceModel& model) {
    Anchors anchors;
    anchors.starts.reserve(model.declarations.size() + 1);
    anchors.text.reserve(model.declarations.size() * 24);
    // How many declarations of each file and lower-case name came before: the key is made in
    // one buffer, and a map entry only for a name not met yet.
    std::unordered_map<std::string, std::uint32_t> seen;
    std::string name;
    std::string key;
    for (std::uint32_t d = 0; d < model.declarations.size(); ++d) {
        anchors.starts.push_back(static_cast<std::uint32_t>(anchors.text.size()));
        const Declaration& decl = model.declarations[d];
        if ((decl.flags & pascal::kImplicit) != 0 || decl.scope >= model.scopes.size()) {
            continue;
        }
        name.clear();
        AppendPrefix(model, anchors, decl.scope, name);  // the owner's anchor is made already
        if ((decl.flags & pascal::kMethodBody) != 0 && decl.opens != kNone) {
            name += QualifierOf(model, model.scopes[decl.opens]);
        }
        name += decl.name;
        key = std::to_string(decl.pos.file);
        key += ':';
        for (const char c : name) {
            key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        const std::uint32_t count = ++seen[key];
        anchors.text += "d-";
        anchors.text += name;
        if (count > 1) {
            anchors.text += '~';
            anchors.text += std::to_string(count);
        }
    }
    anchors.starts.push_back(static_cast<std::uint32_t>(anchors.text.size()));
    return anchors;
}

}  // namespace codeglow::resolve
