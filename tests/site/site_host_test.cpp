// codeglow-site where hosts differ: how the user writes a path, letter case, and what a
// name may hold. The same cases run against the Linux and the Windows build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "site/site_run_support.h"
#include "test_support.h"

namespace codeglow {
namespace {

namespace fs = std::filesystem;
using namespace site_test;

// Works on its own copy and turns each / into \, so /tmp/x becomes \tmp\x. No drive letter is
// added: callers put Z: in front where a form needs one.
std::string Backslashed(std::string path) {
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

// A source and an output directory as the user gives them, and where the site lands.
struct TopsForm {
    // source and output go to the command line as they stand; site is the same output relative to
    // the test's directory and written with /, because the test itself opens it with its own
    // host's paths.
    std::string source;
    std::string output;
    std::string site;
};

TEST(SiteHost, EveryFormOfThePathsGivenPublishesTheSameSite) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    // The plain relative form is the yardstick for the rest, so the test stops here if it fails.
    // Every form below still ends at the directory named tree, since page titles carry that name
    // and another one would change the bytes.
    ASSERT_EQ(RunSite({"tree", "plain"}, dir.path).exitStatus, 0);
    const std::string absolute = dir.path.string();
    std::vector<TopsForm> forms;
    if (kWindowsSite) {
        // wine's drive Z: is the Unix root, and the current drive when it starts.
        const std::string rooted = Backslashed(absolute);
        // A full path with a drive, a path from the root without one and with a trailing
        // separator, an absolute path with /, and a relative one. The last two outputs lie below a
        // directory that does not exist yet.
        forms = {
            {"Z:" + rooted + "\\tree", "Z:" + rooted + "\\drive", "drive"},
            {rooted + "\\tree\\", rooted + "\\rooted\\", "rooted"},
            {absolute + "/tree", "slashed/site/", "slashed/site"},
            {".\\tree", ".\\backslashed\\site", "backslashed/site"},
        };
    } else {
        forms = {
            {absolute + "/tree", absolute + "/absolute", "absolute"},
            {"./tree/", "nested/site/", "nested/site"},
            {"tree/../tree", "dotted", "dotted"},
        };
    }
    for (const TopsForm& form : forms) {
        const test::RunResult run = RunSite({form.source, form.output}, dir.path);
        EXPECT_EQ(run.exitStatus, 0)
            << form.source << " " << form.output << ": " << run.standardError;
        // SiteBytes maps relative paths to contents and leaves times out, so sites written by
        // different runs into different directories can be equal.
        EXPECT_EQ(SiteBytes(dir.path / form.site), SiteBytes(dir.path / "plain")) << form.source;
    }
}

TEST(SiteHost, NamesBeyondAsciiArePublishedAsTheyAreSpelled) {
    test::TempDir dir;
    // The unit lies in a subdirectory with a non-ASCII name of its own, so the link from the
    // program has to escape a directory as well as find the unit.
    Write(dir.path / "Bäume/Grüße.pas", "program Gruesse;\nuses Strasse;\nbegin end.\n");
    Write(dir.path / "Bäume/Ünits/Strasse.pas", "unit Strasse;\ninterface\nimplementation\nend.\n");
    Write(dir.path / "Bäume/日本/😀.inc", "{ emoji }\n");
    const test::RunResult run = RunSite({"Bäume", "Seiten"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const fs::path site = dir.path / "Seiten";
    const std::string page = test::ReadFile(site / "Grüße.pas.html");
    EXPECT_NE(page.find("<title>Grüße.pas - Bäume</title>"), std::string::npos) << page;
    // Links carry the UTF-8 bytes as escapes, Ü being C3 9C, while titles and link text keep the
    // characters.
    EXPECT_NE(page.find("href=\"%C3%9Cnits/Strasse.pas.html\">Strasse</a>"), std::string::npos)
        << page;
    EXPECT_NE(
        test::ReadFile(site / "index.html").find("href=\"Gr%C3%BC%C3%9Fe.pas.html\">Grüße.pas</a>"),
        std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(site / "Ünits/Strasse.pas.html"));
    // The emoji lies beyond U+FFFF, so a Windows name needs two UTF-16 units for it.
    EXPECT_TRUE(fs::is_regular_file(site / "日本/😀.inc.html"));
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

TEST(SiteHost, SourcesWhoseNamesDifferOnlyInCaseArePagesWhereTheHostTellsThemApart) {
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    const fs::path site = dir.path / "site";
    Write(tree / "Shapes.pas", "unit Shapes;\ninterface\nimplementation\nend.\n");
    Write(tree / "other.pas", "program Other;\nuses Shapes;\nbegin end.\n");
    // This first run leaves a page for Shapes, which gives the second run on Windows an earlier
    // page to take away.
    ASSERT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);
    ASSERT_TRUE(fs::is_regular_file(site / "Shapes.pas.html"));

    // A tree copied from a host that tells case apart.
    Write(tree / "shapes.pas", "unit shapes;\ninterface\nimplementation\nend.\n");
    // Here only the directories clash, as the files in them have different names.
    Write(tree / "Lib/one.pas", "unit One;\ninterface\nimplementation\nend.\n");
    Write(tree / "lib/two.pas", "unit Two;\ninterface\nimplementation\nend.\n");
    const test::RunResult run = RunSite({"tree", "site"}, dir.path);
    const std::vector<std::string> pages = {"Lib/one.pas.html", "Shapes.pas.html",
                                            "lib/two.pas.html", "shapes.pas.html"};
    if (!kWindowsSite) {
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
        for (const std::string& page : pages) {
            EXPECT_TRUE(fs::is_regular_file(site / page)) << page;
        }
        return;
    }
    EXPECT_EQ(run.exitStatus, 1);
    const std::string apart = " differ only in letter case, which this system does not tell apart";
    EXPECT_NE(run.standardError.find("tree/Shapes.pas and tree/shapes.pas" + apart +
                                     "; neither is published"),
              std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find("tree/Lib and tree/lib" + apart +
                                     "; nothing below either is published"),
              std::string::npos)
        << run.standardError;
    // The page written is other.pas.html, whose uses clause has lost the page it linked to; the
    // one removed is Shapes.pas.html from the first run.
    EXPECT_NE(run.standardError.find("1 pages written, 0 unchanged, 1 removed, 2 failed"),
              std::string::npos)
        << run.standardError;
    // Neither page stays, the earlier one included, and no index lists them.
    EXPECT_EQ(
        test::ListDir(site),
        (std::vector<std::string>{".codeglow-site-lock", ".codeglow-site-manifest", "codeglow.css",
                                  "index.html", "other.pas.html", "units.html"}));
    // Leaving out the first letter catches both Shapes.pas and shapes.pas.
    EXPECT_EQ(test::ReadFile(site / "index.html").find("hapes.pas"), std::string::npos);
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

// A name as the file's own name on one host and as no file's on the other.
struct ForbiddenName {
    std::string name;
    std::string reason;  ///< why Windows refuses it
};

TEST(SiteHost, ANameWindowsDoesNotAllowIsPublishedOnlyWhereItIsAName) {
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    // What the names would reach taken as paths: a file in a directory, a stream of a file.
    Write(tree / "back/slash.pas", "unit Slash;\n");
    Write(tree / "stream", "not a source\n");
    const std::vector<ForbiddenName> names = {
        {"back\\slash.pas", "its name holds \\, which Windows does not allow in a name"},
        {"stream:x.pas", "its name holds :, which Windows does not allow in a name"},
        {"star*.pas", "its name holds *, which Windows does not allow in a name"},
        {"pipe|.pas", "its name holds |, which Windows does not allow in a name"},
    };
    for (const ForbiddenName& forbidden : names) {
        // Each file holds its own name in a comment, so a page's text shows which source it was
        // made from.
        Write(tree / forbidden.name, "{ " + forbidden.name + " }\n");
    }
    const test::RunResult run = RunSite({"tree", "site"}, dir.path);
    const fs::path site = dir.path / "site";
    // If back\slash.pas were followed as a path, its text could land on this page, which belongs
    // to the file in back.
    EXPECT_EQ(test::ReadFile(site / "back/slash.pas.html").find("{ back"), std::string::npos);
    for (const ForbiddenName& forbidden : names) {
        const fs::path page = site / (forbidden.name + ".html");
        if (!kWindowsSite) {
            EXPECT_NE(test::ReadFile(page).find("{ " + forbidden.name + " }"), std::string::npos);
            continue;
        }
        EXPECT_FALSE(fs::exists(page)) << forbidden.name;
        // For the second name the line reads: cannot read tree/stream:x.pas: its name holds :,
        // which Windows does not allow in a name.
        EXPECT_NE(
            run.standardError.find("cannot read tree/" + forbidden.name + ": " + forbidden.reason),
            std::string::npos)
            << run.standardError;
    }
    EXPECT_EQ(run.exitStatus, kWindowsSite ? 1 : 0) << run.standardError;
    EXPECT_EQ(test::ReadFile(tree / "stream"), "not a source\n");
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

}  // namespace
}  // namespace codeglow
