#include "highlight/token_scanner.h"

#include <array>

#include "highlight/char_references.h"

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

bool InComment(const HighlightState& state) {
    return state.inBraceComment || state.inParenComment;
}

bool PairAt(std::string_view line, std::size_t i, char first, char second) {
    return i + 1 < line.size() && line[i] == first && line[i + 1] == second;
}

// A "//" comment runs to the end of the line and changes no flag.
void AppendLineComment(std::string_view line, std::size_t i, std::string& prefix) {
    prefix += kCommentOpen;
    AppendEscaped(prefix, line, i, line.size());
    prefix += kCommentClose;
}

// Handles the byte at i that is not part of a "(*" or "*)" pair.
void AppendDelimiter(std::string_view line, std::size_t i, std::string& prefix,
                     HighlightState& state) {
    const char c = line[i];
    if (c == '\'' && !InComment(state)) {
        state.inString = !state.inString;
        if (state.inString) {
            prefix += kStringOpen;
        }
        prefix += c;
        if (!state.inString) {
            prefix += kStringClose;
        }
    } else if (c == '{' && !state.inBraceComment && !state.inString && !state.inParenComment) {
        prefix += kCommentOpen;
        prefix += c;
        state.inBraceComment = true;
    } else if (c == '}' && !state.inString && !state.inParenComment && state.inBraceComment) {
        prefix += c;
        prefix += kCommentClose;
        state.inBraceComment = false;
    } else if (c == ';' && !state.inString && !InComment(state)) {
        state.inProperty = false;
        prefix += c;
    } else {
        AppendCharReference(prefix, c, line.substr(i + 1));
    }
}

}  // namespace

bool IsDelimiter(char c) {
    return kIsDelimiter[static_cast<unsigned char>(c)];
}

std::string_view NextToken(std::string_view line, std::size_t& pos, std::string& prefix,
                           HighlightState& state) {
    if (pos >= line.size()) {
        return {};
    }
    std::size_t i = pos;
    while (i < line.size()) {
        const char c = line[i];
        if (!IsDelimiter(c) && !InComment(state)) {
            break;
        }
        if (PairAt(line, i, '/', '/') && !state.inString && !InComment(state)) {
            AppendLineComment(line, i, prefix);
            pos = line.size();
            return {};
        }
        bool handled = false;
        if (PairAt(line, i, '(', '*') && !state.inString && !state.inBraceComment &&
            !state.inParenComment) {
            prefix += kCommentOpen;
            prefix += c;
            state.inParenComment = true;
            handled = true;
        }
        // Looks back one byte, so the "*" of an opening "(*" counts: "(*)" is a whole comment.
        if (i > 0 && PairAt(line, i - 1, '*', ')') && !state.inString && !state.inBraceComment &&
            state.inParenComment) {
            prefix += c;
            prefix += kCommentClose;
            state.inParenComment = false;
            handled = true;
        }
        if (!handled) {
            AppendDelimiter(line, i, prefix, state);
        }
        ++i;
    }
    const std::size_t wordStart = i;
    while (i < line.size() && !IsDelimiter(line[i])) {
        ++i;
    }
    pos = i;
    return line.substr(wordStart, i - wordStart);
}

}  // namespace codeglow
