/*
 * Walks converted HTML from left to right and rebuilds the plain text: a known tag is skipped, a
 * character reference adds one character, and other characters are copied as they stand. The two
 * helpers return how many characters they consumed, with 0 meaning failure, so the main loop
 * advances by that count and stops at the first piece it cannot read.
 */
#include "listing_decoder.h"

namespace codeglow::test {

namespace {

// No entry is a prefix of another, so their order is free and the first match in TagLength is the
// only one.
constexpr std::string_view kTags[] = {
    "<FONT COLOR=NAVY><I>",
    "</I></FONT>",
    "<FONT COLOR=BLUE>",
    "<FONT COLOR=GREEN>",
    "</FONT>",
    "<B>",
    "</B>",
};

// Every HTML entity name that begins with "lt" or "gt", as a browser matches them.
constexpr std::string_view kNames[] = {
    "lt",      "lt;",      "ltcc;",      "ltcir;",      "ltdot;",   "lthree;",  "ltimes;",
    "ltlarr;", "ltquest;", "ltrPar;",    "ltri;",       "ltrie;",   "ltrif;",   "gt",
    "gt;",     "gtcc;",    "gtcir;",     "gtdot;",      "gtlPar;",  "gtquest;", "gtrapprox;",
    "gtrarr;", "gtrdot;",  "gtreqless;", "gtreqqless;", "gtrless;", "gtrsim;",
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decodes the reference at the start of html ("&..."); returns its length, or 0.
std::size_t DecodeReference(std::string_view html, std::string& text, std::string& problem) {
    if (html.starts_with("&#")) {
        std::size_t end = 2;
        unsigned long value = 0;
        // The bound on value ends the loop before a long run of digits can overflow it. "&#381" is
        // read whole as 381 and so is refused below.
        while (end < html.size() && IsDigit(html[end]) && value < 0x110000) {
            value = value * 10 + static_cast<unsigned long>(html[end] - '0');
            ++end;
        }
        if (end == 2 || value != 38) {
            problem = "reference read as another character: " + std::string(html.substr(0, end));
            return 0;
        }
        text += '&';
        // A closing ";" is consumed when present: "&#38;1" uses 5 characters, "&#38y" uses 4.
        return end < html.size() && html[end] == ';' ? end + 1 : end;
    }
    std::string_view longest;
    for (std::string_view name : kNames) {
        // "&ltcc;" matches "ltcc;" rather than "lt" and is refused, while "&ltri" without its ";"
        // matches "lt" alone.
        if (html.substr(1).starts_with(name) && name.size() > longest.size()) {
            longest = name;
        }
    }
    if (longest.empty()) {
        problem = "an & that begins no reference: " + std::string(html.substr(0, 12));
        return 0;
    }
    if (longest != "lt" && longest != "lt;" && longest != "gt" && longest != "gt;") {
        problem = "reference read as another character: &" + std::string(longest);
        return 0;
    }
    text += longest[0] == 'l' ? '<' : '>';
    return 1 + longest.size();
}

// The length of the converter tag at the start of html, or 0.
std::size_t TagLength(std::string_view html) {
    for (std::string_view tag : kTags) {
        if (html.starts_with(tag)) {
            return tag.size();
        }
    }
    return 0;
}

}  // namespace

// problem is written on failure only and is not cleared here. After a false return, text holds
// what was decoded before the bad piece.
bool DecodeListing(std::string_view html, std::string& text, std::string& problem) {
    text.clear();
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        std::size_t used = 1;
        if (c == '<') {
            used = TagLength(html.substr(i));
            if (used == 0) {
                problem = "a < that begins no tag: " + std::string(html.substr(i, 24));
                return false;
            }
        } else if (c == '&') {
            used = DecodeReference(html.substr(i), text, problem);
            if (used == 0) {
                return false;
            }
        } else {
            text += c;
        }
        i += used;
    }
    return true;
}

}  // namespace codeglow::test
