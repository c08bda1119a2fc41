#include "site/hover_data.h"

#include <bit>
#include <charconv>

#include "resolve/declaration_kinds.h"
#include "site/append_decimal.h"
#include "site/content_hash.h"
#include "site/search_data.h"

namespace codeglow::site {

namespace {

constexpr std::size_t kPagesPerPart = 8;
constexpr std::uint32_t kMostParts = 4096;

}  // namespace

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
    PageNotes kept{std::move(unit), root, {}, {}};
    std::size_t bytes = 0;
    for (const DeclarationNote& note : notes) {
        bytes += note.anchor.size();
    }
    kept.anchors.reserve(bytes);
    kept.notes.reserve(notes.size());
    for (const DeclarationNote& note : notes) {
        kept.notes.push_back(
            {static_cast<std::uint32_t>(kept.anchors.size()), note.declaration, 0, 0, note.kind});
        kept.anchors += note.anchor;
    }
    return kept;
}

std::string_view AnchorOf(const PageNotes& page, std::size_t k) {
    const std::size_t end = k + 1 < page.notes.size() ? page.notes[k + 1].at : page.anchors.size();
    return std::string_view(page.anchors).substr(page.notes[k].at, end - page.notes[k].at);
}

void AddPageNotes(HoverData& data, std::string_view page, PageNotes notes) {
    if (notes.notes.empty()) {
        return;
    }
    HoverPart& part = data.byPart[HoverPartOf(data, page)];
    const std::lock_guard<std::mutex> guard(part.lock);
    part.pages.insert_or_assign(std::string(page), std::move(notes));
}

std::vector<std::string> HoverDataPaths(const HoverData& data) {
    std::vector<std::string> paths;
    paths.reserve(data.parts);
    for (std::uint32_t k = 0; k < data.parts; ++k) {
        std::string path = std::string(kXrefDataDir) + "/h";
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
    for (const auto& [page, entry] : data.byPart[part].pages) {
        text += first ? "\n" : ",\n";
        first = false;
        AppendJsString(text, page);
        text += ":[";
        AppendJsString(text, entry.unit);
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
