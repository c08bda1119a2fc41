// codeglow-site keeps its site whole where real setups put it at risk: runs started together,
// symbolic links planted in the site, trees deeper than the system's path limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr std::string_view kLockName = ".codeglow-site-lock";

// A tree large enough that a run takes a while, so runs started together overlap.
void MakeBusyTree(const fs::path& top) {
    std::string unit = "unit U;\ninterface\nuses SysUtils;\nimplementation\n";
    for (int line = 0; line < 200; ++line) {
        unit += "  if A[" + std::to_string(line) + "] < B then WriteLn('x & y'); { note }\n";
    }
    unit += "end.\n";
    for (int file = 0; file < 400; ++file) {
        Write(top / ("d" + std::to_string(file % 9)) / ("u" + std::to_string(file) + ".pas"), unit);
    }
    Write(top / "sysutils.pas", "unit SysUtils;\ninterface\nimplementation\nend.\n");
}

TEST(SiteSafety, RunsStartedTogetherTakeTurnsAndLeaveTheSiteOneRunWould) {
    test::TempDir dir;
    MakeBusyTree(dir.path / "tree");
    ASSERT_EQ(RunSite({"tree", "single"}, dir.path).exitStatus, 0);

    // Each run waits at a barrier (a file that appears), so all start at once on a site
    // that does not exist yet. Under wine every process also starts a Windows; three of them
    // overlap as surely, and keep the suite's load in bounds.
    const int kRuns = kWindowsSite ? 3 : 8;
    test::TempDir captures;
    std::vector<test::Process> runs;
    for (int i = 0; i < kRuns; ++i) {
        const std::string ready = "ready" + std::to_string(i);
        fs::create_directories(captures.path / std::to_string(i));
        std::vector<std::string> command = {"/bin/sh", "-c",
                                            "touch \"$1\"; shift; while [ ! -e go ]; do sleep "
                                            "0.005; done; exec \"$@\" -j 2 tree site",
                                            "sh", ready};
        for (const std::string& part : SiteCommand({})) {
            command.push_back(part);
        }
        runs.push_back(test::Start(command, dir.path, captures.path / std::to_string(i)));
    }
    for (int i = 0; i < kRuns; ++i) {
        for (int waited = 0;
             waited < 10000 && !fs::exists(dir.path / ("ready" + std::to_string(i))); waited += 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    test::WriteFile(dir.path / "go", "");
    int waitedForAnother = 0;
    for (int i = 0; i < kRuns; ++i) {
        test::RunResult result;
        ASSERT_TRUE(test::WaitFor(runs[i], 60000, result)) << "run " << i;
        EXPECT_EQ(result.exitStatus, 0)
            << "run " << i << ": " << result.standardError << result.standardOutput;
        EXPECT_EQ(result.standardError.find("exists and was not written"), std::string::npos)
            << result.standardError;
        waitedForAnother += result.standardError.find("waiting for the run that is publishing") !=
                            std::string::npos;
    }
    EXPECT_GT(waitedForAnother, 0) << "the runs did not overlap";

    const auto before = Snapshot(dir.path / "site");
    const test::RunResult again = RunSite({"tree", "site"}, dir.path);
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_NE(again.standardError.find("0 pages written, 401 unchanged, 0 failed"),
              std::string::npos)
        << again.standardError;
    EXPECT_EQ(ChangedFiles(before, Snapshot(dir.path / "site")), std::vector<std::string>{});
    EXPECT_EQ(SiteBytes(dir.path / "site"), SiteBytes(dir.path / "single"));
}

// Holds the site's lock as another run would: by flock, as codeglow-site does on Linux, and
// by a record lock, which is what wine makes of the Windows build's LockFileEx.
int HoldLock(const fs::path& site) {
    const int held = open((site / kLockName).c_str(), O_RDWR | O_CLOEXEC);
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    EXPECT_GE(held, 0);
    EXPECT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EQ(fcntl(held, F_SETLK, &record), 0);
    return held;
}

// True once the process has written text to standard error, within 20 seconds.
bool StandardErrorShows(const test::Process& process, std::string_view text) {
    for (int waited = 0; waited < 20000; waited += 5) {
        // The child makes the file once it has started.
        if (fs::exists(process.errorPath) &&
            test::ReadFile(process.errorPath).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(SiteSafety, ARunWaitsForTheLockOrRefusesAtOnceWithNoWait) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    ASSERT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);
    Write(dir.path / "tree/added.pas", "begin end.\n");

    // Another run holds the site.
    const int held = HoldLock(dir.path / "site");

    const test::RunResult refused = RunSite({"--no-wait", "tree", "site"}, dir.path);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.standardError.find("another run is publishing site; nothing done"),
              std::string::npos)
        << refused.standardError;
    EXPECT_FALSE(fs::exists(dir.path / "site/added.pas.html"));

    // The run says it waits, and does: nothing is written until the lock is let go.
    test::TempDir captures;
    const test::Process waiting =
        test::Start(SiteCommand({"tree", "site"}), dir.path, captures.path);
    const std::string waits = "codeglow-site: waiting for the run that is publishing site";
    EXPECT_TRUE(StandardErrorShows(waiting, waits)) << "it did not say it waits";
    test::RunResult result;
    EXPECT_FALSE(test::WaitFor(waiting, 200, result)) << "it did not wait for the lock";
    EXPECT_FALSE(fs::exists(dir.path / "site/added.pas.html"));
    close(held);
    ASSERT_TRUE(test::WaitFor(waiting, 20000, result));
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(result.standardError.starts_with(waits)) << result.standardError;
    EXPECT_TRUE(fs::exists(dir.path / "site/added.pas.html"));

    // --quiet waits without a word.
    const int again = HoldLock(dir.path / "site");
    fs::create_directories(captures.path / "quiet");
    const test::Process quiet =
        test::Start(SiteCommand({"--quiet", "tree", "site"}), dir.path, captures.path / "quiet");
    EXPECT_FALSE(test::WaitFor(quiet, 300, result));
    close(again);
    ASSERT_TRUE(test::WaitFor(quiet, 20000, result));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
}

// Every file below top, with its bytes, links as "-> target".
std::map<std::string, std::string> Contents(const fs::path& top) {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
        const std::string path = fs::relative(entry.path(), top).string();
        if (entry.is_symlink()) {
            contents[path] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            contents[path] = test::ReadFile(entry.path());
        }
    }
    return contents;
}

TEST(SiteSafety, NothingIsWrittenOrRemovedThroughALinkPlantedInTheSite) {
    SKIP_FOR_WINDOWS_SITE(
        "wine cannot make Windows' symbolic links or junctions, and follows a Unix link even "
        "where FILE_OPEN_REPARSE_POINT asks it not to");
    test::TempDir dir;
    const fs::path tree = dir.path / "tree";
    const fs::path site = dir.path / "site";
    MakeTree(tree);
    ASSERT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);

    // Outside the site: files with the names the site would write or remove there.
    const fs::path elsewhere = dir.path / "elsewhere";
    Write(elsewhere / "x.pas.html", "not the site's");
    Write(elsewhere / "index.html", "not the site's either");
    Write(elsewhere / "deep/nested.PP.html", "nor this");
    Write(dir.path / "outside.txt", "outside");
    const auto outside = Contents(elsewhere);

    // A site directory replaced by a link to a directory outside, a page replaced by a link
    // to a file outside, a directory replaced by a link to another directory of the site.
    fs::remove_all(site / "units");
    fs::create_directory_symlink("../elsewhere", site / "units");
    fs::remove(site / "top.pas.html");
    fs::create_symlink("../outside.txt", site / "top.pas.html");
    fs::remove_all(site / "text");
    fs::create_directory_symlink("names", site / "text");
    const auto names = Contents(site / "names");
    // Every source changed, so every page is to be written again; one source removed, so its
    // page (now behind a link) is to be removed.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
        if (entry.is_regular_file()) {
            fs::last_write_time(entry.path(), entry.last_write_time() + std::chrono::seconds(10));
        }
    }
    fs::remove(tree / "units/deep/nested.PP");

    for (int round = 0; round < 2; ++round) {
        const test::RunResult run = RunSite({"tree", "site"}, dir.path);
        EXPECT_EQ(run.exitStatus, 1) << run.standardError;
        EXPECT_NE(run.standardError.find("site/top.pas.html is a symbolic link; left alone"),
                  std::string::npos)
            << run.standardError;
        EXPECT_NE(run.standardError.find("units is a symbolic link"), std::string::npos)
            << run.standardError;
        EXPECT_NE(run.standardError.find("text is a symbolic link"), std::string::npos)
            << run.standardError;
        EXPECT_EQ(Contents(elsewhere), outside) << "round " << round;
        EXPECT_EQ(test::ReadFile(dir.path / "outside.txt"), "outside");
        EXPECT_EQ(Contents(site / "names"), names);
        EXPECT_TRUE(fs::is_symlink(site / "units"));
        EXPECT_TRUE(fs::is_symlink(site / "top.pas.html"));
        EXPECT_TRUE(fs::is_symlink(site / "text"));
        // Everything else is published as ever.
        EXPECT_TRUE(test::ReadFile(site / "names/with blank.pas.html").ends_with("</html>\n"));
    }

    // The links gone, the next run repairs the site.
    fs::remove(site / "units");
    fs::remove(site / "top.pas.html");
    fs::remove(site / "text");
    const test::RunResult repaired = RunSite({"tree", "site"}, dir.path);
    EXPECT_EQ(repaired.exitStatus, 0) << repaired.standardError;
    EXPECT_TRUE(fs::is_regular_file(site / "units/x.pas.html"));
    EXPECT_TRUE(fs::is_regular_file(site / "text/utf8.pas.html"));
    EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
    EXPECT_EQ(Contents(elsewhere), outside);
}

