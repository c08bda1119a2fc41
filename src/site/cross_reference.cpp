#include "site/cross_reference.h"

#include <algorithm>
#include <deque>
#include <span>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "codeglow/ascii_case.h"
#include "site/manifest.h"
#include "site/parallel_for.h"
#include "site/site_paths.h"

namespace codeglow::site {

namespace {

constexpr std::uint32_t kNoSource = kNoTarget;

// Splits a path at "/" and "\" into the parts that name something.
std::vector<std::string_view> PartsOf(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// name, as a source writes it, taken from directory: "." dropped, ".." going up. False
// when it leaves the tree or names a path from the root or a drive.
bool JoinRelative(std::string_view directory, std::string_view name, std::string& out) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) {
        return false;
    }
    std::vector<std::string_view> parts = PartsOf(directory);
    for (std::string_view part : PartsOf(name)) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (parts.empty()) {
                return false;
            }
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    out.clear();
    for (std::string_view part : parts) {
        if (!out.empty()) {
            out += '/';
        }
        out += LowerAscii(part);
    }
    return !out.empty();
}

// The number of leading directories two directories share.
std::size_t CommonDirectories(std::string_view a, std::string_view b) {
    std::size_t common = 0;
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
        if (a[i - 1] == '/') {
            ++common;
        }
    }
    const bool wholePart = (i == a.size() || a[i] == '/') && (i == b.size() || b[i] == '/');
    return common + (i > 0 && wholePart ? 1 : 0);
}

bool IsIncludeFile(std::string_view path) {
    const std::string_view name = NameOf(path);
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && LowerAscii(name.substr(dot)) == ".inc";
}

std::string_view StemOf(std::string_view path) {
    const std::string_view name = NameOf(path);
    return name.substr(0, std::min(name.rfind('.'), name.size()));
}

using pascal::PlatformFit;

