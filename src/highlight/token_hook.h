#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codeglow/highlight_state.h"

namespace codeglow {

/// What a converter run tells a hook that rides on its scan, and where the hook may add
/// text of its own. A hook is any type with these members; the scan calls them only when
/// kActive is true, so a scan without a hook (NoTokenHook) pays nothing for them.
///
/// - CodeSemicolon(): a ";" in code.
/// - CodeQuote(line, at, opens): the quote at line[at] opens (or closes) a string in code.
/// - CommentOpens(line, at): a comment opens in code, its "{" or "(*" at line[at].
/// - NextCut(): the next offset in the line at which the hook wants to add text inside a
///   run the scan would copy at once, or npos; Cut(out) is called there (or as soon as the
///   scan has passed it) and appends that text.
/// - WordWrites(line, start, end, state, out): the word line[start, end) is about to be
///   written; returns true when the hook wrote it itself (with text of its own inside it),
///   and the scan then writes nothing for it.
/// - WordOpens(line, start, end, state, out): the word line[start, end) is about to be
///   written; returns true when it appended an opening that WordCloses(out) must close.
/// - LineEnds(out): the line is converted; the hook closes what it opened in it.
struct NoTokenHook {
    static constexpr bool kActive = false;
    void CodeSemicolon() {}
    void CodeQuote(std::string_view, std::size_t, bool) {}
    void CommentOpens(std::string_view, std::size_t) {}
    std::size_t NextCut() const { return std::string_view::npos; }
    void Cut(std::string&) {}
    bool WordWrites(std::string_view, std::size_t, std::size_t, const HighlightState&,
                    std::string&) {
        return false;
    }
    bool WordOpens(std::string_view, std::size_t, std::size_t, const HighlightState&,
                   std::string&) {
        return false;
    }
    void WordCloses(std::string&) {}
    void LineEnds(std::string&) {}
};

}  // namespace codeglow
