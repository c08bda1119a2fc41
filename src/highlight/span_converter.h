#pragma once

// ConvertLine by spans: the line is copied to the page in as few pieces as it can be, cut
// only where the page differs from the source (a keyword's markup, the start or end of a
// comment or string, a reference). Token ends are found 16 bytes at a time from the masks of
// byte_windows.h, so words and runs that need nothing are never visited byte by byte.
// The same rules as the token scanner, which stays the reference (the tests and the fuzzer
// compare the two on every kind of line).

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>

#include "codeglow/char_references.h"
#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"
#include "highlight/byte_windows.h"
#include "highlight/keywords.h"
#include "highlight/scan_rules.h"

namespace codeglow::span_converter {

using byte_windows::kWindow;
using byte_windows::Mask;

// The page written so far and the first byte of the line not yet on it.
struct Spans {
    std::string_view line;
    std::string& out;
    std::size_t copied = 0;

    void CopyUpTo(std::size_t end) {
        out.append(line.data() + copied, end - copied);
        copied = end;
    }
};

// A window's masks in code, bit 0 for the byte at base. Every byte past the window or past
// the line's end counts as a delimiter and none as a stop, so a word's end is always found
// in its window's mask.
struct CodeWindow {
    std::size_t base = 0;
    Mask delimiters = 0;
    Mask stops = 0;
};

template <class Bytes>
CodeWindow CodeWindowAt(std::string_view line, std::size_t base) {
    char spare[kWindow];
    const byte_windows::WindowRead read = byte_windows::ReadWindow(line, base, spare);
    const byte_windows::CodeMasks masks = Bytes::Code(read.bytes);
    const Mask inLine = byte_windows::BitsBefore(line.size() - base);
    return {base, (masks.delimiters >> read.shift) | ~inLine, (masks.stops >> read.shift) & inLine};
}

// The stops of a string or comment ended by `end`, from at.
template <class Bytes>
Mask QuotedStopsAt(std::string_view line, std::size_t at, char end) {
    char spare[kWindow];
    const byte_windows::WindowRead read = byte_windows::ReadWindow(line, at, spare);
    return (Bytes::Stops(read.bytes, end) >> read.shift) &
           byte_windows::BitsBefore(line.size() - at);
}

// Writes the reference for the < > or & at `at`.
inline void CopyReference(Spans& spans, std::size_t at, const Markup& markup) {
    spans.CopyUpTo(at);
    AppendCharReference(spans.out, spans.line[at], spans.line.substr(at + 1), markup);
    spans.copied = at + 1;
}

// The word line[start, end): bold if a keyword, which may also open or close an asm block
// or start a property declaration.
inline void MarkWord(Spans& spans, std::size_t start, std::size_t end, HighlightState& state,
                     const Markup& markup) {
    const std::string_view word(spans.line.data() + start, end - start);
    const KeywordMarkup marked =
        MarkWordKind(WordKindOf(word, spans.line.size() - start), state, markup);
    if (marked.before.empty()) {
        return;
    }
    spans.CopyUpTo(start);
    spans.out += marked.before;
    spans.CopyUpTo(end);
    spans.out += marked.after;
}

// The word from start, in window: finds its end (perhaps windows on) and marks it. A word
// with an & is never a keyword; its & is written as a reference. Returns the word's end.
template <class Bytes>
std::size_t ScanWord(Spans& spans, std::size_t start, CodeWindow& window, HighlightState& state,
                     const Markup& markup) {
    const std::size_t n = spans.line.size();
    std::size_t at = start;
    bool hasAmpersand = false;
    for (;;) {
        const std::size_t offset = at - window.base;
        const unsigned length =
            static_cast<unsigned>(std::countr_zero(window.delimiters >> offset));
        const Mask ampersands = (window.stops & ~window.delimiters) >> offset;
        hasAmpersand |= (ampersands & ((Mask{1} << length) - 1)) != 0;
        at += length;
        if (at < window.base + kWindow || at >= n) {
            break;
        }
        window = CodeWindowAt<Bytes>(spans.line, at);  // the word goes on past the window
    }
    if (!hasAmpersand) {
        MarkWord(spans, start, at, state, markup);
        return at;
    }
    spans.CopyUpTo(start);
    AppendEscaped(spans.out, spans.line, start, at, markup);
    spans.copied = at;
    return at;
}

// Code from pos: copies it, marks its words, and stops after a byte that opens a string or
// a comment, returning where it stopped (or the line's end, a line comment included).
template <class Bytes>
std::size_t ScanCode(Spans& spans, std::size_t pos, HighlightState& state, const Markup& markup) {
    const std::string_view line = spans.line;
    const std::size_t n = line.size();
    CodeWindow window = CodeWindowAt<Bytes>(line, pos);
    while (pos < n) {
        if (pos - window.base >= kWindow) {
            window = CodeWindowAt<Bytes>(line, pos);
        }
        const Mask events = (~window.delimiters | window.stops) >> (pos - window.base);
        if (events == 0) {
            pos = window.base + kWindow;
            continue;
        }
        pos += static_cast<std::size_t>(std::countr_zero(events));
        const char c = line[pos];
        if (!scan_rules::kIsDelimiter[static_cast<unsigned char>(c)]) {
            pos = ScanWord<Bytes>(spans, pos, window, state, markup);
            continue;
        }
        switch (c) {
            case '(':
                if (scan_rules::PairAt(line, pos, '(', '*')) {
                    spans.CopyUpTo(pos);
                    spans.out += markup.commentOpen;
                    state.inParenComment = true;
                    return pos + 1;
                }
                break;
            case '/':
                if (scan_rules::PairAt(line, pos, '/', '/')) {
                    // A "//" comment runs to the end of the line and changes no flag.
                    spans.CopyUpTo(pos);
                    spans.out += markup.commentOpen;
                    AppendEscaped(spans.out, line, pos, n, markup);
                    spans.out += markup.commentClose;
                    spans.copied = n;
                    return n;
                }
                break;
            case ';':
                state.inProperty = false;
                break;
            case '\'':
                spans.CopyUpTo(pos);
                spans.out += markup.stringOpen;
                state.inString = true;
                return pos + 1;
            case '{':
                spans.CopyUpTo(pos);
                spans.out += markup.commentOpen;
                state.inBraceComment = true;
                return pos + 1;
            default:  // < and >
                CopyReference(spans, pos, markup);
                break;
        }
        ++pos;
    }
    return n;
}

// A string or comment from pos, up to and including the byte that ends it (or to the
// line's end); returns where it stopped.
template <class Bytes>
std::size_t ScanQuoted(Spans& spans, std::size_t pos, HighlightState& state, const Markup& markup) {
    const std::string_view line = spans.line;
    const std::size_t n = line.size();
    const char end = state.inBraceComment   ? byte_windows::kBraceCommentEnd
                     : state.inParenComment ? byte_windows::kParenCommentEnd
                                            : byte_windows::kStringEnd;
    while (pos < n) {
        const Mask stops = QuotedStopsAt<Bytes>(line, pos, end);
        if (stops == 0) {
            pos += kWindow;
            continue;
        }
        pos += static_cast<std::size_t>(std::countr_zero(stops));
        const char c = line[pos];
        if (c != end) {
            CopyReference(spans, pos, markup);
        } else if (end == byte_windows::kStringEnd) {
            spans.CopyUpTo(pos + 1);
            spans.out += markup.stringClose;
            state.inString = false;
            return pos + 1;
        } else if (end == byte_windows::kBraceCommentEnd || (pos > 0 && line[pos - 1] == '*')) {
            // Looks back one byte, so the "*" of an opening "(*" counts: "(*)" is a whole
            // comment. The look-back never crosses the start of the line.
            spans.CopyUpTo(pos + 1);
            spans.out += markup.commentClose;
            if (end == byte_windows::kBraceCommentEnd) {
                state.inBraceComment = false;
            } else {
                state.inParenComment = false;
            }
            return pos + 1;
        }
        ++pos;
    }
    return n;
}

/// Converts line as ConvertLine does, its bytes classified by Bytes.
template <class Bytes>
void ConvertLineBySpans(std::string_view line, HighlightState& state, std::string& out,
                        const Markup& markup) {
    Spans spans{line, out};
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (scan_rules::ModeOf(state) == scan_rules::kCode) {
            pos = ScanCode<Bytes>(spans, pos, state, markup);
        } else {
            pos = ScanQuoted<Bytes>(spans, pos, state, markup);
        }
    }
    spans.CopyUpTo(line.size());
}

}  // namespace codeglow::span_converter
