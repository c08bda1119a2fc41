/*
 * Looks sequences up in a Windows code page and joins the resulting UTF-16 into one code point.
 * The table holds just the code page number, so closing it releases nothing.
 */
#include <windows.h>

#include "site/host_decoding.h"

namespace codeglow::site {

namespace {

bool IsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool OpenHostTable(const LegacyEncoding& encoding, HostTable& table) {
    if (!IsValidCodePage(encoding.codePage)) {
        return false;
    }
    table.codePage = encoding.codePage;
    return true;
}

char32_t HostCharacter(HostTable& table, std::string_view sequence) {
    wchar_t wide[4];
    // An invalid sequence, or output too long for wide, yields 0 units and so ends at
    // kNoCharacter.
    const int units = MultiByteToWideChar(table.codePage, MB_ERR_INVALID_CHARS, sequence.data(),
                                          static_cast<int>(sequence.size()), wide, 4);
    if (units == 1 && !IsHighSurrogate(wide[0]) && !IsLowSurrogate(wide[0])) {
        return static_cast<char32_t>(wide[0]);
    }
    if (units == 2 && IsHighSurrogate(wide[0]) && IsLowSurrogate(wide[1])) {
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) +
               (static_cast<char32_t>(wide[1]) - 0xDC00);
    }
    return kNoCharacter;
}

void CloseHostTable(HostTable& table) {
    table.codePage = 0;
}

}  // namespace codeglow::site
