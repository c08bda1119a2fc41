#include "site/reference_data.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <utility>

#include "common/source_reader.h"
#include "site/append_decimal.h"
#include "site/content_hash.h"
#include "site/packed_numbers.h"
#include "site/parallel_for.h"
#include "site/search_data.h"

namespace codeglow::site {

namespace {

/// A part of a page's references ends once it holds about this much.
constexpr std::size_t kPartBytes = 200 << 10;

std::string HashedPath(std::string_view folder, std::string_view page) {
    const std::string hash = HexOf(ContentHash(page));
    return std::string(kXrefDataDir) + "/" + std::string(folder) + "/" + hash.substr(0, 2) + "/" +
           hash;
}

// The first bytes of a line, cut where a character starts.
std::string_view Cut(std::string_view line) {
    if (line.size() <= kLineTextBytes) {
        return line;
    }
    std::size_t end = kLineTextBytes;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
        --end;
    }
    return line.substr(0, end);
}

/// A page's path and notes, as the hover data holds them.
using PageEntry = std::pair<const std::string, PageNotes>;

/// A declaration a page shows, found by its unit's model index: note of the page's notes.
/// Millions are made at once, each set as it is made.
struct Shown {
    std::uint32_t declaration;
    std::uint32_t note;
    PageEntry* page;
};

/// The parts of one page's references as they are made.
struct PageParts {
    const std::string* page = nullptr;
    std::uint32_t part = 0;
    std::string paths{};                              ///< the part's file table so far
    std::map<std::uint32_t, std::uint32_t> fileOf{};  ///< tree source -> place in the table
    std::string entries{};
};

std::string PartPath(const std::string& page, std::uint32_t part) {
    std::string path = HashedPath("r", page) + "-";
    AppendDecimal(path, part);
    return path + ".js";
}

void EndPart(PageParts& parts, std::vector<XrefFile>& files) {
    if (parts.entries.empty()) {
        return;
    }
    std::string text = "codeglowRefs(";
    AppendJsString(text, *parts.page);
    text += ',';
    AppendDecimal(text, parts.part);
    text += ",[" + parts.paths + "],{" + parts.entries + "});\n";
    files.push_back({PartPath(*parts.page, parts.part), std::move(text)});
    ++parts.part;
    parts.paths.clear();
    parts.fileOf.clear();
    parts.entries.clear();
}

// Adds the uses [first, last) of one declaration, sorted by page and line, to its page's
// references.
void AddEntry(PageParts& parts, const Shown& shown, const UseAt* first, const UseAt* last,
              const std::vector<std::string>& pagePaths, std::vector<XrefFile>& files) {
    if (parts.entries.size() >= kPartBytes) {
        EndPart(parts, files);
    }
    std::string& out = parts.entries;
    out += parts.entries.empty() ? "\n" : ",\n";
    AppendJsString(out, AnchorOf(shown.page->second, shown.note));
    out += ":[";
    std::uint32_t lines = 0;
    for (const UseAt* use = first; use != last;) {
        const UseAt* end = use;
        while (end != last && end->page == use->page) {
            ++end;
        }
        auto [place, added] =
            parts.fileOf.try_emplace(use->page, static_cast<std::uint32_t>(parts.fileOf.size()));
        if (added) {
            parts.paths += parts.paths.empty() ? "" : ",";
            AppendJsString(parts.paths, pagePaths[use->page]);
        }
        out += use == first ? "" : ",";
        AppendDecimal(out, place->second);
        out += ',';
        AppendDecimal(out, static_cast<std::uint32_t>(end - use));
        for (const UseAt* at = use; at != end; ++at) {
            out += ',';
            AppendDecimal(out, at == use ? at->line : at->line - (at - 1)->line);
        }
        lines += static_cast<std::uint32_t>(end - use);
        use = end;
    }
    out += ']';
    shown.page->second.notes[shown.note].lines = lines;
    shown.page->second.notes[shown.note].part = parts.part;
}

// uses, by page and then by declaration and line within each page, sorted by declaration,
// page and line: counted out by declaration, each page's order kept. A unit's uses run to
// millions (the system unit's), which a comparison sort takes several times longer over.
void SortByDeclaration(std::vector<UseAt>& uses) {
    std::uint32_t most = 0;
    for (const UseAt& use : uses) {
        most = std::max(most, use.declaration);
    }
    if (most / 4 > uses.size()) {  // few uses of a large unit: counting would cost more
        std::stable_sort(uses.begin(), uses.end(), [](const UseAt& a, const UseAt& b) {
            return a.declaration < b.declaration;
        });
        return;
    }
    std::vector<std::uint32_t> start(std::size_t{most} + 2, 0);
    for (const UseAt& use : uses) {
        ++start[use.declaration + 1];
    }
    for (std::size_t d = 1; d < start.size(); ++d) {
        start[d] += start[d - 1];
    }
    std::vector<UseAt> sorted(uses.size());
    for (const UseAt& use : uses) {
        sorted[start[use.declaration]++] = use;
    }
    uses.swap(sorted);
}

// The references to the declarations of one unit: its uses (by page, each page's without
// duplicates and sorted), each declaration's listed in the parts of the page that shows it.
void MakeUnitReferences(std::vector<UseAt>& uses, std::span<Shown> shown,
                        const std::vector<std::string>& pagePaths, std::vector<XrefFile>& files) {
    SortByDeclaration(uses);
    std::sort(shown.begin(), shown.end(),
              [](const Shown& a, const Shown& b) { return a.declaration < b.declaration; });
    std::map<std::string_view, PageParts> byPage;  // by path: the same order every run
    for (std::size_t i = 0; i < uses.size();) {
        std::size_t end = i;
        while (end < uses.size() && uses[end].declaration == uses[i].declaration) {
            ++end;
        }
        const auto found = std::lower_bound(
            shown.begin(), shown.end(), uses[i].declaration,
            [](const Shown& s, std::uint32_t declaration) { return s.declaration < declaration; });
        if (found != shown.end() && found->declaration == uses[i].declaration) {
            PageParts& parts = byPage[found->page->first];
            parts.page = &found->page->first;
            AddEntry(parts, *found, uses.data() + i, uses.data() + end, pagePaths, files);
        }
        i = end;
    }
    for (auto& [page, parts] : byPage) {
        EndPart(parts, files);
    }
}

// Calls visit(use) for each use that a page holds packed.
template <typename Visit>
void ForEachPackedUse(std::string_view packed, Visit visit) {
    DeclarationUse use{0, 0, 0};
    for (std::size_t at = 0; at < packed.size();) {
        const std::uint32_t unitStep = ReadPacked(packed, at);
        const std::uint32_t declarationStep = ReadPacked(packed, at);
        const std::uint32_t lineStep = ReadPacked(packed, at);
        use.unit += unitStep;
        use.declaration = (unitStep == 0 ? use.declaration : 0) + declarationStep;
        use.line = (unitStep == 0 && declarationStep == 0 ? use.line : 0) + lineStep;
        visit(use);
    }
}

// What the pages of each unit show: all units' in one array, each unit's a span of it
// (by the unit's tree source), in the order of the parts and of the pages in them.
struct ShownByUnit {
    std::unique_ptr<Shown[]> all{};
    std::vector<std::span<Shown>> of{};
};

// Counted first, a page at a time, so that the threads then put the notes of the parts in
// their places.
ShownByUnit FindShown(HoverData& hover, std::size_t units, unsigned jobs) {
    std::vector<std::size_t> counts(units, 0);
    std::vector<std::size_t> startOf;  // of each page, in the parts' order
    std::vector<std::size_t> firstPage(hover.byPart.size(), 0);
    for (std::size_t p = 0; p < hover.byPart.size(); ++p) {
        firstPage[p] = startOf.size();
        for (const auto& [page, entry] : hover.byPart[p].pages) {
            startOf.push_back(entry.root < units ? counts[entry.root] : 0);
            if (entry.root < units) {
                counts[entry.root] += entry.notes.size();
            }
        }
    }
    ShownByUnit shown;
    std::size_t total = 0;
    for (const std::size_t count : counts) {
        total += count;
    }
    shown.all.reset(new Shown[total]);  // not cleared: the threads set each
    shown.of.resize(units);
    for (std::size_t unit = 0, at = 0; unit < units; at += counts[unit++]) {
        shown.of[unit] = {shown.all.get() + at, counts[unit]};
    }
    ParallelFor(hover.byPart.size(), jobs, [&](std::size_t p) {
        std::size_t at = firstPage[p];
        for (PageEntry& page : hover.byPart[p].pages) {
            const std::size_t start = startOf[at++];
            if (page.second.root >= units) {
                continue;
            }
            Shown* into = shown.of[page.second.root].data() + start;
            const std::vector<KeptNote>& notes = page.second.notes;
            for (std::uint32_t k = 0; k < notes.size(); ++k) {
                into[k] = {notes[k].declaration, k, &page};
            }
        }
    });
    return shown;
}

// Every page's uses by the unit declaring what they use, each unit's by page and, within a
// page, by declaration and line, as AddUses packed them. The pages are cut into a run of
// them per thread; each run's uses are counted by unit, and then put in place in the runs'
// order, read twice so that each unit's list is allocated once.
std::vector<std::vector<UseAt>> UsesByUnit(ReferenceData& data, unsigned jobs) {
    const std::size_t pages = data.byPage.size();
    const std::size_t runs = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(pages, 1));
    // Calls visit(at, page, use) for each use of a known unit on the pages of each run, on
    // one thread a run; at is the run's row of per-unit numbers.
    std::vector<std::uint32_t> numbers(runs * pages, 0);
    const auto forEachUse = [&](auto visit) {
        ParallelFor(runs, jobs, [&](std::size_t run) {
            std::uint32_t* at = numbers.data() + run * pages;
            for (auto page = static_cast<std::uint32_t>(pages * run / runs);
                 page < pages * (run + 1) / runs; ++page) {
                ForEachPackedUse(data.byPage[page], [&](const DeclarationUse& use) {
                    if (use.unit < pages) {
                        visit(at, page, use);
                    }
                });
            }
        });
    };
    // Per run and unit: the count of its uses, then where the run's first goes.
    forEachUse([](std::uint32_t* counts, std::uint32_t, const DeclarationUse& use) {
        ++counts[use.unit];
    });
    std::vector<std::vector<UseAt>> byUnit(pages);
    ParallelFor(pages, jobs, [&](std::size_t unit) {
        std::uint32_t total = 0;
        for (std::size_t run = 0; run < runs; ++run) {
            const std::uint32_t count = numbers[run * pages + unit];
            numbers[run * pages + unit] = total;
            total += count;
        }
        byUnit[unit].resize(total);
    });
    forEachUse([&](std::uint32_t* next, std::uint32_t page, const DeclarationUse& use) {
        byUnit[use.unit][next[use.unit]++] = {use.declaration, page, use.line};
    });
    std::vector<std::string>().swap(data.byPage);
    return byUnit;
}

}  // namespace

