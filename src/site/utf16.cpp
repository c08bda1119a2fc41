/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Towards UTF-16 the first malformed
 * sequence ends the work with an empty result; towards UTF-8 a lone surrogate is replaced and the
 * rest is still converted.
 */
#include "site/utf16.h"

#include "site/utf8.h"

namespace codeglow::site {

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point of the well-formed sequence of length bytes at the start of bytes.
char32_t DecodeSequence(std::string_view bytes, std::size_t length) {
    // Indexed by length, these masks strip the length marker from the lead byte. E2 82 AC gives 2,
    // then 0x82, then 0x20AC.
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t codePoint = static_cast<unsigned char>(bytes[0]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    }
    return codePoint;
}

}  // namespace

bool Utf16FromUtf8(std::string_view utf8, std::u16string& utf16) {
    utf16.clear();
    // Enough for any input: one to three bytes become one unit, four become two.
    utf16.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t length = Utf8SequenceLength(utf8.substr(i));
        if (length == 0) {
            utf16.clear();
            return false;
        }
        const char32_t codePoint = DecodeSequence(utf8.substr(i), length);
        if (codePoint < 0x10000) {
            utf16 += static_cast<char16_t>(codePoint);
        } else {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
            // DE00.
            utf16 += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return true;
}

bool Utf8FromUtf16(std::u16string_view utf16, std::string& utf8) {
    utf8.clear();
    utf8.reserve(utf16.size());
    bool whole = true;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
            AppendUtf8(utf8, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                 (static_cast<char32_t>(utf16[i + 1]) - 0xDC00));
            // The low half is used up; visited again, it would count as lone.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(utf8, U'\uFFFD');
            whole = false;
        } else {
            AppendUtf8(utf8, unit);
        }
    }
    return whole;
}

}  // namespace codeglow::site
