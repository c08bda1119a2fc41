#pragma once

// The lexical rules of the scan: which bytes are delimiters, which runs are copied as they
// are, and what the bytes that change the state do. Shared by every scan of a line, so the
// colours and anything that rides on the scan agree on what is code, comment or string.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "codeglow/char_references.h"
#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"

namespace codeglow {

/// An output that keeps nothing: a scan that only wants to know what the tokens are (what a
/// hook hears) writes into it, and the compiler drops every append.
struct NullOutput {
    NullOutput& operator+=(char) { return *this; }
    NullOutput& operator+=(std::string_view) { return *this; }
    NullOutput& append(const char*, std::size_t) { return *this; }
};

inline void AppendCharReference(NullOutput&, char, std::string_view, const Markup&) {}
inline void AppendEscaped(NullOutput&, std::string_view, std::size_t, std::size_t, const Markup&) {}

}  // namespace codeglow

namespace codeglow::scan_rules {

inline constexpr std::string_view kDelimiters = " ,;:()[]{}*/-+<>=|\\'\"";

inline constexpr std::array<bool, 256> kIsDelimiter = [] {
    std::array<bool, 256> table{};
    for (char c : kDelimiters) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

// Which bytes matter depends on where the scan stands.
enum ScanMode { kCode, kString, kBraceComment, kParenComment };

inline ScanMode ModeOf(const HighlightState& state) {
    if (state.inBraceComment) {
        return kBraceComment;
    }
    if (state.inParenComment) {
        return kParenComment;
    }
    return state.inString ? kString : kCode;
}

// Inside a comment every byte belongs to the run; only these can end it or need a
// reference.
inline constexpr std::string_view kBraceCommentStops = "}<>&";
inline constexpr std::string_view kParenCommentStops = ")<>&";

// In code and in strings, the delimiters that the run copies unchanged and that change no
// flag, so a run of them is appended at once; words end the run. The other delimiters take
// the byte-by-byte rules below.
constexpr std::array<bool, 256> CopiedDelimiters(std::string_view special) {
    std::array<bool, 256> copied{};
    for (char c : kDelimiters) {
        copied[static_cast<unsigned char>(c)] = special.find(c) == std::string_view::npos;
    }
    return copied;
}

inline constexpr std::array<bool, 256> kCopiedInCode = CopiedDelimiters("'{;<>(/");
inline constexpr std::array<bool, 256> kCopiedInString = CopiedDelimiters("'<>");

// The first byte at or after i that is one of stops, or the end of line. Comment lines are
// long runs with few stops, so each stop is looked for with memchr over what is left.
inline std::size_t FindFirstOf(std::string_view line, std::size_t i, std::string_view stops) {
    const char* begin = line.data() + i;
    const char* end = line.data() + line.size();
    for (char stop : stops) {
        if (const void* found = std::memchr(begin, stop, static_cast<std::size_t>(end - begin))) {
            end = static_cast<const char*>(found);
        }
    }
    return static_cast<std::size_t>(end - line.data());
}

// The end of the run of bytes from i that the delimiter run copies as they are.
inline std::size_t EndOfCopiedRun(std::string_view line, std::size_t i, ScanMode mode) {
    if (mode == kBraceComment) {
        return FindFirstOf(line, i, kBraceCommentStops);
    }
    if (mode == kParenComment) {
        return FindFirstOf(line, i, kParenCommentStops);
    }
    const std::array<bool, 256>& copiedAsIs = mode == kString ? kCopiedInString : kCopiedInCode;
    while (i < line.size() && copiedAsIs[static_cast<unsigned char>(line[i])]) {
        ++i;
    }
    return i;
}

inline bool InComment(const HighlightState& state) {
    return state.inBraceComment || state.inParenComment;
}

inline bool PairAt(std::string_view line, std::size_t i, char first, char second) {
    return i + 1 < line.size() && line[i] == first && line[i + 1] == second;
}

// Applies the rules for the byte at i, one that a plain copy would get wrong: the start or
// end of a comment or string, a semicolon, or a byte needing a reference. Returns false,
// having appended nothing, where a line comment starts.
template <class Hook, class Out>
bool ScanSpecialByte(std::string_view line, std::size_t i, Out& prefix, HighlightState& state,
                     const Markup& markup, Hook& hook) {
    const char c = line[i];
    const bool inCode = !state.inString && !InComment(state);
    switch (c) {
        case '/':
            if (inCode && PairAt(line, i, '/', '/')) {
                return false;
            }
            prefix += c;
            return true;
        case '(':
            if (inCode && PairAt(line, i, '(', '*')) {
                prefix += markup.commentOpen;
                state.inParenComment = true;
                if constexpr (Hook::kActive) {
                    hook.CommentOpens(line, i);
                }
            }
            prefix += c;
            return true;
        case ')':
            // Looks back one byte, so the "*" of an opening "(*" counts: "(*)" is a whole
            // comment. The look-back never crosses the start of the line.
            prefix += c;
            if (state.inParenComment && i > 0 && line[i - 1] == '*') {
                prefix += markup.commentClose;
                state.inParenComment = false;
            }
            return true;
        case '\'':
            if (InComment(state)) {
                prefix += c;
                return true;
            }
            state.inString = !state.inString;
            if constexpr (Hook::kActive) {
                hook.CodeQuote(line, i, state.inString);
            }
            prefix += state.inString ? markup.stringOpen : std::string_view();
            prefix += c;
            prefix += state.inString ? std::string_view() : markup.stringClose;
            return true;
        case '{':
            if (inCode) {
                prefix += markup.commentOpen;
                state.inBraceComment = true;
                if constexpr (Hook::kActive) {
                    hook.CommentOpens(line, i);
                }
            }
            prefix += c;
            return true;
        case '}':
            prefix += c;
            if (state.inBraceComment) {
                prefix += markup.commentClose;
                state.inBraceComment = false;
            }
            return true;
        case ';':
            if (inCode) {
                state.inProperty = false;
                if constexpr (Hook::kActive) {
                    hook.CodeSemicolon();
                }
            }
            prefix += c;
            return true;
        default:
            AppendCharReference(prefix, c, line.substr(i + 1), markup);
            return true;
    }
}

}  // namespace codeglow::scan_rules
