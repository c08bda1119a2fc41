#pragma once

// The links of a page's names to their declarations, as the compiler resolves them: the
// page's source parsed whole, the units it uses as other units see them (their interface
// parts, parsed once and shared by the threads that write pages), and the declarations'
// anchors on their pages, an include file's among them where its page shows the unit that
// the declarations are seen through.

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
#include "pascal/pascal_lexer.h"
#include "pascal/target.h"
#include "site/cross_reference.h"
#include "site/hover_data.h"
#include "site/link_finder.h"

namespace codeglow::site {

/// Reads the source at index of the tree as its page shows it (decoded to UTF-8) into
/// text; false when it cannot. Called from any thread.
using ReadTreeSource = bool (*)(void* context, std::uint32_t index, std::string& text);

struct UnitInterface;

/// A linked use of a declaration: the tree source of the unit that declares it, its index
/// in that unit's model, and the use's line.
struct DeclarationUse {
    std::uint32_t unit = 0;
    std::uint32_t declaration = 0;
    std::uint32_t line = 0;
};

/// What a page's names are: their links, the declarations whose anchors it shows, and the
/// declarations its names use.
struct PageIdentifiers {
    std::vector<IdentifierLink> links{};  ///< by line and column
    LinkTexts texts{};                    ///< their hrefs and ids
    /// The declarations whose anchors the page shows, packed, with the unit, program or
    /// library they are declared in.
    PageNotes notes{};
    std::vector<DeclarationUse> uses{};  ///< by line
};

/// The links of a unit's page and of the include files whose pages show its names, made
/// together when the first is asked for, each handed over once.
struct IncludedLinks {
    bool ready = false;
    std::unordered_map<std::uint32_t, PageIdentifiers> byFile{};  ///< by tree source
    std::uint64_t bytes = 0;  ///< what those in byFile take (BytesOf)
};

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
    /// Per source: the one compiled with it (itself for a unit or program), kNoTarget for
    /// a source without a page.
    std::vector<std::uint32_t> rootOf{};
    /// Per source compiled with more than one unit built for the target (an include file
    /// several of them include): those units, in tree order; empty for the others.
    std::vector<std::vector<std::uint32_t>> sharedBy{};

    std::mutex mutex{};
    std::condition_variable loaded{};  ///< a unit being parsed is in units now
    std::unordered_set<std::uint32_t> loading{};
    /// A unit kept, null for one that could not be read, and when a page last asked for it.
    struct Kept {
        std::shared_ptr<const UnitInterface> unit{};
        std::uint64_t asked = 0;
    };
    std::unordered_map<std::uint32_t, Kept> units{};
    std::uint64_t asks = 0;  ///< how many times pages have asked for units
    std::size_t bytes = 0;   ///< what the units kept take
    /// By unit: the links of its page and its include files' not yet handed over.
    std::unordered_map<std::uint32_t, std::shared_ptr<IncludedLinks>> included{};
};

/// Calls visit(file) for each file the source at unit includes, directly or through other
/// include files, once each. seenFrom (one per source, none of them unit at first) and queue
/// are the caller's, so that a walk of every unit in turn allocates once.
template <typename Visit>
void ForEachIncludedFile(const CrossReference& reference, std::uint32_t unit,
                         std::vector<std::uint32_t>& seenFrom, std::vector<std::uint32_t>& queue,
                         Visit visit) {
    seenFrom[unit] = unit;
    queue.assign(1, unit);
    while (!queue.empty()) {
        const std::uint32_t from = queue.back();
        queue.pop_back();
        for (const std::uint32_t file : reference.includes[from]) {
            if (file != kNoTarget && seenFrom[file] != unit) {
                seenFrom[file] = unit;
                queue.push_back(file);
                visit(file);
            }
        }
    }
}

/// The best definition for target of a unit every source has without naming it (system,
/// objpas): of those in the target's own directories, the one whose directory fits best;
/// kNoTarget when the tree has none.
std::uint32_t ImplicitUnit(const std::vector<TreeSource>& tree, const CrossReference& reference,
                           pascal::Target target, std::string_view name);

/// A library for the tree as reference resolved it for target.
std::unique_ptr<UnitLibrary> MakeUnitLibrary(const std::vector<TreeSource>& tree,
                                             const CrossReference& reference, pascal::Target target,
                                             ReadTreeSource read, void* readContext);

/// The units whose interfaces are best parsed before any page asks for them, the largest
/// first (compiled: the bytes each source compiles from): System, ObjPas and those most
/// sources use, since otherwise every thread's first page waits for the one thread parsing
/// each.
std::vector<std::uint32_t> UnitsToParseFirst(const UnitLibrary& library,
                                             const std::vector<std::uint64_t>& compiled);

/// Parses the interface of the unit at index, unless the library holds it or another
/// thread is parsing it.
void ParseUnitInterface(UnitLibrary& library, std::uint32_t index);

/// Lets go of the units kept and of any links not handed over, once every page is written.
void LetGoOfUnits(UnitLibrary& library);

/// What links take in memory while their page waits to be written.
std::uint64_t BytesOf(const PageIdentifiers& links);

/// What the links made with the page of root (a unit, program or library) for its include
/// files' pages take, of those not handed over yet.
std::uint64_t LinksWaitingWith(UnitLibrary& library, std::uint32_t root);

/// The links and anchors of the names in the page of the source at index, a source
/// compiled whole, whose text (as the page shows it) is given.
PageIdentifiers IdentifierLinksOf(UnitLibrary& library, std::uint32_t index, std::string_view text);

/// The same for an include file, whose names are those of the unit it is compiled with,
/// as the cross reference follows includes: that unit is parsed whole, and the file shows
/// what it holds where the unit includes it first. None for a file no unit includes.
PageIdentifiers IncludedIdentifierLinksOf(UnitLibrary& library, std::uint32_t index);

}  // namespace codeglow::site
