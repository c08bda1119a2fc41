/*
 * Feeds a hand-made file list to MakeIndexes and checks the directory indexes that come back:
 * their order, links, escaping and totals. AllIndexes collects the pages from the threads and
 * sorts them by index, so the checks can go by position. Find yields where a text stands in a
 * page, which turns order on the page into a comparison of numbers. The name order, NameLess, is
 * tested by itself.
 */
#include "site/site_index.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "site/source_tree.h"

namespace codeglow::site {
namespace {

// A missing text fails the test but does not stop it; the npos returned then is larger than any
// position.
std::size_t Find(const std::string& html, std::string_view text) {
    const std::size_t at = html.find(text);
    EXPECT_NE(at, std::string::npos) << "missing: " << text;
    return at;
}

// Every index MakeIndexes made, in its order, whichever thread made it.
std::vector<IndexPage> AllIndexes(const std::vector<IndexedFile>& files, unsigned jobs) {
    std::map<std::size_t, IndexPage> made;
    std::mutex lock;
    // The callback captures nothing, so the map and its mutex reach it through the void pointer;
    // both are locals here and must outlive the last call.
    struct Context {
        std::map<std::size_t, IndexPage>& made;
        std::mutex& lock;
    } context{made, lock};
    const std::size_t count = MakeIndexes(
        "tree", files, jobs, false,
        [](void* into, std::size_t index, const IndexPage& page) {
            Context& context = *static_cast<Context*>(into);
            const std::lock_guard<std::mutex> guard(context.lock);
            EXPECT_TRUE(context.made.emplace(index, page).second) << "made twice: " << index;
        },
        &context);
    EXPECT_EQ(made.size(), count);
    std::vector<IndexPage> pages;
    for (auto& [index, page] : made) {
        pages.push_back(std::move(page));
    }
    return pages;
}

TEST(MakeIndexes, ListsSubdirectoriesThenFilesSortedWithTotals) {
    const std::vector<IndexedFile> files = {
        {"b.pas", 10, 1, true, ""},         {"A.pas", 2048, 20, true, ""},
        {"sub/deep/z.inc", 5, 2, true, ""}, {"sub/<x>.pas", 7, 3, false, "Permission denied"},
        {"Lib/y.pp", 1, 1, true, ""},
    };
    const std::vector<IndexPage> pages = AllIndexes(files, 3);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].directory, "");
    EXPECT_EQ(pages[1].directory, "Lib");
    EXPECT_EQ(pages[2].directory, "sub");
    EXPECT_EQ(pages[3].directory, "sub/deep");

    const std::string& top = pages[0].html;
    EXPECT_LT(Find(top, "href=\"Lib/index.html\""), Find(top, "href=\"sub/index.html\""));
    EXPECT_LT(Find(top, "href=\"sub/index.html\""), Find(top, "href=\"A.pas.html\""));
    EXPECT_LT(Find(top, "href=\"A.pas.html\""), Find(top, "href=\"b.pas.html\""));
    // 2,071 bytes show as 2.0 KiB. The file that failed is counted too: without its 3 lines the
    // total would be 24.
    Find(top, "5 files · 27 lines · 2.0 KiB · <span class=\"failed\">1 not converted</span>");
    Find(top, "<link rel=\"stylesheet\" href=\"codeglow.css\">");

    const std::string& sub = pages[2].html;
    Find(sub, "<link rel=\"stylesheet\" href=\"../codeglow.css\">");
    Find(sub, "<td>&lt;x&gt;.pas</td><td colspan=\"2\">not converted: Permission denied</td>");
    EXPECT_EQ(sub.find("<x>"), std::string::npos);
    Find(sub, "href=\"deep/index.html\">deep/</a></td><td class=\"number\">2</td>");
    Find(pages[3].html, "<a href=\"../../index.html\">tree</a>");
}

TEST(NameLess, SortsWithoutRegardToCaseThenByBytes) {
    std::vector<std::string_view> names = {"b", "B", "a.pas", "A.pas", "a", "ab", "_x"};
    std::sort(names.begin(), names.end(), NameLess);
    // _x comes first because letters compare in lower case: _ is 5F, below a at 61 but above A at
    // 41. A.pas and a.pas then tie, and their bytes put the capital first.
    EXPECT_EQ(names, (std::vector<std::string_view>{"_x", "a", "A.pas", "a.pas", "ab", "B", "b"}));
}

}  // namespace
}  // namespace codeglow::site
