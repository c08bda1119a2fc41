/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions. The two directions fail
 * differently: ill-formed UTF-8 is refused and leaves an empty result, while UTF-16 with half a
 * surrogate pair is still converted, with U+FFFD for the half and false as the return value.
 */
#include "site/utf16.h"

#include <gtest/gtest.h>

namespace codeglow::site {
namespace {

struct Utf16Case {
    std::string_view utf8;
    std::u16string_view utf16;
};

TEST(Utf16, ConvertsEveryLengthOfSequenceBothWays) {
    // Rows must convert exactly both ways. For U+1F600, taking off 0x10000 leaves 0xF600; its
    // upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
    const Utf16Case cases[] = {
        {"", u""},
        {"unit.pas", u"unit.pas"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e.pas",
         u"Gr\u00FC\u00DFe.pas"},                                           // 2 bytes
        {"\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", u"\u20AC \u65E5\u672C"},  // 3 bytes
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x9F\x98\x80.pas", u"\U0001F600.pas"},  // 4 bytes: a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Utf16Case& c : cases) {
        std::u16string utf16;
        EXPECT_TRUE(Utf16FromUtf8(c.utf8, utf16)) << c.utf8;
        EXPECT_EQ(utf16, c.utf16) << c.utf8;
        std::string utf8;
        EXPECT_TRUE(Utf8FromUtf16(c.utf16, utf8)) << c.utf8;
        EXPECT_EQ(utf8, c.utf8);
    }
}

TEST(Utf16, RefusesUtf8ThatIsNotWellFormed) {
    for (const std::string_view bytes :
         {"caf\xE9.pas", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80z"}) {
        // Filled beforehand, so the check for an empty string proves that a refusal clears old
        // text.
        std::u16string utf16 = u"left over";
        EXPECT_FALSE(Utf16FromUtf8(bytes, utf16)) << testing::PrintToString(std::string(bytes));
        EXPECT_EQ(utf16, u"");
    }
}

TEST(Utf16, ShowsHalfASurrogatePairAsReplacementAndSaysSo) {
    // Here utf16 is the input and utf8 the expected result. In the last row the first D83D meets
    // another high half and is replaced, and the second still pairs with DE00.
    const Utf16Case cases[] = {
        {"a\xEF\xBF\xBDz", u"a\xD800z"},                          // a high half alone
        {"a\xEF\xBF\xBDz", u"a\xDC00z"},                          // a low half alone
        {"\xEF\xBF\xBD", u"\xD83D"},                              // a high half at the end
        {"\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D"},            // the halves the wrong way round
        {"\xEF\xBF\xBD\xF0\x9F\x98\x80", u"\xD83D\xD83D\xDE00"},  // a pair after a half
    };
    for (const Utf16Case& c : cases) {
        std::string utf8;
        EXPECT_FALSE(Utf8FromUtf16(c.utf16, utf8));
        EXPECT_EQ(utf8, c.utf8);
    }
}

}  // namespace
}  // namespace codeglow::site
