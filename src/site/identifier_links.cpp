#include "site/identifier_links.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>

#include "codeglow/ascii_case.h"
#include "pascal/declaration_parser.h"
#include "resolve/declaration_anchors.h"
#include "resolve/declaration_kinds.h"
#include "resolve/interface_only.h"
#include "resolve/name_resolver.h"
#include "site/packed_facts.h"
#include "site/site_paths.h"

namespace codeglow::site {

using resolve::kNone;

/// A unit as other units see it, and the anchors its declarations have on its page.
struct UnitInterface {
    pascal::SourceModel model{};
    std::string names{};
    resolve::NameIndex index{};
    std::vector<std::uint32_t> files{};  ///< per file of the model: the tree source
    /// Declarations in a later inclusion of a file that its page shows (DeclarationsShownAgain).
    std::vector<std::uint32_t> shownAgain{};
    resolve::Anchors anchors{};
    std::size_t bytes = 0;
};

namespace {

/// The units the library keeps at most; past it, those no page is using are let go, the
/// least recently asked for first, and parsed again when asked for. Pages go in tree order,
/// and a directory's sources mostly use the same few units besides those all sources use:
/// of the 200 MB that the Free Pascal tree's interfaces take, a fifth at most is in use at
/// any time, and a tenth of them are parsed again.
constexpr std::size_t kLibraryBudget = 64u << 20;

/// Of the most used units, those parsed before any page asks for them: at most this many,
/// each used by this many sources at least.
constexpr std::size_t kUnitsToParseFirst = 64;
constexpr std::size_t kUsersToParseFirst = 8;

/// A source being parsed: its texts, the tree sources of its files, and the facts of
/// those that include others, unpacked once: a unit may include hundreds of files.
struct Parsing {
    UnitLibrary* library = nullptr;
    std::deque<std::string> texts{};
    std::vector<std::uint32_t> files{};
    std::unordered_map<std::uint32_t, SourceFacts> facts{};
    /// The tree sources of the first model's files (a Parsing's files).
    const std::vector<std::uint32_t>* rootFiles = nullptr;
};

SourceFacts FactsOf(const UnitLibrary& library, std::uint32_t index) {
    SourceFacts facts;
    const TreeSource& source = (*library.tree)[index];
    if (source.hasPage) {
        UnpackFacts(source.facts, facts);
    }
    return facts;
}

// The facts of source, unpacked the first time they are asked for.
const SourceFacts& CachedFacts(std::unordered_map<std::uint32_t, SourceFacts>& cache,
                               const UnitLibrary& library, std::uint32_t source) {
    auto [known, added] = cache.try_emplace(source);
    if (added) {
        known->second = FactsOf(library, source);
    }
    return known->second;
}

// Include files as the cross reference found them for the file holding the directive.
pascal::IncludeText ReadInclude(void* context, std::string_view name, std::uint16_t from) {
    Parsing& parsing = *static_cast<Parsing*>(context);
    const UnitLibrary& library = *parsing.library;
    const std::uint32_t source = parsing.files[from < parsing.files.size() ? from : 0];
    const SourceFacts& facts = CachedFacts(parsing.facts, library, source);
    const auto targets = library.reference->includes[source];
    for (std::size_t k = 0; k < facts.includes.size() && k < targets.size(); ++k) {
        if (facts.includes[k].name != name || targets[k] == kNoTarget) {
            continue;
        }
        std::string text;
        if (!library.read(library.readContext, targets[k], text)) {
            return {};
        }
        parsing.files.push_back(targets[k]);
        parsing.texts.push_back(std::move(text));
        return {true, parsing.texts.back()};
    }
    return {};
}

/// How much of a source is parsed: whole for its page, the interface part for other units.
enum class Part : std::uint8_t { Whole, Interface };

void ParseTreeSource(Parsing& parsing, std::uint32_t index, std::string_view text, Part part,
                     pascal::SourceModel& model) {
    parsing.files.push_back(index);
    pascal::ParseOptions options;
    options.conditions = parsing.library->start;
    options.lex.readInclude = ReadInclude;
    options.lex.includeContext = &parsing;
    options.lex.stopAtImplementation = part == Part::Interface;
    pascal::ParseSource(text, options, model);
}

// For each file of a parse, the first of its files that is the same source: a unit may
// include one file several times.
std::vector<std::uint16_t> FirstInclusions(const std::vector<std::uint32_t>& files) {
    std::vector<std::uint16_t> firstOf(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        firstOf[k] = static_cast<std::uint16_t>(std::find(files.begin(), files.end(), files[k]) -
                                                files.begin());
    }
    return firstOf;
}

// The declarations, sorted, that a later inclusion of a file makes at a place no earlier
// inclusion declares anything of their kind: a file's page shows them beside the first
// inclusion's. gtk2's units read each file once for each part of the unit, a define saying
// which part is compiled; a file included in two routines' bodies declares each one's
// locals at the same places, and the page shows the first.
std::vector<std::uint32_t> DeclarationsShownAgain(const pascal::SourceModel& model,
                                                  const std::vector<std::uint32_t>& files,
                                                  const std::vector<std::uint16_t>& firstOf) {
    std::vector<bool> repeated(files.size(), false);
    bool again = false;
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (firstOf[k] != k) {
            repeated[firstOf[k]] = true;
            again = true;
        }
    }
    if (!again) {
        return {};
    }
    using Placed = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, pascal::DeclKind,
                              std::uint32_t>;  // source, line, column, kind, declaration
    std::vector<Placed> placed;
    for (std::uint32_t d = 0; d < model.declarations.size(); ++d) {
        const pascal::SourcePos pos = model.declarations[d].pos;
        if (pos.file < files.size() && repeated[firstOf[pos.file]]) {
            placed.emplace_back(files[pos.file], pos.line, pos.column, model.declarations[d].kind,
                                d);
        }
    }
    std::sort(placed.begin(), placed.end());
    std::vector<std::uint32_t> shown;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const bool firstHere = i == 0 || std::get<0>(placed[i]) != std::get<0>(placed[i - 1]) ||
                               std::get<1>(placed[i]) != std::get<1>(placed[i - 1]) ||
                               std::get<2>(placed[i]) != std::get<2>(placed[i - 1]) ||
                               std::get<3>(placed[i]) != std::get<3>(placed[i - 1]);
        const std::uint32_t d = std::get<4>(placed[i]);
        const std::uint16_t file = model.declarations[d].pos.file;
        if (firstHere && firstOf[file] != file) {
            shown.push_back(d);
        }
    }
    std::sort(shown.begin(), shown.end());
    return shown;
}

