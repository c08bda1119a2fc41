#pragma once

#include <string>
#include <string_view>

namespace codeglow {

/// The letter a-z as upper case; every other byte, those above 127 included, unchanged.
constexpr char UpperAsciiChar(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

/// The letter A-Z as lower case; every other byte unchanged.
constexpr char LowerAsciiChar(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

/// Whether a and b are the same text when only the letters A-Z and a-z are told apart
/// without their case, as Pascal compares names.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) {
            return false;
        }
    }
    return true;
}

/// A copy of text in which only the letters a-z become upper case.
std::string UpperAscii(std::string_view text);

/// A copy of text in which only the letters A-Z become lower case.
std::string LowerAscii(std::string_view text);

}  // namespace codeglow
