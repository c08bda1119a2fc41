/*
 * Checks how the bytes of a source become UTF-8 text, together with the name of the encoding they
 * were read in. ConfigureDecoder sets up a SourceDecoder, and DecodeSource then returns the text
 * and writes the name to its last argument. Bytes that are valid UTF-8 keep that reading whatever
 * was configured. Other bytes take the configured encoding, the guess made under "auto", or
 * windows-1252 when neither is available. What depends on guessing branches on CanGuessEncoding,
 * so the tests fit builds with and without a detector.
 */
#include "site/source_decoding.h"

#include <gtest/gtest.h>

#include "site/encoding_guess.h"

namespace codeglow::site {
namespace {

struct DecodeCase {
    // The name handed to ConfigureDecoder, in the spelling under test. It has no effect on the
    // result when the bytes are valid UTF-8.
    std::string_view legacy;
    std::string_view bytes;
    std::string_view text;
    // The name DecodeSource must report: "UTF-8", or the list's own spelling even where legacy is
    // an alias.
    std::string_view encoding;
};

TEST(DecodeSource, ShowsUtf8AsItIsAndDecodesEverythingElse) {
    // In "caf\xE9 \x80" the byte E9 has no continuation bytes after it, so the text is not UTF-8
    // and windows-1252 serves: E9 becomes C3 A9, and 80 is the euro sign, E2 82 AC. In the last
    // row 82 A0 is one Shift_JIS character, while the 82 left at the end keeps its number as
    // U+0082, written C2 82.
    const DecodeCase cases[] = {
        {"windows-1252", "x := 1;", "x := 1;", "UTF-8"},
        {"windows-1252", "", "", "UTF-8"},
        {"windows-1252", "\xEF\xBB\xBF{ caf\xC3\xA9 }", "{ caf\xC3\xA9 }", "UTF-8"},
        {"shift_jis", "{ \xE6\x97\xA5 }", "{ \xE6\x97\xA5 }", "UTF-8"},
        {"windows-1252", "{ caf\xE9 \x80 }", "{ caf\xC3\xA9 \xE2\x82\xAC }", "windows-1252"},
        // A byte order mark in text that is not UTF-8 is read as the legacy encoding reads it.
        {"windows-1252", "\xEF\xBB\xBF\xE9", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9", "windows-1252"},
        // Bytes windows-1252 leaves undefined keep their number, as browsers show them.
        {"windows-1252", "a\x81z\x9D", "a\xC2\x81z\xC2\x9D", "windows-1252"},
        // Aliases and names in other letter cases read as the list's name.
        {"ISO-8859-5", "\xB0\xE0", "\xD0\x90\xD1\x80", "iso-8859-5"},
        {"CP866", "\x80\xAE", "\xD0\x90\xD0\xBE", "cp866"},
        {"cp1251", "\xCF", "\xD0\x9F", "windows-1251"},
        // A sequence cut short at the end of a multi-byte encoding.
        {"SHIFT_JIS", "a\x82\xA0\x82", "a\xE3\x81\x82\xC2\x82", "shift_jis"},
    };
    for (const DecodeCase& c : cases) {
        // A new decoder for each case keeps one row's encoding from reaching the next.
        SourceDecoder decoder;
        EXPECT_TRUE(ConfigureDecoder(decoder, c.legacy)) << c.legacy;
        std::string encoding;
        EXPECT_EQ(DecodeSource(decoder, c.bytes, encoding), c.text)
            << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(encoding, c.encoding);
    }
}

TEST(DecodeSource, OneDecoderServesFileAfterFile) {
    SourceDecoder decoder;
    ASSERT_TRUE(ConfigureDecoder(decoder, "koi8-r"));
    std::string encoding;
    // The input is a temporary that dies with this statement, so the result is copied into a
    // string instead of being held as a view.
    const std::string first(DecodeSource(decoder, std::string(5000, '\xC1'), encoding));
    // Byte C1 is a Cyrillic letter in KOI8-R and takes two bytes in UTF-8, so 5000 bytes become
    // 10000. The one-byte inputs after it show that nothing of the long text is left in a later
    // result.
    EXPECT_EQ(first.size(), 10000u);
    EXPECT_EQ(DecodeSource(decoder, "\xF0", encoding), "\xD0\x9F");
    EXPECT_EQ(DecodeSource(decoder, "x", encoding), "x");
    EXPECT_EQ(encoding, "UTF-8");
}

TEST(DecodeSource, ANameOutsideTheListLeavesTheDefault) {
    for (const std::string_view name : {"no-such-encoding", "UTF-16", "iso-8859-16", ""}) {
        SourceDecoder decoder;
        EXPECT_FALSE(ConfigureDecoder(decoder, name)) << name;
        std::string encoding;
        // Byte 80 alone is a stray continuation byte, so it cannot pass as UTF-8. As a euro sign
        // it also tells windows-1252 from ISO-8859-1, where 80 is a control character.
        EXPECT_EQ(DecodeSource(decoder, "\x80", encoding), "\xE2\x82\xAC");
        EXPECT_EQ(encoding, "windows-1252");
    }
}

// Enough Cyrillic in KOI8-R for the detector to be sure.
constexpr std::string_view kKoi8Text =
    "{ \xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2! \xfc\xd4\xcf \xd0\xd2\xcf\xc7\xd2\xc1\xcd\xcd"
    "\xc1 \xce\xc1 \xd1\xda\xd9\xcb\xc5 \xf0\xc1\xd3\xcb\xc1\xcc\xd8. \xf3\xd4\xd2\xcf\xcb\xc1"
    " \xd4\xc5\xcb\xd3\xd4\xc1 \xc4\xcc\xd1 \xd0\xd2\xcf\xd7\xc5\xd2\xcb\xc9. }";
// The first word of the KOI8-R sample in UTF-8, six Cyrillic letters of two bytes each. The cp866
// sample further down starts with the same word.
constexpr std::string_view kPrivet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

TEST(DecodeSource, GuessesTheEncodingPerFileWhereTheBuildCan) {
    EXPECT_EQ(CanGuessEncoding(), CODEGLOW_HAVE_UCHARDET != 0);
    SourceDecoder decoder;
    // Without a detector "auto" is refused like an unknown name, and the decoder stays usable with
    // its default.
    EXPECT_EQ(ConfigureDecoder(decoder, "auto"), CanGuessEncoding());
    std::string encoding;
    const std::string text(DecodeSource(decoder, kKoi8Text, encoding));
    if (!CanGuessEncoding()) {
        EXPECT_EQ(encoding, "windows-1252");
        return;
    }
    EXPECT_EQ(encoding, "koi8-r");
    // The name alone would not show that the bytes were converted by it, so a known word is looked
    // for as well.
    EXPECT_NE(text.find(kPrivet), std::string::npos) << text;
    // Valid UTF-8 never reaches the detector.
    EXPECT_EQ(DecodeSource(decoder, "{ caf\xC3\xA9 }", encoding), "{ caf\xC3\xA9 }");
    EXPECT_EQ(encoding, "UTF-8");
    // The detector's answer for Japanese in EUC-JP is not in the list: the default serves.
    const std::string_view eucJp =
        "{ \xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xa5\xc6\xa5\xad\xa5\xb9\xa5\xc8\xa4\xc7\xa4\xb9\xa1"
        "\xa3\xa4\xb3\xa4\xec\xa4\xcf\xca\xb8\xbb\xfa\xa5\xb3\xa1\xbc\xa5\xc9\xa4\xce\xc8\xbd"
        "\xc4\xea\xa4\xf2\xbb\xee\xa4\xb9\xa4\xbf\xa4\xe1\xa4\xce\xca\xb8\xbe\xcf\xa4\xc7\xa4"
        "\xb9\xa1\xa3 }";
    DecodeSource(decoder, eucJp, encoding);
    // The string still held "UTF-8" from the call before, so this also shows that the fallback
    // writes its name.
    EXPECT_EQ(encoding, "windows-1252");
}

// A long sample and what must come of it. Only a piece of the decoded text is compared, which is
// enough to show that the right table was used.
struct GuessCase {
    std::string_view bytes;
    std::string_view encoding;
    std::string_view holds;  ///< a part of the decoded text
};

// The detector's own names for these (UHC, GB18030, IBM866) are the list's names here.
TEST(DecodeSource, ReadsTheDetectorsAnswersAsTheListsNames) {
    // The test before this one already checks what a build without the detector does, so nothing
    // is lost by skipping.
    if (!CanGuessEncoding()) {
        GTEST_SKIP() << "this build cannot guess";
    }
    const GuessCase cases[] = {
        {"{ \xc0\xcc\xb0\xcd\xc0\xba \xc7\xd1\xb1\xb9\xbe\xee\xb7\xce \xc0\xdb\xbc\xba"
         "\xb5\xc8 \xc7\xc1\xb7\xce\xb1\xd7\xb7\xa5 \xc1\xd6\xbc\xae\xc0\xd4\xb4\xcf\xb4\xd9. "
         "\xb9\xae\xc0\xda \xc0\xce\xc4\xda\xb5\xf9 \xb0\xa8\xc1\xf6\xb8\xa6 \xbd\xc3\xc7\xe8"
         "\xc7\xcf\xb1\xe2 \xc0\xa7\xc7\xd1 \xb9\xae\xc0\xe5\xc0\xd4\xb4\xcf\xb4\xd9. }",
         "euc-kr", "{ \xEC\x9D\xB4\xEA\xB2\x83\xEC\x9D\x80 "},  // "이것은"
        {"{ \xd5\xe2\xca\xc7\xd2\xbb\xb8\xf6\xd3\xc3\xd6\xd0\xce\xc4\xd0\xb4\xb5\xc4\xb3\xcc"
         "\xd0\xf2\xd7\xa2\xca\xcd\xa3\xac\xd3\xc3\xc0\xb4\xb2\xe2\xca\xd4\xd7\xd6\xb7\xfb"
         "\xb1\xe0\xc2\xeb\xb5\xc4\xbc\xec\xb2\xe2\xca\xc7\xb7\xf1\xd5\xfd\xc8\xb7\xa1\xa3"
         "\xce\xd2\xc3\xc7\xd0\xe8\xd2\xaa\xd7\xe3\xb9\xbb\xb6\xe0\xb5\xc4\xce\xc4\xd7\xd6"
         "\xa1\xa3 }",
         "gbk", "{ \xE8\xBF\x99\xE6\x98\xAF"},  // "这是"
        {"{ \x8f\xe0\xa8\xa2\xa5\xe2, \xac\xa8\xe0! \x9d\xe2\xae \xaf\xe0\xae\xa3\xe0\xa0\xac"
         "\xac\xa0 \xad\xa0 \xef\xa7\xeb\xaa\xa5 \x8f\xa0\xe1\xaa\xa0\xab\xec. \x91\xe2\xe0\xae"
         "\xaa\xa0 \xe2\xa5\xaa\xe1\xe2\xa0 \xa4\xab\xef \xaf\xe0\xae\xa2\xa5\xe0\xaa\xa8 \xaa"
         "\xae\xa4\xa8\xe0\xae\xa2\xaa\xa8. }",
         "cp866", kPrivet},
    };
    // One decoder reads all the samples, so the guess has to be made anew for each text and not
    // kept from the one before.
    SourceDecoder decoder;
    ASSERT_TRUE(ConfigureDecoder(decoder, "auto"));
    for (const GuessCase& c : cases) {
        std::string encoding;
        // The view is used up before the next DecodeSource call, so no copy is needed.
        const std::string_view text = DecodeSource(decoder, c.bytes, encoding);
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_NE(text.find(c.holds), std::string_view::npos) << text;
    }
}

}  // namespace
}  // namespace codeglow::site
