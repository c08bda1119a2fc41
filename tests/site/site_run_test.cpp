// codeglow-site run end to end on small trees made by each test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "site/site_run_support.h"
#include "test_support.h"

namespace codeglow {
namespace {

namespace fs = std::filesystem;
using namespace site_test;

TEST(SiteRun, PublishesEveryPageAndIndexOfATree) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    const test::RunResult run = RunSite({"tree", "site"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "");
    const std::string summary = "codeglow-site: 11 pages written, 0 unchanged, 0 failed, ";
    const std::string end = " s" + kSiteLineEnd;
    EXPECT_TRUE(run.standardError.starts_with(summary) && run.standardError.ends_with(end) &&
                run.standardError.find_first_not_of("0123456789.", summary.size()) ==
                    run.standardError.size() - end.size())
        << run.standardError;

    const fs::path site = dir.path / "site";
    for (const char* page :
         {"top.pas.html", "units/x.pas.html", "units/x.inc.html", "units/deep/nested.PP.html",
          "text/empty.pas.html", "index.html", "units/index.html", "units/deep/index.html",
          "names/index.html", "codeglow.css"}) {
        EXPECT_TRUE(fs::is_regular_file(site / page)) << page;
    }
    for (const OddName& odd : OddNames()) {
        EXPECT_TRUE(fs::is_regular_file(site / "names" / (odd.name + ".html"))) << odd.name;
    }
    EXPECT_FALSE(fs::exists(site / "notes.txt.html"));
    EXPECT_FALSE(fs::exists(site / "empty"));
    EXPECT_FALSE(fs::exists(site / "linked"));
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});

    const std::string top = test::ReadFile(site / "index.html");
    EXPECT_NE(top.find("11 files · 23 lines"), std::string::npos) << top;
    EXPECT_EQ(top.find("empty/"), std::string::npos);
    EXPECT_EQ(top.find("linked/"), std::string::npos);
    const std::string names = test::ReadFile(site / "names/index.html");
    for (const OddName& odd : OddNames()) {
        EXPECT_NE(names.find("href=\"" + odd.href + "\">" + odd.text + "</a>"), std::string::npos)
            << odd.name << "\n"
            << names;
    }

    const std::string page = test::ReadFile(site / "top.pas.html");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page;
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"viewport\""), std::string::npos);
    EXPECT_NE(page.find("<span class=\"k\">program</span>"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"s\">'a&lt;b &amp; c'</span>"), std::string::npos);
    EXPECT_EQ(ListingText(page), "program Top;\nuses X;\nbegin\n  WriteLn('a<b & c');\nend.");
    for (int line = 1; line <= 5; ++line) {
        const std::string id = "L" + std::to_string(line);
        EXPECT_NE(page.find("<a id=\"" + id + "\" href=\"#" + id + "\">"), std::string::npos);
    }
    EXPECT_EQ(page.find("id=\"L6\""), std::string::npos);
    EXPECT_EQ(ListingText(test::ReadFile(site / "units/deep/nested.PP.html")),
              "unit Nested;\n\n\ninterface\nend.");
    EXPECT_EQ(ListingText(test::ReadFile(site / "text/empty.pas.html")), "");
}

struct EncodingCase {
    const char* page;
    const char* text;
    const char* encoding;
};

TEST(SiteRun, ShowsEverySourceAsUtf8AndSaysWhatItWasReadAs) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    ASSERT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);
    ASSERT_EQ(RunSite({"--legacy-encoding", "ISO-8859-15", "tree", "other"}, dir.path).exitStatus,
              0);
    // Enough Cyrillic in KOI8-R for the guess to be sure of it.
    Write(dir.path / "cyrillic/koi8.pas",
          "{ \xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2! \xfc\xd4\xcf "
          "\xd0\xd2\xcf\xc7\xd2\xc1\xcd\xcd\xc1 "
          "\xce\xc1 \xd1\xda\xd9\xcb\xc5 \xf0\xc1\xd3\xcb\xc1\xcc\xd8. \xf3\xd4\xd2\xcf\xcb\xc1 "
          "\xd4\xc5\xcb\xd3\xd4\xc1 \xc4\xcc\xd1 \xd0\xd2\xcf\xd7\xc5\xd2\xcb\xc9. }\n");
    // The Windows build has no encoding detector (Debian has no mingw build of uchardet), so
    // there the encoding is named.
    if (kWindowsSite) {
        const test::RunResult guess =
            RunSite({"--legacy-encoding", "auto", "cyrillic", "guessed"}, dir.path);
        EXPECT_EQ(guess.exitStatus, 2);
        EXPECT_NE(guess.standardError.find("auto is not available in this build"),
                  std::string::npos)
            << guess.standardError;
    }
    const test::RunResult guessed = RunSite(
        {"--legacy-encoding", kWindowsSite ? "KOI8-R" : "auto", "cyrillic", "guessed"}, dir.path);
    ASSERT_EQ(guessed.exitStatus, 0) << guessed.standardError;
    Write(dir.path / "cp1251/cp1251.pas",
          "{ \xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0! \xdd\xf2\xee "
          "\xef\xf0\xee\xe2\xe5\xf0\xea\xe0. }\n");
    ASSERT_EQ(
        RunSite({"--legacy-encoding", "windows-1251", "cp1251", "named"}, dir.path).exitStatus, 0);
    const EncodingCase cases[] = {
        {"guessed/koi8.pas.html",
         "{ Привет, мир! Это программа на языке Паскаль. Строка текста для проверки. }", "koi8-r"},
        {"named/cp1251.pas.html", "{ Привет, мир! Это проверка. }", "windows-1251"},
        {"site/text/utf8.pas.html", "{ Grüße, мир, 日本 }\nbegin end.", "UTF-8"},
        {"site/text/bom.pas.html", "{ caf\xC3\xA9 }", "UTF-8"},
        {"site/text/latin.pas.html", "{ café coûte 5 € }", "windows-1252"},
        {"other/text/latin.pas.html", "{ café coûte 5 \xC2\x80 }", "iso-8859-15"},
        {"other/text/utf8.pas.html", "{ Grüße, мир, 日本 }\nbegin end.", "UTF-8"},
    };
    for (const EncodingCase& c : cases) {
        const std::string page = test::ReadFile(dir.path / c.page);
        EXPECT_EQ(ListingText(page), c.text) << c.page;
        EXPECT_NE(page.find(std::string("<meta name=\"source-encoding\" content=\"") + c.encoding +
                            "\">"),
                  std::string::npos)
            << c.page;
    }
}

TEST(SiteRun, PagesAreTheSameWhateverTheNumberOfJobs) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    ASSERT_EQ(RunSite({"--jobs", "1", "tree", "one"}, dir.path).exitStatus, 0);
    ASSERT_EQ(RunSite({"-j", "8", "tree", "eight"}, dir.path).exitStatus, 0);
    EXPECT_EQ(SiteBytes(dir.path / "one"), SiteBytes(dir.path / "eight"));
}

