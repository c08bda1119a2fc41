#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "common/page_writer.h"
#include "site/link_finder.h"

namespace codeglow::site {

/// A file that uses the page's unit, at the line that names it.
struct PageUser {
    std::string_view path;
    std::uint32_t line = 0;
};

/// What a page says about its source besides the listing.
struct PageFacts {
    std::string_view siteName;                     ///< the name of the tree's top
    std::string_view path;                         ///< the source's path in the tree
    std::uint64_t size = 0;                        ///< the source's size in bytes
    std::string_view encoding;                     ///< what the source was read as
    const PageLinks* links = nullptr;              ///< where its uses names and includes link to
    std::vector<PageUser> usedBy{};                ///< the files whose uses clauses reach it
    bool search = false;                           ///< the page loads the search box's script
    std::vector<OutlineEntry>* outline = nullptr;  ///< receives the outline, if not null
    bool xref = false;  ///< the page loads the script that says what linked names are
};

/// The number of lines in text, by the same rules the listing uses.
std::uint64_t CountLines(std::string_view text);

/// Writes the page of a source whose text (UTF-8) is given: the head, the path as links,
/// the line count, size and encoding, the line numbers, each a link to itself, and the
/// listing, whose text is the source's lines joined by "\n", its uses names and include
/// files linked to their pages, then the outline of its types and routines. The page is written
/// through page.text in large chunks; returns the host's status of the first write that failed.
platform::IoStatus WriteSitePage(std::string_view text, std::uint64_t lines, const PageFacts& facts,
                                 PageWriter& page);

}  // namespace codeglow::site
