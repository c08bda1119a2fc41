#pragma once

// The lexer against the highlighter's own scan of the same text: where a name or a string
// starts, which words are bold, what is an asm body. For tests and fuzzers.

#include <string>
#include <string_view>

namespace codeglow::pascal {

/// The first place where the lexer and the highlighter's scan of text (one file, no
/// includes; a UTF-8 byte order mark at its start is dropped first, as the site drops it)
/// disagree, as "line L col C: what", or "" when they agree: every name token lies inside
/// one word the highlighter scans as code, and is a Keyword exactly where that word is
/// bold; no token starts inside a word of an asm body (the "end" that closes it apart) or
/// of a string; every string token starts where the highlighter opens a string and ends
/// where it closes it (or at the end of the text).
std::string ScanDisagreement(std::string_view text);

}  // namespace codeglow::pascal