void StartReferenceData(ReferenceData& data, std::size_t sources) {
    data.byPage.assign(sources, {});
}

void AddUses(ReferenceData& data, std::uint32_t page, const std::vector<DeclarationUse>& uses) {
    if (page >= data.byPage.size() || uses.empty()) {
        return;
    }
    std::vector<DeclarationUse> sorted = uses;
    std::sort(sorted.begin(), sorted.end(), [](const DeclarationUse& a, const DeclarationUse& b) {
        return a.unit != b.unit                 ? a.unit < b.unit
               : a.declaration != b.declaration ? a.declaration < b.declaration
                                                : a.line < b.line;
    });
    std::string& packed = data.byPage[page];
    packed.clear();
    DeclarationUse last{0, 0, 0};
    for (const DeclarationUse& use : sorted) {
        if (use.unit >= data.byPage.size() ||
            (use.unit == last.unit && use.declaration == last.declaration &&
             use.line == last.line && !packed.empty())) {
            continue;
        }
        const bool sameUnit = use.unit == last.unit;
        const bool sameDeclaration = sameUnit && use.declaration == last.declaration;
        AppendPacked(packed, use.unit - last.unit);
        AppendPacked(packed, use.declaration - (sameUnit ? last.declaration : 0));
        AppendPacked(packed, use.line - (sameDeclaration ? last.line : 0));
        last = use;
    }
    packed.shrink_to_fit();
}