std::shared_ptr<const UnitInterface> ParseUnit(UnitLibrary& library, std::uint32_t index) {
    auto unit = std::make_shared<UnitInterface>();
    Parsing parsing{&library};
    std::string text;
    if (!library.read(library.readContext, index, text)) {
        return nullptr;
    }
    ParseTreeSource(parsing, index, text, Part::Interface, unit->model);
    resolve::KeepInterfaceOnly(unit->model, unit->names);
    unit->index = resolve::MakeNameIndex(unit->model);
    unit->files = std::move(parsing.files);
    unit->shownAgain =
        DeclarationsShownAgain(unit->model, unit->files, FirstInclusions(unit->files));
    unit->anchors = resolve::AnchorsOtherUnitsReach(unit->model);
    const std::size_t anchorBytes = unit->anchors.bytes();
    unit->bytes = resolve::ModelBytes(unit->model) + unit->names.capacity() +
                  unit->index.entries.capacity() * sizeof(resolve::NameEntry) +
                  unit->index.starts.capacity() * sizeof(std::uint32_t) + anchorBytes +
                  unit->shownAgain.capacity() * sizeof(std::uint32_t);
    return unit;
}

/// Lets go of the units no page holds until the library is within its budget.
void KeepWithinBudget(UnitLibrary& library) {
    while (library.bytes > kLibraryBudget) {
        auto oldest = library.units.end();
        for (auto it = library.units.begin(); it != library.units.end(); ++it) {
            const UnitLibrary::Kept& kept = it->second;
            if (kept.unit != nullptr && kept.unit.use_count() == 1 &&
                (oldest == library.units.end() || kept.asked < oldest->second.asked)) {
                oldest = it;
            }
        }
        if (oldest == library.units.end()) {
            return;  // every unit kept is in use
        }
        library.bytes -= oldest->second.unit->bytes;
        library.units.erase(oldest);
    }
}

