// The hover data: parts that grow with the site, each page in the part its path hashes to,
// names with markup and non-ASCII text as escapes, and no entry for a page with nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/hover_data.h"

namespace codeglow::site {
namespace {

// A page's notes as the references leave them: unpacked.
PageNotes Declares(std::string unit, const std::vector<DeclarationNote>& notes) {
    // Without unpacking, the notes vector would still be empty and a test could not set lines or
    // part on a note.
    PageNotes kept = KeepNotes(std::move(unit), 0, notes);
    UnpackNotes(kept);
    return kept;
}

// The counts fit one part for every eight full pages, rounded up to a power of two, with 4096 for
// the largest site here: 17 pages give 2, and 9000 give 1125, which becomes 2048.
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
    // 64 pages make 8 parts, numbered 0 to 7. The folder is the part number modulo 64, so below 64
    // parts each part has a folder to itself, while part 65 of the larger site shares folder 1
    // with part 1.
    HoverData data;
    StartHoverData(data, 64);
    EXPECT_EQ(HoverDataPaths(data).front(), "codeglow-xref/h/0/0.js");
    EXPECT_EQ(HoverDataPaths(data).back(), "codeglow-xref/h/7/7.js");
    // Spread over the folders in turn, so that parts written one after another are in
    // different folders.
    StartHoverData(data, 9000);
    const std::vector<std::string> paths = HoverDataPaths(data);
    EXPECT_EQ(paths[1], "codeglow-xref/h/1/1.js");
    EXPECT_EQ(paths[65], "codeglow-xref/h/1/65.js");
    EXPECT_EQ(paths.back(), "codeglow-xref/h/63/2047.js");
}

TEST(HoverData, EachPageIsInThePartItsPathPicksWithItsNamesEscaped) {
    HoverData data;
    StartHoverData(data, 32);  // four parts
    // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
    // the e would be read as part of it.
    const std::vector<std::string> pages = {"a/shapes.pas.html", "b/<img src=x>.pas.html",
                                            "c/stra\xC3\x9F"
                                            "e.pp.html",
                                            "d/empty.pas.html"};
    // Each note is given as anchor, declaration and kind. The declaration numbers, 3 and 7, do not
    // appear in the text expected below.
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
    // Every part is searched for every page, so a page must be found in the part its path picks
    // and be absent from all others.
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
    // After the unit name, each note takes four values: anchor, kind, lines, part. So d-TShape
    // gives 8,12,0 and d-TShape.Add~2 gives 25,2,1; notes whose lines and part were never set end
    // in 0,0.
    EXPECT_NE(
        all.find(R"("a/shapes.pas.html":["Shapes","d-TShape",8,12,0,"d-TShape.Add~2",25,2,1])"),
        std::string::npos);
    EXPECT_NE(all.find(R"(:["\x3c/script>","d-X",19,0,0])"), std::string::npos);
    EXPECT_NE(all.find(R"(:["","d-Stra\u00dfe",4,0,0])"), std::string::npos);
}

TEST(HoverData, NotesArePackedUntilUnpackedWithTheirAnchorsEndToEnd) {
    // Anchors sharing prefixes and none, declarations up, down and far apart, every kind.
    const std::vector<DeclarationNote> notes = {{"d-A", 1, 2},
                                                {"d-TList.Add~2", 3, 4},
                                                {"d-TList.Add~3", 2, 255},
                                                {"d-TList", 900000, 0},
                                                {"d-", 5, 6},
                                                {"d-Stra\xC3\x9F"
                                                 "e",
                                                 0, 1}};
    // The count is known while the notes are still packed, so it can be read without unpacking
    // them.
    PageNotes kept = KeepNotes("U", 7, notes);
    EXPECT_EQ(kept.count, notes.size());
    EXPECT_TRUE(kept.notes.empty());
    // A prefix shared with the anchor before is kept once.
    EXPECT_NE(kept.packed.find("TList.Add~2"), std::string::npos);
    EXPECT_EQ(kept.packed.find("TList.Add~3"), std::string::npos);
    UnpackNotes(kept);
    EXPECT_TRUE(kept.packed.empty());
    // The anchors are joined with no separator, so one can be cut out only with the bounds its
    // note keeps; AnchorOf does this below.
    EXPECT_EQ(kept.anchors,
              "d-Ad-TList.Add~2d-TList.Add~3d-TListd-d-Stra\xC3\x9F"
              "e");
    ASSERT_EQ(kept.notes.size(), notes.size());
    for (std::size_t k = 0; k < notes.size(); ++k) {
        EXPECT_EQ(AnchorOf(kept, k), notes[k].anchor) << k;
        EXPECT_EQ(kept.notes[k].declaration, notes[k].declaration) << k;
        EXPECT_EQ(kept.notes[k].kind, notes[k].kind) << k;
    }
    EXPECT_EQ(kept.root, 7u);
    // The packed text is already empty here, so a second call that rebuilt the notes from it would
    // lose them all.
    UnpackNotes(kept);  // a second time changes nothing
    EXPECT_EQ(kept.notes.size(), notes.size());
}

TEST(HoverData, APageAddedAgainKeepsItsLatestEntry) {
    HoverData data;
    // One page gives a single part, so both entries land in part 0. The second replaces the first
    // whole: d-A must be gone, not merged with d-B.
    StartHoverData(data, 1);
    AddPageNotes(data, "p.pas.html", Declares("P", {{"d-A", 0, 4}}));
    AddPageNotes(data, "p.pas.html", Declares("P", {{"d-B", 0, 7}}));
    const std::string text = HoverPartText(data, 0);
    EXPECT_EQ(text.find("d-A"), std::string::npos);
    EXPECT_NE(text.find(R"("p.pas.html":["P","d-B",7,0,0])"), std::string::npos);
}

}  // namespace
}  // namespace codeglow::site
