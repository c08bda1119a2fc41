#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"

namespace codeglow {

/// True for the 21 bytes that separate words: blank , ; : ( ) [ ] { } * / - + < > = | \ ' ".
/// Every other byte, tab, full stop and bytes above 127 included, belongs to words.
bool IsDelimiter(char c);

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

}  // namespace codeglow
