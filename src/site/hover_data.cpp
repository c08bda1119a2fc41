/*
 * Gathers, for each page, the declarations whose anchors it shows, and turns them into script text
 * split over a fixed number of parts. Pages are spread over the parts by a hash of their path, and
 * each part has its own lock, so threads can add pages together. Notes stay delta-packed while
 * pages are gathered and are expanded in place before text is made. The order matters:
 * StartHoverData, then KeepNotes and AddPageNotes for the pages, then UnpackAllNotes once adding
 * has ended, then HoverPartText.
 */
#include "site/hover_data.h"

#include <algorithm>
#include <bit>
#include <charconv>

#include "resolve/declaration_kinds.h"
#include "site/append_decimal.h"
#include "site/content_hash.h"
#include "site/packed_numbers.h"
#include "site/parallel_for.h"
#include "site/search_data.h"

namespace codeglow::site {

namespace {

constexpr std::size_t kPagesPerPart = 8;
// A power of two, so capping the rounded count keeps it one.
constexpr std::uint32_t kMostParts = 4096;

}  // namespace

// Must run before any page is added: it drops what was gathered, and the part count decides where
// each page goes. For 100 pages, 100 / 8 gives 12, rounded up to 16 parts; fewer than 16 pages
// give one part.
void StartHoverData(HoverData& data, std::size_t pages) {
    const std::size_t wanted = std::max<std::size_t>(1, pages / kPagesPerPart);
    data.parts =
        static_cast<std::uint32_t>(std::min<std::size_t>(std::bit_ceil(wanted), kMostParts));
    data.byPart.clear();
    for (std::uint32_t k = 0; k < data.parts; ++k) {
        data.byPart.emplace_back();  // a part holds a mutex, so parts are made in place
    }
}

std::uint32_t HoverPartOf(const HoverData& data, std::string_view page) {
    return static_cast<std::uint32_t>(ContentHash(page) % data.parts);
}

PageNotes KeepNotes(std::string unit, std::uint32_t root,
                    const std::vector<DeclarationNote>& notes) {
    PageNotes kept{std::move(unit), root, static_cast<std::uint32_t>(notes.size()), {}, {}, {}};
    std::string_view before;
    std::uint32_t declaration = 0;
    for (const DeclarationNote& note : notes) {
        const std::string_view anchor = note.anchor;
        // After "d-Foo", the anchor "d-Form" shares 4 characters, so 4, 2 and "rm" are stored. The
        // first note has nothing before it and shares 0.
        const auto shared = static_cast<std::uint32_t>(
            std::mismatch(anchor.begin(), anchor.end(), before.begin(), before.end()).first -
            anchor.begin());
        AppendPacked(kept.packed, shared);
        AppendPacked(kept.packed, static_cast<std::uint32_t>(anchor.size()) - shared);
        kept.packed += anchor.substr(shared);
        // Declarations mostly come in order: a step back is kept as an odd number.
        const std::uint32_t step = note.declaration >= declaration
                                       ? (note.declaration - declaration) << 1
                                       : ((declaration - note.declaration) << 1) | 1;
        AppendPacked(kept.packed, step);
        kept.packed += static_cast<char>(note.kind);
        before = anchor;
        declaration = note.declaration;
    }
    kept.packed.shrink_to_fit();
    return kept;
}

void UnpackNotes(PageNotes& page) {
    // Empty packed text marks a page already unpacked, so a second call keeps its notes.
    if (page.packed.empty()) {
        return;
    }
    const std::string_view packed = page.packed;
    page.notes.clear();
    page.notes.reserve(page.count);
    page.anchors.clear();
    std::size_t start = 0;  // of the anchor before
    std::uint32_t declaration = 0;
    for (std::size_t at = 0; at < packed.size();) {
        const std::uint32_t shared = ReadPacked(packed, at);
        const std::uint32_t rest = ReadPacked(packed, at);
        const auto here = static_cast<std::uint32_t>(page.anchors.size());
        // Never more than the length of the previous anchor, so the copy below stays within text
        // already written and cannot overlap its destination.
        const std::size_t take = std::min<std::size_t>(shared, here - start);
        page.anchors.resize(here + take);  // the prefix copied, not appended from itself
        std::copy_n(page.anchors.data() + start, take, page.anchors.data() + here);
        page.anchors.append(packed.substr(std::min(at, packed.size()), rest));
        at += rest;
        const std::uint32_t step = ReadPacked(packed, at);
        declaration = (step & 1) != 0 ? declaration - (step >> 1) : declaration + (step >> 1);
        const std::uint8_t kind =
            at < packed.size() ? static_cast<std::uint8_t>(packed[at++]) : std::uint8_t{0};
        // The packed form carries no line count or reference part, so both start at 0.
        page.notes.push_back({here, declaration, 0, 0, kind});
        start = here;
    }
    // Swapping releases the buffer, which clear() could keep. It has to wait until here because
    // the loop reads through a view of it.
    std::string().swap(page.packed);
}

// An anchor ends where the next note's begins, so notes must keep the order they were unpacked in.
// The view lasts only while page.anchors is unchanged.
std::string_view AnchorOf(const PageNotes& page, std::size_t k) {
    const std::size_t end = k + 1 < page.notes.size() ? page.notes[k + 1].at : page.anchors.size();
    return std::string_view(page.anchors).substr(page.notes[k].at, end - page.notes[k].at);
}

void AddPageNotes(HoverData& data, std::string_view page, PageNotes notes) {
    if (notes.count == 0) {
        return;
    }
    HoverPart& part = data.byPart[HoverPartOf(data, page)];
    // Only threads adding to the same part wait for each other. Adding a page again replaces its
    // earlier notes.
    const std::lock_guard<std::mutex> guard(part.lock);
    part.pages.insert_or_assign(std::string(page), std::move(notes));
}

void UnpackAllNotes(HoverData& data, unsigned jobs) {
    // Takes no lock, since each index works on its own part; no thread may still be adding pages.
    ParallelFor(data.byPart.size(), jobs, [&](std::size_t k) {
        for (auto& [page, notes] : data.byPart[k].pages) {
            UnpackNotes(notes);
        }
    });
}

std::vector<std::string> HoverDataPaths(const HoverData& data) {
    std::vector<std::string> paths;
    paths.reserve(data.parts);
    for (std::uint32_t k = 0; k < data.parts; ++k) {
        std::string path = std::string(kXrefDataDir) + "/h/";
        // With 64 folders, part 70 becomes codeglow-xref/h/6/70.js.
        AppendDecimal(path, k % kHoverFolders);
        path += '/';
        AppendDecimal(path, k);
        paths.push_back(path + ".js");
    }
    return paths;
}

std::string HoverPartText(const HoverData& data, std::uint32_t part) {
    std::string text = "codeglowNotes(";
    AppendDecimal(text, part);
    text += ",[";
    const auto words = resolve::KindWords();
    for (std::size_t k = 0; k < words.size(); ++k) {
        text += k == 0 ? "" : ",";
        AppendJsString(text, words[k]);
    }
    text += "],{";
    bool first = true;
    // The map is sorted by path, so the text does not depend on the order in which threads added
    // pages.
    for (const auto& [page, entry] : data.byPart[part].pages) {
        text += first ? "\n" : ",\n";
        first = false;
        AppendJsString(text, page);
        text += ":[";
        AppendJsString(text, entry.unit);
        // Each note adds four values after the unit, so note k starts at place 1 + 4k. A page
        // still packed would show its unit alone.
        for (std::size_t k = 0; k < entry.notes.size(); ++k) {
            const KeptNote& note = entry.notes[k];
            text += ',';
            AppendJsString(text, AnchorOf(entry, k));
            for (const std::uint32_t number : {std::uint32_t{note.kind}, note.lines, note.part}) {
                text += ',';
                AppendDecimal(text, number);
            }
        }
        text += ']';
    }
    text += "});\n";
    return text;
}

}  // namespace codeglow::site
