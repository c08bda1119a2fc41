/*
 * Tests the text form in which a site run records its pages, files and options, along with the
 * packed facts and content hashes kept in it. A manifest goes through ManifestText and back
 * through ParseManifest, with names chosen to clash with a format of lines and blanks. Facts are
 * packed once with PackFacts and can then be unpacked whole or queried in part, and both ways have
 * to agree. The remaining tests cover the older format that is still read and the texts that must
 * be refused.
 */
#include "site/manifest.h"

#include <gtest/gtest.h>

namespace codeglow::site {
namespace {

TEST(Manifest, ReadsBackWhatItWrote) {
    Manifest written;
    written.options = "codeglow-site 1.0.0 legacy-encoding=windows-1252";
    // The names hold blanks, '%', a line feed and a tab, which would break a line-based format if
    // written raw. The negative time, the zero sizes and the pending page without any other field
    // cover the ends of the ranges.
    written.pages = {
        {"a dir/x%y.pas", "", 12, 1700000000123456789, 3, "UTF-8", false, 0xfeed,
         PackFacts(SourceFacts{HeadingKind::Unit,
                               "My.Unit",
                               {{"SysUtils", 3, ""}, {"Other", 4, "sub dir/other%1.pas"}},
                               {{"defs.inc", 2}, {"with blank.inc", 9}}})},
        {"line\nbreak\ttab.pas",
         "short name~0123456789ABCDEF.html",
         0,
         -5,
         0,
         "windows-1252",
         false,
         0,
         {}},
        {.source = "new.pas", .pending = true},
    };
    written.files = {{"codeglow.css", 0x0123456789abcdef},
                     {"index.html", ContentHash("<html>")},
                     {"a dir/index.html", 0}};
    written.finished = false;
    const std::string text = ManifestText(written);
    // Three lines are the format, the options and the mark of an unfinished run; then come three
    // pages, three files, one short name, and five facts: a heading, two uses and two includes. A
    // line feed written raw from the second page's name would make it 16 instead of 15.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 3 + 3 + 1 + 5) << text;

    Manifest read;
    ASSERT_TRUE(ParseManifest(text, read)) << text;
    EXPECT_EQ(read.options, written.options);
    EXPECT_FALSE(read.finished);
    EXPECT_EQ(read.files, written.files);
    ASSERT_EQ(read.pages.size(), 3u);
    // Sorted by source.
    EXPECT_EQ(read.pages[0].source, "a dir/x%y.pas");
    EXPECT_EQ(read.pages[0].size, 12u);
    EXPECT_EQ(read.pages[0].modifiedNs, 1700000000123456789);
    EXPECT_EQ(read.pages[0].lines, 3u);
    EXPECT_EQ(read.pages[0].encoding, "UTF-8");
    EXPECT_FALSE(read.pages[0].pending);
    EXPECT_EQ(read.pages[0].linkHash, 0xfeedu);
    EXPECT_EQ(read.pages[0].facts, written.pages[0].facts);
    EXPECT_EQ(read.pages[1].facts, PackedFacts{});
    EXPECT_EQ(read.pages[1].source, "line\nbreak\ttab.pas");
    EXPECT_EQ(read.pages[1].modifiedNs, -5);
    EXPECT_EQ(read.pages[0].page, "");
    EXPECT_EQ(read.pages[1].page, "short name~0123456789ABCDEF.html");
    EXPECT_EQ(read.pages[2].source, "new.pas");
    EXPECT_TRUE(read.pages[2].pending);
}

TEST(Manifest, ReadsTheFormatBeforeShortenedNames) {
    Manifest read;
    // The uses line carries no page name of its own: it belongs to the page line above it.
    ASSERT_TRUE(ParseManifest(
        "codeglow-site manifest 2\noptions x\npage 1 2 3 0 UTF-8 a.pas\nuses 4 SysUtils\n", read));
    ASSERT_EQ(read.pages.size(), 1u);
    EXPECT_EQ(read.pages[0].source, "a.pas");
    EXPECT_EQ(read.pages[0].page, "");
    SourceFacts facts;
    ASSERT_TRUE(UnpackFacts(read.pages[0].facts.text, facts));
    ASSERT_EQ(facts.uses.size(), 1u);
    EXPECT_EQ(facts.uses[0], (UsedName{"SysUtils", 4, ""}));
    // What is written is always the current format.
    EXPECT_TRUE(ManifestText(read).starts_with("codeglow-site manifest 3\n"));
}

// What a source says is kept packed for the whole run and unpacked where it is resolved:
// every field comes back, names with blanks, "%" and control bytes included.
TEST(PackedFacts, UnpackToWhatWasPacked) {
    const SourceFacts cases[] = {
        {},
        {HeadingKind::Program, "P", {}, {}},
        {HeadingKind::None, "", {{"A", 1, ""}}, {{"x.inc", 2}}},
        {HeadingKind::Package,
         "My Pkg%1",
         {{"Sys\tUtils", 7, "dir with blank/a%b.pas"}, {"B.C", 4294967295u, ""}},
         {{"new\nline.inc", 0}, {"'q'.inc", 3}}},
        {HeadingKind::Unit, "uses", {{"uses", 2, "uses "}}, {{"uses .inc", 3}}},
    };
    for (const SourceFacts& facts : cases) {
        const PackedFacts packed = PackFacts(facts);
        SourceFacts unpacked;
        ASSERT_TRUE(UnpackFacts(packed.text, unpacked)) << packed.text;
        EXPECT_EQ(unpacked, facts) << packed.text;
        // UsesCountOf and HeadingOf answer from the packed text directly, so they have to be kept
        // in step with UnpackFacts whenever the packed form changes.
        EXPECT_EQ(UsesCountOf(packed.text), facts.uses.size()) << packed.text;
        std::string name;
        EXPECT_EQ(HeadingOf(packed.text, name), facts.heading) << packed.text;
        EXPECT_EQ(name, facts.name);
    }
    SourceFacts unpacked;
    // A line number must be numeric, and a page line belongs to the manifest around the facts, not
    // to the facts themselves.
    EXPECT_FALSE(UnpackFacts("uses x SysUtils\n", unpacked));
    EXPECT_FALSE(UnpackFacts("page 1 2 3 0 UTF-8 a.pas\n", unpacked));
}

TEST(Manifest, AFinishedRunWritesNoJournalLine) {
    Manifest read;
    ASSERT_TRUE(ParseManifest(ManifestText(Manifest{.options = "x"}), read));
    EXPECT_TRUE(read.finished);
    // The hash of no bytes is the value hashing starts from. Hashes are stored in manifests, so a
    // change of this value would stop those already written from matching.
    EXPECT_EQ(ContentHash(""), 0xcbf29ce484222325u);
    EXPECT_NE(ContentHash("a"), ContentHash("b"));
}

TEST(ContentHash, OfPiecesIsThatOfTheWhole) {
    const std::string whole = "page 1 2 3 0 UTF-8 a.pas\nuses 3 SysUtils\nfile 0 index.html\n";
    // The cuts at 0 and at the full length leave one piece empty, and 25 falls just behind the
    // first line feed.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{25}, whole.size()}) {
        const std::string_view text = whole;
        EXPECT_EQ(ContinueContentHash(ContentHash(text.substr(0, cut)), text.substr(cut)),
                  ContentHash(whole))
            << cut;
    }
}

TEST(Manifest, RefusesWhatItDidNotWrite) {
    // Most texts differ from a valid one in a single point: a line that needs a page before it, a
    // number that isn't one, a missing field, an escape cut off after "%2", a missing final line
    // feed, or a second short name for the same page. A pending page takes neither facts nor a
    // short name.
    const std::string_view texts[] = {
        "",
        "<!DOCTYPE html>\n",
        "codeglow-site manifest 1\noptions x\n",        // an earlier version
        "codeglow-site manifest 2\nuses 1 SysUtils\n",  // facts of no page
        "codeglow-site manifest 2\npending a.pas\ninclude 1 x.inc\n",
        "codeglow-site manifest 2\npage 1 2 3 0 UTF-8 a.pas\nheading module X\n",
        "codeglow-site manifest 2\npage 1 2 3 0 UTF-8 a.pas\nuses x SysUtils\n",
        "codeglow-site manifest 2\noptions x",  // cut short
        "codeglow-site manifest 2\npage 1 2 3 0 UTF-8\n",
        "codeglow-site manifest 2\npage x 2 3 0 UTF-8 a.pas\n",
        "codeglow-site manifest 2\nfile 12 a%2\n",
        "codeglow-site manifest 2\nfile a.html\n",
        "codeglow-site manifest 3\nshort a.html\n",  // a short name of no page
        "codeglow-site manifest 3\npending a.pas\nshort a.html\n",
        "codeglow-site manifest 3\npage 1 2 3 0 UTF-8 a.pas\nshort\n",
        "codeglow-site manifest 3\npage 1 2 3 0 UTF-8 a.pas\nshort a.html\nshort b.html\n",
        "codeglow-site manifest 2\nfile xyz a.html\n",
        "codeglow-site manifest 2\nwhatever a.pas\n",
    };
    for (std::string_view text : texts) {
        Manifest read;
        EXPECT_FALSE(ParseManifest(text, read)) << testing::PrintToString(std::string(text));
    }
}

}  // namespace
}  // namespace codeglow::site
