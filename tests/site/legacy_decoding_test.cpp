#include "site/legacy_decoding.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "site/utf8.h"

namespace codeglow::site {
namespace {

std::string Decoded(std::string_view encoding, std::string_view bytes) {
    const LegacyEncoding* found = FindLegacyEncoding(encoding);
    EXPECT_NE(found, nullptr) << encoding;
    std::string out;
    if (found != nullptr) {
        DecodeLegacy(LegacyTableFor(*found), bytes, out);
    }
    return out;
}

// The code points of well-formed UTF-8 text.
std::vector<char32_t> CodePoints(std::string_view text) {
    std::vector<char32_t> points;
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        EXPECT_NE(length, 0u);
        if (length == 0) {
            break;
        }
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        char32_t c = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            c = c << 6 | (byte(i) & 0x3F);
        }
        points.push_back(c);
        text.remove_prefix(length);
    }
    return points;
}

struct LegacyCase {
    std::string_view encoding;
    std::string_view bytes;
    std::string_view text;
};

TEST(LegacyDecoding, DecodesEachEncodingAsWindowsAndTheStandardsDo) {
    const LegacyCase cases[] = {
        {"windows-1252", "caf\xE9 \x80 \x9F", "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"},
        {"windows-1252", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"windows-1250", "\x8A\xE8", "\xC5\xA0\xC4\x8D"},
        {"windows-1251", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
        // Windows' holam haser for vav, which glibc's table lacks.
        {"windows-1255", "\xCA", "\xD6\xBA"},
        // A letter and its point stay two characters: glibc would compose them.
        {"windows-1255", "\xE0\xC8", "\xD7\x90\xD6\xB8"},
        {"windows-1258", "a\xEC", "a\xCC\x81"},
        {"iso-8859-1", "\x80\x9F\xE9", "\xC2\x80\xC2\x9F\xC3\xA9"},
        {"iso-8859-15", "\xA4\xBD", "\xE2\x82\xAC\xC5\x93"},
        // ISO 8859-7:2003, not Windows' older table; 0xAE it leaves undefined.
        {"iso-8859-7", "\xA1\xA2\xA4\xA5\xAA\xAE",
         "\xE2\x80\x98\xE2\x80\x99\xE2\x82\xAC\xE2\x82\xAF\xCD\xBA\xC2\xAE"},
        {"iso-8859-8", "\xAF\xFD\xFE\xE0\xBF", "\xC2\xAF\xE2\x80\x8E\xE2\x80\x8F\xD7\x90\xC2\xBF"},
        {"iso-8859-5", "\xB0\xE0", "\xD0\x90\xD1\x80"},
        {"koi8-r", "\xF0\xD2", "\xD0\x9F\xD1\x80"},
        // Short u, as Windows and browsers read koi8-u, and Ukrainian ie.
        {"koi8-u", "\xAE\xBE\xA4", "\xD1\x9E\xD0\x8E\xD1\x94"},
        {"cp437", "\xB0\xDB\x7F", "\xE2\x96\x91\xE2\x96\x88\x7F"},
        {"cp866", "\x80\xAE", "\xD0\x90\xD0\xBE"},
        {"cp852", "\xA5", "\xC4\x85"},
        {"cp850", "\x9B", "\xC3\xB8"},
    };
    for (const LegacyCase& c : cases) {
        EXPECT_EQ(Decoded(c.encoding, c.bytes), c.text)
            << c.encoding << " " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(LegacyDecoding, ReadsTwoByteEncodingsAsTheirWindowsCodePages) {
    const LegacyCase cases[] = {
        {"shift_jis", "\x82\xA0\x95\x5C", "\xE3\x81\x82\xE8\xA1\xA8"},  // the trail 0x5C
        {"shift_jis", "C:\\dir", "C:\\dir"},                            // 0x5C alone: backslash
        {"shift_jis", "~\xB1\xDF", "~\xEF\xBD\xB1\xEF\xBE\x9F"},        // half-width katakana
        {"shift_jis", "\x81\x5F", "\xEF\xBC\xBC"},                      // full-width backslash
        {"shift_jis", "\x87\x40\xFA\x40", "\xE2\x91\xA0\xE2\x85\xB0"},  // NEC and IBM rows
        {"shift_jis", "a\x82", "a\xC2\x82"},                            // cut at the end
        {"shift_jis", "\x82\x20z", "\xC2\x82 z"},                       // a trail that is none
        {"shift_jis", "\x82\x82\xA0", "\xEF\xBD\x82\xC2\xA0"},          // lead, lead, trail
        {"shift_jis", "\x85\x40", "\xC2\x85@"},                         // an empty row
        {"shift_jis", "\xF0\x40", "\xC3\xB0@"},                         // user-defined
        {"shift_jis", "\x80\xA0\xFD\xFF", "\xC2\x80\xC2\xA0\xC3\xBD\xC3\xBF"},
        {"gbk", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"gbk", "\x80\xFF", "\xE2\x82\xAC\xC3\xBF"},
        {"gbk", "\xA1\xA4\xA1\xAA", "\xC2\xB7\xE2\x80\x94"},
        {"gbk", "\xAA\xA1", "\xC2\xAA\xC2\xA1"},  // user-defined
        {"gbk", "\x81\x7F", "\xC2\x81\x7F"},
        {"big5", "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"big5", "\xA1\x45\xA3\xE1", "\xE2\x80\xA7\xE2\x82\xAC"},
        {"big5", "\xA4\x7F", "\xC2\xA4\x7F"},
        {"big5", "\x80\xFF", "\xC2\x80\xC3\xBF"},
        {"euc-kr", "\xB0\xA1\x81\x41", "\xEA\xB0\x80\xEA\xB0\x82"},  // EUC-KR and beyond
        {"euc-kr", "\xB0\x5B", "\xC2\xB0["},
    };
    for (const LegacyCase& c : cases) {
        EXPECT_EQ(Decoded(c.encoding, c.bytes), c.text)
            << c.encoding << " " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(LegacyDecoding, EveryHostTableIsThere) {
    for (const LegacyEncoding& encoding : LegacyEncodings()) {
        EXPECT_TRUE(HostHasTable(encoding)) << encoding.name;
        EXPECT_TRUE(LegacyTableFor(encoding).fromHost) << encoding.name;
    }
}

// Each of the 256 bytes decodes to one character, none of them private-use; the rules for
// ASCII and the C1 controls hold whatever the host's table says.
TEST(LegacyDecoding, EveryByteOfASingleByteEncodingIsACharacterOfItsOwn) {
    for (const LegacyEncoding& encoding : LegacyEncodings()) {
        if (IsDoubleByte(encoding)) {
            continue;
        }
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char one = static_cast<char>(byte);
            const std::vector<char32_t> points =
                CodePoints(Decoded(encoding.name, std::string_view(&one, 1)));
            ASSERT_EQ(points.size(), 1u) << encoding.name << " " << byte;
            EXPECT_FALSE(points[0] >= 0xE000 && points[0] <= 0xF8FF) << encoding.name;
            if (byte < 0x80 || (encoding.c1Controls && byte < 0xA0)) {
                EXPECT_EQ(points[0], byte) << encoding.name;
            }
        }
    }
}

// A lead byte and the byte after it make one character, or the lead byte stands for
// itself and the byte after it is read afresh; never anything private-use.
TEST(LegacyDecoding, EveryPairIsOneCharacterOrBothBytesKept) {
    for (const LegacyEncoding& encoding : LegacyEncodings()) {
        if (!IsDoubleByte(encoding)) {
            continue;
        }
        const LegacyTable& table = LegacyTableFor(encoding);
        std::size_t characters = 0;
        for (unsigned lead = 0x80; lead < 256; ++lead) {
            if (table.bytes[lead] != kLeadByte) {
                continue;
            }
            for (unsigned trail = 0; trail < 256; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const std::vector<char32_t> points =
                    CodePoints(Decoded(encoding.name, std::string_view(pair, 2)));
                ASSERT_FALSE(points.empty());
                for (const char32_t c : points) {
                    ASSERT_FALSE(c >= 0xE000 && c <= 0xF8FF) << encoding.name;
                }
                if (points.size() == 1) {
                    ++characters;
                    continue;
                }
                ASSERT_EQ(points[0], lead) << encoding.name << " " << lead << " " << trail;
                const std::vector<char32_t> rest =
                    CodePoints(Decoded(encoding.name, std::string_view(pair + 1, 1)));
                ASSERT_EQ(std::vector<char32_t>(points.begin() + 1, points.end()), rest)
                    << encoding.name << " " << lead << " " << trail;
            }
        }
        // The tables are those of whole scripts, not of a few characters.
        EXPECT_GT(characters, 5000u) << encoding.name;
    }
}

TEST(LegacyDecoding, ThreadsShareOneTable) {
    const LegacyEncoding& gbk = *FindLegacyEncoding("gbk");
    std::vector<const LegacyTable*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = &LegacyTableFor(gbk); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const LegacyTable* table : seen) {
        EXPECT_EQ(table, seen[0]);
    }
    EXPECT_EQ(Decoded("gbk", "\xC4\xE3"), "\xE4\xBD\xA0");
}

}  // namespace
}  // namespace codeglow::site