// The best two definitions of a unit in a directory or a subtree, by their key.
// a against b with ASCII letters folded to lower case: below, at or above zero.
int CompareFolded(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(LowerAsciiChar(a[i]));
        const auto y = static_cast<unsigned char>(LowerAsciiChar(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Orders sources by their file names against a name, with letter case ignored.
struct ByFoldedName {
    const std::vector<TreeSource>& sources;
    bool operator()(std::uint32_t source, std::string_view name) const {
        return CompareFolded(NameOf(sources[source].path), name) < 0;
    }
    bool operator()(std::string_view name, std::uint32_t source) const {
        return CompareFolded(name, NameOf(sources[source].path)) < 0;
    }
};

struct BestTwo {
    std::uint64_t key = 0;
    std::uint32_t first = kNoSource;
    std::uint32_t second = kNoSource;
};

struct Resolver {
    const std::vector<TreeSource>& sources;
    pascal::Target target{};
    /// The sources with facts by their paths, and by their file names then tree order,
    /// letter case ignored: sorted lists of indexes into sources.
    std::vector<std::uint32_t> byPath{};
    std::vector<std::uint32_t> byName{};
    std::unordered_map<std::string, std::uint32_t> unitOf{};  ///< lower case, into units
    std::vector<UnitName> units{};                            ///< in the order first defined
    std::vector<HeadingKind> headings{};                      ///< per source
    // The directories of the tree, each with its parent, and each source's.
    std::vector<std::uint32_t> directoryOf{};
    std::vector<std::uint32_t> parentOf{};
    std::vector<PlatformFit> fitOf{};  ///< per directory, for the target
    /// Per unit: some definitions fit the target and some are another platform's.
    std::vector<bool> mixed{};
    /// For a unit defined more than once: by (unit, directory) the best two definitions in
    /// that directory, and in the subtree below it, by fit and tree order; the keys of
    /// units with mixed definitions also hold, apart, those of the fitting ones alone.
    std::vector<BestTwo> inDirectory{};  ///< sorted by key
    std::vector<BestTwo> inSubtree{};    ///< sorted by key
};

// A use resolved: the source it reaches and the unit name it names, kNoSource for none.
struct Use {
    std::uint32_t target;
    std::uint32_t unit;
};

PlatformFit FitOf(const Resolver& resolver, std::uint32_t source) {
    return resolver.fitOf[resolver.directoryOf[source]];
}

// True when from is compiled for the target: shared code, or the target's own directories.
bool CompiledForTarget(const Resolver& resolver, std::uint32_t from) {
    return pascal::Fits(FitOf(resolver, from));
}

// Of candidates, the one nearest the source from: in its directory, then sharing the
// most directories with it, then the first in tree order; never from itself. Where from
// is compiled for the target, another platform's candidates count only when none fits,
// and the best fit for the target comes before tree order. Where from is another
// platform's, which of several equally near directories its platform takes is not known:
// no candidate, rather than the first by path.
std::uint32_t Nearest(const Resolver& resolver, std::uint32_t from,
                      const std::vector<std::uint32_t>& candidates) {
    const std::string_view directory = DirectoryOf(resolver.sources[from].path);
    const bool onlyFitting =
        CompiledForTarget(resolver, from) &&
        std::any_of(candidates.begin(), candidates.end(), [&](std::uint32_t candidate) {
            return candidate != from && pascal::Fits(FitOf(resolver, candidate));
        });
    const bool forTarget = CompiledForTarget(resolver, from);
    std::uint32_t best = kNoSource;
    std::tuple<bool, std::size_t, int> bestKey{false, 0, 0};
    bool tiedElsewhere = false;  ///< another candidate as near, in another directory
    for (const std::uint32_t candidate : candidates) {
        const PlatformFit fit = FitOf(resolver, candidate);
        if (candidate == from || (onlyFitting && !pascal::Fits(fit))) {
            continue;
        }
        const std::string_view other = DirectoryOf(resolver.sources[candidate].path);
        const int fitRank = forTarget ? -static_cast<int>(fit) : 0;
        const std::tuple<bool, std::size_t, int> key{other == directory,
                                                     CommonDirectories(directory, other), fitRank};
        if (best != kNoSource && key == bestKey &&
            other != DirectoryOf(resolver.sources[best].path)) {
            tiedElsewhere = true;
        }
        if (best == kNoSource || key > bestKey) {
            tiedElsewhere = false;
        }
        if (best == kNoSource || key > bestKey || (key == bestKey && candidate < best)) {
            best = candidate;
            bestKey = key;
        }
    }
    return !forTarget && tiedElsewhere ? kNoSource : best;
}

// A link from shared code into another platform's directory.
bool IntoOtherPlatform(const Resolver& resolver, std::uint32_t from, std::uint32_t target) {
    return FitOf(resolver, from) == PlatformFit::Shared && !pascal::Fits(FitOf(resolver, target));
}

std::uint32_t FindPath(const Resolver& resolver, std::string_view directory,
                       std::string_view name) {
    std::string joined;
    if (!JoinRelative(directory, name, joined)) {
        return kNoSource;
    }
    const auto found =
        std::lower_bound(resolver.byPath.begin(), resolver.byPath.end(), joined,
                         [&](std::uint32_t source, std::string_view path) {
                             return CompareFolded(resolver.sources[source].path, path) < 0;
                         });
    return found != resolver.byPath.end() &&
                   CompareFolded(resolver.sources[*found].path, joined) == 0
               ? *found
               : kNoSource;
}

// The key of a unit's definitions in a directory; fitting: of those that fit the target.
std::uint64_t UnitDirectoryKey(std::uint32_t unit, std::uint32_t directory, bool fitting) {
    return (static_cast<std::uint64_t>(unit) << 33) | (static_cast<std::uint64_t>(fitting) << 32) |
           directory;
}

// Keeps the best two sources by fit, then tree order (sources come in tree order).
void KeepBestTwo(const Resolver& resolver, BestTwo& two, std::uint32_t source) {
    const auto better = [&](std::uint32_t a, std::uint32_t b) {
        return b == kNoSource || FitOf(resolver, a) < FitOf(resolver, b);
    };
    if (better(source, two.first)) {
        two.second = two.first;
        two.first = source;
    } else if (better(source, two.second)) {
        two.second = source;
    }
}

// The better of the two at key that is not from; kNoSource for none.
std::uint32_t FirstBut(const std::vector<BestTwo>& table, std::uint64_t key, std::uint32_t from) {
    const auto found =
        std::lower_bound(table.begin(), table.end(), key,
                         [](const BestTwo& two, std::uint64_t k) { return two.key < k; });
    if (found == table.end() || found->key != key) {
        return kNoSource;
    }
    return found->first != from ? found->first : found->second;
}

// Nearest for the definitions of a unit, in time that does not grow with their number:
// the definitions in from's directory, then in the subtree of each of its directories from
// the deepest up, are known beforehand.
std::uint32_t NearestDefinition(const Resolver& resolver, std::uint32_t from, std::uint32_t unit) {
    const std::vector<std::uint32_t>& defined = resolver.units[unit].defined;
    if (defined.size() == 1) {
        return defined[0] == from ? kNoSource : defined[0];
    }
    // Another platform's code is rare; the target's order does not bear on it.
    if (!CompiledForTarget(resolver, from)) {
        return Nearest(resolver, from, defined);
    }
    const bool fitting = resolver.mixed[unit] && CompiledForTarget(resolver, from);
    std::uint32_t directory = resolver.directoryOf[from];
    if (const std::uint32_t found =
            FirstBut(resolver.inDirectory, UnitDirectoryKey(unit, directory, fitting), from);
        found != kNoSource) {
        return found;
    }
    for (; directory != kNoSource; directory = resolver.parentOf[directory]) {
        if (const std::uint32_t found =
                FirstBut(resolver.inSubtree, UnitDirectoryKey(unit, directory, fitting), from);
            found != kNoSource) {
            return found;
        }
    }
    return kNoSource;
}

Use ResolveUse(const Resolver& resolver, std::uint32_t from, const UsedName& used) {
    const auto found = resolver.unitOf.find(LowerAscii(used.name));
    const std::uint32_t unit = found == resolver.unitOf.end() ? kNoSource : found->second;
    if (!used.inPath.empty()) {
        const std::uint32_t named =
            FindPath(resolver, DirectoryOf(resolver.sources[from].path), used.inPath);
        if (named != kNoSource) {
            return {named, unit};
        }
    }
    return {unit == kNoSource ? kNoSource : NearestDefinition(resolver, from, unit), unit};
}

// The names an include directive may mean: itself, and without an extension also with
// .inc, .pp and .pas.
std::vector<std::string> IncludeVariants(std::string_view name) {
    std::vector<std::string> variants{std::string(name)};
    const std::vector<std::string_view> parts = PartsOf(name);
    if (!parts.empty() && parts.back().find('.') == std::string_view::npos) {
        for (std::string_view extension : {".inc", ".pp", ".pas"}) {
            variants.push_back(std::string(name) + std::string(extension));
        }
    }
    return variants;
}

// The sources whose paths end with the parts of name that are not "." or "..".
std::vector<std::uint32_t> EndingWith(const Resolver& resolver, std::string_view name) {
    std::vector<std::string_view> parts = PartsOf(name);
    std::erase_if(parts, [](std::string_view part) { return part == "." || part == ".."; });
    if (parts.empty()) {
        return {};
    }
    std::string tail;
    for (std::string_view part : parts) {
        tail += '/';
        tail += LowerAscii(part);
    }
    const auto [first, last] = std::equal_range(resolver.byName.begin(), resolver.byName.end(),
                                                parts.back(), ByFoldedName{resolver.sources});
    std::vector<std::uint32_t> matching;
    for (const std::uint32_t candidate : std::span(first, last)) {
        const std::string path = "/" + LowerAscii(resolver.sources[candidate].path);
        if (path.ends_with(tail)) {
            matching.push_back(candidate);
        }
    }
    return matching;
}

std::uint32_t ResolveInclude(const Resolver& resolver, std::uint32_t from, std::uint32_t root,
                             std::string_view name) {
    const std::vector<std::string> variants = IncludeVariants(name);
    const std::string_view directory = DirectoryOf(resolver.sources[from].path);
    const std::string_view rootDirectory = DirectoryOf(resolver.sources[root].path);
    for (const std::string_view place : {directory, rootDirectory}) {
        for (const std::string& variant : variants) {
            if (const std::uint32_t found = FindPath(resolver, place, variant);
                found != kNoSource) {
                return found;
            }
        }
    }
    for (const std::string& variant : variants) {
        if (const std::uint32_t found = Nearest(resolver, from, EndingWith(resolver, variant));
            found != kNoSource) {
            return found;
        }
    }
    return kNoSource;
}

void Define(Resolver& resolver, std::string key, std::string_view name, std::uint32_t source) {
    const auto [found, added] = resolver.unitOf.emplace(std::move(key), resolver.units.size());
    if (added) {
        resolver.units.push_back({std::string(name), {}, 0});
    }
    resolver.units[found->second].defined.push_back(source);
}

// Numbers the directories of the tree (the top is one too) and gives each its parent.
void IndexDirectories(Resolver& resolver) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    const auto idOf = [&](std::string_view directory, const auto& self) -> std::uint32_t {
        if (const auto found = ids.find(directory); found != ids.end()) {
            return found->second;
        }
        const std::uint32_t parent =
            directory.empty() ? kNoSource : self(DirectoryOf(directory), self);
        const auto id = static_cast<std::uint32_t>(resolver.parentOf.size());
        resolver.parentOf.push_back(parent);
        resolver.fitOf.push_back(pascal::PathFit(resolver.target, directory));
        ids.emplace(directory, id);
        return id;
    };
    resolver.directoryOf.reserve(resolver.sources.size());
    for (const TreeSource& source : resolver.sources) {
        resolver.directoryOf.push_back(idOf(DirectoryOf(source.path), idOf));
    }
}

Resolver MakeResolver(const std::vector<TreeSource>& sources, pascal::Target target) {
    Resolver resolver{sources, target};
    resolver.headings.resize(sources.size(), HeadingKind::None);
    std::string name;
    for (std::uint32_t i = 0; i < sources.size(); ++i) {
        const TreeSource& source = sources[i];
        if (!source.hasPage) {
            continue;
        }
        resolver.byPath.push_back(i);
        const HeadingKind heading = HeadingOf(source.facts, name);
        resolver.headings[i] = heading;
        if (heading != HeadingKind::None && !name.empty()) {
            Define(resolver, LowerAscii(name), name, i);
        } else if (heading == HeadingKind::None && !IsIncludeFile(source.path)) {
            Define(resolver, LowerAscii(StemOf(source.path)), StemOf(source.path), i);
        }
    }
    // Stable: of paths alike but for case the first in tree order is found.
    resolver.byName = resolver.byPath;
    std::stable_sort(resolver.byPath.begin(), resolver.byPath.end(),
                     [&](std::uint32_t a, std::uint32_t b) {
                         return CompareFolded(sources[a].path, sources[b].path) < 0;
                     });
    std::stable_sort(resolver.byName.begin(), resolver.byName.end(),
                     [&](std::uint32_t a, std::uint32_t b) {
                         return CompareFolded(NameOf(sources[a].path), NameOf(sources[b].path)) < 0;
                     });
    IndexDirectories(resolver);
    resolver.mixed.assign(resolver.units.size(), false);
    // A unit's keys are gathered, then folded in key order; units come in the order of
    // their numbers, the keys' high bits, so each table stays sorted.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> inDirectory;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> inSubtree;
    const auto fold = [&](std::vector<std::pair<std::uint64_t, std::uint32_t>>& keys,
                          std::vector<BestTwo>& table) {
        // Stable: a key's sources stay in tree order.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, source] : keys) {
            if (table.empty() || table.back().key != key) {
                table.push_back({key});
            }
            KeepBestTwo(resolver, table.back(), source);
        }
        keys.clear();
    };
    const auto fits = [&](std::uint32_t source) { return pascal::Fits(FitOf(resolver, source)); };
    for (std::uint32_t unit = 0; unit < resolver.units.size(); ++unit) {
        const std::vector<std::uint32_t>& defined = resolver.units[unit].defined;
        if (defined.size() < 2) {
            continue;
        }
        resolver.mixed[unit] = std::any_of(defined.begin(), defined.end(), fits) &&
                               !std::all_of(defined.begin(), defined.end(), fits);
        for (const std::uint32_t source : defined) {
            for (const bool fitting : {false, true}) {
                if (fitting && (!resolver.mixed[unit] || !fits(source))) {
                    continue;
                }
                std::uint32_t directory = resolver.directoryOf[source];
                inDirectory.emplace_back(UnitDirectoryKey(unit, directory, fitting), source);
                for (; directory != kNoSource; directory = resolver.parentOf[directory]) {
                    inSubtree.emplace_back(UnitDirectoryKey(unit, directory, fitting), source);
                }
            }
        }
        fold(inDirectory, resolver.inDirectory);
        fold(inSubtree, resolver.inSubtree);
    }
    return resolver;
}

// Resolves every include directive, each source's from the unit that is compiled with it:
// sources with a heading first, then any source no other includes.
std::vector<std::vector<std::uint32_t>> ResolveIncludes(const Resolver& resolver) {
    const std::vector<TreeSource>& sources = resolver.sources;
    std::vector<std::vector<std::uint32_t>> targets(sources.size());
    std::vector<std::uint32_t> rootOf(sources.size(), kNoSource);
    std::deque<std::uint32_t> queue;
    SourceFacts facts;
    const auto walkFrom = [&](std::uint32_t start) {
        queue.push_back(start);
        while (!queue.empty()) {
            const std::uint32_t from = queue.front();
            queue.pop_front();
            UnpackFacts(sources[from].facts, facts);
            for (const IncludeName& included : facts.includes) {
                const std::uint32_t target =
                    ResolveInclude(resolver, from, rootOf[from], included.name);
                targets[from].push_back(target);
                if (target != kNoSource && rootOf[target] == kNoSource) {
                    rootOf[target] = rootOf[from];
                    queue.push_back(target);
                }
            }
        }
    };
    for (std::uint32_t i = 0; i < sources.size(); ++i) {
        if (sources[i].hasPage && resolver.headings[i] != HeadingKind::None) {
            rootOf[i] = i;
        }
    }
    for (std::uint32_t i = 0; i < sources.size(); ++i) {
        if (rootOf[i] == i) {
            walkFrom(i);
        }
    }
    for (std::uint32_t i = 0; i < sources.size(); ++i) {
        if (sources[i].hasPage && rootOf[i] == kNoSource) {
            rootOf[i] = i;
            walkFrom(i);
        }
    }
    return targets;
}

// The units A to Z, compared without regard to case.
std::vector<UnitName> SortedUnits(std::vector<UnitName> units) {
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        order.emplace_back(LowerAscii(units[i].name), i);
    }
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : units[a.second].name < units[b.second].name;
    });
    std::vector<UnitName> sorted;
    sorted.reserve(units.size());
    for (const auto& [key, i] : order) {
        sorted.push_back(std::move(units[i]));
    }
    return sorted;
}