// Large sources are shared out among fewer threads than small ones: every source, from
// empty to one larger than the memory the threads may take at once, still gets its page,
// the same with one thread as with many.
TEST(SiteRun, EveryPageIsWrittenWhateverTheSizesAndTheJobs) {
    test::TempDir dir;
    const std::string line = "procedure P; begin { a comment } WriteLn('text'); end;\n";
    // Up to 16 threads, the largest for the first thread alone (its share above half the
    // budget of a run with the search), the one before it for the first three.
    const std::vector<std::size_t> sizes = {0,        40,       4 << 10,  200 << 10, 700 << 10,
                                            3u << 20, 3u << 20, 9u << 20, 17u << 20, 20};
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::string text;
        while (text.size() < sizes[i]) {
            text += line;
        }
        texts.push_back(text);
        Write(dir.path / "tree" / ("s" + std::to_string(i) + ".pas"), text);
    }
    std::map<std::string, std::string> first;
    for (const char* jobs : {"1", "3", "16"}) {
        const std::string site = std::string("site-") + jobs;
        ASSERT_EQ(RunSite({"--jobs", jobs, "tree", site}, dir.path).exitStatus, 0) << jobs;
        const std::map<std::string, std::string> bytes = SiteBytes(dir.path / site);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const auto page = bytes.find("s" + std::to_string(i) + ".pas.html");
            ASSERT_NE(page, bytes.end()) << jobs << " jobs, source " << i;
            // The listing holds the lines, not the last line's end.
            EXPECT_TRUE(ListingText(page->second) + (texts[i].empty() ? "" : "\n") == texts[i])
                << jobs << " jobs, source " << i;
        }
        if (first.empty()) {
            first = bytes;
        } else {
            EXPECT_TRUE(bytes == first) << jobs << " jobs";
        }
    }
}

// With identifier links a unit's include files are written with the unit's page by one
// thread, units of every size share a budget by what they compile to, and the site is the
// same whatever the threads.
TEST(SiteRun, IdentifierLinksAreTheSameWhateverTheSizesAndTheJobs) {
    test::TempDir dir;
    std::string big = "procedure Big0;\n";
    for (int i = 1; big.size() < (700u << 10); ++i) {
        big += "procedure Big" + std::to_string(i) + ";\n";
    }
    Write(dir.path / "tree/big.inc", big);
    Write(dir.path / "tree/shared.inc", "function Shared: Integer;\n");
    Write(dir.path / "tree/u1.pas",
          "unit U1;\ninterface\n{$I big.inc}\n{$I shared.inc}\n"
          "implementation\nfunction Shared: Integer; begin Result := 1; "
          "end;\nprocedure Big0; begin end;\nend.\n");
    Write(dir.path / "tree/u2.pas",
          "unit U2;\ninterface\nuses U1;\nimplementation\n"
          "{$I shared.inc}\nbegin Big0; end.\n");
    std::string program = "program P;\nuses U1, U2;\nbegin\n";
    for (int i = 0; i < 200; ++i) {
        program += "  Big" + std::to_string(i * 7) + ";\n";
    }
    Write(dir.path / "tree/p.pas", program + "end.\n");
    std::map<std::string, std::string> first;
    for (const char* jobs : {"1", "3", "16"}) {
        const std::string site = std::string("site-") + jobs;
        ASSERT_EQ(
            RunSite({"--identifier-links", "--jobs", jobs, "tree", site}, dir.path).exitStatus, 0)
            << jobs;
        const std::map<std::string, std::string> bytes = SiteBytes(dir.path / site);
        // The include files' pages show U1's names: each declaring name, and the uses link to
        // them.
        EXPECT_NE(bytes.at("big.inc.html").find("<a id=\"d-Big1\" href=\"#d-Big1\">Big1</a>"),
                  std::string::npos)
            << jobs;
        EXPECT_NE(bytes.at("shared.inc.html").find("<a id=\"d-Shared\""), std::string::npos)
            << jobs;
        EXPECT_NE(bytes.at("p.pas.html").find("<a href=\"big.inc.html#d-Big1393\">Big1393</a>"),
                  std::string::npos)
            << jobs;
        if (first.empty()) {
            first = bytes;
        } else {
            EXPECT_TRUE(bytes == first) << jobs << " jobs";
        }
    }
}

