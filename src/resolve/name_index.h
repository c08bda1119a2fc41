#pragma once

// The names each scope of a model declares, found by name without regard to letter case:
// one sorted table per model, and a hash table of where each scope's names of one hash
// start in it, so a lookup is a probe or two and not a walk of the scope's declarations.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pascal/source_model.h"

namespace codeglow::resolve {

struct NameEntry {
    std::uint32_t scope = 0;
    std::uint32_t hash = 0;   ///< of the name in lower case
    std::uint32_t index = 0;  ///< a declaration, or a uses entry (kUsesBit set)
};

/// NameEntry::index of a uses entry: the section's name for the unit it uses.
inline constexpr std::uint32_t kUsesBit = 0x80000000u;

struct NameIndex {
    std::vector<NameEntry> entries{};      ///< by scope, hash, then the order of the source
    std::vector<std::uint32_t> helpers{};  ///< the helper types declared, in source order
    /// Open addressing by scope and hash: 1 + the first of their entries; 0 is empty.
    std::vector<std::uint32_t> starts{};
};

/// The hash NameIndex keys names by: FNV-1a of the name in lower case.
std::uint32_t FoldedNameHash(std::string_view name);

/// Every name the model's scopes declare: declarations other than method bodies, and the
/// unit names of uses clauses (as names of the section holding the clause); and its
/// helper types.
NameIndex MakeNameIndex(const pascal::SourceModel& model);

/// More declarations of one name in one scope than this are a source gone wrong (an
/// include of itself), not overloads: FindNames gives no more.
inline constexpr std::size_t kMaxNamesFound = 128;

/// What FindNames found: held in place, for most lookups find one name or none and the
/// resolver makes millions of them.
struct FoundNames {
    std::uint32_t count = 0;
    std::array<std::uint32_t, kMaxNamesFound> entries;  ///< the first count of them

    const std::uint32_t* begin() const { return entries.data(); }
    const std::uint32_t* end() const { return entries.data() + count; }
};

/// The entries of scope whose name is name (any case), in source order, at most
/// kMaxNamesFound of them.
void FindNames(const NameIndex& index, const pascal::SourceModel& model, std::uint32_t scope,
               std::string_view name, FoundNames& found);

/// The entries of scope, by name hash.
std::span<const NameEntry> EntriesOf(const NameIndex& index, std::uint32_t scope);

/// How many declarations scope holds.
std::uint32_t CountDeclarations(const NameIndex& index, std::uint32_t scope);

}  // namespace codeglow::resolve
