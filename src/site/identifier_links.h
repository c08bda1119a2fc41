#pragma once

// The links of a page's names to their declarations, as the compiler resolves them: the
// page's source parsed whole, the units it uses as other units see them (their interface
// parts, parsed once and shared by the threads that write pages), and the declarations'
// anchors on their pages. Only names and declarations in a unit's or program's own file
// take part: an include file's page gets none yet.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pascal/conditionals.h"
#include "pascal/target.h"
#include "site/cross_reference.h"
#include "site/link_finder.h"

namespace codeglow::site {

/// Reads the source at index of the tree as its page shows it (decoded to UTF-8) into
/// text; false when it cannot. Called from any thread.
using ReadTreeSource = bool (*)(void* context, std::uint32_t index, std::string& text);

struct UnitInterface;

/// The tree's units as pages need them. Made once the tree is cross-referenced; shared by
/// the threads that write pages.
struct UnitLibrary {
    const std::vector<TreeSource>* tree = nullptr;
    const CrossReference* reference = nullptr;
    ReadTreeSource read = nullptr;
    void* readContext = nullptr;
    pascal::ConditionalState start{};  ///< the target's defines
    std::uint32_t system = kNoTarget;  ///< the units every source has without naming them
    std::uint32_t objpas = kNoTarget;

    std::mutex mutex{};
    std::condition_variable loaded{};  ///< a unit being parsed is in units now
    std::unordered_set<std::uint32_t> loading{};
    std::unordered_map<std::uint32_t, std::shared_ptr<const UnitInterface>> units{};
    std::size_t bytes = 0;  ///< what the units kept take
};

/// The best definition for target of a unit every source has without naming it (system,
/// objpas): of those in the target's own directories, the one whose directory fits best;
/// kNoTarget when the tree has none.
std::uint32_t ImplicitUnit(const std::vector<TreeSource>& tree, const CrossReference& reference,
                           pascal::Target target, std::string_view name);

/// A library for the tree as reference resolved it for target.
std::unique_ptr<UnitLibrary> MakeUnitLibrary(const std::vector<TreeSource>& tree,
                                             const CrossReference& reference, pascal::Target target,
                                             ReadTreeSource read, void* readContext);

/// The links and anchors of the names in the page of the source at index, whose text
/// (as the page shows it) is given, by line and column.
std::vector<IdentifierLink> IdentifierLinksOf(UnitLibrary& library, std::uint32_t index,
                                              std::string_view text);

}  // namespace codeglow::site
