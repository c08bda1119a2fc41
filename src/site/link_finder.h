#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "codeglow/highlight_state.h"
#include "site/source_facts.h"

namespace codeglow::site {

/// Where the names of one source link to: the k-th uses name and the k-th include
/// directive, in the order the source gives them, link to uses[k] and includes[k]; an
/// empty or missing href leaves the name plain.
struct PageLinks;

/// A name of the code and where it links: to its declaration, or, for the name a
/// declaration declares, the anchor it carries (id) and its counterpart or itself.
/// Its href and id are pieces of the page's link texts: millions of links are held while
/// pages are made, and a page's links to one declaration share one href.
struct IdentifierLink {
    std::uint32_t line = 0;    ///< 1-based
    std::uint32_t column = 0;  ///< the name's first byte in its line, 0-based
    std::uint32_t length = 0;
    std::uint32_t hrefAt = 0;  ///< the href, written as it is
    std::uint32_t hrefSize = 0;
    std::uint32_t idAt = 0;  ///< the id; none for a use
    std::uint32_t idSize = 0;
};

/// The hrefs and ids of a page's identifier links, end to end.
struct LinkTexts {
    std::string text{};

    std::string_view HrefOf(const IdentifierLink& link) const {
        return std::string_view(text).substr(link.hrefAt, link.hrefSize);
    }
    std::string_view IdOf(const IdentifierLink& link) const {
        return std::string_view(text).substr(link.idAt, link.idSize);
    }
};

struct PageLinks {
    std::vector<std::string> uses{};
    std::vector<std::string> includes{};
    std::vector<IdentifierLink> identifiers{};  ///< by line and column
    LinkTexts identifierTexts{};
};

/// A routine heading as the scan met it.
struct RoutineHeading {
    std::string name{};       ///< qualified with the types it is declared in
    std::string_view kind{};  ///< procedure, function, ...
    std::uint32_t line = 0;
    bool declaration = false;  ///< in an interface section, forward, or in a type
    bool member = false;       ///< declared in a type's body
};

/// The hook that rides on the converter's scan of one source (see highlight/token_hook.h):
/// it reads the heading, the uses clauses, the include directives and the outline, and,
/// given links, writes them around the names. One per source; lines are counted by
/// LineEnds.
struct LinkFinder {
    static constexpr bool kActive = true;

    const PageLinks* links = nullptr;  ///< null: find only
    std::size_t nextIdentifier = 0;    ///< the first of links->identifiers not yet passed
    SourceFacts facts{};
    std::vector<RoutineHeading> routines{};
    std::vector<OutlineEntry> types{};

    // The scan's place.
    std::uint32_t line = 1;
    bool headingSeen = false;
    bool headingNameNext = false;
    bool inUses = false;
    /// A uses clause's ";" came last: an {$else} or {$elseif} next goes on with the clause
    /// ("uses {$ifdef WINDOWS} Windows; {$else} BaseUnix; {$endif}").
    bool usesMayGoOn = false;
    bool usesReopened = false;  ///< by such an {$else}: its first word has not come yet
    bool inPathNext = false;
    std::size_t quoteStart = 0;
    bool readingPath = false;
    int section = 0;                       ///< 0 before interface, 1 interface, 2 implementation
    std::vector<std::string> openTypes{};  ///< the bodies the scan is in; "" for a record field
    bool packedAfterEquals = false;
    std::string typeName{};  ///< the type a "packed" after "=" declares

    // A link inside a comment, being written.
    std::size_t cut = std::string_view::npos;
    std::size_t cutEnd = std::string_view::npos;
    std::string_view cutHref{};
    bool anchorOpen = false;

    // Whether the line being scanned holds a tab, vertical tab or form feed.
    const char* blankLineSeen = nullptr;
    bool lineHoldsBlank = false;
    bool blankWordFollowed = false;  ///< the word WordOpens is given next was followed

