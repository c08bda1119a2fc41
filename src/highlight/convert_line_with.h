#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "codeglow/char_references.h"
#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"
#include "highlight/keywords.h"
#include "highlight/token_scanner.h"

namespace codeglow {

/// True when text holds an &, the one byte with a reference that can stand in a word. Asked
/// once for a line, so most words need no look for it.
inline bool HasAmpersand(std::string_view text) {
    return std::memchr(text.data(), '&', text.size()) != nullptr;
}

/// Appends line[start, end), a word, with the keyword markup MarkKeyword gives it.
/// lineHasAmpersand: whether the line holds an & at all.
template <class Out>
void AppendWord(std::string_view line, std::size_t start, std::size_t end, HighlightState& state,
                Out& out, const Markup& markup, bool lineHasAmpersand) {
    const std::string_view word(line.data() + start, end - start);
    const KeywordMarkup marked = MarkKeyword(word, state, markup);
    if (!marked.before.empty()) {
        out += marked.before;
    }
    if (!lineHasAmpersand || std::find(word.begin(), word.end(), '&') == word.end()) {
        out += word;
    } else {
        AppendEscaped(out, line, start, end, markup);
    }
    if (!marked.after.empty()) {
        out += marked.after;
    }
}

/// ConvertLine with a hook riding on the scan (see token_hook.h): the same bytes as
/// ConvertLine, plus whatever the hook adds around words and inside comments.
/// Out is std::string, or NullOutput for a scan that only feeds its hook.
template <class Hook, class Out>
void ConvertLineWith(std::string_view line, HighlightState& state, Out& out, const Markup& markup,
                     Hook& hook) {
    std::size_t pos = 0;
    const bool hasAmpersand = HasAmpersand(line);
    while (pos < line.size()) {
        std::string_view word;
        if (ScanTokenWith(line, pos, line.size(), out, state, markup, word, hook) ==
            TokenEnd::LineComment) {
            out += markup.commentClose;
        }
        const std::size_t start = pos - word.size();
        if constexpr (Hook::kActive) {
            if (!word.empty() && hook.WordWrites(line, start, pos, state, out)) {
                continue;
            }
            const bool opened = !word.empty() && hook.WordOpens(line, start, pos, state, out);
            AppendWord(line, start, pos, state, out, markup, hasAmpersand);
            if (opened) {
                hook.WordCloses(out);
            }
        } else {
            AppendWord(line, start, pos, state, out, markup, hasAmpersand);
        }
    }
    if constexpr (Hook::kActive) {
        hook.LineEnds(out);
    }
}

}  // namespace codeglow