// An include file that two units compile holds names that mean another declaration in
// each (each unit's own class's field): they stay plain, where names that mean one thing in
// both still link. The same text included by one unit links throughout.
TEST(SiteRun, AnIncludeFileOfTwoUnitsLinksOnlyWhatItMeansInBoth) {
    test::TempDir dir;
    Write(dir.path / "tree/common.pas",
          "unit Common;\ninterface\nconst Limit = 3;\nimplementation\nend.\n");
    const std::string body = "begin\n  Order := Limit;\nend;\n";
    Write(dir.path / "tree/setup.inc", body);
    Write(dir.path / "tree/alone.inc", body);
    for (const std::string unit : {"Reader", "Writer"}) {
        Write(dir.path / ("tree/" + unit + ".pas"),
              "unit " + unit + ";\ninterface\nuses Common;\ntype\n  T" + unit +
                  " = class\n    Order: Integer;\n    procedure SetUp;\n    procedure "
                  "Again;\n  end;\nimplementation\nprocedure T" +
                  unit + ".SetUp;\n{$I setup.inc}\nprocedure T" + unit + ".Again;\n" +
                  (unit == "Reader" ? "{$I alone.inc}\n" : "begin\nend;\n") + "end.\n");
    }
    const test::RunResult run = RunSite({"--identifier-links", "tree", "site"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const std::string shared = test::ReadFile(dir.path / "site/setup.inc.html");
    EXPECT_NE(shared.find("  Order := <a href=\"common.pas.html#d-Limit\">Limit</a>;"),
              std::string::npos)
        << shared;
    const std::string alone = test::ReadFile(dir.path / "site/alone.inc.html");
    EXPECT_NE(alone.find("<a href=\"Reader.pas.html#d-TReader.Order\">Order</a> := "
                         "<a href=\"common.pas.html#d-Limit\">Limit</a>;"),
              std::string::npos)
        << alone;
}

// A file one unit includes in two routines names each routine's locals: those stay plain,
// where what it means in both places links.
TEST(SiteRun, AFileIncludedTwiceLinksOnlyWhatItMeansInBothPlaces) {
    test::TempDir dir;
    Write(dir.path / "tree/common.pas",
          "unit Common;\ninterface\nconst Limit = 3;\nimplementation\nend.\n");
    Write(dir.path / "tree/body.inc", "begin\n  Count := Limit;\n  Result := Count;\nend;\n");
    Write(dir.path / "tree/twice.pas",
          "unit Twice;\ninterface\nfunction A: Integer;\nfunction B: Integer;\n"
          "implementation\nuses Common;\nfunction A: Integer;\nvar\n  Count: Integer;\n"
          "{$I body.inc}\nfunction B: Integer;\nvar\n  Count: Integer;\n{$I body.inc}\nend.\n");
    const test::RunResult run = RunSite({"--identifier-links", "tree", "site"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const std::string body = test::ReadFile(dir.path / "site/body.inc.html");
    EXPECT_NE(body.find("  Count := <a href=\"common.pas.html#d-Limit\">Limit</a>;"),
              std::string::npos)
        << body;
    EXPECT_EQ(body.find("#d-A.Count"), std::string::npos) << body;
}

// gtk2's way: a unit reads each file once for each part of itself, a define saying which
// part of the file is compiled. Each part links as the reading that compiles it means it,
// declarations included, and another unit's uses reach them.
TEST(SiteRun, AFileReadOncePerPartLinksEachPartAsItsReadingDoes) {
    test::TempDir dir;
    Write(dir.path / "tree/parts.inc",
          "{$ifdef read_types}\ntype\n  TSize = Integer;\n{$endif}\n"
          "{$ifdef read_interface}\nfunction Grow(Size: TSize): TSize;\n{$endif}\n"
          "{$ifdef read_implementation}\nfunction Grow(Size: TSize): TSize;\n"
          "begin\n  Result := Size + 1;\nend;\n{$endif}\n");
    Write(dir.path / "tree/parts.pas",
          "unit Parts;\ninterface\n{$define read_types}\n{$I parts.inc}\n{$undef read_types}\n"
          "{$define read_interface}\n{$I parts.inc}\n{$undef read_interface}\nimplementation\n"
          "{$define read_implementation}\n{$I parts.inc}\nend.\n");
    Write(dir.path / "tree/user.pas",
          "program User;\nuses Parts;\nvar S: TSize;\nbegin\n  S := Grow(1);\nend.\n");
    const test::RunResult run = RunSite({"--identifier-links", "tree", "site"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const std::string parts = test::ReadFile(dir.path / "site/parts.inc.html");
    EXPECT_NE(parts.find("  <a id=\"d-TSize\""), std::string::npos) << parts;
    // The heading read second links to its body, read third, and the body back.
    EXPECT_NE(parts.find("<a id=\"d-Grow\" href=\"#d-Grow~2\">Grow</a>"), std::string::npos)
        << parts;
    EXPECT_NE(parts.find("<a id=\"d-Grow~2\" href=\"#d-Grow\">Grow</a>"), std::string::npos)
        << parts;
    EXPECT_NE(parts.find("Result := <a href=\"#d-Grow~2.Size\">Size</a> + 1;"), std::string::npos)
        << parts;
    const std::string user = test::ReadFile(dir.path / "site/user.pas.html");
    EXPECT_NE(user.find(": <a href=\"parts.inc.html#d-TSize\">TSize</a>;"), std::string::npos)
        << user;
    EXPECT_NE(user.find(" := <a href=\"parts.inc.html#d-Grow\">Grow</a>(1);"), std::string::npos)
        << user;
}

// The page of main.pas, a unit that calls Helper's Nudge, published with identifier links
// beside Helper and the files of more (name, text).
std::string PageOfHelpersUser(const test::TempDir& dir, const std::string& main,
                              const std::vector<std::pair<std::string, std::string>>& more) {
    Write(dir.path / "tree/helper.pas",
          "unit Helper;\ninterface\nprocedure Nudge;\nimplementation\nprocedure Nudge;\nbegin\n"
          "end;\nend.\n");
    for (const auto& [name, text] : more) {
        Write(dir.path / "tree" / name, text);
    }
    Write(dir.path / "tree/main.pas", main);
    const test::RunResult run = RunSite({"--identifier-links", "tree", "site"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    return test::ReadFile(dir.path / "site/main.pas.html");
}

// A uses clause in an include file (fcl-registry's xregreg.inc) names units for the unit
// that includes it.
TEST(SiteRun, AUsesClauseInAnIncludeFileNamesItsUnits) {
    test::TempDir dir;
    const std::string main = PageOfHelpersUser(
        dir,
        "unit Main;\ninterface\nprocedure Run;\nimplementation\n{$I more.inc}\nprocedure Run;\n"
        "begin\n  Nudge;\nend;\nend.\n",
        {{"more.inc", "uses Helper;\n"}});
    EXPECT_NE(main.find("  <a href=\"helper.pas.html#d-Nudge\">Nudge</a>;"), std::string::npos)
        << main;
}

TEST(SiteRun, AUsesClauseGoesOnIntoTheElseBranchAfterItsSemicolon) {
    // Off Windows the clause is "uses Helper;"; the ";" of the branch that is off does not
    // end it.
    test::TempDir dir;
    const std::string main = PageOfHelpersUser(
        dir,
        "unit Main;\ninterface\nuses\n{$ifdef WINDOWS}\n  Windows;\n{$else}\n  Helper;\n"
        "{$endif}\nprocedure Run;\nimplementation\nprocedure Run;\nbegin\n  Nudge;\nend;\nend.\n",
        {});
    EXPECT_NE(main.find("  <a href=\"helper.pas.html\">Helper</a>;"), std::string::npos) << main;
    EXPECT_NE(main.find("  <a href=\"helper.pas.html#d-Nudge\">Nudge</a>;"), std::string::npos)
        << main;
}

TEST(SiteRun, ARunAgainRewritesOnlyWhatChanged) {
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    const fs::path site = dir.path / "site";
    MakeTree(tree);
    ASSERT_EQ(RunSite({"--no-search", "tree", "site"}, dir.path).exitStatus, 0);
    const auto first = Snapshot(site);

    // Nothing changed: nothing is written.
    const test::RunResult again = RunSite({"--no-search", "tree", "site"}, dir.path);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_NE(again.standardError.find(" 0 pages written, 11 unchanged, 0 failed"),
              std::string::npos)
        << again.standardError;
    EXPECT_EQ(ChangedFiles(first, Snapshot(site)), std::vector<std::string>{});

    // A changed source: its page, and the indexes whose counts changed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Write(tree / "units/x.inc", "procedure P; { from x.inc }\nprocedure Q;\n");
    const test::RunResult touched = RunSite({"--no-search", "tree", "site"}, dir.path);
    EXPECT_EQ(touched.exitStatus, 0) << touched.standardError;
    EXPECT_NE(touched.standardError.find(" 1 pages written, 10 unchanged, 0 failed"),
              std::string::npos)
        << touched.standardError;
    const auto second = Snapshot(site);
    EXPECT_EQ(ChangedFiles(first, second),
              (std::vector<std::string>{".codeglow-site-manifest", "index.html", "units/index.html",
                                        "units/x.inc.html"}));
    EXPECT_EQ(ListingText(second.at("units/x.inc.html").bytes),
              "procedure P; { from x.inc }\nprocedure Q;");

    // Removed sources lose their pages, and a directory left empty goes too.
    fs::remove(tree / "units/deep/nested.PP");
    fs::remove(tree / "names/with blank.pas");
    const test::RunResult removed = RunSite({"--no-search", "tree", "site"}, dir.path);
    EXPECT_EQ(removed.exitStatus, 0) << removed.standardError;
    EXPECT_NE(removed.standardError.find(" 0 pages written, 9 unchanged, 3 removed, 0 failed"),
              std::string::npos)
        << removed.standardError;
    EXPECT_FALSE(fs::exists(site / "units/deep"));
    EXPECT_FALSE(fs::exists(site / "names/with blank.pas.html"));
    EXPECT_TRUE(fs::exists(site / "names/index.html"));
    EXPECT_EQ(test::ReadFile(site / "units/index.html").find("deep/"), std::string::npos);
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});

    // A page deleted by hand is written again.
    fs::remove(site / "top.pas.html");
    EXPECT_EQ(RunSite({"--no-search", "tree", "site"}, dir.path).exitStatus, 0);
    EXPECT_TRUE(fs::exists(site / "top.pas.html"));

    // Another decoding reshapes every page.
    const test::RunResult recoded =
        RunSite({"--legacy-encoding", "ISO-8859-1", "tree", "site"}, dir.path);
    EXPECT_NE(recoded.standardError.find(" 9 pages written, 0 unchanged"), std::string::npos)
        << recoded.standardError;
}

// The list of what the site wrote decides what a run may remove: one that does not end
// with its last line's end, or was not written by codeglow-site, is named, and nothing in
// the site changes.
TEST(SiteRun, ADamagedManifestIsNamedAndNothingIsWritten) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    ASSERT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);
    const std::string manifest = test::ReadFile(dir.path / "site/.codeglow-site-manifest");
    Write(dir.path / "tree/added.pas", "begin end.\n");
    // Cut inside its last line, and another's text before it.
    for (const std::string& damaged :
         {manifest.substr(0, manifest.size() - 1), "<!DOCTYPE html>\n" + manifest}) {
        Write(dir.path / "site/.codeglow-site-manifest", damaged);
        const std::map<std::string, SiteFileState> before = Snapshot(dir.path / "site");
        const test::RunResult run = RunSite({"tree", "site"}, dir.path);
        EXPECT_EQ(run.exitStatus, 2) << run.standardError;
        EXPECT_NE(run.standardError.find(
                      ".codeglow-site-manifest is damaged or of another version; nothing written"),
                  std::string::npos)
            << run.standardError;
        EXPECT_TRUE(ChangedFiles(before, Snapshot(dir.path / "site")).empty());
    }
}

TEST(SiteRun, NeverTouchesFilesItDidNotWrite) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");

    // A directory of someone else's is refused whole.
    Write(dir.path / "foreign/keep.txt", "mine");
    const test::RunResult refused = RunSite({"tree", "foreign"}, dir.path);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.standardError.find("not empty"), std::string::npos) << refused.standardError;
    EXPECT_EQ(test::ListDir(dir.path / "foreign"), std::vector<std::string>{"keep.txt"});

    // In a site, a file of someone else's where a page or index would go is left alone; a
    // file beside the pages stays too.
    ASSERT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);
    Write(dir.path / "tree/added/new.pas", "begin end.\n");
    Write(dir.path / "site/added/new.pas.html", "my own page");
    Write(dir.path / "site/added/index.html", "my own index");
    Write(dir.path / "site/units/notes.html", "my notes");
    const test::RunResult run = RunSite({"tree", "site"}, dir.path);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardError.find("new.pas.html exists and was not written by codeglow-site"),
              std::string::npos)
        << run.standardError;
    EXPECT_EQ(test::ReadFile(dir.path / "site/added/new.pas.html"), "my own page");
    EXPECT_EQ(test::ReadFile(dir.path / "site/added/index.html"), "my own index");
    fs::remove_all(dir.path / "tree/added");
    fs::remove_all(dir.path / "tree/units");
    EXPECT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);
    EXPECT_EQ(test::ReadFile(dir.path / "site/added/new.pas.html"), "my own page");
    EXPECT_EQ(test::ReadFile(dir.path / "site/units/notes.html"), "my notes");
    EXPECT_EQ(test::ListDir(dir.path / "site/units"), std::vector<std::string>{"notes.html"});
}

