#include "resolve/declaration_anchors.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

/// How many times each key was counted: open addressing over 64-bit hashes, whose low bit
/// is set so that no key is the empty slot's 0. Two names sharing a hash would share a
/// count; their anchors stay apart, since the names differ.
struct KeyCounts {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> counts;
};

KeyCounts MakeKeyCounts(std::size_t most) {
    std::size_t slots = 16;
    while (slots < 2 * most) {
        slots *= 2;
    }
    return {std::vector<std::uint64_t>(slots, 0), std::vector<std::uint32_t>(slots, 0)};
}

std::uint32_t CountKey(KeyCounts& table, std::uint64_t key) {
    key |= 1;
    const std::size_t mask = table.keys.size() - 1;
    std::size_t slot = static_cast<std::size_t>(key ^ (key >> 29)) & mask;
    while (table.keys[slot] != 0 && table.keys[slot] != key) {
        slot = (slot + 1) & mask;
    }
    table.keys[slot] = key;
    return ++table.counts[slot];
}

/// The 64-bit FNV-1a hash of the file's number and the name in lower case.
std::uint64_t KeyOf(std::uint16_t file, std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&](unsigned char byte) { hash = (hash ^ byte) * 0x100000001b3ull; };
    add(static_cast<unsigned char>(file & 0xff));
    add(static_cast<unsigned char>(file >> 8));
    for (const char c : name) {
        add(static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c));
    }
    return hash;
}

}  // namespace

/// For each file of model, the first that has its name: a file included again declares its
/// names in the same page as where it was included first, and is counted with it.
std::vector<std::uint16_t> FirstOfEachName(const SourceModel& model) {
    std::vector<std::uint16_t> first(model.files.size());
    std::unordered_map<std::string, std::uint16_t> byName;
    for (std::size_t k = 0; k < model.files.size(); ++k) {
        first[k] = static_cast<std::uint16_t>(k);
        if (k == 0 || model.files[k].name.empty()) {
            continue;
        }
        std::string name(model.files[k].name);
        for (char& c : name) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        first[k] = byName.try_emplace(std::move(name), static_cast<std::uint16_t>(k)).first->second;
    }
    return first;
}

Anchors DeclarationAnchors(const SourceModel& model) {
    Anchors anchors;
    const std::vector<std::uint16_t> fileOf = FirstOfEachName(model);
    anchors.starts.reserve(model.declarations.size() + 1);
    anchors.text.reserve(model.declarations.size() * 24);
    // How many declarations of each file and lower-case name came before.
    KeyCounts seen = MakeKeyCounts(model.declarations.size());
    std::string name;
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
        const std::uint16_t file =
            decl.pos.file < fileOf.size() ? fileOf[decl.pos.file] : decl.pos.file;
        const std::uint32_t count = CountKey(seen, KeyOf(file, name));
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

Anchors AnchorsOtherUnitsReach(const SourceModel& model) {
    const Anchors all = DeclarationAnchors(model);
    Anchors kept;
    kept.starts.reserve(all.starts.size());
    std::size_t bytes = 0;
    for (std::uint32_t d = 0; d < all.size(); ++d) {
        bytes += all[d].size();
    }
    kept.text.reserve(bytes);
    for (std::uint32_t d = 0; d < all.size(); ++d) {
        kept.starts.push_back(static_cast<std::uint32_t>(kept.text.size()));
        const pascal::DeclKind kind = model.declarations[d].kind;
        if (kind != pascal::DeclKind::Parameter && kind != pascal::DeclKind::Result) {
            kept.text += all[d];
        }
    }
    kept.starts.push_back(static_cast<std::uint32_t>(kept.text.size()));
    kept.text.shrink_to_fit();
    return kept;
}

}  // namespace codeglow::resolve