std::shared_ptr<const UnitInterface> UnitAt(UnitLibrary& library, std::uint32_t index) {
    std::unique_lock lock(library.mutex);
    // A unit another thread is parsing is waited for, not parsed twice at once: at the
    // start every thread asks for the same few large units.
    for (;;) {
        const auto it = library.units.find(index);
        if (it != library.units.end()) {
            it->second.asked = ++library.asks;
            return it->second.unit;
        }
        if (!library.loading.contains(index)) {
            break;
        }
        library.loaded.wait(lock);
    }
    library.loading.insert(index);
    lock.unlock();
    std::shared_ptr<const UnitInterface> unit = ParseUnit(library, index);
    lock.lock();
    library.loading.erase(index);
    library.units.emplace(index, UnitLibrary::Kept{unit, ++library.asks});
    if (unit != nullptr) {
        library.bytes += unit->bytes;
        KeepWithinBudget(library);
    }
    library.loaded.notify_all();
    return unit;
}

/// One page's sources: its own, parsed whole, then the units its names reach, as they are
/// asked for.
struct PageSet {
    UnitLibrary* library = nullptr;
    resolve::ModelSet set{};
    std::vector<std::uint32_t> sources{};                       ///< per model: the tree source
    std::vector<std::shared_ptr<const UnitInterface>> units{};  ///< per model but the first
    std::map<std::uint32_t, std::uint32_t> modelOf{};           ///< tree source -> model
    /// The facts of the sources asked about units, unpacked once: a page asks of each model
    /// for each unit name it meets.
    std::unordered_map<std::uint32_t, SourceFacts> facts{};
    /// The tree sources of the first model's files (a Parsing's files).
    const std::vector<std::uint32_t>* rootFiles = nullptr;
};

std::uint32_t ModelOfSource(PageSet& page, std::uint32_t source) {
    if (source == kNoTarget) {
        return kNone;
    }
    const auto known = page.modelOf.find(source);
    if (known != page.modelOf.end()) {
        return known->second;
    }
    std::shared_ptr<const UnitInterface> unit = UnitAt(*page.library, source);
    if (unit == nullptr) {
        page.modelOf[source] = kNone;
        return kNone;
    }
    const auto model = static_cast<std::uint32_t>(page.set.models.size());
    page.set.models.push_back(&unit->model);
    page.set.indexes.push_back(&unit->index);
    page.sources.push_back(source);
    page.units.push_back(std::move(unit));
    page.modelOf[source] = model;
    return model;
}

// The unit a uses name of a model's source means: where the cross reference links it.
std::uint32_t FindUnit(void* context, std::uint32_t fromModel, std::string_view name) {
    PageSet& page = *static_cast<PageSet*>(context);
    const UnitLibrary& library = *page.library;
    if (fromModel == kNone) {
        return ModelOfSource(page, EqualsIgnoringAsciiCase(name, "system")   ? library.system
                                   : EqualsIgnoringAsciiCase(name, "objpas") ? library.objpas
                                                                             : kNoTarget);
    }
    // The source's uses clauses, then its include files' (registry.pp's implementation has
    // its "uses xmlreg" in xregreg.inc): the resolver asks only for units its parse met.
    const std::vector<std::uint32_t>& files =
        fromModel == 0 ? *page.rootFiles : page.units[fromModel - 1]->files;
    for (std::size_t file = 0; file < std::max<std::size_t>(files.size(), 1); ++file) {
        const std::uint32_t from = file == 0 ? page.sources[fromModel] : files[file];
        const SourceFacts& facts = CachedFacts(page.facts, library, from);
        const auto targets = library.reference->uses[from];
        for (std::size_t k = 0; k < facts.uses.size() && k < targets.size(); ++k) {
            if (EqualsIgnoringAsciiCase(facts.uses[k].name, name)) {
                return ModelOfSource(page, targets[k]);
            }
        }
    }
    return kNone;
}

/// Whether an anchor can go into a page as it is: letters, digits and _ . ~ - only.
bool PlainAnchor(std::string_view anchor) {
    return !anchor.empty() && std::all_of(anchor.begin(), anchor.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '~' || c == '-';
    });
}

bool Linked(const pascal::Reference& ref) {
    return (ref.flags & pascal::kActive) != 0 &&
           (ref.flags & (pascal::kInactiveCode | pascal::kEscaped)) == 0 &&
           ref.context != pascal::RefContext::UnitName;
}

