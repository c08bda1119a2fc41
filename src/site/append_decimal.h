#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace codeglow::site {

/// Appends number in decimal digits, as pages and data files write counts and lines.
inline void AppendDecimal(std::string& out, std::uint64_t number) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, end);
}

}  // namespace codeglow::site
