#pragma once

#include <cstdint>
#include <string_view>

namespace codeglow::site {

/// The 64-bit FNV-1a hash of text: what the manifest keeps of a file, and what shortened
/// names end with.
inline std::uint64_t ContentHash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    return hash;
}

}  // namespace codeglow::site