// For each source, the one whose names its page shows: itself for a unit, program or
// library, and for an include file the unit that includes it (directly or through other
// include files) that fits the target best, the first in tree order among equals; then any
// source no other includes, itself. And the include files that more than one unit built
// for the target includes, with those units.
void FindRoots(const std::vector<TreeSource>& tree, const CrossReference& reference,
               pascal::Target target, UnitLibrary& library) {
    std::vector<std::uint32_t>& rootOf = library.rootOf;
    std::vector<std::vector<std::uint32_t>>& sharedBy = library.sharedBy;
    rootOf.assign(tree.size(), kNoTarget);
    sharedBy.assign(tree.size(), {});
    std::vector<bool> isUnit(tree.size(), false);
    std::string name;
    for (std::uint32_t i = 0; i < tree.size(); ++i) {
        isUnit[i] = tree[i].hasPage && HeadingOf(tree[i].facts, name) != HeadingKind::None;
        rootOf[i] = isUnit[i] ? i : kNoTarget;
    }
    std::vector<pascal::PlatformFit> fitOf(tree.size(), pascal::PlatformFit::OtherOs);
    std::vector<std::uint32_t> seenFrom(tree.size(), kNoTarget);
    std::vector<std::uint32_t> queue;
    for (std::uint32_t unit = 0; unit < tree.size(); ++unit) {
        if (!isUnit[unit]) {
            continue;
        }
        const pascal::PlatformFit fit = pascal::PathFit(target, DirectoryOf(tree[unit].path));
        ForEachIncludedFile(reference, unit, seenFrom, queue, [&](std::uint32_t file) {
            const bool better =
                rootOf[file] == kNoTarget ||
                (pascal::Fits(fit) && (!pascal::Fits(fitOf[file]) || fit < fitOf[file]));
            if (!isUnit[file] && better) {
                rootOf[file] = unit;
                fitOf[file] = fit;
            }
            if (!isUnit[file] && pascal::Fits(fit)) {
                sharedBy[file].push_back(unit);
            }
        });
    }
    for (std::uint32_t i = 0; i < tree.size(); ++i) {
        if (tree[i].hasPage && rootOf[i] == kNoTarget) {
            rootOf[i] = i;
        }
        if (sharedBy[i].size() < 2) {
            std::vector<std::uint32_t>().swap(sharedBy[i]);
        }
    }
}

// Whether a name in source from that the unit parsed now links to a declaration on the
// page of target, links there in every unit built for the target that compiles from. Not
// where from is such units' include file and target only some of them compile (a field
// of the class whose method body the file holds): the name means another thing in each.
bool LinksAlike(const UnitLibrary& library, std::uint32_t from, std::uint32_t target) {
    const std::vector<std::uint32_t>& units = library.sharedBy[from];
    if (units.empty() || target == from) {
        return true;
    }
    const std::vector<std::uint32_t>& shared = library.sharedBy[target];
    const std::span<const std::uint32_t> compiling =
        shared.empty() ? std::span<const std::uint32_t>(&library.rootOf[target], 1)
                       : std::span<const std::uint32_t>(shared);
    std::size_t compiled = 0;
    for (const std::uint32_t unit : units) {
        compiled += std::binary_search(compiling.begin(), compiling.end(), unit) ? 1 : 0;
    }
    return compiled == 0 || compiled == units.size();
}

// A name's place: the first of the parse's files that is its file, its line and column.
using Place = std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>;

// Where a declaration stands: its source in the tree, line and column. A file included
// twice declares the same text twice, at one place.
struct DeclaredAt {
    std::uint32_t source = kNoTarget;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    friend bool operator==(const DeclaredAt&, const DeclaredAt&) = default;
};

DeclaredAt DeclaredAtOf(const PageSet& page, const Parsing& parsing, resolve::Target t) {
    if (!t.found()) {
        return {};
    }
    const pascal::SourcePos pos = page.set.models[t.model]->declarations[t.declaration].pos;
    const std::vector<std::uint32_t>& files =
        t.model == 0 ? parsing.files : page.units[t.model - 1]->files;
    return {pos.file < files.size() ? files[pos.file] : kNoTarget, pos.line, pos.column};
}

// What the places of the shown files' names mean where the unit reads those files again.
struct Rereadings {
    /// Places the first reading links whose name another reading means otherwise, or not
    /// at all: a file included in two routines' bodies names each one's locals. Their
    /// links would be right for one reading only.
    std::set<Place> differing{};
    /// Names of later readings at places the first reading does not compile (each part of
    /// a gtk2 file is compiled in one reading), the first of each place: the declaring
    /// names its page shows, and the uses that every reading compiling them means alike.
    std::vector<std::uint32_t> later{};
};

