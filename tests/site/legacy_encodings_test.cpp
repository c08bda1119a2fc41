/*
 * Checks the table of legacy encodings from three sides: lookup by name, lookup by alias, and the
 * texts that present the names to a user. The first test walks the table itself, so an added entry
 * is covered without a change here, while aliases and refused names are spelled out by hand. The
 * last test strips the man page of its escapes and then searches it, and the string from
 * LegacyEncodingNames, for whole words. An encoding added to the table alone therefore fails until
 * the man page names it too.
 */
#include "site/legacy_encodings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace codeglow::site {
namespace {

TEST(LegacyEncodings, FindsEveryNameOfTheListInAnyLetterCase) {
    std::set<std::string_view> names;
    for (const LegacyEncoding& encoding : LegacyEncodings()) {
        // The second member of insert's result is false for a name already in the set, so a
        // duplicate in the list fails here.
        EXPECT_TRUE(names.insert(encoding.name).second) << encoding.name;
        // Addresses are compared, not names: the lookup must return the list's own entry, not a
        // copy.
        EXPECT_EQ(FindLegacyEncoding(encoding.name), &encoding);
        std::string upper(encoding.name);
        for (char& c : upper) {
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        EXPECT_EQ(FindLegacyEncoding(upper), &encoding) << upper;
        // A two-byte encoding says which bytes lead and which follow; a single-byte one
        // says neither.
        EXPECT_EQ(encoding.leadBytes.empty(), encoding.trailBytes.empty()) << encoding.name;
    }
    EXPECT_EQ(DefaultLegacyEncoding().name, "windows-1252");
}

struct AliasCase {
    std::string_view alias;
    std::string_view name;
};

TEST(LegacyEncodings, TakesTheCommonAliases) {
    const AliasCase cases[] = {
        {"cp1250", "windows-1250"}, {"CP1252", "windows-1252"}, {"cp1258", "windows-1258"},
        {"latin1", "iso-8859-1"},   {"Latin9", "iso-8859-15"},  {"latin5", "iso-8859-9"},
        {"IBM866", "cp866"},        {"ibm437", "cp437"},        {"CP932", "shift_jis"},
        {"cp936", "gbk"},           {"cp950", "big5"},          {"cp949", "euc-kr"},
    };
    for (const AliasCase& c : cases) {
        const LegacyEncoding* found = FindLegacyEncoding(c.alias);
        // An assertion that ends the test, because found is dereferenced on the next line.
        ASSERT_NE(found, nullptr) << c.alias;
        EXPECT_EQ(found->name, c.name) << c.alias;
    }
}

TEST(LegacyEncodings, RefusesEveryOtherName) {
    // Near misses matter most here: "windows-125" and "windows-12520" would pass a lookup by
    // prefix, and the last name has a length of 6 so that its NUL byte counts as part of it.
    const std::string_view refused[] = {
        "",
        "auto",
        "UTF-8",
        "ASCII",
        "windows-125",
        "windows-12520",
        " windows-1252",
        "windows-1252 ",
        "windows_1252",
        "iso-8859-10",
        "iso-8859-11",
        "iso-8859-12",
        "iso-8859-14",
        "iso-8859-16",
        "iso8859-1",
        "latin6",
        "windows-874",
        "euc-jp",
        "gb18030",
        "gb2312",
        "sjis",
        "koi8",
        std::string_view("cp437\0", 6),
    };
    for (const std::string_view name : refused) {
        EXPECT_EQ(FindLegacyEncoding(name), nullptr) << testing::PrintToString(std::string(name));
    }
}

// The text of a man page without its hyphen (\-) and font (\fB) escapes.
std::string ManPageText(const std::string& path) {
    // A file that can't be opened yields an empty string, which the caller has to check for.
    std::ifstream file(path);
    std::stringstream page;
    page << file.rdbuf();
    const std::string source = page.str();
    std::string text;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '-') {
            // Steps onto the hyphen, which is then appended below: "iso\-8859\-1" becomes
            // "iso-8859-1".
            ++i;
        } else if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == 'f') {
            // With the loop's own increment this passes three characters, such as \fB, so the font
            // name must be a single letter.
            i += 2;
            continue;
        }
        text += source[i];
    }
    return text;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// True when text holds name as a whole word: iso-8859-1 is not in "iso-8859-15".
bool HoldsWord(std::string_view text, std::string_view name) {
    for (std::size_t at = text.find(name); at != std::string_view::npos;
         at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        // In "iso-8859-15 iso-8859-1" the search for iso-8859-1 first hits offset 0, where the '5'
        // at offset 10 rejects it, then goes on to offset 12, where the match ends with the text.
        if ((at == 0 || !IsNameChar(text[at - 1])) &&
            (end == text.size() || !IsNameChar(text[end]))) {
            return true;
        }
    }
    return false;
}

TEST(LegacyEncodings, TheMessageAndTheManPageNameTheWholeList) {
    const std::string manPage = ManPageText(CODEGLOW_SOURCE_DIR "/docs/codeglow-site.1");
    ASSERT_FALSE(manPage.empty());
    const std::string names = LegacyEncodingNames();
    for (const LegacyEncoding& encoding : LegacyEncodings()) {
        EXPECT_TRUE(HoldsWord(manPage, encoding.name)) << encoding.name;
        EXPECT_TRUE(HoldsWord(names, encoding.name)) << encoding.name;
    }
    // One comma fewer than there are encodings: together with the loop above this rules out extra
    // names in the message.
    EXPECT_EQ(std::count(names.begin(), names.end(), ','),
              static_cast<std::ptrdiff_t>(LegacyEncodings().size()) - 1);
}

}  // namespace
}  // namespace codeglow::site
