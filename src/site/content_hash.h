#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace codeglow::site {

/// The hash of a text given in pieces: hash, that of the pieces before more, continued.
inline std::uint64_t ContinueContentHash(std::uint64_t hash, std::string_view more) {
    for (char c : more) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    return hash;
}

/// The 64-bit FNV-1a hash of text: what the manifest keeps of a file, and what shortened
/// names end with.
inline std::uint64_t ContentHash(std::string_view text) {
    return ContinueContentHash(0xcbf29ce484222325ull, text);
}

/// A hash as 16 lower-case hex digits: how data files named by a path's hash are named.
inline std::string HexOf(std::uint64_t hash) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) {
        hex[static_cast<std::size_t>(i)] = kDigits[hash & 0xf];
    }
    return hex;
}

}  // namespace codeglow::site