Rereadings RereadPlaces(resolve::Resolver& resolver, const PageSet& page, const Parsing& parsing,
                        const pascal::SourceModel& own, const std::vector<bool>& shown,
                        const std::vector<std::uint16_t>& firstOf,
                        const std::vector<std::uint32_t>& shownAgain) {
    Rereadings reread;
    std::vector<bool> repeated(parsing.files.size(), false);
    bool again = false;
    for (std::size_t k = 0; k < parsing.files.size(); ++k) {
        if (firstOf[k] != k && shown[firstOf[k]]) {
            repeated[firstOf[k]] = true;
            again = true;
        }
    }
    if (!again) {
        return reread;
    }
    // Each linked name of a file read again, with what it means; sorted by place, then in
    // the order the unit reads them.
    struct Reading {
        Place place;
        std::uint32_t ref = 0;
        DeclaredAt at{};
        bool first = false;
        bool declaring = false;
    };
    std::vector<Reading> readings;
    for (std::uint32_t r = 0; r < own.references.size(); ++r) {
        const pascal::Reference& ref = own.references[r];
        const std::uint16_t file = ref.pos.file;
        if (file >= parsing.files.size() || !repeated[firstOf[file]] || !Linked(ref)) {
            continue;
        }
        Reading reading{{firstOf[file], ref.pos.line, ref.pos.column}, r};
        reading.first = firstOf[file] == file;
        reading.declaring = ref.reach == pascal::Reach::Declaring;
        if (!reading.declaring) {
            reading.at = DeclaredAtOf(page, parsing, resolve::ResolveReference(resolver, 0, r));
        }
        readings.push_back(reading);
    }
    std::sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
        return a.place != b.place ? a.place < b.place : a.ref < b.ref;
    });
    for (std::size_t begin = 0; begin < readings.size();) {
        std::size_t end = begin;
        while (end < readings.size() && readings[end].place == readings[begin].place) {
            ++end;
        }
        const std::span<const Reading> here(readings.data() + begin, end - begin);
        begin = end;
        const auto first = std::find_if(here.begin(), here.end(), [](const Reading& reading) {
            return reading.first && !reading.declaring;
        });
        const bool readFirst = std::any_of(here.begin(), here.end(),
                                           [](const Reading& reading) { return reading.first; });
        if (readFirst) {
            for (const Reading& reading : here) {
                if (!reading.first && !reading.declaring &&
                    (first == here.end() || !(first->at == reading.at))) {
                    reread.differing.insert(reading.place);
                }
            }
            continue;
        }
        const auto declaring = std::find_if(
            here.begin(), here.end(), [](const Reading& reading) { return reading.declaring; });
        if (declaring != here.end()) {
            const std::uint32_t declaration = own.references[declaring->ref].declaration;
            if (std::binary_search(shownAgain.begin(), shownAgain.end(), declaration)) {
                reread.later.push_back(declaring->ref);
            }
            continue;
        }
        const bool alike = std::all_of(here.begin(), here.end(), [&](const Reading& reading) {
            return reading.at == here.front().at;
        });
        if (alike) {
            reread.later.push_back(here.front().ref);
        }
    }
    return reread;
}

