/*
 * Builds and searches a table of a model's names, keyed by scope and case-folded hash.
 * MakeNameIndex collects the entries and sorts them, and StartsOf then records where each run of
 * equal keys begins. FindNames jumps to a run through FirstOf and compares the names themselves,
 * since different names can share a hash. Entries hold indexes and not names, so a search needs
 * the model the index was made from, with its records unmoved. EntriesOf and CountDeclarations
 * rely on the sort order alone.
 */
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
        // Without the cast, a byte above 127 could sign-extend and disturb the upper bits of the
        // hash. The unsigned product wraps at 32 bits, as FNV-1a intends.
        hash = (hash ^ static_cast<unsigned char>(LowerAsciiChar(c))) * 16777619u;
    }
    return hash;
}

namespace {

// A function object rather than a function, so the searches inline it.
constexpr auto Before = [](const NameEntry& a, const NameEntry& b) {
    // A key with index 0 sorts no later than any entry of its scope and hash, which is what the
    // binary search in FirstOf needs.
    return std::tie(a.scope, a.hash, a.index) < std::tie(b.scope, b.hash, b.index);
};

std::size_t SlotOf(std::uint32_t scope, std::uint32_t hash, std::size_t mask) {
    // The upper half of the product is used because its low 32 bits depend on hash alone, so scope
    // would have no effect there. mask must be a power of two minus one.
    return static_cast<std::size_t>(((std::uint64_t{scope} << 32 | hash) * 0x9e3779b97f4a7c15ull) >>
                                    32) &
           mask;
}

// Where each run of entries of one scope and hash starts, at most half the slots full.
std::vector<std::uint32_t> StartsOf(const std::vector<NameEntry>& entries) {
    // A power of two lets a mask replace the modulo: 20 entries need at least 40 slots and get 64.
    std::size_t size = 16;
    while (size < 2 * entries.size()) {
        size *= 2;
    }
    std::vector<std::uint32_t> starts(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const NameEntry& entry = entries[i];
        // Only the first entry of a run takes a slot; the sort has put the others right behind it.
        if (i > 0 && entries[i - 1].scope == entry.scope && entries[i - 1].hash == entry.hash) {
            continue;
        }
        std::size_t slot = SlotOf(entry.scope, entry.hash, mask);
        while (starts[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        starts[slot] = static_cast<std::uint32_t>(i + 1);
    }
    return starts;
}

// The first entry of scope and hash, or entries.size() when there is none.
std::size_t FirstOf(const NameIndex& index, std::uint32_t scope, std::uint32_t hash) {
    if (index.starts.empty()) {  // an index not made by MakeNameIndex
        const NameEntry key{scope, hash, 0};
        return static_cast<std::size_t>(
            std::lower_bound(index.entries.begin(), index.entries.end(), key, Before) -
            index.entries.begin());
    }
    const std::size_t mask = index.starts.size() - 1;
    // Probes in the order StartsOf filled the slots, so an empty slot proves the key absent. The
    // loop has no other end for a missing key and relies on the table never being full.
    for (std::size_t slot = SlotOf(scope, hash, mask);; slot = (slot + 1) & mask) {
        const std::uint32_t start = index.starts[slot];
        if (start == 0) {
            return index.entries.size();
        }
        const NameEntry& entry = index.entries[start - 1];
        if (entry.scope == scope && entry.hash == hash) {
            return start - 1;
        }
    }
}

std::string_view NameOf(const SourceModel& model, std::uint32_t index) {
    if ((index & kUsesBit) != 0) {
        // The bit must be cleared before index can serve as a subscript. MakeNameIndex skips uses
        // entries without a reference, so the one read next is there.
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
    // A separate pass, so a helper is listed whatever its scope or flags. HelperIn walks this list
    // backwards to find the last helper declared.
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
    // The starts are positions in the sorted table, so reordering or inserting entries afterwards
    // would make them wrong.
    index.starts = StartsOf(index.entries);
    return index;
}

void FindNames(const NameIndex& index, const SourceModel& model, std::uint32_t scope,
               std::string_view name, FoundNames& found) {
    found.count = 0;
    const NameEntry key{scope, FoldedNameHash(name), 0};
    // A miss gives entries.size(), which makes it the end and skips the loop.
    auto it = index.entries.begin() + static_cast<std::ptrdiff_t>(FirstOf(index, scope, key.hash));
    for (; it != index.entries.end() && it->scope == scope && it->hash == key.hash &&
           found.count < kMaxNamesFound;
         ++it) {
        if (EqualsIgnoringAsciiCase(NameOf(model, it->index), name)) {
            found.entries[found.count++] = it->index;
        }
    }
}

std::span<const NameEntry> EntriesOf(const NameIndex& index, std::uint32_t scope) {
    // Comparing scopes alone agrees with the full sort order, so the whole scope comes out as one
    // range. The span points into index.entries and is valid only while that vector is left
    // unchanged.
    const auto range =
        std::equal_range(index.entries.begin(), index.entries.end(), NameEntry{scope, 0, 0},
                         [](const NameEntry& a, const NameEntry& b) { return a.scope < b.scope; });
    return {range.first, range.second};
}

std::uint32_t CountDeclarations(const NameIndex& index, std::uint32_t scope) {
    std::uint32_t count = 0;
    for (const NameEntry& entry : EntriesOf(index, scope)) {
        // Overloads count one each: three declarations and two uses entries give 3.
        count += (entry.index & kUsesBit) == 0 ? 1u : 0u;
    }
    return count;
}

}  // namespace codeglow::resolve
