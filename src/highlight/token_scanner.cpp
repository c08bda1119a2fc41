#include "highlight/token_scanner.h"

#include <array>
#include <cstring>

#include "codeglow/char_references.h"

namespace codeglow {

namespace {

constexpr std::string_view kDelimiters = " ,;:()[]{}*/-+<>=|\\'\"";

constexpr std::array<bool, 256> kIsDelimiter = [] {
    std::array<bool, 256> table{};
    for (char c : kDelimiters) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

// Which bytes matter depends on where the scan stands.
enum ScanMode { kCode, kString, kBraceComment, kParenComment };

ScanMode ModeOf(const HighlightState& state) {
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
constexpr std::string_view kBraceCommentStops = "}<>&";
constexpr std::string_view kParenCommentStops = ")<>&";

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

constexpr std::array<bool, 256> kCopiedInCode = CopiedDelimiters("'{;<>(/");
constexpr std::array<bool, 256> kCopiedInString = CopiedDelimiters("'<>");

// The first byte at or after i that is one of stops, or the end of line. Comment lines are
// long runs with few stops, so each stop is looked for with memchr over what is left.
std::size_t FindFirstOf(std::string_view line, std::size_t i, std::string_view stops) {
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
std::size_t EndOfCopiedRun(std::string_view line, std::size_t i, ScanMode mode) {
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

bool InComment(const HighlightState& state) {
    return state.inBraceComment || state.inParenComment;
}

bool PairAt(std::string_view line, std::size_t i, char first, char second) {
    return i + 1 < line.size() && line[i] == first && line[i + 1] == second;
}

// Applies the rules for the byte at i, one that a plain copy would get wrong: the start or
// end of a comment or string, a semicolon, or a byte needing a reference. Returns false,
// having appended nothing, where a line comment starts.
bool ScanSpecialByte(std::string_view line, std::size_t i, std::string& prefix,
                     HighlightState& state, const Markup& markup) {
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
            prefix += state.inString ? markup.stringOpen : std::string_view();
            prefix += c;
            prefix += state.inString ? std::string_view() : markup.stringClose;
            return true;
        case '{':
            if (inCode) {
                prefix += markup.commentOpen;
                state.inBraceComment = true;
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
            }
            prefix += c;
            return true;
        default:
            AppendCharReference(prefix, c, line.substr(i + 1), markup);
            return true;
    }
}

}  // namespace

bool IsDelimiter(char c) {
    return kIsDelimiter[static_cast<unsigned char>(c)];
}

TokenEnd ScanToken(std::string_view line, std::size_t& pos, std::size_t scanEnd,
                   std::string& prefix, HighlightState& state, const Markup& markup,
                   std::string_view& word) {
    word = {};
    std::size_t i = pos;
    const std::string_view scanned(line.data(), scanEnd);
    while (i < scanEnd) {
        const std::size_t runStart = i;
        i = EndOfCopiedRun(scanned, i, ModeOf(state));
        if (i > runStart) {
            prefix.append(line.data() + runStart, i - runStart);
        }
        if (i == scanEnd) {
            break;
        }
        const char c = line[i];
        if (!IsDelimiter(c) && !InComment(state)) {
            break;
        }
        if (!ScanSpecialByte(line, i, prefix, state, markup)) {
            // A "//" comment runs to the end of the line and changes no flag.
            prefix += markup.commentOpen;
            AppendEscaped(prefix, line, i, scanEnd, markup);
            pos = scanEnd;
            return TokenEnd::LineComment;
        }
        ++i;
    }
    const std::size_t wordStart = i;
    while (i < scanEnd && !IsDelimiter(line[i])) {
        ++i;
    }
    pos = i;
    word = std::string_view(line.data() + wordStart, i - wordStart);
    return TokenEnd::Word;
}

std::string_view NextToken(std::string_view line, std::size_t& pos, std::string& prefix,
                           HighlightState& state, const Markup& markup) {
    if (pos >= line.size()) {
        return {};
    }
    std::string_view word;
    if (ScanToken(line, pos, line.size(), prefix, state, markup, word) == TokenEnd::LineComment) {
        prefix += markup.commentClose;
    }
    return word;
}

}  // namespace codeglow