// The links and anchors of the names in the files of a parsed source that their pages show
// (shown[k]: file k of parsing.files, 0 the source's own; firstOf: FirstInclusions of those
// files): one list for each, by line, with the declarations whose anchors it holds.
std::vector<PageIdentifiers> LinksByFile(UnitLibrary& library, std::uint32_t root,
                                         const Parsing& parsing, const pascal::SourceModel& own,
                                         const std::vector<bool>& shown,
                                         const std::vector<std::uint16_t>& firstOf) {
    std::vector<PageIdentifiers> links(parsing.files.size());
    const resolve::NameIndex ownIndex = resolve::MakeNameIndex(own);
    const resolve::Anchors ownAnchors = resolve::DeclarationAnchors(own);
    const std::vector<std::uint32_t> ownShownAgain =
        DeclarationsShownAgain(own, parsing.files, firstOf);

    PageSet page{&library};
    page.set.models.push_back(&own);
    page.set.indexes.push_back(&ownIndex);
    page.sources.push_back(root);
    page.modelOf[root] = 0;
    page.rootFiles = &parsing.files;
    page.set.findUnit = FindUnit;
    page.set.context = &page;
    resolve::Resolver resolver = resolve::MakeResolver(page.set);

    const auto anchorOf = [&](resolve::Target t) -> std::string_view {
        return t.model == 0 ? ownAnchors[t.declaration]
                            : page.units[t.model - 1]->anchors[t.declaration];
    };
    // Each heading's body, the first where several name it: a heading links to it.
    std::unordered_map<std::uint32_t, std::uint32_t> bodyOf;
    for (std::uint32_t d = 0; d < own.declarations.size(); ++d) {
        const pascal::Declaration& declaration = own.declarations[d];
        if (declaration.kind != pascal::DeclKind::Routine &&
            (declaration.flags & pascal::kMethodBody) == 0) {
            continue;
        }
        const resolve::Target heading = resolve::HeadingOf(resolver, {0, d});
        if (heading.found() && heading.model == 0 && heading.declaration != d) {
            bodyOf.emplace(heading.declaration, d);
        }
    }
    // The page a declaration is on: its unit's, or an included file's where that unit is
    // the one its page is shown for; kNoTarget otherwise.
    const auto pageOf = [&](resolve::Target t) -> std::uint32_t {
        const std::uint16_t declared =
            page.set.models[t.model]->declarations[t.declaration].pos.file;
        const std::vector<std::uint32_t>& files =
            t.model == 0 ? parsing.files : page.units[t.model - 1]->files;
        if (declared >= files.size()) {
            return kNoTarget;
        }
        // An include file's page shows the first place its unit includes it, and what later
        // ones declare where it declares nothing.
        const std::uint32_t source = files[declared];
        const std::vector<std::uint32_t>& again =
            t.model == 0 ? ownShownAgain : page.units[t.model - 1]->shownAgain;
        const bool onPage =
            declared == 0 ||
            (library.rootOf[source] == page.sources[t.model] &&
             (std::find(files.begin(), files.end(), source) == files.begin() + declared ||
              std::binary_search(again.begin(), again.end(), t.declaration)));
        return onPage ? source : kNoTarget;
    };
    // Each file's hrefs, by the declaration they go to (model and index).
    struct Piece {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    std::vector<std::unordered_map<std::uint64_t, Piece>> hrefsOf(parsing.files.size());
    // Each file's notes, their anchors views into ownAnchors until they are packed.
    std::vector<std::vector<DeclarationNote>> notesOf(parsing.files.size());
    const Rereadings reread =
        RereadPlaces(resolver, page, parsing, own, shown, firstOf, ownShownAgain);
    // The link of name r on the page of file (of parsing.files).
    const auto linkName = [&](std::uint32_t r, std::uint16_t file) {
        const pascal::Reference& ref = own.references[r];
        resolve::Target target = resolve::ResolveReference(resolver, 0, r);
        std::string_view id;
        if (ref.reach == pascal::Reach::Declaring) {
            // A body links to its heading, a heading to its body, anything else to itself.
            id = ownAnchors[ref.declaration];
            const resolve::Target heading = resolve::HeadingOf(resolver, target);
            const auto body = target.model == 0 ? bodyOf.find(target.declaration) : bodyOf.end();
            resolve::Target counterpart = target;
            if (heading.found() && heading.model == 0 &&
                heading.declaration != target.declaration) {
                counterpart = heading;
            } else if (body != bodyOf.end()) {
                counterpart = {0, body->second};
            }
            // One whose page does not show it leaves the name linking to itself.
            const std::uint32_t counterpartPage = pageOf(counterpart);
            if (counterpartPage != kNoTarget &&
                LinksAlike(library, parsing.files[file], counterpartPage)) {
                target = counterpart;
            }
        }
        const std::uint32_t targetPage = target.found() ? pageOf(target) : kNoTarget;
        if (targetPage == kNoTarget || !LinksAlike(library, parsing.files[file], targetPage)) {
            return;
        }
        const std::string_view anchor = anchorOf(target);
        if (!PlainAnchor(anchor) || (!id.empty() && !PlainAnchor(id))) {
            return;
        }
        PageIdentifiers& made = links[file];
        std::string& texts = made.texts.text;
        IdentifierLink link;
        link.line = ref.pos.line;
        link.column = ref.pos.column;
        link.length = static_cast<std::uint32_t>(ref.name.size());
        // One href for all of a file's links to one declaration.
        const std::uint64_t key = (std::uint64_t{target.model} << 32) | target.declaration;
        const auto [place, added] = hrefsOf[file].try_emplace(key, Piece{});
        if (added) {
            place->second.at = static_cast<std::uint32_t>(texts.size());
            const std::uint32_t here = parsing.files[file];
            if (targetPage != here) {
                texts += PageHref((*library.tree)[here].path, (*library.tree)[targetPage].path);
            }
            texts += '#';
            texts += anchor;
            place->second.size = static_cast<std::uint32_t>(texts.size()) - place->second.at;
        }
        link.hrefAt = place->second.at;
        link.hrefSize = place->second.size;
        if (!id.empty()) {
            link.idAt = static_cast<std::uint32_t>(texts.size());
            link.idSize = static_cast<std::uint32_t>(id.size());
            texts += id;
            notesOf[file].push_back(
                {id, ref.declaration, resolve::KindWordOf(own, ref.declaration)});
        } else {
            made.uses.push_back({page.sources[target.model], target.declaration, ref.pos.line});
        }
        made.links.push_back(link);
    };
    for (std::uint32_t r = 0; r < own.references.size(); ++r) {
        const pascal::Reference& ref = own.references[r];
        const std::uint16_t file = ref.pos.file;
        if (file >= shown.size() || !shown[file] || !Linked(ref)) {
            continue;
        }
        if (ref.reach != pascal::Reach::Declaring &&
            reread.differing.contains({file, ref.pos.line, ref.pos.column})) {
            continue;  // the file is read again where the name means something else
        }
        linkName(r, file);
    }
    for (const std::uint32_t r : reread.later) {
        linkName(r, firstOf[own.references[r].pos.file]);
    }
    const std::string_view unit =
        own.module < own.declarations.size() ? own.declarations[own.module].name : "";
    for (std::size_t k = 0; k < links.size(); ++k) {
        PageIdentifiers& made = links[k];
        std::sort(made.links.begin(), made.links.end(),
                  [](const IdentifierLink& a, const IdentifierLink& b) {
                      return a.line != b.line ? a.line < b.line : a.column < b.column;
                  });
        made.notes = KeepNotes(std::string(unit), root, notesOf[k]);
    }
    return links;
}

// The links of root's own page and of every include file whose page shows root's names,
// parsing root once; text is root's where the caller has it, empty to read it.
void MakeLinksOf(UnitLibrary& library, std::uint32_t root, std::string_view text,
                 IncludedLinks& made) {
    std::string read;
    if (text.empty()) {
        if (!library.read(library.readContext, root, read)) {
            return;
        }
        text = read;
    }
    Parsing parsing{&library};
    pascal::SourceModel own;
    ParseTreeSource(parsing, root, text, Part::Whole, own);
    std::vector<pascal::Token>().swap(own.tokens);  // the parse's last window of them
    // Where the unit includes a file more than once, its page shows the first.
    const std::vector<std::uint16_t> firstOf = FirstInclusions(parsing.files);
    std::vector<bool> shown(parsing.files.size(), false);
    shown[0] = true;
    for (std::size_t k = 1; k < parsing.files.size(); ++k) {
        shown[k] = library.rootOf[parsing.files[k]] == root && firstOf[k] == k;
    }
    std::vector<PageIdentifiers> links = LinksByFile(library, root, parsing, own, shown, firstOf);
    for (std::size_t k = 0; k < links.size(); ++k) {
        if (shown[k]) {
            made.bytes += BytesOf(links[k]);
            made.byFile.emplace(parsing.files[k], std::move(links[k]));
        }
    }
}

// The links of index's page, which shows root's names: the first of root's pages to be
// written parses root for all of them; the others wait for it, then take theirs.
PageIdentifiers TakeLinks(UnitLibrary& library, std::uint32_t root, std::uint32_t index,
                          std::string_view text) {
    std::unique_lock lock(library.mutex);
    auto [entry, added] = library.included.try_emplace(root);
    if (added) {
        entry->second = std::make_shared<IncludedLinks>();
        const std::shared_ptr<IncludedLinks> made = entry->second;
        lock.unlock();
        MakeLinksOf(library, root, root == index ? text : std::string_view(), *made);
        lock.lock();
        made->ready = true;
        library.loaded.notify_all();
    }
    const std::shared_ptr<IncludedLinks> made = library.included.at(root);
    library.loaded.wait(lock, [&] { return made->ready; });
    PageIdentifiers links;
    if (const auto found = made->byFile.find(index); found != made->byFile.end()) {
        links = std::move(found->second);
        made->byFile.erase(found);
        made->bytes -= BytesOf(links);
    }
    if (made->byFile.empty()) {
        library.included.erase(root);
    }
    return links;
}

}  // namespace