// Takes a 64-bit value into a hash (FNV-1a over its bytes).
void HashOn(std::uint64_t& hash, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001b3ull;
    }
}

}  // namespace

std::vector<std::uint64_t> LinkHashes(const std::vector<TreeSource>& sources,
                                      const CrossReference& reference, unsigned jobs) {
    std::vector<std::uint64_t> pathHashes(sources.size());
    ParallelFor(sources.size(), jobs,
                [&](std::size_t i) { pathHashes[i] = ContentHash(sources[i].path); });
    std::vector<std::uint64_t> hashes(sources.size());
    ParallelFor(sources.size(), jobs, [&](std::size_t i) {
        std::uint64_t hash = ContentHash("");
        for (const std::span<const std::uint32_t> list :
             {reference.uses[i], reference.includes[i]}) {
            for (const std::uint32_t target : list) {
                HashOn(hash, target == kNoTarget ? 0 : pathHashes[target]);
            }
            HashOn(hash, list.size());
        }
        for (const UnitUser& user : reference.usedBy[i]) {
            HashOn(hash, pathHashes[user.source]);
            HashOn(hash, user.line);
        }
        hashes[i] = hash;
    });
    return hashes;
}

std::string PageHref(std::string_view from, std::string_view to) {
    // Up from the page's directory past the directories the two do not share, then down:
    // a page beside it is named alone.
    const std::string page = PagePathOf(to);
    const std::string_view directory = DirectoryOf(from);
    std::size_t shared = 0;  // the bytes of the directories both lie in, with their '/'
    for (std::size_t i = 0;; ++i) {
        if (i == directory.size()) {
            if (i < page.size() && page[i] == '/') {
                shared = i + 1;
            }
            break;
        }
        if (i == page.size() || directory[i] != page[i]) {
            break;
        }
        if (directory[i] == '/') {
            shared = i + 1;
        }
    }
    const std::size_t up = directory.size() <= shared
                               ? 0
                               : 1 + static_cast<std::size_t>(std::count(
                                         directory.begin() + static_cast<std::ptrdiff_t>(shared),
                                         directory.end(), '/'));
    std::string href;
    for (std::size_t k = 0; k < up; ++k) {
        href += "../";
    }
    AppendHref(href, std::string_view(page).substr(shared));
    return href;
}

