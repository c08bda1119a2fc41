#include "codeglow/line_converter.h"

#include <algorithm>
#include <cstring>

#include "codeglow/char_references.h"
#include "highlight/convert_line_with.h"
#include "highlight/span_converter.h"

namespace codeglow {

namespace {

// The bytes a window of a line must hold after its scan end: the second byte of "//" or
// "(*", and the longest text that can follow a reference and change it ("reqqless;").
constexpr std::size_t kLookAhead = 16;

// Appends the bytes of a word too long to be a keyword, plain.
void AppendPlain(std::string_view line, std::size_t start, std::size_t end, std::string& out,
                 const Markup& markup) {
    AppendEscaped(out, line, start, end, markup);
}

}  // namespace

// The hot loop of every run: whole lines go by spans, their bytes classified 16 at a time
// (SSE2 where the target has it), with the keyword lookup inlined. Lines in pieces go
// through the token scanner below.
[[gnu::flatten]] void ConvertLine(std::string_view line, HighlightState& state, std::string& out,
                                  const Markup& markup) {
    span_converter::ConvertLineBySpans<byte_windows::FastBytes>(line, state, out, markup);
}

std::string ConvertLine(std::string_view line, HighlightState& state, const Markup& markup) {
    std::string out;
    ConvertLine(line, state, out, markup);
    return out;
}

void ConvertLinePiece(std::string_view piece, bool lineEnds, HighlightState& state,
                      LinePieces& pieces, std::string& out, const Markup& markup) {
    std::string& window = pieces.window;
    window += piece;
    std::size_t pos = pieces.lookBehind;
    const std::size_t scanEnd =
        lineEnds ? window.size()
                 : (window.size() > pos + kLookAhead ? window.size() - kLookAhead : pos);
    // What the last piece left open goes on first: a line comment, or a long word.
    if (pieces.inLineComment) {
        AppendEscaped(out, window, pos, scanEnd, markup);
        pos = scanEnd;
    } else if (pieces.inLongWord) {
        std::size_t end = pos;
        while (end < scanEnd && !IsDelimiter(window[end])) {
            ++end;
        }
        AppendPlain(window, pos, end, out, markup);
        pieces.inLongWord = end == scanEnd && !lineEnds;
        pos = end;
    }
    const bool hasAmpersand = HasAmpersand(window);
    while (pos < scanEnd && !pieces.inLineComment && !pieces.inLongWord) {
        std::string_view word;
        if (ScanToken(window, pos, scanEnd, out, state, markup, word) == TokenEnd::LineComment) {
            pieces.inLineComment = true;
            break;
        }
        const std::size_t start = pos - word.size();
        if (pos < scanEnd || lineEnds) {
            AppendWord(window, start, pos, state, out, markup, hasAmpersand);
        } else if (word.size() > kLongestKeyword) {
            AppendPlain(window, start, pos, out, markup);  // the rest follows in the next piece
            pieces.inLongWord = true;
        } else {
            pos = start;  // the word may go on: it is scanned again with the next piece
            break;
        }
    }
    if (lineEnds) {
        if (pieces.inLineComment) {
            out += markup.commentClose;
        }
        pieces = {};
        return;
    }
    // Keep what is not converted yet, after the one byte the next scan may look back at.
    const std::size_t keep = pos > 0 ? pos - 1 : 0;
    window.erase(0, keep);
    pieces.lookBehind = pos - keep;
}

}  // namespace codeglow