struct UnreadableSource {
    std::string path;
    std::string reason;
};

TEST(SiteRun, ASourceThatCannotBeReadIsNamedAndEveryOtherPageIsWritten) {
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    MakeTree(tree);
    ASSERT_EQ(mkfifo((tree / "units/fifo.pas").c_str(), 0600), 0);
    std::vector<UnreadableSource> unreadable = {{"units/fifo.pas", "not a regular file"}};
    // wine shows no dangling link, and shows a name Windows does not allow as it is.
    if (kWindowsSite) {
        Write(tree / "what?.pas", "begin end.\n");
        unreadable.push_back({"what?.pas", "its name holds ?, which Windows does not allow"});
    } else {
        fs::create_symlink("missing.pas", tree / "dangling.pas");
        unreadable.push_back({"dangling.pas", "cannot be reached"});
    }
    const test::RunResult run = RunSite({"tree", "site"}, dir.path);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardError.find("11 pages written, 0 unchanged, 2 failed"), std::string::npos)
        << run.standardError;
    EXPECT_TRUE(fs::exists(dir.path / "site/units/x.pas.html"));
    for (const UnreadableSource& source : unreadable) {
        EXPECT_NE(run.standardError.find("tree/" + source.path + ": " + source.reason),
                  std::string::npos)
            << run.standardError;
        EXPECT_FALSE(fs::exists(dir.path / "site" / (source.path + ".html"))) << source.path;
        const fs::path index =
            dir.path / "site" / fs::path(source.path).parent_path() / "index.html";
        const std::string name = fs::path(source.path).filename().string();
        EXPECT_NE(
            test::ReadFile(index).find("<td>" + name + "</td><td colspan=\"2\">not converted"),
            std::string::npos)
            << source.path;
    }
    EXPECT_EQ(BrokenLinks(dir.path / "site"), std::vector<std::string>{});
}

// A disk that fills up: the pages that fit are whole, the others are named and left out,
// and the run says it failed. The site is copied out before the private mount goes away.
TEST(SiteRun, APageThatCannotBeWrittenIsNamedAndNoHalfPageIsLeft) {
    SKIP_FOR_WINDOWS_SITE(
        "a private tmpfs would be mounted where wineserver, which opens the files, does not see "
        "it");
    test::TempDir dir;
    CODEGLOW_REQUIRE_PRIVATE_TMPFS(dir.path);
    std::string unit;
    for (int line = 0; line < 2000; ++line) {
        unit += "  WriteLn('a < b & c'); { note }\n";
    }
    for (int file = 0; file < 12; ++file) {
        Write(dir.path / "tree" / ("u" + std::to_string(file) + ".pas"), unit);
    }
    fs::create_directory(dir.path / "small");
    const std::string script =
        "mount -t tmpfs -o size=512k none small && \"$@\" -j 1 tree small/site; status=$?; "
        "cp -r small/site kept; exit $status";
    std::vector<std::string> command = {"/usr/bin/unshare", "-rm", "sh", "-c", script, "sh"};
    for (const std::string& part : SiteCommand({})) {
        command.push_back(part);
    }
    const test::RunResult run = test::Run(command, dir.path);
    EXPECT_EQ(run.exitStatus, 1) << run.standardError;
    EXPECT_NE(run.standardError.find("No space left on device"), std::string::npos)
        << run.standardError;
    std::size_t pages = 0;
    for (const auto& [path, state] : Snapshot(dir.path / "kept")) {
        EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
        if (path.ends_with(".pas.html")) {
            ++pages;
            EXPECT_TRUE(state.bytes.ends_with("</html>\n")) << path;
        }
    }
    EXPECT_GT(pages, 0u);
    EXPECT_LT(pages, 12u);
}