std::uint32_t ImplicitUnit(const std::vector<TreeSource>& tree, const CrossReference& reference,
                           pascal::Target target, std::string_view name) {
    for (const UnitName& unit : reference.units) {
        if (!EqualsIgnoringAsciiCase(unit.name, name)) {
            continue;
        }
        std::uint32_t best = kNoTarget;
        pascal::PlatformFit bestFit = pascal::PlatformFit::OtherOs;
        for (const std::uint32_t source : unit.defined) {
            const pascal::PlatformFit fit = pascal::PathFit(target, DirectoryOf(tree[source].path));
            if (pascal::Fits(fit) && (best == kNoTarget || fit < bestFit)) {
                best = source;
                bestFit = fit;
            }
        }
        return best;
    }
    return kNoTarget;
}

std::unique_ptr<UnitLibrary> MakeUnitLibrary(const std::vector<TreeSource>& tree,
                                             const CrossReference& reference, pascal::Target target,
                                             ReadTreeSource read, void* readContext) {
    auto library = std::make_unique<UnitLibrary>();
    library->tree = &tree;
    library->reference = &reference;
    library->read = read;
    library->readContext = readContext;
    library->start = pascal::StartConditionals(pascal::TargetDefines(target));
    library->system = ImplicitUnit(tree, reference, target, "system");
    library->objpas = ImplicitUnit(tree, reference, target, "objpas");
    FindRoots(tree, reference, target, *library);
    return library;
}

