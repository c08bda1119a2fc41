#include "codeglow/line_converter.h"

#include <algorithm>

#include "codeglow/char_references.h"
#include "highlight/keywords.h"
#include "highlight/token_scanner.h"

namespace codeglow {

void ConvertLine(std::string_view line, HighlightState& state, std::string& out) {
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::string_view word = NextToken(line, pos, out, state);
        const KeywordMarkup markup = MarkKeyword(word, state);
        out += markup.before;
        // Of the three bytes with references only & can stand in a word.
        if (std::find(word.begin(), word.end(), '&') == word.end()) {
            out += word;
        } else {
            AppendEscaped(out, line, pos - word.size(), pos);
        }
        out += markup.after;
    }
}

std::string ConvertLine(std::string_view line, HighlightState& state) {
    std::string out;
    ConvertLine(line, state, out);
    return out;
}

}  // namespace codeglow
