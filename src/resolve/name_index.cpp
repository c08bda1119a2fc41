#include "resolve/name_index.h"

#include <algorithm>
#include <tuple>

#include "codeglow/ascii_case.h"

namespace codeglow::resolve {

using pascal::Declaration;
using pascal::SourceModel;

std::uint32_t FoldedNameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(LowerAsciiChar(c))) * 16777619u;
    }
    return hash;
}

namespace {

// A function object rather than a function, so the searches inline it.
constexpr auto Before = [](const NameEntry& a, const NameEntry& b) {
    return std::tie(a.scope, a.hash, a.index) < std::tie(b.scope, b.hash, b.index);
};

std::string_view NameOf(const SourceModel& model, std::uint32_t index) {
    if ((index & kUsesBit) != 0) {
        const pascal::UsesEntry& uses = model.uses[index & ~kUsesBit];
        return model.references[uses.reference].name;
    }
    return model.declarations[index].name;
}

}  // namespace

NameIndex MakeNameIndex(const SourceModel& model) {
    NameIndex index;
    index.entries.reserve(model.declarations.size() + model.uses.size());
    for (std::uint32_t d = 0; d < model.declarations.size(); ++d) {
        const Declaration& decl = model.declarations[d];
        if ((decl.flags & pascal::kMethodBody) != 0 || decl.scope == pascal::kNone) {
            continue;
        }
        index.entries.push_back({decl.scope, FoldedNameHash(decl.name), d});
    }
    for (std::uint32_t u = 0; u < model.uses.size(); ++u) {
        const pascal::UsesEntry& uses = model.uses[u];
        if (uses.reference == pascal::kNone || uses.scope == pascal::kNone) {
            continue;
        }
        const std::string_view name = model.references[uses.reference].name;
        index.entries.push_back({uses.scope, FoldedNameHash(name), u | kUsesBit});
    }
    for (std::uint32_t d = 0; d < model.declarations.size(); ++d) {
        const Declaration& decl = model.declarations[d];
        if (decl.kind == pascal::DeclKind::Type && decl.type != pascal::kNone &&
            model.types[decl.type].form == pascal::TypeForm::Helper) {
            index.helpers.push_back(d);
        }
    }
    // Declarations first in source order, then the uses entries: a section's own names
    // and the units it names never share a name in code that compiles.
    std::sort(index.entries.begin(), index.entries.end(), Before);
    return index;
}

void FindNames(const NameIndex& index, const SourceModel& model, std::uint32_t scope,
               std::string_view name, std::vector<std::uint32_t>& found) {
    found.clear();
    const NameEntry key{scope, FoldedNameHash(name), 0};
    auto it = std::lower_bound(index.entries.begin(), index.entries.end(), key, Before);
    for (; it != index.entries.end() && it->scope == scope && it->hash == key.hash &&
           found.size() < kMaxNamesFound;
         ++it) {
        if (EqualsIgnoringAsciiCase(NameOf(model, it->index), name)) {
            found.push_back(it->index);
        }
    }
}

std::span<const NameEntry> EntriesOf(const NameIndex& index, std::uint32_t scope) {
    const auto range =
        std::equal_range(index.entries.begin(), index.entries.end(), NameEntry{scope, 0, 0},
                         [](const NameEntry& a, const NameEntry& b) { return a.scope < b.scope; });
    return {range.first, range.second};
}

std::uint32_t CountDeclarations(const NameIndex& index, std::uint32_t scope) {
    std::uint32_t count = 0;
    for (const NameEntry& entry : EntriesOf(index, scope)) {
        count += (entry.index & kUsesBit) == 0 ? 1u : 0u;
    }
    return count;
}

}  // namespace codeglow::resolve
