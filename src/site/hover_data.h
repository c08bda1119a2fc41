#pragma once

// The data that says what a linked name is when a reader rests on it: for each page, the
// declarations whose anchors it shows, with their kinds and the unit they belong to. The
// listing's script loads it with script elements, one part at a time:
//
//   codeglow-xref/h/F/K.js   the pages whose page path hashes to part K, F being K modulo
//                            kHoverFolders: a folder holds few of the parts, so the
//                            threads that write them seldom wait on the same folder
//
// codeglowNotes(K, kindWords, {"page path": ["Unit", "d-Anchor", kind, lines, part, ...]})
// where kind is a place in kindWords, lines the count of lines that use the declaration and
// part the part of the page's references that lists them.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace codeglow::site {

/// The folder of the data in the site.
inline constexpr std::string_view kXrefDataDir = "codeglow-xref";

/// The folders the hover data's parts are spread over.
inline constexpr std::uint32_t kHoverFolders = 64;

/// A declaration a page shows, as its hover text names it: the anchor its declaring name
/// carries (a view into the page's anchors, valid until KeepNotes has packed it), its index
/// in its unit's model and its place in resolve::KindWords.
struct DeclarationNote {
    std::string_view anchor{};
    std::uint32_t declaration = 0;
    std::uint8_t kind = 0;
};

/// A declaration a page shows, as the data keeps it until it is written.
struct KeptNote {
    std::uint32_t at = 0;  ///< where its anchor starts in its page's anchors
    std::uint32_t declaration = 0;
    std::uint32_t lines = 0;  ///< the lines that use it, once counted
    std::uint32_t part = 0;   ///< the part of its page's references that lists them
    std::uint8_t kind = 0;
};

/// The declarations one page shows: a million and more on a large tree. Until every page is
/// written they are kept packed: each anchor as the length it shares with the one before and
/// the rest, then its declaration's difference from the one before and its kind. Unpacked,
/// their anchors are kept end to end.
struct PageNotes {
    std::string unit{};
    std::uint32_t root = 0;   ///< the tree source of their unit
    std::uint32_t count = 0;  ///< how many
    std::string packed{};     ///< empty once unpacked
    std::string anchors{};
    std::vector<KeptNote> notes{};
};

/// The notes of a page as they are kept: packed.
PageNotes KeepNotes(std::string unit, std::uint32_t root,
                    const std::vector<DeclarationNote>& notes);

/// Unpacks page's notes into anchors and notes; nothing when they are unpacked already.
void UnpackNotes(PageNotes& page);

/// The anchor of note k of page, once unpacked.
std::string_view AnchorOf(const PageNotes& page, std::size_t k);

struct HoverPart {
    std::mutex lock{};
    std::map<std::string, PageNotes, std::less<>> pages{};  ///< by page path
};

/// The hover data being gathered, from any of the threads at once.
struct HoverData {
    std::uint32_t parts = 1;
    std::deque<HoverPart> byPart{};
};

/// Data for a site of pages pages: about eight pages a part, so that a part stays small.
void StartHoverData(HoverData& data, std::size_t pages);

/// The part of the data that holds page.
std::uint32_t HoverPartOf(const HoverData& data, std::string_view page);

/// Records the declarations page shows, of the unit named unit whose tree source is root; a
/// page with none is left out.
void AddPageNotes(HoverData& data, std::string_view page, PageNotes notes);

/// Unpacks the notes of every page, on up to jobs threads.
void UnpackAllNotes(HoverData& data, unsigned jobs);

/// The path in the site of each part, in order.
std::vector<std::string> HoverDataPaths(const HoverData& data);

/// The text of one part, its notes unpacked.
std::string HoverPartText(const HoverData& data, std::uint32_t part);

}  // namespace codeglow::site
