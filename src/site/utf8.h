#pragma once

#include <string>
#include <string_view>

namespace codeglow::site {

/// True when bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
/// U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

/// The length of the well-formed UTF-8 sequence at the start of bytes, or 0 when there is
/// none there.
std::size_t Utf8SequenceLength(std::string_view bytes);

/// Appends the code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace codeglow::site
