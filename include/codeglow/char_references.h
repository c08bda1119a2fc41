#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace codeglow {

/// True for the three bytes the listing writes as character references: < > &.
bool NeedsReference(char c);

/// Appends the reference for c ("&lt", "&gt" or "&#38"). rest is the source text right
/// after c: the reference gets a closing ";" only where rest would otherwise continue it,
/// that is a digit or ";" after "&#38", and ";" or the tail of a longer entity name such as
/// "cc;" after "&lt" and "&gt". Any other c is appended unchanged.
void AppendCharReference(std::string& out, char c, std::string_view rest);

/// Appends text[from, to) with every < > & replaced by its reference; the look-ahead of
/// each reference may read past `to` into the rest of text.
void AppendEscaped(std::string& out, std::string_view text, std::size_t from, std::size_t to);

/// Appends the whole of text with its < > & replaced.
inline void AppendEscaped(std::string& out, std::string_view text) {
    AppendEscaped(out, text, 0, text.size());
}

}  // namespace codeglow
