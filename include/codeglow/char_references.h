#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "codeglow/markup.h"

namespace codeglow {

/// True for the three bytes the listing writes as character references: < > &.
bool NeedsReference(char c);

/// Appends the reference for c as markup writes it ("&lt", "&gt" or "&#38" on classic
/// pages). rest is the source text right after c: a classic reference gets a closing ";"
/// only where rest would otherwise continue it, that is a digit or ";" after "&#38", and ";"
/// or the tail of a longer entity name such as "cc;" after "&lt" and "&gt". Any other c is
/// appended unchanged.
void AppendCharReference(std::string& out, char c, std::string_view rest,
                         const Markup& markup = kClassicMarkup);

/// Appends text[from, to) with every < > & replaced by its reference; the look-ahead of
/// each reference may read past `to` into the rest of text.
void AppendEscaped(std::string& out, std::string_view text, std::size_t from, std::size_t to,
                   const Markup& markup = kClassicMarkup);

/// Appends the whole of text with its < > & replaced.
inline void AppendEscaped(std::string& out, std::string_view text,
                          const Markup& markup = kClassicMarkup) {
    AppendEscaped(out, text, 0, text.size(), markup);
}

}  // namespace codeglow
