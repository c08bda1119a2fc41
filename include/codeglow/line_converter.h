#pragma once

#include <string>
#include <string_view>

#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"

namespace codeglow {

/// Converts one source line (without its line end) to one line of HTML and appends it to
/// out: keywords bold, comments navy italics, strings blue, asm blocks green, < > & as
/// references. Reads and updates the run's state, so what stays open at the end of the line
/// colours the next one. markup gives the texts written around tokens: the classic page's
/// tags, or CSS classes (kClassMarkup).
void ConvertLine(std::string_view line, HighlightState& state, std::string& out,
                 const Markup& markup = kClassicMarkup);

/// The same, returning the converted line.
std::string ConvertLine(std::string_view line, HighlightState& state,
                        const Markup& markup = kClassicMarkup);

/// What a line converted in pieces carries from one piece to the next: a few bytes not yet
/// converted (a word that may go on, the look-ahead of the last bytes), and whether a line
/// comment or a word too long to be a keyword is still open.
struct LinePieces {
    std::string window;  ///< the bytes kept, the first lookBehind only looked back at
    std::size_t lookBehind = 0;
    bool inLineComment = false;
    bool inLongWord = false;
};

/// Converts a line that arrives in pieces, however long it is, in memory bounded by the
/// largest piece: appends to out what can be converted so far and keeps at most a few dozen
/// bytes in pieces. lineEnds says that piece is the line's last. The pieces' output joined
/// is exactly ConvertLine of the whole line.
void ConvertLinePiece(std::string_view piece, bool lineEnds, HighlightState& state,
                      LinePieces& pieces, std::string& out, const Markup& markup = kClassicMarkup);

}  // namespace codeglow
