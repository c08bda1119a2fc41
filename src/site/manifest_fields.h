/*
 * Writes the fields of a manifest line and reads them back. AppendField and AppendNumber add a
 * field's text to a line, and the caller adds the blanks between fields. On the way back
 * SplitFields cuts the line first, then DecodeField, ParseNumber or ParseHex turns a part into a
 * value and returns false on malformed text. Decoding has to come after splitting, because a
 * decoded name may itself hold blanks.
 */
#pragma once

// The fields of the manifest's lines: names percent-encoded where they hold blanks, control
// bytes or "%", numbers in decimal or hexadecimal, fields split at blanks.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace codeglow::site::manifest_fields {

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

inline bool NeedsEncoding(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '%';
}

// Bytes from 0x80 up pass unchanged, so UTF-8 names stay as they are. An empty field adds nothing.
inline void AppendField(std::string& out, std::string_view field) {
    if (std::none_of(field.begin(), field.end(), NeedsEncoding)) {
        out += field;
        return;
    }
    for (char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
}

// Takes capitals only, as kHexDigits has them, so "%2f" is refused.
inline int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

inline bool DecodeField(std::string_view field, std::string& out) {
    if (field.find('%') == std::string_view::npos) {
        out.assign(field);
        return true;
    }
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Both digits must be there: in "a%4" the "%" is at 1, and 1 + 2 reaches the size 3.
        if (i + 2 >= field.size()) {
            return false;
        }
        const int high = HexValue(field[i + 1]);
        const int low = HexValue(field[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

template <typename Number>
inline void AppendNumber(std::string& out, Number value) {
    // A 64-bit number takes at most 20 characters in decimal, sign included.
    char text[24];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

inline bool ParseHex(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// The end check refuses text with anything after the number, such as "12x"; empty or overflowing
// text fails through error.
template <typename Number>
inline bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The fields of a line, split at each blank (fields never hold blanks themselves); a line
// of more fields than a manifest line has gets one field too many, so it is refused.
struct Fields {
    std::array<std::string_view, 8> parts{};
    std::size_t size = 0;

    std::string_view operator[](std::size_t i) const { return parts[i]; }
};

// The parts are views into line, which must outlive them. Two blanks in a row give an empty field
// between them, and an empty line gives one empty field.
inline Fields SplitFields(std::string_view line) {
    Fields fields;
    std::size_t start = 0;
    while (start <= line.size() && fields.size < fields.parts.size()) {
        const std::size_t blank = line.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? line.size() : blank;
        fields.parts[fields.size++] = line.substr(start, end - start);
        start = end + 1;
    }
    return fields;
}

}  // namespace codeglow::site::manifest_fields