TEST(SiteRun, TheSiteInsideTheTreeIsNotPublishedAgain) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    ASSERT_EQ(RunSite({"tree", "tree/site"}, dir.path).exitStatus, 0);
    Write(dir.path / "tree/site/trap.pas", "x\n");  // inside the site: never a source
    const test::RunResult again = RunSite({"tree", "tree/site"}, dir.path);
    EXPECT_EQ(again.exitStatus, 0) << again.standardError;
    EXPECT_NE(again.standardError.find(" 11 unchanged"), std::string::npos) << again.standardError;
    EXPECT_FALSE(fs::exists(dir.path / "tree/site/site"));
}

TEST(SiteRun, AStoppedRunLeavesNoHalfPageAndTheNextRunRepairsIt) {
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    std::string unit;
    for (int line = 0; line < 800; ++line) {
        unit += "  if A[" + std::to_string(line) + "] < B then WriteLn('x & y'); { note }\n";
    }
    for (int file = 0; file < 1500; ++file) {
        Write(tree / ("d" + std::to_string(file % 7)) / ("u" + std::to_string(file) + ".pas"),
              unit);
    }
    ASSERT_EQ(RunSite({"-j", "2", "tree", "clean"}, dir.path).exitStatus, 0);

    for (int signal : {SIGKILL, SIGINT}) {
        const fs::path site = dir.path / ("site" + std::to_string(signal));
        test::TempDir captures;
        const test::Process process = test::Start(
            SiteCommand({"-j", "2", "tree", site.filename().string()}), dir.path, captures.path);
        // Stopped once it has begun to write: its journal stands before the first page.
        for (int waited = 0; waited < 20000 && !fs::exists(site / ".codeglow-site-manifest");
             waited += 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(process.pid, signal);
        test::RunResult stopped;
        ASSERT_TRUE(test::WaitFor(process, 20000, stopped));
        ASSERT_NE(stopped.exitStatus, 0) << "the run ended before it was stopped";
        if (signal == SIGINT) {
            EXPECT_EQ(stopped.exitStatus, 255);
            EXPECT_TRUE(stopped.standardError.ends_with("^C" + kSiteLineEnd))
                << stopped.standardError;
        }
        // Every page there is whole.
        for (const auto& [path, state] : Snapshot(site)) {
            if (path.ends_with(".pas.html")) {
                EXPECT_TRUE(state.bytes.ends_with("</html>\n")) << path;
            }
        }
        const test::RunResult repaired =
            RunSite({"-j", "2", "tree", site.filename().string()}, dir.path);
        EXPECT_EQ(repaired.exitStatus, 0) << repaired.standardError;
        EXPECT_EQ(SiteBytes(site), SiteBytes(dir.path / "clean")) << "signal " << signal;
    }
}

TEST(SiteRun, AnswersHelpVersionAndUsageErrors) {
    test::TempDir dir;
    const test::RunResult help = RunSite({"--help"}, dir.path);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.standardOutput.find("SOURCE_DIR"), std::string::npos);
    EXPECT_NE(help.standardOutput.find("--legacy-encoding"), std::string::npos);
    const test::RunResult version = RunSite({"--version"}, dir.path);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, "codeglow-site " CODEGLOW_VERSION + kSiteLineEnd);

    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"only-one"},
        {"--no-such-option", "a", "b"},
        {"--jobs", "0", "a", "b"},
        {"--legacy-encoding", "no-such-encoding", "a", "b"},
        {"--extensions", ",", "a", "b"},
        {"--target", "x86_64-go32v2", "a", "b"},
        {"--target", "linux", "a", "b"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        const test::RunResult run = RunSite(arguments, dir.path);
        EXPECT_EQ(run.exitStatus, 2) << testing::PrintToString(arguments);
        EXPECT_NE(run.standardError.find("usage: codeglow-site"), std::string::npos)
            << run.standardError;
        EXPECT_EQ(run.standardOutput, "");
    }
    EXPECT_TRUE(test::ListDir(dir.path).empty());

    const test::RunResult missing = RunSite({"no-tree", "site"}, dir.path);
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.standardError.find("no-tree is not a directory"), std::string::npos);
    EXPECT_TRUE(test::ListDir(dir.path).empty());
}

TEST(SiteRun, ConvertsTheExtensionsAskedFor) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    const test::RunResult run = RunSite({"--extensions", "INC,.txt", "tree", "site"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_TRUE(fs::exists(dir.path / "site/units/x.inc.html"));
    EXPECT_TRUE(fs::exists(dir.path / "site/notes.txt.html"));
    EXPECT_FALSE(fs::exists(dir.path / "site/units/x.pas.html"));
}

TEST(SiteRun, QuietPrintsOnlyErrors) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    const test::RunResult run = RunSite({"--quiet", "tree", "site"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardError, "");
}

}  // namespace
}  // namespace codeglow

