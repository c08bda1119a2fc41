// The hover data: parts that grow with the site, each page in the part its path hashes to,
// names with markup and non-ASCII text as escapes, and no entry for a page with nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/hover_data.h"

namespace codeglow::site {
namespace {

PageNotes Declares(std::string unit, const std::vector<DeclarationNote>& notes) {
    return KeepNotes(std::move(unit), 0, notes);
}

TEST(HoverData, PartsGrowWithTheSiteAsPowersOfTwo) {
    const struct {
        std::size_t pages;
        std::uint32_t parts;
    } cases[] = {{0, 1}, {1, 1}, {15, 1}, {17, 2}, {9000, 2048}, {100000, 4096}};
    for (const auto& c : cases) {
        HoverData data;
        StartHoverData(data, c.pages);
        EXPECT_EQ(data.parts, c.parts) << c.pages;
        EXPECT_EQ(HoverDataPaths(data).size(), c.parts);
    }
    HoverData data;
    StartHoverData(data, 64);
    EXPECT_EQ(HoverDataPaths(data).front(), "codeglow-xref/h0.js");
    EXPECT_EQ(HoverDataPaths(data).back(), "codeglow-xref/h7.js");
}

TEST(HoverData, EachPageIsInThePartItsPathPicksWithItsNamesEscaped) {
    HoverData data;
    StartHoverData(data, 32);  // four parts
    const std::vector<std::string> pages = {"a/shapes.pas.html", "b/<img src=x>.pas.html",
                                            "c/stra\xC3\x9F"
                                            "e.pp.html",
                                            "d/empty.pas.html"};
    PageNotes shapes = Declares("Shapes", {{"d-TShape", 3, 8}, {"d-TShape.Add~2", 7, 25}});
    shapes.notes[0].lines = 12;  // as the references count them
    shapes.notes[1].lines = 2;
    shapes.notes[1].part = 1;
    AddPageNotes(data, pages[0], std::move(shapes));
    AddPageNotes(data, pages[1], Declares("</script>", {{"d-X", 0, 19}}));
    AddPageNotes(data, pages[2],
                 Declares("", {{"d-Stra\xC3\x9F"
                                "e",
                                0, 4}}));
    AddPageNotes(data, pages[3], Declares("Empty", {}));
    std::string all;
    for (std::uint32_t k = 0; k < data.parts; ++k) {
        const std::string text = HoverPartText(data, k);
        EXPECT_TRUE(text.starts_with("codeglowNotes(" + std::to_string(k) + ",[\"unit\",")) << k;
        EXPECT_TRUE(text.ends_with("});\n")) << k;
        EXPECT_EQ(text.find("</"), std::string::npos) << text;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const bool here = HoverPartOf(data, pages[p]) == k;
            const std::string key = p == 1   ? "\"b/\\x3cimg src=x>.pas.html\":["
                                    : p == 2 ? "\"c/stra\\u00dfe.pp.html\":["
                                             : "\"" + pages[p] + "\":[";
            EXPECT_EQ(text.find(key) != std::string::npos, here && p != 3) << pages[p];
        }
        all += text;
    }
    EXPECT_NE(
        all.find(R"("a/shapes.pas.html":["Shapes","d-TShape",8,12,0,"d-TShape.Add~2",25,2,1])"),
        std::string::npos);
    EXPECT_NE(all.find(R"(:["\x3c/script>","d-X",19,0,0])"), std::string::npos);
    EXPECT_NE(all.find(R"(:["","d-Stra\u00dfe",4,0,0])"), std::string::npos);
}

TEST(HoverData, AnchorsAreKeptEndToEnd) {
    const PageNotes kept =
        KeepNotes("U", 7, {{"d-A", 1, 2}, {"d-TList.Add~2", 3, 4}, {"d-", 5, 6}});
    EXPECT_EQ(kept.anchors, "d-Ad-TList.Add~2d-");
    ASSERT_EQ(kept.notes.size(), 3u);
    EXPECT_EQ(AnchorOf(kept, 0), "d-A");
    EXPECT_EQ(AnchorOf(kept, 1), "d-TList.Add~2");
    EXPECT_EQ(AnchorOf(kept, 2), "d-");
    EXPECT_EQ(kept.notes[1].declaration, 3u);
    EXPECT_EQ(kept.notes[1].kind, 4u);
    EXPECT_EQ(kept.root, 7u);
}

TEST(HoverData, APageAddedAgainKeepsItsLatestEntry) {
    HoverData data;
    StartHoverData(data, 1);
    AddPageNotes(data, "p.pas.html", Declares("P", {{"d-A", 0, 4}}));
    AddPageNotes(data, "p.pas.html", Declares("P", {{"d-B", 0, 7}}));
    const std::string text = HoverPartText(data, 0);
    EXPECT_EQ(text.find("d-A"), std::string::npos);
    EXPECT_NE(text.find(R"("p.pas.html":["P","d-B",7,0,0])"), std::string::npos);
}

}  // namespace
}  // namespace codeglow::site