std::string LinesDataPath(std::string_view page) {
    return HashedPath("t", page) + ".js";
}

std::string LinesDataText(std::string_view page, std::string_view text,
                          const std::vector<DeclarationUse>& uses) {
    std::vector<std::uint32_t> wanted;
    wanted.reserve(uses.size());
    for (const DeclarationUse& use : uses) {
        wanted.push_back(use.line);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (wanted.empty()) {
        return {};
    }
    std::string out = "codeglowLines(";
    AppendJsString(out, page);
    out += ",[";
    SourceReader reader = MakeTextReader(text);
    std::string_view line;
    std::size_t next = 0;
    for (std::uint32_t number = 1;
         next < wanted.size() && ReadLine(reader, line) == LineStatus::Line; ++number) {
        if (number != wanted[next]) {
            continue;
        }
        const std::size_t start = line.find_first_not_of(" \t");
        AppendDecimal(out, next == 0 ? number : number - wanted[next - 1]);
        out += ',';
        AppendJsString(out, Cut(start == std::string_view::npos ? "" : line.substr(start)));
        out += ',';
        ++next;
    }
    if (out.back() == ',') {
        out.pop_back();
    }
    out += "]);\n";
    return out;
}

std::vector<XrefFile> MakeReferenceFiles(ReferenceData& data, HoverData& hover,
                                         const std::vector<std::string>& pagePaths, unsigned jobs) {
    UnpackAllNotes(hover, jobs);
    const ShownByUnit shown = FindShown(hover, data.byPage.size(), jobs);
    std::vector<std::vector<UseAt>> byUnit = UsesByUnit(data, jobs);
    std::vector<std::vector<XrefFile>> filesBy(byUnit.size());
    // The units with the most uses first, so that none of them starts last.
    std::vector<std::uint32_t> order(byUnit.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return byUnit[a].size() > byUnit[b].size();
    });
    ParallelFor(order.size(), jobs, [&](std::size_t k) {
        const std::uint32_t unit = order[k];
        std::vector<UseAt> uses = std::move(byUnit[unit]);
        if (!uses.empty()) {
            MakeUnitReferences(uses, shown.of[unit], pagePaths, filesBy[unit]);
        }
    });
    std::vector<XrefFile> files;
    for (std::vector<XrefFile>& some : filesBy) {
        std::move(some.begin(), some.end(), std::back_inserter(files));
    }
    return files;
}

}  // namespace codeglow::site
