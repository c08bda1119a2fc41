/*
 * Checks the UTF-8 validator against well-formed and ill-formed byte strings, and the encoder that
 * appends one code point at a time. The last test joins the two by validating what the encoder
 * wrote.
 */
#include "site/utf8.h"

#include <gtest/gtest.h>

namespace codeglow::site {
namespace {

struct Utf8Case {
    std::string_view bytes;
    bool valid;
};

TEST(IsValidUtf8, AcceptsWellFormedTextAndRefusesEverythingElse) {
    // The refused rows have the right shape but a forbidden value, or a broken shape. C0 AF would
    // give 2F, which fits in one byte; ED A0 80 would give D800, and F4 90 80 80 would give
    // 110000, one past the last code point.
    const Utf8Case cases[] = {
        {"", true},
        {"plain ASCII text, longer than eight bytes", true},
        {"\xEF\xBB\xBFunit x;", true},                        // byte order mark
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},  // 2, 3 and 4 bytes
        {"\xF4\x8F\xBF\xBF", true},                           // U+10FFFF
        {"\xED\x9F\xBF", true},                               // U+D7FF
        {"caf\xE9", false},                                   // windows-1252
        {"\xC3", false},                                      // cut short
        {"abcdefgh\xE2\x82", false},                          // cut short after the fast path
        {"\xC0\xAF", false},                                  // overlong
        {"\xE0\x80\xAF", false},                              // overlong
        {"\xF0\x80\x80\xAF", false},                          // overlong
        {"\xED\xA0\x80", false},                              // surrogate
        {"\xF4\x90\x80\x80", false},                          // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},      // lone continuation
        {"\xC3\x28", false},  // bad continuation
        {"\xFF", false},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(AppendUtf8, WritesEachLengthOfSequence) {
    std::string out;
    // The string is not cleared between calls, so this also checks that earlier output is kept: 1
    // + 2 + 3 + 4 bytes.
    for (char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) {
        AppendUtf8(out, c);
    }
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_TRUE(IsValidUtf8(out));
}

}  // namespace
}  // namespace codeglow::site