TEST(SiteSafety, AManifestThatNamesFilesOutsideTheSiteRemovesNoneOfThem) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    ASSERT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);
    Write(dir.path / "outside.txt", "not the site's");
    Write(dir.path / "site/units/kept.txt", "not the site's either");
    // A manifest someone edited: files of the site that lead out of it, or nowhere.
    const fs::path manifest = dir.path / "site/.codeglow-site-manifest";
    test::WriteFile(manifest, test::ReadFile(manifest) +
                                  "file 1 ../outside.txt\n"
                                  "file 1 units/../../outside.txt\n"
                                  "file 1 units/./kept.txt\n"
                                  "file 1 units//kept.txt\n"
                                  "pending ../outside.txt\n");
    const test::RunResult run = RunSite({"tree", "site"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(test::ReadFile(dir.path / "outside.txt"), "not the site's");
    EXPECT_EQ(test::ReadFile(dir.path / "site/units/kept.txt"), "not the site's either");
    // They are no longer listed.
    EXPECT_EQ(test::ReadFile(manifest).find(".."), std::string::npos);
}

TEST(SiteSafety, TheSiteItselfMayBeALink) {
    test::TempDir dir;
    MakeTree(dir.path / "tree");
    fs::create_directory(dir.path / "real");
    fs::create_directory_symlink("real", dir.path / "site");
    const test::RunResult run = RunSite({"tree", "site"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_TRUE(fs::is_regular_file(dir.path / "real/units/x.pas.html"));
    EXPECT_EQ(RunSite({"tree", "site"}, dir.path).exitStatus, 0);
}

// Handle-relative helpers: paths deeper than the system's limit are reached one part at a
// time.
int OpenDirectoryBelow(int top, const std::string& relative) {
    int current = dup(top);
    std::size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string part = relative.substr(start, slash - start);
        const int next = openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        close(current);
        current = next;
        start = slash + 1;
    }
    return current;
}

void MakeDirectoriesBelow(int top, const std::string& relative) {
    std::size_t start = 0;
    int current = dup(top);
    while (start < relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string part = relative.substr(start, slash - start);
        mkdirat(current, part.c_str(), 0777);
        const int next = openat(current, part.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0) << part;
        close(current);
        current = next;
        start = slash + 1;
    }
    close(current);
}

void WriteBelow(int top, const std::string& relative, std::string_view bytes) {
    const std::size_t slash = relative.rfind('/');
    const int directory = OpenDirectoryBelow(top, relative.substr(0, slash));
    ASSERT_GE(directory, 0);
    const int fd =
        openat(directory, relative.substr(slash + 1).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    close(directory);
}

// The file at relative below top, or nullopt-like empty with found false.
bool ReadBelow(int top, const std::string& relative, std::string& bytes) {
    const std::size_t slash = relative.rfind('/');
    const int directory =
        slash == std::string::npos ? dup(top) : OpenDirectoryBelow(top, relative.substr(0, slash));
    if (directory < 0) {
        return false;
    }
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const int fd = openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW);
    close(directory);
    if (fd < 0) {
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return true;
}

// from's directory joined with href, ".." taken: the site path an href leads to.
std::string Resolve(const std::string& from, const std::string& href) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    const std::string directory = from.substr(0, from.rfind('/') + 1);
    const std::string joined = directory + PercentDecoded(href.substr(0, href.find('#')));
    while (start <= joined.size()) {
        const std::size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string path;
    for (const std::string& part : parts) {
        path += (path.empty() ? "" : "/") + part;
    }
    return path;
}

// The hrefs of the site page at page (a path below top) that lead to no file.
std::vector<std::string> BrokenLinksBelow(int top, const std::string& page) {
    std::string bytes;
    if (!ReadBelow(top, page, bytes)) {
        return {page + ": missing"};
    }
    std::vector<std::string> broken;
    for (const std::string& href : HrefsOf(bytes)) {
        std::string target;
        if (!href.starts_with("http") && !href.starts_with("#") &&
            !ReadBelow(top, Resolve(page, href), target)) {
            broken.push_back(page + ": " + href);
        }
    }
    return broken;
}

TEST(SiteSafety, ATreeDeeperThanThePathLimitAndLongNamesArePublished) {
    test::TempDir dir;
    fs::create_directories(dir.path / "tree");
    const int top = open((dir.path / "tree").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(top, 0);
    // 40 directories of 120-byte names: 4,840 bytes, past PATH_MAX.
    std::string deep;
    for (int level = 0; level < 40; ++level) {
        std::string name = "level" + std::to_string(level) + "-";
        name.resize(120, 'd');
        deep += (deep.empty() ? "" : "/") + name;
    }
    MakeDirectoriesBelow(top, deep);
    WriteBelow(top, deep + "/bottom.pas", "unit Bottom;\ninterface\nimplementation\nend.\n");
    // Names of 255 bytes, the longest a file may have: ASCII, and UTF-8 whose cut must not
    // split a character.
    const std::string longAscii = std::string(251, 'n') + ".pas";
    std::string longUtf8;
    while (longUtf8.size() + 2 <= 251) {
        longUtf8 += "\xC3\xA9";  // é
    }
    longUtf8 += std::string(251 - longUtf8.size(), 'x') + ".pas";
    MakeDirectoriesBelow(top, "long");
    WriteBelow(top, "long/" + longAscii, "program Long;\nuses Bottom;\nbegin end.\n");
    WriteBelow(top, "long/" + longUtf8, "begin end.\n");
    close(top);

    const test::RunResult run = RunSite({"--no-search", "tree", "site"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    const int site = open((dir.path / "site").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(site, 0);

    std::string page;
    EXPECT_TRUE(ReadBelow(site, deep + "/bottom.pas.html", page));
    EXPECT_NE(page.find("unit</span> Bottom;"), std::string::npos);
    EXPECT_EQ(BrokenLinksBelow(site, deep + "/bottom.pas.html"), std::vector<std::string>{});
    EXPECT_EQ(BrokenLinksBelow(site, deep + "/index.html"), std::vector<std::string>{});

    // The long names' pages are shortened to fit 255 bytes with their temporaries, and
    // every link uses the shortened name.
    std::string index;
    ASSERT_TRUE(ReadBelow(site, "long/index.html", index));
    std::vector<std::string> pages;
    for (const std::string& href : HrefsOf(index)) {
        if (href.find("~") != std::string::npos) {
            pages.push_back(PercentDecoded(href));
        }
    }
    ASSERT_EQ(pages.size(), 2u) << index;
    for (const std::string& name : pages) {
        EXPECT_LE(name.size() + 4, 255u) << name;
        EXPECT_TRUE(name.ends_with(".html")) << name;
        EXPECT_EQ(BrokenLinksBelow(site, "long/" + name), std::vector<std::string>{});
        std::string bytes;
        ASSERT_TRUE(ReadBelow(site, "long/" + name, bytes));
        // A cut UTF-8 character would show as U+FFFD in the page's title.
        EXPECT_EQ(bytes.find("\xEF\xBF\xBD"), std::string::npos) << name;
    }
    EXPECT_EQ(BrokenLinksBelow(site, "long/index.html"), std::vector<std::string>{});
    std::string manifest;
    ASSERT_TRUE(ReadBelow(site, ".codeglow-site-manifest", manifest));
    EXPECT_NE(manifest.find("\nshort long/" + pages[0] + "\n"), std::string::npos);

    // The uses link from the long-named program reaches the deep unit.
    const std::string programPage = pages[0].starts_with("n") ? pages[0] : pages[1];
    std::string program;
    ASSERT_TRUE(ReadBelow(site, "long/" + programPage, program));
    EXPECT_NE(program.find("bottom.pas.html\">Bottom</a>"), std::string::npos);

    // A run again writes nothing; removing the sources removes their pages by the names the
    // manifest recorded.
    const test::RunResult again = RunSite({"--no-search", "tree", "site"}, dir.path);
    EXPECT_NE(again.standardError.find("0 pages written, 3 unchanged, 0 failed"), std::string::npos)
        << again.standardError;
    test::Run({"/bin/rm", "-rf", "tree/long"}, dir.path);
    const test::RunResult removed = RunSite({"--no-search", "tree", "site"}, dir.path);
    // The two pages and their index go; the unit they used loses its user.
    EXPECT_NE(removed.standardError.find("1 pages written, 0 unchanged, 3 removed, 0 failed"),
              std::string::npos)
        << removed.standardError;
    EXPECT_FALSE(ReadBelow(site, "long/" + programPage, program));
    EXPECT_FALSE(ReadBelow(site, "long/index.html", program));
    close(site);
    // std::filesystem cannot remove a tree this deep; rm walks it relative to handles.
    test::Run({"/bin/rm", "-rf", "tree", "site"}, dir.path);
}

}  // namespace
}  // namespace codeglow
