#include "codeglow/line_converter.h"

#include <algorithm>

#include "codeglow/char_references.h"
#include "highlight/keywords.h"
#include "highlight/token_scanner.h"

namespace codeglow {

void ConvertLine(std::string_view line, HighlightState& state, std::string& out,
                 const Markup& markup) {
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::string_view word = NextToken(line, pos, out, state, markup);
        const KeywordMarkup marked = MarkKeyword(word, state, markup);
        out += marked.before;
        // Of the three bytes with references only & can stand in a word.
        if (std::find(word.begin(), word.end(), '&') == word.end()) {
            out += word;
        } else {
            AppendEscaped(out, line, pos - word.size(), pos, markup);
        }
        out += marked.after;
    }
}

std::string ConvertLine(std::string_view line, HighlightState& state, const Markup& markup) {
    std::string out;
    ConvertLine(line, state, out, markup);
    return out;
}

}  // namespace codeglow
