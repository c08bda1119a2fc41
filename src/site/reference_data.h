#pragma once

// Where each declaration is used, for the listing's "references": gathered from the uses
// that every page's links make, and written as data files the listing's script loads with
// script elements when a reader asks.
//
//   codeglow-xref/r/HH/H-J.js  part J of the references to the declarations shown on the
//                              page whose path hash is H (HH: its first two digits):
//     codeglowRefs("page", J, ["using page", ...], {"d-Anchor": [file, lines, line, +gap, ...]})
//   codeglow-xref/t/HH/H.js    the text of the lines of the page whose path hash is H that
//                              use a declaration:
//     codeglowLines("page", [line, "text", +gap, "text", ...])
//
// A file's lines are ascending: the first in full, each further one as its distance from the
// one before.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "site/hover_data.h"
#include "site/identifier_links.h"

namespace codeglow::site {

/// A use as kept until the end of the run: of declaration, on line of the page of the tree
/// source page.
struct UseAt {
    std::uint32_t declaration = 0;
    std::uint32_t page = 0;
    std::uint32_t line = 0;
};

/// The uses being gathered, from any of the threads at once: each page's written by the
/// thread that writes the page, packed (AppendPacked), since millions are kept until every
/// page is written: by unit, declaration and line, each as its difference from the one before
/// (the declaration's from the unit's first when the unit changes, the line's likewise).
struct ReferenceData {
    std::vector<std::string> byPage{};  ///< by the tree source of the page
};

/// One file of the references or lines data: its path in the site and its text.
struct XrefFile {
    std::string path{};
    std::string text{};
};

void StartReferenceData(ReferenceData& data, std::size_t sources);

/// Records the uses that the page of the tree source page makes, once a page; a line that
/// uses one declaration twice counts once.
void AddUses(ReferenceData& data, std::uint32_t page, const std::vector<DeclarationUse>& uses);

/// Where the lines data of page goes.
std::string LinesDataPath(std::string_view page);

/// The lines data of page, whose text is given: the lines that uses name, each without
/// its leading blanks and cut after kLineTextBytes (at a character's start). Empty when
/// there are none.
std::string LinesDataText(std::string_view page, std::string_view text,
                          const std::vector<DeclarationUse>& uses);

inline constexpr std::size_t kLineTextBytes = 160;

/// The references of every page that shows declarations, made from data's uses on up to
/// jobs threads (data is emptied). Each note in hover gets the count of lines that use it
/// and the part that lists them. pagePaths: the page path of each tree source.
std::vector<XrefFile> MakeReferenceFiles(ReferenceData& data, HoverData& hover,
                                         const std::vector<std::string>& pagePaths, unsigned jobs);

}  // namespace codeglow::site
