#include "site/source_decoding.h"

#include <gtest/gtest.h>

namespace codeglow::site {
namespace {

struct DecodeCase {
    std::string_view legacy;
    std::string_view bytes;
    std::string_view text;
    std::string_view encoding;
};

TEST(DecodeSource, ShowsUtf8AsItIsAndDecodesEverythingElse) {
    const DecodeCase cases[] = {
        {"windows-1252", "x := 1;", "x := 1;", "UTF-8"},
        {"windows-1252", "\xEF\xBB\xBF{ caf\xC3\xA9 }", "{ caf\xC3\xA9 }", "UTF-8"},
        {"windows-1252", "{ caf\xE9 \x80 }", "{ caf\xC3\xA9 \xE2\x82\xAC }", "windows-1252"},
        // Bytes windows-1252 leaves undefined keep their number, as browsers show them.
        {"windows-1252", "a\x81z\x9D", "a\xC2\x81z\xC2\x9D", "windows-1252"},
        {"ISO-8859-5", "\xB0\xE0", "\xD0\x90\xD1\x80", "ISO-8859-5"},
        {"CP866", "\x80\xAE", "\xD0\x90\xD0\xBE", "CP866"},
        // A sequence cut short at the end of a multi-byte encoding.
        {"SHIFT_JIS", "a\x82\xA0\x82", "a\xE3\x81\x82\xC2\x82", "SHIFT_JIS"},
    };
    for (const DecodeCase& c : cases) {
        SourceDecoder decoder;
        ConfigureDecoder(decoder, c.legacy);
        std::string encoding;
        EXPECT_EQ(DecodeSource(decoder, c.bytes, encoding), c.text)
            << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(encoding, c.encoding);
    }
}

TEST(DecodeSource, GuessesTheEncodingPerFile) {
    SourceDecoder decoder;
    ConfigureDecoder(decoder, "auto");
    std::string encoding;
    // Enough Cyrillic in KOI8-R for the detector to be sure.
    const std::string koi8 =
        "{ \xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2! \xfc\xd4\xcf \xd0\xd2\xcf\xc7\xd2\xc1\xcd\xcd"
        "\xc1 \xce\xc1 \xd1\xda\xd9\xcb\xc5 \xf0\xc1\xd3\xcb\xc1\xcc\xd8. \xf3\xd4\xd2\xcf\xcb\xc1"
        " \xd4\xc5\xcb\xd3\xd4\xc1 \xc4\xcc\xd1 \xd0\xd2\xcf\xd7\xc5\xd2\xcb\xc9. }";
    const std::string_view text = DecodeSource(decoder, koi8, encoding);
    EXPECT_NE(encoding, "windows-1252");
    EXPECT_NE(text.find("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string_view::npos)
        << encoding;  // "Привет"
    // Valid UTF-8 never reaches the detector.
    EXPECT_EQ(DecodeSource(decoder, "{ caf\xC3\xA9 }", encoding), "{ caf\xC3\xA9 }");
    EXPECT_EQ(encoding, "UTF-8");
}

TEST(IsKnownEncoding, AsksIconv) {
    EXPECT_TRUE(IsKnownEncoding("windows-1252"));
    EXPECT_TRUE(IsKnownEncoding("KOI8-R"));
    EXPECT_FALSE(IsKnownEncoding("no-such-encoding"));
}

}  // namespace
}  // namespace codeglow::site
