#include "site/site_paths.h"

#include <gtest/gtest.h>

#include "site/site_html.h"

namespace codeglow::site {
namespace {

struct NameCase {
    std::string_view name;
    std::string_view href;
    std::string_view text;
};

// No name can end an attribute, start a query or fragment, read as a scheme, or inject
// markup into the text.
TEST(AppendHref, PercentEncodesAndAppendNameTextEscapes) {
    const NameCase cases[] = {
        {"plain-name_1.pas", "plain-name_1.pas", "plain-name_1.pas"},
        {"dir/sub/x.pas", "dir/sub/x.pas", "dir/sub/x.pas"},
        {"with blank.pas", "with%20blank.pas", "with blank.pas"},
        {"a#b?c%d&e.pas", "a%23b%3Fc%25d%26e.pas", "a#b?c%d&amp;e.pas"},
        {"<i>\"q\"'s.pas", "%3Ci%3E%22q%22%27s.pas", "&lt;i&gt;&quot;q&quot;&#39;s.pas"},
        {"c:x.pas", "c%3Ax.pas", "c:x.pas"},
        {"caf\xC3\xA9.pas", "caf%C3%A9.pas", "caf\xC3\xA9.pas"},
        {"caf\xE9.pas", "caf%E9.pas", "caf\xEF\xBF\xBD.pas"},  // not UTF-8: U+FFFD in the text
        {"tab\there", "tab%09here", "tab\xEF\xBF\xBDhere"},
    };
    for (const NameCase& c : cases) {
        std::string href;
        AppendHref(href, c.name);
        EXPECT_EQ(href, c.href) << c.name;
        std::string text;
        AppendNameText(text, c.name);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(SitePaths, SplitAndJoinPartsOfPaths) {
    EXPECT_EQ(DepthOf("x.pas"), 0u);
    EXPECT_EQ(DepthOf("a/b/x.pas"), 2u);
    EXPECT_EQ(UpToTop(0), "");
    EXPECT_EQ(UpToTop(2), "../../");
    EXPECT_EQ(DirectoryOf("a/b/x.pas"), "a/b");
    EXPECT_EQ(DirectoryOf("x.pas"), "");
    EXPECT_EQ(NameOf("a/b/x.pas"), "x.pas");
    EXPECT_EQ(NameOf("x.pas"), "x.pas");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_EQ(JoinPath("a/b", "x"), "a/b/x");
}

struct CrumbCase {
    std::string_view directory;
    std::string_view file;
    std::string_view expected;
};

TEST(AppendBreadcrumbs, LinksEveryLevelRelatively) {
    const CrumbCase cases[] = {
        {"", "", "<nav class=\"path\"><a href=\"index.html\">top</a></nav>\n"},
        {"", "x.pas",
         "<nav class=\"path\"><a href=\"index.html\">top</a> / "
         "<a href=\"x.pas.html\">x.pas</a></nav>\n"},
        {"a/b", "",
         "<nav class=\"path\"><a href=\"../../index.html\">top</a> / "
         "<a href=\"../index.html\">a</a> / <a href=\"index.html\">b</a></nav>\n"},
        {"a/b c", "x y.pas",
         "<nav class=\"path\"><a href=\"../../index.html\">top</a> / "
         "<a href=\"../index.html\">a</a> / <a href=\"index.html\">b c</a> / "
         "<a href=\"x%20y.pas.html\">x y.pas</a></nav>\n"},
    };
    for (const CrumbCase& c : cases) {
        std::string out;
        AppendBreadcrumbs(out, "top", c.directory, c.file);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(SiteHtml, WritesCountsAndSizesForPeople) {
    const std::pair<std::uint64_t, std::string_view> counts[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {5332766, "5,332,766"}};
    for (const auto& [count, text] : counts) {
        std::string out;
        AppendCount(out, count);
        EXPECT_EQ(out, text);
    }
    const std::pair<std::uint64_t, std::string_view> sizes[] = {
        {0, "0 B"},          {1023, "1,023 B"},        {1024, "1.0 KiB"},
        {48026, "46.9 KiB"}, {208869940, "199.2 MiB"}, {5ull << 30, "5.0 GiB"}};
    for (const auto& [bytes, text] : sizes) {
        std::string out;
        AppendSize(out, bytes);
        EXPECT_EQ(out, text);
    }
}

}  // namespace
}  // namespace codeglow::site

namespace codeglow::site {
namespace {

// A page's name with its temporary's ".tmp" fits in 255 bytes: names that fit keep
// name + ".html"; longer ones are cut at a character boundary and end with a hash of the
// whole name, so two names that share their first 229 bytes still get two pages.
TEST(PageNameOf, KeepsNamesThatFitAndShortensTheOthersTheSameWayEverywhere) {
    EXPECT_EQ(PageNameOf("x.pas"), "x.pas.html");
    EXPECT_EQ(PagePathOf("a/b/x.pas"), "a/b/x.pas.html");
    const std::string fits = std::string(246, 'f');  // + ".html" + ".tmp" = 255
    EXPECT_EQ(PageNameOf(fits), fits + ".html");

    const std::string longer = std::string(247, 'g');
    const std::string shortened = PageNameOf(longer);
    EXPECT_EQ(shortened.size() + 4, 255u) << shortened;
    EXPECT_TRUE(shortened.starts_with(std::string(229, 'g') + "~")) << shortened;
    EXPECT_TRUE(shortened.ends_with(".html"));
    EXPECT_EQ(PageNameOf(longer), shortened);  // the same every time
    EXPECT_NE(PageNameOf(longer + "h"), shortened);
    EXPECT_EQ(PagePathOf("d/" + longer), "d/" + shortened);

    // A two-byte character across the cut is left out whole.
    const std::string accented = std::string(228, 'a') + "\xC3\xA9" + std::string(30, 'z');
    const std::string cut = PageNameOf(accented);
    EXPECT_TRUE(cut.starts_with(std::string(228, 'a') + "~")) << cut;
    EXPECT_LE(cut.size() + 4, 255u);
}

}  // namespace
}  // namespace codeglow::site
