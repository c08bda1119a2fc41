#pragma once

// Numbers packed seven bits a byte, lowest first, the high bit set on every byte but the
// last: what the hover and references data keep of millions of names until the pages are
// all written, mostly small differences of one or two bytes each.

#include <cstdint>
#include <string>
#include <string_view>

namespace codeglow::site {

inline void AppendPacked(std::string& out, std::uint32_t number) {
    while (number >= 0x80) {
        out += static_cast<char>((number & 0x7f) | 0x80);
        number >>= 7;
    }
    out += static_cast<char>(number);
}

/// Reads the number at at in packed (as AppendPacked wrote it) and moves at past it.
inline std::uint32_t ReadPacked(std::string_view packed, std::size_t& at) {
    std::uint32_t number = 0;
    for (unsigned shift = 0; at < packed.size() && shift < 35; shift += 7) {
        const auto byte = static_cast<unsigned char>(packed[at++]);
        number |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    return number;
}

}  // namespace codeglow::site
