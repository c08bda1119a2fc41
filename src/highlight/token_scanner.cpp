/*
 * Runs the scanner template without a caller's hook, either on a window of a line or on the whole
 * line, treated as a window that ends at line.size().
 */
#include "highlight/token_scanner.h"

namespace codeglow {

TokenEnd ScanToken(std::string_view line, std::size_t& pos, std::size_t scanEnd,
                   std::string& prefix, HighlightState& state, const Markup& markup,
                   std::string_view& word) {
    NoTokenHook none;
    return ScanTokenWith(line, pos, scanEnd, prefix, state, markup, word, none);
}

std::string_view NextToken(std::string_view line, std::size_t& pos, std::string& prefix,
                           HighlightState& state, const Markup& markup) {
    if (pos >= line.size()) {
        return {};
    }
    std::string_view word;
    if (ScanToken(line, pos, line.size(), prefix, state, markup, word) == TokenEnd::LineComment) {
        // The scan leaves a line comment's markup open, since a window may end before its line;
        // here the line is complete.
        prefix += markup.commentClose;
    }
    return word;
}

}  // namespace codeglow
