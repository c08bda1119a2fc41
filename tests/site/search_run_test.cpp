// codeglow-site's search data end to end: written with the site, listed in the manifest,
// kept current by a run again with only the changed files rewritten, left out with
// --no-search.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "site/site_run_support.h"
#include "test_support.h"

namespace codeglow {
namespace {

namespace fs = std::filesystem;
using namespace site_test;

constexpr std::string_view kScriptTag = "codeglow-search.js\" charset=\"utf-8\" defer></script>";

std::vector<std::string> SearchFiles(const std::vector<std::string>& changed) {
    std::vector<std::string> search;
    std::copy_if(
        changed.begin(), changed.end(), std::back_inserter(search),
        [](const std::string& f) { return f.find("codeglow-search") != std::string::npos; });
    return search;
}

// After a run refused to overwrite file, a file of someone else's in site: each run that
// follows refuses again (not "nothing changed"), until the file is gone and a run writes its
// own in its place.
void ExpectRefusedUntilRemoved(const fs::path& top, const std::string& site,
                               const std::string& file) {
    const test::RunResult again = RunSite({"--search", "tree", site}, top);
    EXPECT_EQ(again.exitStatus, 1) << again.standardError;
    EXPECT_NE(again.standardError.find(file + " exists and was not written by codeglow-site"),
              std::string::npos)
        << again.standardError;
    EXPECT_EQ(test::ReadFile(top / site / file), "mine\n");
    fs::remove(top / site / file);
    const test::RunResult mended = RunSite({"--search", "tree", site}, top);
    EXPECT_EQ(mended.exitStatus, 0) << mended.standardError;
    EXPECT_NE(test::ReadFile(top / site / file), "mine\n");
    EXPECT_TRUE(fs::is_regular_file(top / site / file));
    const test::RunResult after = RunSite({"--search", "tree", site}, top);
    EXPECT_EQ(after.exitStatus, 0) << after.standardError;
    EXPECT_NE(after.standardError.find(" 0 pages written"), std::string::npos)
        << after.standardError;
}

TEST(SearchRun, WritesTheDataWithTheSiteAndRewritesOnlyWhatAChangeTouches) {
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    const fs::path site = dir.path / "site";
    MakeTree(tree);
    const test::RunResult run = RunSite({"--search", "tree", "site"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    for (const char* file : {"codeglow-search.js", "codeglow-search/n0.js", "codeglow-search/n1.js",
                             "codeglow-search/w/0.js"}) {
        EXPECT_TRUE(fs::is_regular_file(site / file)) << file;
    }
    for (const char* page : {"index.html", "units.html", "units/deep/index.html", "top.pas.html"}) {
        const std::string html = test::ReadFile(site / page);
        const std::size_t depth = std::count(page, page + std::strlen(page), '/');
        std::string up;
        for (std::size_t i = 0; i < depth; ++i) {
            up += "../";
        }
        EXPECT_NE(html.find("<script src=\"" + up + std::string(kScriptTag)), std::string::npos)
            << page;
    }
    const std::string manifest = test::ReadFile(site / ".codeglow-site-manifest");
    EXPECT_NE(manifest.find(" codeglow-search/n0.js\n"), std::string::npos) << manifest;
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
    const auto first = Snapshot(site);

    const test::RunResult again = RunSite({"--search", "tree", "site"}, dir.path);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(ChangedFiles(first, Snapshot(site)), std::vector<std::string>{});

    // One line inserted into one source: its line lists, its declarations' part and the
    // shard of its new word; nothing else of the search data.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Write(tree / "units/x.inc", "\nprocedure P; { see <a href=\"nowhere.html\"> }\n");
    ASSERT_EQ(RunSite({"--search", "tree", "site"}, dir.path).exitStatus, 0);
    const std::vector<std::string> changed = SearchFiles(ChangedFiles(first, Snapshot(site)));
    EXPECT_GE(changed.size(), 2u);
    EXPECT_LE(changed.size(), 3u) << ::testing::PrintToString(changed);
    EXPECT_TRUE(std::all_of(changed.begin(), changed.end(),
                            [&](const std::string& f) { return fs::is_regular_file(site / f); }));

    // Without search: no script, no data, and the folder goes.
    const test::RunResult plain = RunSite({"--no-search", "tree", "site"}, dir.path);
    ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
    EXPECT_FALSE(fs::exists(site / "codeglow-search"));
    EXPECT_FALSE(fs::exists(site / "codeglow-search.js"));
    EXPECT_EQ(test::ReadFile(site / "index.html").find("<script"), std::string::npos);
    EXPECT_EQ(test::ReadFile(site / "units/x.pas.html").find("<script"), std::string::npos);
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

// The line lists files of a site's search data, by path below the site.
std::vector<std::string> LineListFiles(const fs::path& site) {
    std::vector<std::string> files;
    for (const auto& [path, state] : SiteBytes(site)) {
        if (path.starts_with("codeglow-search/l/")) {
            files.push_back(path);
        }
    }
    return files;
}

TEST(SearchRun, LineListsWrittenWithThePagesAreListedOnceAndTheSameOnAnyThreads) {
    // Most sources' line lists are written with their pages; a large source's, in several
    // parts, with the rest of the search data (1.8 MB of sources make four word shards).
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    std::string large;
    for (int i = 0; i < 50000; ++i) {
        large += "word" + std::to_string(i) + " := common + " + std::to_string(i % 97) + ";\n";
    }
    Write(dir.path / "tree/units/large.pas", large);
    ASSERT_EQ(RunSite({"--search", "-j", "1", "tree", "one"}, dir.path).exitStatus, 0);
    ASSERT_EQ(RunSite({"--search", "-j", "8", "tree", "eight"}, dir.path).exitStatus, 0);
    EXPECT_EQ(SiteBytes(dir.path / "one"), SiteBytes(dir.path / "eight"));
    const std::vector<std::string> lists = LineListFiles(dir.path / "eight");
    // Every page's source has its line lists.
    std::size_t pages = 0;
    for (const auto& [path, bytes] : SiteBytes(dir.path / "eight")) {
        const std::string name = fs::path(path).filename().string();
        pages += path.ends_with(".html") && name != "index.html" && name != "units.html";
    }
    EXPECT_EQ(std::count_if(lists.begin(), lists.end(),
                            [](const std::string& f) { return f.ends_with("-0.js"); }),
              static_cast<std::ptrdiff_t>(pages));
    EXPECT_TRUE(std::any_of(lists.begin(), lists.end(), [](const std::string& f) {
        return f.ends_with("-1.js");
    })) << "no source's line lists came in several parts";
    const std::string manifest = test::ReadFile(dir.path / "eight/.codeglow-site-manifest");
    for (const std::string& file : lists) {
        std::size_t listed = 0;
        for (std::size_t at = manifest.find(" " + file + "\n"); at != std::string::npos;
             at = manifest.find(" " + file + "\n", at + 1)) {
            ++listed;
        }
        EXPECT_EQ(listed, 1u) << file;
    }

    // A file the site did not write where a page's line lists go is left alone.
    const std::string single = *std::find_if(lists.begin(), lists.end(), [](const std::string& f) {
        return f.find("large") == std::string::npos && f.ends_with("-0.js");
    });
    ASSERT_EQ(RunSite({"--no-search", "tree", "eight"}, dir.path).exitStatus, 0);
    Write(dir.path / "eight" / single, "mine\n");
    const test::RunResult run = RunSite({"--search", "tree", "eight"}, dir.path);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardError.find("exists and was not written by codeglow-site"),
              std::string::npos)
        << run.standardError;
    EXPECT_EQ(test::ReadFile(dir.path / "eight" / single), "mine\n");
    ExpectRefusedUntilRemoved(dir.path, "eight", single);
}

TEST(SearchRun, LeavesAFileInItsPlaceThatTheSiteDidNotWrite) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    ASSERT_EQ(RunSite({"--no-search", "tree", "site"}, dir.path).exitStatus, 0);
    Write(dir.path / "site/codeglow-search/n0.js", "mine\n");
    const test::RunResult run = RunSite({"--search", "tree", "site"}, dir.path);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardError.find("n0.js exists and was not written by codeglow-site"),
              std::string::npos)
        << run.standardError;
    EXPECT_EQ(test::ReadFile(dir.path / "site/codeglow-search/n0.js"), "mine\n");
    ExpectRefusedUntilRemoved(dir.path, "site", "codeglow-search/n0.js");
}

}  // namespace
}  // namespace codeglow
