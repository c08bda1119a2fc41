#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "site/search_words.h"
#include "site/source_facts.h"

// The site's search data: JavaScript files that the search box loads with script elements,
// so that the site works from file:// as from a web server.
//
//   codeglow-search/n0.js      the path table, units, programs and libraries
//   codeglow-search/nK.js      the declarations of the sources whose path hash picks part K
//   codeglow-search/w/S.js     the words of shard S, each with its files and line counts
//   codeglow-search/l/HH/H-J.js  part J of the line lists of the source whose path hash is H
//
// A source's line lists and declarations sit in files of their own, so a change to one
// source rewrites its files and the shards of the words whose counts changed.
namespace codeglow::site {

/// The folder of the search data in the site.
inline constexpr std::string_view kSearchDataDir = "codeglow-search";

/// What one source gives the search.
struct SearchSource {
    std::vector<OutlineEntry> outline{};
    SearchWords words{};
    bool linesWritten = false;  ///< its line lists are in the site already, written with its page
};

/// A source that has a page.
struct SearchedFile {
    std::string_view path;                 ///< in the tree
    std::string_view page;                 ///< its page's path in the site
    const SearchSource* search = nullptr;  ///< null: nothing searchable beyond its path
    /// In a directory for another platform than the site's target: among rows that are
    /// otherwise equal, it comes after those of code built for the target.
    bool otherPlatform = false;
};

/// A unit, program, library or package name and a source that defines it.
struct SearchUnit {
    std::string_view name;
    std::string_view kind;   ///< "unit", "program", "library" or "package"
    std::uint32_t file = 0;  ///< index into the files
};

/// Everything the search data is made from.
struct SearchSite {
    std::vector<SearchedFile> files{};  ///< sorted by path
    std::vector<SearchUnit> units{};
    std::uint32_t shards = 1;  ///< the words' shard count, as CollectWords was given it
};

/// One file of the search data: its path in the site and its text.
struct SearchDataFile {
    std::string path{};
    std::string text{};
};

/// Appends text as a JavaScript string literal in double quotes that is safe in any script
/// file: quotes, backslashes, "<", control bytes and everything beyond ASCII as escapes
/// (U+2028 and U+2029 among them), a byte that is not part of valid UTF-8 as U+FFFD.
void AppendJsString(std::string& out, std::string_view text);

/// The path in the site of part j of the line lists of the source at path.
std::string SearchLinesPath(std::string_view path, std::size_t j);

/// The data file of part j of the line lists of the source at path, lists its text.
SearchDataFile SearchLinesFile(std::string_view path, std::size_t j, std::string_view lists);

/// How many names parts follow the first one in a site's search data.
std::uint32_t NamesPartCount(const SearchSite& site);

/// Where the files of the search data go, as they are made: take(context, file) is called
/// from any of the threads at once.
struct SearchDataTaker {
    void (*take)(void* context, SearchDataFile&& file) = nullptr;
    void* context = nullptr;
};

/// The paths of the files MakeSearchData makes for site, known before any is made.
std::vector<std::string> SearchDataPaths(const SearchSite& site);

/// Makes the search data of a site on up to jobs threads, handing each file over as soon as
/// it is made, so that no more than the files being made are held at once; the line lists
/// of a source whose linesWritten is set are not made again.
void MakeSearchData(const SearchSite& site, unsigned jobs, const SearchDataTaker& take);

/// The search data of a site, on up to jobs threads, in the order of SearchDataPaths.
std::vector<SearchDataFile> BuildSearchData(const SearchSite& site, unsigned jobs = 1);

}  // namespace codeglow::site