    void CodeSemicolon() {
        packedAfterEquals = false;
        usesMayGoOn = inUses;
        inUses = false;
        inPathNext = false;
        readingPath = false;
        headingNameNext = false;
    }
    void CodeQuote(std::string_view text, std::size_t at, bool opens) {
        if (inUses || readingPath) {
            FollowQuote(text, at, opens);
        }
    }
    void CommentOpens(std::string_view text, std::size_t at);
    std::size_t NextCut() const { return cut; }
    // The output is a page's text, or NullOutput when only the facts are wanted; then no
    // links are given and nothing is written.
    template <class Out>
    void Cut(Out& out) {
        if constexpr (std::is_same_v<Out, std::string>) {
            CutInto(out);
        } else {
            cut = std::string_view::npos;
        }
    }
    /// A word whose links do not span it whole (a dotted name, "Shape.Add", or a name
    /// with a tab the scan takes into its word) is written here, part by part.
    template <class Out>
    bool WordWrites(std::string_view text, std::size_t start, std::size_t end,
                    const HighlightState& state, Out& out) {
        if (state.inString || state.inAsm) {
            return false;
        }
        if (WordMayHoldBlank(text) && HoldsBlank(text.substr(start, end - start))) {
            // The scan keeps a tab in the word beside it ("\tuses", "\tSysUtils"): each name
            // between the blanks counts on its own.
            if constexpr (std::is_same_v<Out, std::string>) {
                if (WritesBlankSeparated(text, start, end, state)) {
                    WriteBlankSeparated(text, start, end, out);
                    return true;
                }
            }
            FollowBlankSeparated(text, start, end);
            blankWordFollowed = true;
            return false;
        }
        if constexpr (std::is_same_v<Out, std::string>) {
            if (!headingSeen || inUses || !LinksInside(text, start, end, state)) {
                return false;
            }
            if (MayMatter(text.substr(start, end - start))) {
                FollowWord(text, start, end, nullptr);
            }
            WriteLinkedParts(text, start, end, out);
            return true;
        } else {
            return false;
        }
    }
    /// Most words are none the finder looks for; they are passed over here, inline.
    template <class Out>
    bool WordOpens(std::string_view text, std::size_t start, std::size_t end,
                   const HighlightState& state, Out& out) {
        if (blankWordFollowed) {
            blankWordFollowed = false;  // WordWrites followed its names
            return false;
        }
        if (state.inString || state.inAsm) {
            return false;
        }
        usesMayGoOn = false;
        const bool follow = !headingSeen || inUses || MayMatter(text.substr(start, end - start));
        if constexpr (std::is_same_v<Out, std::string>) {
            return (follow && FollowWord(text, start, end, &out)) ||
                   OpenIdentifier(start, end, out);
        } else {
            return follow && FollowWord(text, start, end, nullptr);
        }
    }
    template <class Out>
    void WordCloses(Out& out) {
        out += "</a>";
    }
    template <class Out>
    void LineEnds(Out& out) {
        blankLineSeen = nullptr;  // the next line may sit where this one did
        if (anchorOpen) {
            out += "</a>";
            anchorOpen = false;
        }
        cut = std::string_view::npos;
        cutEnd = std::string_view::npos;
        readingPath = false;
        ++line;
    }

    void CutInto(std::string& out);
    /// Opens the link of the name at [start, end) of the line, if it has one.
    bool OpenIdentifier(std::size_t start, std::size_t end, std::string& out);
    /// Whether names inside the word text[start, end), not a reserved word, link, other
    /// than one name that is the whole word.
    bool LinksInside(std::string_view text, std::size_t start, std::size_t end,
                     const HighlightState& state);
    void WriteLinkedParts(std::string_view text, std::size_t start, std::size_t end,
                          std::string& out);
    void FollowQuote(std::string_view text, std::size_t at, bool opens);
    static bool HoldsBlank(std::string_view word);
    static bool LineHoldsBlank(std::string_view line);
    /// Whether the line a word is on holds a blank a word can hold at all: looked at once a
    /// line, since most lines hold none.
    bool WordMayHoldBlank(std::string_view line) {
        if (blankLineSeen != line.data()) {
            blankLineSeen = line.data();
            lineHoldsBlank = LineHoldsBlank(line);
        }
        return lineHoldsBlank;
    }
    /// Whether a word with blanks is names, dots and blanks only, which no markup touches,
    /// so that it can be written piece by piece with the pieces' links.
    static bool WritesBlankSeparated(std::string_view text, std::size_t start, std::size_t end,
                                     const HighlightState& state);
    void WriteBlankSeparated(std::string_view text, std::size_t start, std::size_t end,
                             std::string& out);
    void FollowBlankSeparated(std::string_view text, std::size_t start, std::size_t end);
    bool FollowWord(std::string_view text, std::size_t start, std::size_t end, std::string* out);
    static bool MayMatter(std::string_view word);
};

/// The name an include directive at text[at] ("{" or "(*") names, as [start, end) in
/// text: {$I name}, {$INCLUDE name}, {$I 'name with blanks'}, (*$I name*). False for
/// anything else, the switches {$I+} and {$I-} and {$I %DATE%} and its kind included.
bool FindIncludeName(std::string_view text, std::size_t at, std::size_t& start, std::size_t& end);

/// A finder that has scanned a whole source (UTF-8, decoded), writing nothing.
LinkFinder ScanSource(std::string_view text);

/// What a whole source (UTF-8, decoded) says: its heading, uses names and include files.
SourceFacts FindFacts(std::string_view text);

/// The outline of a scanned source: its types, then its routines, each once. A declaration
/// (interface section, forward) links to the routine's implementation where the source has
/// one; a routine declared in a type's body is listed only with its implementation.
std::vector<OutlineEntry> OutlineOf(const LinkFinder& finder);

/// The key names are compared by: lower case a-z, "<...>" of generics left out.
std::string NameKey(std::string_view name);

}  // namespace codeglow::site
