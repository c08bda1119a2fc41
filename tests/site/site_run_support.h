#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace codeglow::site_test {

/// Whether the codeglow-site under test is the Windows build, run through a runner such as
/// wine: its console lines end in CR LF, and a name may not hold \ / : * ? " < > |.
extern const bool kWindowsSite;
extern const std::string kSiteLineEnd;

/// Skips a test whose setup the Windows build under wine cannot have, saying why.
#define SKIP_FOR_WINDOWS_SITE(why)                                 \
    if (::codeglow::site_test::kWindowsSite) {                     \
        GTEST_SKIP() << "the Windows build under wine: " << (why); \
    }

/// The command that runs the codeglow-site under test with arguments.
std::vector<std::string> SiteCommand(const std::vector<std::string>& arguments);

/// Runs codeglow-site with arguments in dir and waits for it.
test::RunResult RunSite(const std::vector<std::string>& arguments,
                        const std::filesystem::path& dir);

/// A name of MakeTree's that links and page text must escape, with its page's href and its
/// text in an index.
struct OddName {
    std::string name;
    std::string href;
    std::string text;
};

/// MakeTree's odd names in names/: on Windows, whose names hold no < > " or ?, others.
const std::vector<OddName>& OddNames();

/// Writes bytes to path, making its directories.
void Write(const std::filesystem::path& path, std::string_view bytes);

/// A tree with the cases a real code base has, all of them readable.
void MakeTree(const std::filesystem::path& top);

/// The text a browser shows of the page's listing: tags dropped, the three references
/// decoded; any other < > or & fails the test.
std::string ListingText(const std::string& page);

/// text with its %XX escapes decoded.
std::string PercentDecoded(const std::string& text);

/// The href of every real tag of page.
std::vector<std::string> HrefsOf(const std::string& page);

/// Every href of every page and index that names no file of the site, or no id in it.
std::vector<std::string> BrokenLinks(const std::filesystem::path& site);

/// A file of the site with its bytes and modification time.
struct SiteFileState {
    std::string bytes;
    std::filesystem::file_time_type modified;
};

/// Every file of the site.
std::map<std::string, SiteFileState> Snapshot(const std::filesystem::path& site);

/// The bytes of every file of the site.
std::map<std::string, std::string> SiteBytes(const std::filesystem::path& site);

/// The files written or removed between two snapshots ("-" before a removed one).
std::vector<std::string> ChangedFiles(const std::map<std::string, SiteFileState>& before,
                                      const std::map<std::string, SiteFileState>& after);

}  // namespace codeglow::site_test