namespace codeglow {
namespace {

// Units that use each other (also circularly), one defined twice in sibling platform
// directories, uses ... in '...', includes nested two deep in every form, names in strings
// and comments, mixed case.
void MakeLinkedTree(const fs::path& top) {
    Write(top / "app/main.lpr",
          "program Main;\n"
          "{$I config.inc}\n"
          "uses Shapes, PLATFORM, Helper in '..\\lib\\helper.pas', NotInTree;\n"
          "const S = 'uses Shapes;';\n"
          "{ uses Shapes; {$I config.inc} }\n"
          "begin\n"
          "end.\n");
    Write(top / "app/config.inc", "{$INCLUDE inc/deeper.inc}\n{$I+}{$I %DATE%}\n");
    Write(top / "app/inc/deeper.inc", "(*$I 'last one.inc'*)\n");
    Write(top / "app/last one.inc", "{ the end }\n");
    Write(top / "lib/shapes.pas",
          "unit Shapes;\ninterface\nuses Platform;\ntype\n  TShape = class\n"
          "    procedure Draw;\n  end;\nimplementation\nuses helper;\n"
          "procedure TShape.Draw;\nbegin\nend;\nend.\n");
    Write(top / "lib/helper.pas", "unit Helper;\ninterface\nuses shapes;\nimplementation\nend.\n");
    Write(top / "platform/linux/platform.pas", "unit Platform;\ninterface\nimplementation\nend.\n");
    Write(top / "platform/win/platform.pas", "unit Platform;\ninterface\nimplementation\nend.\n");
    Write(top / "platform/win/tool.pas", "unit Tool;\ninterface\nuses platform;\nend.\n");
}

// The href of the one link around text in the listing of page; empty when there is none.
std::string HrefAround(const std::string& page, const std::string& text) {
    const std::string close = "\">" + text + "</a>";
    const std::size_t end = page.find(close, page.find("<pre class=\"listing\">"));
    if (end == std::string::npos) {
        return "";
    }
    EXPECT_EQ(page.find(close, end + 1), std::string::npos) << "two links around " << text;
    const std::size_t start = page.rfind("href=\"", end) + 6;
    return page.substr(start, end - start);
}

TEST(SiteRun, LinksUnitsAndIncludesAsTheCompilerFindsThem) {
    test::TempDir dir;
    MakeLinkedTree(dir.path / "tree");
    const test::RunResult run = RunSite({"tree", "site"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const fs::path site = dir.path / "site";
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});

    const std::string main = test::ReadFile(site / "app/main.lpr.html");
    std::string source = test::ReadFile(dir.path / "tree/app/main.lpr");
    source.pop_back();  // the last line end
    EXPECT_EQ(ListingText(main), source);
    EXPECT_EQ(HrefAround(main, "Shapes"), "../lib/shapes.pas.html");
    EXPECT_EQ(HrefAround(main, "PLATFORM"), "../platform/linux/platform.pas.html");
    EXPECT_EQ(HrefAround(main, "Helper"), "../lib/helper.pas.html");
    EXPECT_EQ(HrefAround(main, "NotInTree"), "");
    EXPECT_EQ(HrefAround(main, "config.inc"), "config.inc.html");
    EXPECT_EQ(HrefAround(test::ReadFile(site / "app/config.inc.html"), "inc/deeper.inc"),
              "inc/deeper.inc.html");
    // Beside the unit being compiled, not beside deeper.inc.
    EXPECT_EQ(HrefAround(test::ReadFile(site / "app/inc/deeper.inc.html"), "last one.inc"),
              "../last%20one.inc.html");
    EXPECT_EQ(HrefAround(test::ReadFile(site / "platform/win/tool.pas.html"), "platform"),
              "platform.pas.html");
    EXPECT_EQ(HrefAround(test::ReadFile(site / "lib/shapes.pas.html"), "helper"),
              "helper.pas.html");

    // The page of a unit lists its users and outlines its types and routines.
    const std::string shapes = test::ReadFile(site / "lib/shapes.pas.html");
    EXPECT_NE(shapes.find("<summary>used by 2 files</summary>"), std::string::npos) << shapes;
    EXPECT_NE(shapes.find("href=\"../app/main.lpr.html#L3\">app/main.lpr</a>"), std::string::npos);
    EXPECT_NE(shapes.find("href=\"helper.pas.html#L3\">lib/helper.pas</a>"), std::string::npos);
    EXPECT_NE(shapes.find("<a href=\"#L5\">TShape</a>"), std::string::npos);
    EXPECT_NE(shapes.find("<a href=\"#L10\">TShape.Draw</a>"), std::string::npos);

    const std::string units = test::ReadFile(site / "units.html");
    for (const char* name : {">Helper<", ">Main<", ">Platform<", ">Shapes<", ">Tool<"}) {
        EXPECT_NE(units.find(name), std::string::npos) << name;
    }
    EXPECT_LT(units.find(">Helper<"), units.find(">Main<"));
    EXPECT_NE(units.find("2 definitions, used by 3 files"), std::string::npos) << units;
    EXPECT_NE(units.find("href=\"lib/shapes.pas.html#used-by\">used by 2 files</a>"),
              std::string::npos);
    EXPECT_NE(units.find("<span class=\"uses-linked\">7</span> of 8 uses names"), std::string::npos)
        << units;
    EXPECT_NE(units.find("<span class=\"includes-linked\">3</span> of 3 include"),
              std::string::npos);
}

TEST(SiteRun, ANewOrRemovedUnitRewritesThePagesThatLinkToIt) {
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    const fs::path site = dir.path / "site";
    MakeLinkedTree(tree);
    ASSERT_EQ(RunSite({"--no-search", "tree", "site"}, dir.path).exitStatus, 0);
    const auto first = Snapshot(site);

    Write(tree / "lib/notintree.pas", "Unit NotInTree;\ninterface\nimplementation\nend.\n");
    const test::RunResult added = RunSite({"--no-search", "tree", "site"}, dir.path);
    EXPECT_EQ(added.exitStatus, 0) << added.standardError;
    const auto second = Snapshot(site);
    EXPECT_EQ(
        ChangedFiles(first, second),
        (std::vector<std::string>{".codeglow-site-manifest", "app/main.lpr.html", "index.html",
                                  "lib/index.html", "lib/notintree.pas.html", "units.html"}));
    EXPECT_EQ(HrefAround(second.at("app/main.lpr.html").bytes, "NotInTree"),
              "../lib/notintree.pas.html");
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});

    fs::remove(tree / "lib/notintree.pas");
    const test::RunResult removed = RunSite({"--no-search", "tree", "site"}, dir.path);
    EXPECT_EQ(removed.exitStatus, 0) << removed.standardError;
    EXPECT_EQ(HrefAround(test::ReadFile(site / "app/main.lpr.html"), "NotInTree"), "");
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
    const auto third = Snapshot(site);
    for (const auto& [path, state] : third) {
        if (path != ".codeglow-site-manifest") {
            EXPECT_EQ(state.bytes, first.at(path).bytes) << path;
        }
    }
}

}  // namespace
}  // namespace codeglow

namespace codeglow {
namespace {

using namespace site_test;

// A unit with a class and overloads, a unit that includes part of another, and a
// program using both.
void MakeIdentifierTree(const fs::path& top) {
    Write(top / "lib/shapes.pas",
          "unit Shapes;\n{$mode objfpc}\ninterface\ntype\n  TShape = class\n"
          "    Sides: Integer;\n    procedure Add(A: Integer); overload;\n"
          "    procedure Add(const S: string); overload;\n  end;\n"
          "function Area(S: TShape): Integer;\nimplementation\n"
          "procedure TShape.Add(A: Integer);\nbegin\n\tSides := Sides + A;\nend;\n"
          "procedure TShape.Add(const S: string);\nbegin\nend;\n"
          "function Area(S: TShape): Integer;\nbegin\n  Result := S.Sides;\nend;\nend.\n");
    Write(top / "app/main.lpr",
          "program Main;\n{$mode objfpc}\nuses Shapes;\nvar\n  Shape: TShape;\n"
          "  Count: Integer;\nbegin\n  Shape := TShape.Create;\n  Shape.Add('x');\n"
          "  Count := Area(Shape) + Shape.Sides;\nend.\n");
}

// The hover data's entry for page: what follows its path in the part that holds it.
std::string HoverEntryOf(const fs::path& site, const std::string& page) {
    const std::string key = "\"" + page + "\":";
    for (const auto& entry : fs::recursive_directory_iterator(site / "codeglow-xref/h")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string text = test::ReadFile(entry.path());
        const std::size_t at = text.find(key);
        if (at != std::string::npos) {
            const std::size_t start = at + key.size();
            return text.substr(start, text.find(']', start) + 1 - start);
        }
    }
    return "(none)";
}

// The text of the first data file below folder that holds text.
std::string DataHolding(const fs::path& folder, const std::string& text) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::string data = test::ReadFile(entry.path());
            if (data.find(text) != std::string::npos) {
                return data;
            }
        }
    }
    return "(no file holds " + text + ")";
}

