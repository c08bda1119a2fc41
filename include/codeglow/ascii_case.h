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

/// A copy of text in which only the letters a-z become upper case.
std::string UpperAscii(std::string_view text);

/// A copy of text in which only the letters A-Z become lower case.
std::string LowerAscii(std::string_view text);

}  // namespace codeglow
