#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pascal/target.h"
#include "site/flat_lists.h"
#include "site/link_finder.h"
#include "site/packed_facts.h"

namespace codeglow::site {

/// A source of the tree as the cross reference sees it.
struct TreeSource {
    std::string_view path{};   ///< in the tree, sorted as the tree is
    std::string_view facts{};  ///< packed, as PackFacts makes them
    bool hasPage = false;      ///< false: the source has no page to link to
};

/// A file whose uses clause names a unit, at the line that names it.
struct UnitUser {
    std::uint32_t source = 0;  ///< index into the tree's sources
    std::uint32_t line = 0;
};

/// A unit, program, library or package name and the sources that define it.
struct UnitName {
    std::string name{};                    ///< as the first definition writes it
    std::vector<std::uint32_t> defined{};  ///< indexes into the tree's sources, in tree order
    std::uint32_t users = 0;               ///< files whose uses clauses name it
};

/// How many names the links reached.
struct LinkCounts {
    std::uint64_t usesLinked = 0;
    std::uint64_t usesPlain = 0;
    std::uint64_t includesLinked = 0;
    std::uint64_t includesPlain = 0;
    /// Links from code shared by every platform into another platform's directory: where
    /// the tree holds no definition for the target.
    std::uint64_t intoOtherPlatforms = 0;
};

inline constexpr std::uint32_t kNoTarget = UINT32_MAX;

/// Where every source's names link to, and who uses what.
struct CrossReference {
    /// Per source, the sources its names reach, in the order of its facts; kNoTarget where a
    /// name reaches nothing.
    FlatLists<std::uint32_t> uses{};
    FlatLists<std::uint32_t> includes{};
    FlatLists<UnitUser> usedBy{};   ///< per source, the files whose links reach it
    std::vector<UnitName> units{};  ///< A to Z
    pascal::Target target{};        ///< what the tree was resolved for
    LinkCounts counts{};
};

/// Resolves the uses names and include directives of every source as the compiler would
/// find them in this tree when it compiles for target. A unit is defined by the first
/// heading of a source, or, lacking one, by the file name of a source that is not an
/// include file (.inc). A source in code compiled for the target (shared code, or the
/// target's own platform directories) never takes a definition from another platform's
/// directory (another OS's or CPU's, by the directories' names) when the tree has one
/// that fits; a source in another platform's directory is compiled for that platform and
/// takes any. Of the candidates left, the one nearest the using file wins: its own
/// directory, then the longest common directory, then the best fit for the target (its
/// OS, its OS family, its CPU, its CPU family, shared), then the first in tree order.
/// "uses X in 'path'" names its file; an include is looked for beside the including file,
/// then beside the unit being compiled, then anywhere in the tree as a unit is; a name
/// without extension also tries .inc, .pp and .pas. Names, also in paths, are compared
/// without regard to case. Runs on up to jobs threads.
CrossReference ResolveTree(const std::vector<TreeSource>& sources, unsigned jobs = 1,
                           pascal::Target target = pascal::kDefaultTarget);

/// The href from the page of the source at path from to the page of the source at to.
std::string PageHref(std::string_view from, std::string_view to);

/// For each source, the hash of what its page shows from other sources: where its links go
/// and which files use it, by their paths, so it stays when other sources come and go and
/// changes when one of its targets or users does.
std::vector<std::uint64_t> LinkHashes(const std::vector<TreeSource>& sources,
                                      const CrossReference& reference, unsigned jobs = 1);

/// The hrefs the page of source index links its names to.
PageLinks LinksOf(const std::vector<TreeSource>& sources, const CrossReference& reference,
                  std::size_t index);

}  // namespace codeglow::site
