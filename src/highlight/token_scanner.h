#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"
#include "highlight/scan_rules.h"
#include "highlight/token_hook.h"

namespace codeglow {

/// True for the 21 bytes that separate words: blank , ; : ( ) [ ] { } * / - + < > = | \ ' ".
/// Every other byte, tab, full stop and bytes above 127 included, belongs to words.
inline bool IsDelimiter(char c) {
    return scan_rules::kIsDelimiter[static_cast<unsigned char>(c)];
}

/// Scans one delimiter run and the word after it, starting at pos. Appends the run's
/// markup, in the texts of markup, to prefix: comment and string colouring, a line comment to the
/// end of the line, and references for < > &. Inside a comment every byte belongs to the run.
/// Returns the word as a view into line, its & not yet replaced, and leaves pos at the first byte
/// not consumed. At or past the end of line it appends nothing and returns an empty word.
std::string_view NextToken(std::string_view line, std::size_t& pos, std::string& prefix,
                           HighlightState& state, const Markup& markup = kClassicMarkup);

/// How ScanToken ended: with a word (perhaps empty), or in a line comment.
enum class TokenEnd { Word, LineComment };

/// NextToken for a window of a line that goes on after it: the scan stops at scanEnd, and
/// the bytes after it are only looked at (pairs such as "//", and what follows a reference).
/// A line comment is appended up to scanEnd, without its closing markup, and ends the
/// token with TokenEnd::LineComment; otherwise word receives the word.
TokenEnd ScanToken(std::string_view line, std::size_t& pos, std::size_t scanEnd,
                   std::string& prefix, HighlightState& state, const Markup& markup,
                   std::string_view& word);

/// ScanToken with a hook riding on it (see token_hook.h): the hook hears of semicolons,
/// quotes and comment openings in code, and may add text at offsets it names.
template <class Hook, class Out = std::string>
TokenEnd ScanTokenWith(std::string_view line, std::size_t& pos, std::size_t scanEnd, Out& prefix,
                       HighlightState& state, const Markup& markup, std::string_view& word,
                       Hook& hook) {
    using namespace scan_rules;
    word = {};
    std::size_t i = pos;
    std::size_t limit = scanEnd;
    while (i < scanEnd) {
        if constexpr (Hook::kActive) {
            if (hook.NextCut() <= i) {
                hook.Cut(prefix);
                continue;
            }
            limit = std::min(scanEnd, hook.NextCut());
        }
        const std::size_t runStart = i;
        i = EndOfCopiedRun(std::string_view(line.data(), limit), i, ModeOf(state));
        if (i > runStart) {
            prefix.append(line.data() + runStart, i - runStart);
        }
        if (i == limit) {
            if (limit == scanEnd) {
                break;
            }
            continue;
        }
        const char c = line[i];
        if (!IsDelimiter(c) && !InComment(state)) {
            break;
        }
        if (!ScanSpecialByte(line, i, prefix, state, markup, hook)) {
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

}  // namespace codeglow