// Where word stands among the kind words that a part of the hover data begins with.
std::string KindPlace(const fs::path& site, std::string_view word) {
    const std::string text = test::ReadFile(site / "codeglow-xref/h/0/0.js");
    const std::size_t start = text.find('[');
    const std::string words = text.substr(start + 1, text.find(']') - start - 1) + ",";
    std::size_t place = 0;
    for (std::size_t at = 0; at < words.size(); at = words.find(',', at) + 1, ++place) {
        if (words.compare(at, word.size() + 3, "\"" + std::string(word) + "\",") == 0) {
            return std::to_string(place);
        }
    }
    return "(no such word)";
}

TEST(SiteRun, IdentifierLinksGoToTheDeclarationsTheCompilerWouldTake) {
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    const fs::path site = dir.path / "site";
    MakeIdentifierTree(tree);
    const test::RunResult run = RunSite({"--identifier-links", "tree", "site"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});

    const std::string main = test::ReadFile(site / "app/main.lpr.html");
    std::string source = test::ReadFile(tree / "app/main.lpr");
    source.pop_back();
    EXPECT_EQ(ListingText(main), source);
    // The string overload, through the variable's class in the other unit; a part of a
    // dotted name links alone; the declaring name carries its anchor.
    EXPECT_NE(main.find("<a href=\"#d-Shape\">Shape</a>.<a href=\"../lib/shapes.pas.html#d-"
                        "TShape.Add~2\">Add</a>(<span class=\"s\">'x'</span>)"),
              std::string::npos)
        << main;
    EXPECT_NE(main.find("<a href=\"../lib/shapes.pas.html#d-Area\">Area</a>"), std::string::npos);
    EXPECT_NE(main.find("<a id=\"d-Count\" href=\"#d-Count\">Count</a>"), std::string::npos);
    // What the tree does not declare stays plain: TObject's Create.
    EXPECT_NE(main.find(".Create;"), std::string::npos);

    const std::string shapes = test::ReadFile(site / "lib/shapes.pas.html");
    source = test::ReadFile(tree / "lib/shapes.pas");
    source.pop_back();
    EXPECT_EQ(ListingText(shapes), source);
    // A method's heading links to its body, the body to its heading; a name after a tab
    // links too.
    for (const char* heading : {"<a id=\"d-TShape.Add\" href=\"#d-TShape.Add~3\">Add</a>(",
                                "<a id=\"d-TShape.Add~2\" href=\"#d-TShape.Add~4\">Add</a>("}) {
        EXPECT_NE(shapes.find(heading), std::string::npos) << heading << "\n" << shapes;
    }
    EXPECT_NE(shapes.find("<a href=\"#d-TShape\">TShape</a>.<a id=\"d-TShape.Add~3\" "
                          "href=\"#d-TShape.Add\">Add</a>"),
              std::string::npos)
        << shapes;
    EXPECT_NE(shapes.find("\t<a href=\"#d-TShape.Sides\">Sides</a> :="), std::string::npos);
    // What a linked name is, for its hover text: each page's declarations with their kinds
    // and unit, in the data its script loads.
    EXPECT_NE(main.find("<script src=\"../codeglow-xref.js\" charset=\"utf-8\" defer>"),
              std::string::npos);
    const std::string shapesNotes = HoverEntryOf(site, "lib/shapes.pas.html");
    EXPECT_TRUE(shapesNotes.starts_with("[\"Shapes\",")) << shapesNotes;
    EXPECT_NE(shapesNotes.find("\"d-TShape\"," + KindPlace(site, "class")), std::string::npos)
        << shapesNotes;
    EXPECT_NE(shapesNotes.find("\"d-TShape.Add~2\"," + KindPlace(site, "method")),
              std::string::npos)
        << shapesNotes;
    EXPECT_NE(
        HoverEntryOf(site, "app/main.lpr.html").find("\"d-Count\"," + KindPlace(site, "variable")),
        std::string::npos);

    // Where each declaration is used: Area by the program, listed for the unit's page, and
    // the text of the program's line, for the list to show.
    const std::string uses = DataHolding(site / "codeglow-xref/r", "\"d-Area\":[");
    EXPECT_TRUE(uses.starts_with("codeglowRefs(\"lib/shapes.pas.html\",0,[")) << uses;
    EXPECT_NE(uses.find("\"app/main.lpr.html\""), std::string::npos) << uses;
    EXPECT_NE(DataHolding(site / "codeglow-xref/t", "codeglowLines(\"app/main.lpr.html\"")
                  .find("\"Count := Area(Shape) + Shape.Sides;\""),
              std::string::npos);
    EXPECT_EQ(HoverEntryOf(site, "app/main.lpr.html").find("(none)"), std::string::npos);

    // Nothing changed: nothing written.
    const auto before = Snapshot(site);
    ASSERT_EQ(RunSite({"--identifier-links", "tree", "site"}, dir.path).exitStatus, 0);
    EXPECT_EQ(ChangedFiles(before, Snapshot(site)), std::vector<std::string>{});
    // A line added at the top of the unit moves none of its anchors: its own page is written
    // again, the program's, tied to it only by links into it, is left as it was.
    Write(tree / "lib/shapes.pas",
          "{ a line at the top }\n" + test::ReadFile(tree / "lib/shapes.pas"));
    const auto beforeLine = Snapshot(site);
    ASSERT_EQ(RunSite({"--identifier-links", "tree", "site"}, dir.path).exitStatus, 0);
    const std::vector<std::string> changed = ChangedFiles(beforeLine, Snapshot(site));
    EXPECT_NE(std::find(changed.begin(), changed.end(), "lib/shapes.pas.html"), changed.end());
    EXPECT_EQ(std::find(changed.begin(), changed.end(), "app/main.lpr.html"), changed.end())
        << test::ReadFile(site / "app/main.lpr.html");
    EXPECT_EQ(test::ReadFile(site / "app/main.lpr.html"), main);
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
    // Its declarations are as they were, so is the hover data; what moved is the text of
    // its lines and the lines of its own uses: its lines data and its references, no more.
    std::vector<std::string> data;
    std::copy_if(changed.begin(), changed.end(), std::back_inserter(data),
                 [](const std::string& file) { return file.starts_with("codeglow-xref/"); });
    EXPECT_LE(data.size(), 2u) << ::testing::PrintToString(data);
    for (const std::string& file : data) {
        EXPECT_TRUE(file.starts_with("codeglow-xref/r/") || file.starts_with("codeglow-xref/t/"))
            << file;
    }
    // A changed declaration: the pages that link to it are written again, with their links.
    Write(tree / "lib/shapes.pas",
          "unit Shapes;\n{$mode objfpc}\ninterface\ntype\n  TShape = class\n"
          "    Sides: Integer;\n  end;\nfunction Area(S: TShape): Integer;\n"
          "implementation\nfunction Area(S: TShape): Integer;\nbegin\n  Result := 0;\nend;\n"
          "end.\n");
    ASSERT_EQ(RunSite({"--identifier-links", "tree", "site"}, dir.path).exitStatus, 0);
    const std::string again = test::ReadFile(site / "app/main.lpr.html");
    EXPECT_EQ(again.find("#d-TShape.Add"), std::string::npos);
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});

    EXPECT_EQ(HoverEntryOf(site, "lib/shapes.pas.html").find("d-TShape.Add"), std::string::npos);

    // Without the option the pages have no identifier links at all, and no hover data.
    ASSERT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);
    EXPECT_EQ(test::ReadFile(site / "app/main.lpr.html").find("#d-"), std::string::npos);
    EXPECT_FALSE(fs::exists(site / "codeglow-xref.js"));
    EXPECT_FALSE(fs::exists(site / "codeglow-xref"));
}