PageLinks LinksOf(const std::vector<TreeSource>& sources, const CrossReference& reference,
                  std::size_t index) {
    PageLinks links;
    const std::string_view from = sources[index].path;
    const auto hrefs = [&](std::span<const std::uint32_t> targets, std::vector<std::string>& out) {
        out.reserve(targets.size());
        for (const std::uint32_t target : targets) {
            out.push_back(target == kNoTarget ? std::string()
                                              : PageHref(from, sources[target].path));
        }
    };
    hrefs(reference.uses[index], links.uses);
    hrefs(reference.includes[index], links.includes);
    return links;
}

// A list for every source, as long as its uses (none for a source without facts), all
// kNoTarget.
FlatLists<std::uint32_t> ListsOfUses(const std::vector<TreeSource>& sources) {
    FlatLists<std::uint32_t> lists;
    lists.starts.reserve(sources.size() + 1);
    std::uint32_t total = 0;
    for (const TreeSource& source : sources) {
        total += !source.hasPage ? 0 : static_cast<std::uint32_t>(UsesCountOf(source.facts));
        lists.starts.push_back(total);
    }
    lists.values.assign(total, kNoTarget);
    return lists;
}

CrossReference ResolveTree(const std::vector<TreeSource>& sources, unsigned jobs,
                           pascal::Target target) {
    Resolver resolver = MakeResolver(sources, target);
    CrossReference reference;
    reference.target = target;
    // Every source's uses in one list each: where they reach, and the unit each names with
    // its line, at the same places.
    reference.uses = ListsOfUses(sources);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> unitsNamed(reference.uses.values.size());
    // Includes are followed from unit to include file, one after another, while the uses of
    // every source are resolved on the other threads.
    std::vector<std::vector<std::uint32_t>> includeTargets;
    std::thread includes([&] { includeTargets = ResolveIncludes(resolver); });
    ParallelFor(sources.size(), std::max(1u, jobs - 1), [&](std::size_t from) {
        if (!sources[from].hasPage) {
            return;
        }
        SourceFacts facts;
        UnpackFacts(sources[from].facts, facts);
        const std::uint32_t start = reference.uses.starts[from];
        const std::uint32_t count = reference.uses.starts[from + 1] - start;
        for (std::uint32_t k = 0; k < count; ++k) {
            const Use use =
                k < facts.uses.size()
                    ? ResolveUse(resolver, static_cast<std::uint32_t>(from), facts.uses[k])
                    : Use{kNoSource, kNoSource};
            reference.uses.values[start + k] = use.target;
            unitsNamed[start + k] = {use.unit, k < facts.uses.size() ? facts.uses[k].line : 0};
        }
    });
    includes.join();
    reference.includes = Flatten(includeTargets);
    std::vector<std::vector<std::uint32_t>>().swap(includeTargets);
    // Who uses each source: counted first, then placed, each user once a target.
    std::vector<std::uint32_t> lastUser(resolver.units.size(), kNoSource);
    std::vector<std::uint32_t> usersOf(sources.size() + 1, 0);
    std::vector<std::uint32_t> lastFrom(sources.size(), kNoSource);
    for (std::uint32_t from = 0; from < sources.size(); ++from) {
        for (std::uint32_t k = reference.uses.starts[from]; k < reference.uses.starts[from + 1];
             ++k) {
            const std::uint32_t unit = unitsNamed[k].first;
            if (unit != kNoSource && lastUser[unit] != from) {
                lastUser[unit] = from;
                ++resolver.units[unit].users;
            }
            const std::uint32_t target = reference.uses.values[k];
            if (target == kNoSource) {
                ++reference.counts.usesPlain;
                continue;
            }
            ++reference.counts.usesLinked;
            reference.counts.intoOtherPlatforms += IntoOtherPlatform(resolver, from, target);
            if (lastFrom[target] != from) {
                lastFrom[target] = from;
                ++usersOf[target + 1];
            }
        }
        for (const std::uint32_t target : reference.includes[from]) {
            ++(target == kNoSource ? reference.counts.includesPlain
                                   : reference.counts.includesLinked);
            reference.counts.intoOtherPlatforms +=
                target != kNoSource && IntoOtherPlatform(resolver, from, target);
        }
    }
    for (std::size_t i = 1; i < usersOf.size(); ++i) {
        usersOf[i] += usersOf[i - 1];
    }
    reference.usedBy.values.resize(usersOf.back());
    std::vector<std::uint32_t> placed(usersOf.begin(), usersOf.end() - 1);
    std::fill(lastFrom.begin(), lastFrom.end(), kNoSource);
    for (std::uint32_t from = 0; from < sources.size(); ++from) {
        for (std::uint32_t k = reference.uses.starts[from]; k < reference.uses.starts[from + 1];
             ++k) {
            const std::uint32_t target = reference.uses.values[k];
            if (target != kNoSource && lastFrom[target] != from) {
                lastFrom[target] = from;
                reference.usedBy.values[placed[target]++] = {from, unitsNamed[k].second};
            }
        }
    }
    reference.usedBy.starts = std::move(usersOf);
    reference.units = SortedUnits(std::move(resolver.units));
    return reference;
}

}  // namespace codeglow::site