std::vector<std::uint32_t> UnitsToParseFirst(const UnitLibrary& library,
                                             const std::vector<std::uint64_t>& compiled) {
    const CrossReference& reference = *library.reference;
    std::vector<std::uint32_t> used;
    for (std::uint32_t source = 0; source < reference.usedBy.size(); ++source) {
        if (reference.usedBy[source].size() >= kUsersToParseFirst) {
            used.push_back(source);
        }
    }
    std::sort(used.begin(), used.end(), [&](std::uint32_t a, std::uint32_t b) {
        return reference.usedBy[a].size() > reference.usedBy[b].size();
    });
    used.resize(std::min<std::size_t>(used.size(), kUnitsToParseFirst));
    for (const std::uint32_t unit : {library.system, library.objpas}) {
        if (unit != kNoTarget) {
            used.push_back(unit);
        }
    }
    const auto bytesOf = [&](std::uint32_t unit) {
        return unit < compiled.size() ? compiled[unit] : 0;
    };
    std::sort(used.begin(), used.end(), [&](std::uint32_t a, std::uint32_t b) {
        return bytesOf(a) != bytesOf(b) ? bytesOf(a) > bytesOf(b) : a < b;
    });
    used.erase(std::unique(used.begin(), used.end()), used.end());
    return used;
}

void ParseUnitInterface(UnitLibrary& library, std::uint32_t index) {
    {
        const std::lock_guard<std::mutex> guard(library.mutex);
        if (library.units.contains(index) || library.loading.contains(index)) {
            return;
        }
    }
    UnitAt(library, index);
}

void LetGoOfUnits(UnitLibrary& library) {
    const std::lock_guard<std::mutex> guard(library.mutex);
    library.units.clear();
    library.included.clear();
    library.bytes = 0;
}

std::uint64_t BytesOf(const PageIdentifiers& links) {
    return links.links.capacity() * sizeof(IdentifierLink) + links.texts.text.capacity() +
           links.notes.unit.capacity() + links.notes.packed.capacity() +
           links.uses.capacity() * sizeof(DeclarationUse);
}

std::uint64_t LinksWaitingWith(UnitLibrary& library, std::uint32_t root) {
    const std::lock_guard<std::mutex> guard(library.mutex);
    const auto found = library.included.find(root);
    return found != library.included.end() && found->second->ready ? found->second->bytes : 0;
}

PageIdentifiers IdentifierLinksOf(UnitLibrary& library, std::uint32_t index,
                                  std::string_view text) {
    return TakeLinks(library, index, index, text);
}

PageIdentifiers IncludedIdentifierLinksOf(UnitLibrary& library, std::uint32_t index) {
    const std::uint32_t root = library.rootOf[index];
    if (root == kNoTarget || root == index) {
        return {};
    }
    return TakeLinks(library, root, index, {});
}

}  // namespace codeglow::site
