#pragma once

#include <string>
#include <string_view>

// Names cross between the program, which holds them in UTF-8, and Windows, whose file
// functions take and give UTF-16.
namespace codeglow::site {

/// utf8 as UTF-16 in utf16; false, with utf16 left empty, when utf8 is not well-formed.
bool Utf16FromUtf8(std::string_view utf8, std::u16string& utf16);

/// utf16 as UTF-8 in utf8; false when it holds a surrogate without its other half, which
/// UTF-8 cannot hold: utf8 then shows each as U+FFFD, a name for messages only.
bool Utf8FromUtf16(std::u16string_view utf16, std::string& utf8);

}  // namespace codeglow::site