// Declarations in an include file belong to the unit that includes it: its page shows them
// with their anchors and links as that unit sees them. A file two units include shows the
// first's; links through the other's would land on names it does not show, and stay plain.
// Whether a references data file lists a use on page.
bool ReferencesList(const fs::path& site, const std::string& page) {
    const fs::path folder = site / "codeglow-xref/r";
    if (!fs::exists(folder)) {
        return false;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() &&
            test::ReadFile(entry.path()).find("\"" + page + "\"") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A page that cannot be written (a directory stands where its temporary goes) leaves the
// page an earlier run wrote, which is still the site's: once the way is clear the next run
// writes it. Meanwhile no reference lists lines of the page that was not written.
TEST(SiteRun, APageThatFailedToBeWrittenIsWrittenByTheNextRun) {
    test::TempDir dir;
    const fs::path site = dir.path / "site";
    const std::string before = "program p;\nuses a;\nbegin X := 1; end.";
    const std::string after = "program p;\nuses a;\nbegin\n  X := 2;\nend.";
    Write(dir.path / "tree/a.pas", "unit a;\ninterface\nvar X: Integer;\nimplementation\nend.\n");
    Write(dir.path / "tree/p.pas", before + "\n");
    const std::vector<std::string> args = {"--identifier-links", "tree", "site"};
    ASSERT_EQ(RunSite(args, dir.path).exitStatus, 0);
    EXPECT_TRUE(ReferencesList(site, "p.pas.html"));

    Write(dir.path / "tree/p.pas", after + "\n");
    fs::create_directory(site / "p.pas.html.tmp");
    const test::RunResult failed = RunSite(args, dir.path);
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_NE(failed.standardError.find("cannot write "), std::string::npos)
        << failed.standardError;
    EXPECT_EQ(ListingText(test::ReadFile(site / "p.pas.html")), before);
    EXPECT_FALSE(ReferencesList(site, "p.pas.html"));

    fs::remove(site / "p.pas.html.tmp");
    const test::RunResult mended = RunSite(args, dir.path);
    EXPECT_EQ(mended.exitStatus, 0) << mended.standardError;
    EXPECT_EQ(ListingText(test::ReadFile(site / "p.pas.html")), after);
    EXPECT_TRUE(ReferencesList(site, "p.pas.html"));
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
    EXPECT_EQ(RunSite(args, dir.path).exitStatus, 0);
}

TEST(SiteRun, IdentifierLinksReachDeclarationsInIncludeFiles) {
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    const fs::path site = dir.path / "site";
    Write(tree / "lib/colors.pas",
          "unit Colors;\n{$mode objfpc}\ninterface\n{$I colorsh.inc}\nimplementation\n"
          "{$I colors.inc}\nend.\n");
    Write(tree / "lib/colorsh.inc",
          "type\n  TColor = class\n    Red: Integer;\n    function Mix(A: Integer): Integer;\n"
          "  end;\n");
    Write(tree / "lib/colors.inc",
          "function TColor.Mix(A: Integer): Integer;\nbegin\n  Result := Red + A;\nend;\n");
    Write(tree / "app/paint.lpr",
          "program Paint;\n{$mode objfpc}\nuses Colors;\nvar\n  C: TColor;\nbegin\n"
          "  C := TColor.Create;\n  WriteLn(C.Mix(C.Red));\nend.\n");
    Write(tree / "other/dup.pas",
          "unit Dup;\n{$mode objfpc}\ninterface\n{$I ../lib/colorsh.inc}\nimplementation\nend.\n");
    Write(tree / "other/use2.lpr",
          "program Use2;\n{$mode objfpc}\nuses Dup;\nvar\n  D: TColor;\nbegin\nend.\n");
    const test::RunResult run = RunSite({"--identifier-links", "tree", "site"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});

    const std::string paint = test::ReadFile(site / "app/paint.lpr.html");
    for (const char* link : {"<a href=\"../lib/colorsh.inc.html#d-TColor\">TColor</a>.Create",
                             "<a href=\"../lib/colorsh.inc.html#d-TColor.Mix\">Mix</a>",
                             "<a href=\"../lib/colorsh.inc.html#d-TColor.Red\">Red</a>"}) {
        EXPECT_NE(paint.find(link), std::string::npos) << link << "\n" << paint;
    }
    const std::string header = test::ReadFile(site / "lib/colorsh.inc.html");
    std::string source = test::ReadFile(tree / "lib/colorsh.inc");
    source.pop_back();
    EXPECT_EQ(ListingText(header), source);
    EXPECT_NE(header.find("<a id=\"d-TColor\""), std::string::npos) << header;
    EXPECT_NE(header.find("<a id=\"d-TColor.Red\""), std::string::npos) << header;
    // The body in the other include file links to the method's heading. The heading links
    // to itself: Dup compiles it too, and its body is not colors.inc's there.
    EXPECT_NE(header.find("<a id=\"d-TColor.Mix\" href=\"#d-TColor.Mix\">"), std::string::npos)
        << header;
    const std::string body = test::ReadFile(site / "lib/colors.inc.html");
    EXPECT_NE(body.find("<a href=\"colorsh.inc.html#d-TColor\">TColor</a>.<a "
                        "id=\"d-TColor.Mix\" href=\"colorsh.inc.html#d-TColor.Mix\">Mix</a>"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("<a href=\"colorsh.inc.html#d-TColor.Red\">Red</a> + "), std::string::npos)
        << body;
    // Through Dup, which colorsh.inc's page does not show, TColor stays plain.
    EXPECT_EQ(test::ReadFile(site / "other/use2.lpr.html").find("#d-TColor"), std::string::npos);
}

}  // namespace
}  // namespace codeglow
