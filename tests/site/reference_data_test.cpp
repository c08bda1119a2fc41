// The references data: the text of the lines that use declarations, and each declaration's
// uses listed by file for the page that shows it, counted into the hover data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/reference_data.h"

namespace codeglow::site {
namespace {

std::vector<DeclarationUse> OnLines(std::vector<std::uint32_t> lines) {
    std::vector<DeclarationUse> uses;
    for (const std::uint32_t line : lines) {
        uses.push_back({0, 0, line});
    }
    return uses;
}

TEST(LinesData, HoldsTheLinesUsesNameWithoutLeadingBlanks) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::uint32_t> lines;
        std::string data;
    } cases[] = {
        {"lines as the listing counts them, each once",
         "a\r\n  \tb := c;\rc\nd\n",
         {4, 2, 2},
         R"(codeglowLines("p.pas.html",[2,"b := c;",2,"d"]);)"
         "\n"},
        {"markup and non-ASCII text as escapes",
         "x := '</script>'; // \xC3\xA9t\xC3\xA9\n",
         {1},
         R"(codeglowLines("p.pas.html",[1,"x := '\x3c/script>'; // \u00e9t\u00e9"]);)"
         "\n"},
        {"a line past the text is left out",
         "a\nb\n",
         {2, 9},
         R"(codeglowLines("p.pas.html",[2,"b"]);)"
         "\n"},
        {"no uses, no data", "a\n", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinesDataText("p.pas.html", c.text, OnLines(c.lines)), c.data) << c.name;
    }
}

TEST(LinesData, ALongLineIsCutWhereACharacterStarts) {
    std::string line(kLineTextBytes - 1, 'x');
    line += "\xC3\xA9\xC3\xA9 and more";  // the cut falls inside the first é
    const std::string data = LinesDataText("p.pas.html", line + "\n", OnLines({1}));
    EXPECT_NE(data.find("[1,\"" + std::string(kLineTextBytes - 1, 'x') + "\"]"), std::string::npos)
        << data;
    EXPECT_EQ(LinesDataPath("p.pas.html").rfind("codeglow-xref/t/", 0), 0u);
    EXPECT_NE(LinesDataPath("p.pas.html"), LinesDataPath("q.pas.html"));
}

// Two pages of one unit (the unit's own and an include file's) and a program that uses them.
struct Tree {
    std::vector<std::string> pages = {"lib/shapes.pas.html", "lib/shapes.inc.html",
                                      "app/main.lpr.html"};
    HoverData hover;
    ReferenceData uses;

    Tree() {
        StartHoverData(hover, pages.size());
        StartReferenceData(uses, pages.size());
        AddPageNotes(hover, pages[0],
                     KeepNotes("Shapes", 0, {{"d-TShape", 1, 8}, {"d-Area", 2, 31}}));
        AddPageNotes(hover, pages[1], KeepNotes("Shapes", 0, {{"d-Inner", 5, 19}}));
    }
};

TEST(ReferenceData, ListsEachDeclarationsUsesByFileForThePageThatShowsIt) {
    Tree tree;
    // Declaration 1 (TShape) used on main's lines 4, 9 (twice) and 7, and on the unit's 3;
    // 2 (Area) once; 5 (Inner, on the include file's page) once; 9 is shown on no page.
    AddUses(tree.uses, 2, {{0, 1, 4}, {0, 1, 7}, {0, 1, 9}, {0, 1, 9}, {0, 2, 9}, {0, 9, 9}});
    AddUses(tree.uses, 0, {{0, 1, 3}, {0, 5, 12}});
    const std::vector<XrefFile> files = MakeReferenceFiles(tree.uses, tree.hover, tree.pages, 2);
    ASSERT_EQ(files.size(), 2u);
    const XrefFile& unit =
        files[0].text.starts_with("codeglowRefs(\"lib/shapes.pas.html\"") ? files[0] : files[1];
    const XrefFile& include = &unit == &files[0] ? files[1] : files[0];
    EXPECT_EQ(unit.path.rfind("codeglow-xref/r/", 0), 0u);
    EXPECT_TRUE(unit.path.ends_with("-0.js")) << unit.path;
    // Files in the order first met (sorted by tree source), lines ascending as gaps.
    EXPECT_EQ(
        unit.text,
        "codeglowRefs(\"lib/shapes.pas.html\",0,[\"lib/shapes.pas.html\",\"app/main.lpr.html\"],{\n"
        "\"d-TShape\":[0,1,3,1,3,4,3,2],\n"
        "\"d-Area\":[1,1,9]});\n");
    EXPECT_EQ(include.text,
              "codeglowRefs(\"lib/shapes.inc.html\",0,[\"lib/shapes.pas.html\"],{\n"
              "\"d-Inner\":[0,1,12]});\n");
    // The hover data counts the lines and names the part.
    const std::string notes = HoverPartText(tree.hover, 0);
    EXPECT_NE(notes.find(R"("d-TShape",8,4,0,"d-Area",31,1,0])"), std::string::npos) << notes;
    EXPECT_NE(notes.find(R"("d-Inner",19,1,0])"), std::string::npos) << notes;
    EXPECT_TRUE(tree.uses.byPage.empty());  // let go of once made
}

TEST(ReferenceData, UsesOfSeveralUnitsInAnyOrderKeepTheirDeclarationsAndLines) {
    Tree tree;
    // The program's page shows a declaration of its own, at an index and on lines that take
    // more than one byte each to keep.
    AddPageNotes(tree.hover, tree.pages[2], KeepNotes("Main", 2, {{"d-Big", 70000, 8}}));
    AddUses(tree.uses, 1,
            {{2, 70000, 300000}, {0, 1, 200}, {2, 70000, 5}, {0, 1, 200}, {0, 2, 129}});
    AddUses(tree.uses, 2, {{2, 70000, 1}, {0, 1, 128}});
    const std::vector<XrefFile> files = MakeReferenceFiles(tree.uses, tree.hover, tree.pages, 3);
    std::string all;
    for (const XrefFile& file : files) {
        all += file.text;
    }
    EXPECT_NE(all.find(R"("d-Big":[0,2,5,299995,1,1,1])"), std::string::npos) << all;
    EXPECT_NE(all.find(R"("d-TShape":[0,1,200,1,1,128])"), std::string::npos) << all;
    EXPECT_NE(all.find(R"("d-Area":[0,1,129])"), std::string::npos) << all;
}

TEST(ReferenceData, APageWithManyUsesIsListedInParts) {
    Tree tree;
    // Enough lines that the first declaration's list fills a part.
    std::vector<DeclarationUse> many;
    for (std::uint32_t line = 1; line <= 120000; ++line) {
        many.push_back({0, 1, line});
    }
    many.push_back({0, 2, 120001});
    AddUses(tree.uses, 2, many);
    const std::vector<XrefFile> files = MakeReferenceFiles(tree.uses, tree.hover, tree.pages, 1);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].path.ends_with("-0.js"));
    EXPECT_TRUE(files[1].path.ends_with("-1.js"));
    EXPECT_NE(files[0].text.find("\"d-TShape\":[0,120000,1,1,1"), std::string::npos);
    EXPECT_NE(files[1].text.find("\"d-Area\":[0,1,120001]"), std::string::npos) << files[1].text;
    const std::string notes = HoverPartText(tree.hover, 0);
    EXPECT_NE(notes.find(R"("d-TShape",8,120000,0,"d-Area",31,1,1])"), std::string::npos);
}

}  // namespace
}  // namespace codeglow::site
