#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace codeglow::site {

/// A source as its directory's index shows it.
struct IndexedFile {
    std::string_view path;  ///< in the tree
    std::uint64_t size = 0;
    std::uint64_t lines = 0;
    bool converted = false;
    std::string_view problem;  ///< why it was not converted
};

/// The index of one directory of the site.
struct IndexPage {
    std::string directory{};  ///< in the tree; empty for the top
    std::string html{};
};

/// Receives the index-th index, sorted by directory, on the thread that made it.
using IndexReceiver = void (*)(void* context, std::size_t index, const IndexPage& page);

/// Makes the index of every directory that holds sources, directly or below it: the path as
/// links, the subdirectories, then the files with their line counts and sizes, each sorted
/// by name, and the totals of the directory's whole subtree. Made on up to jobs threads,
/// each handed to receive once made, so only one a thread is held at a time. With search,
/// each loads the search box's script. Returns how many were made.
std::size_t MakeIndexes(std::string_view siteName, const std::vector<IndexedFile>& files,
                        unsigned jobs, bool search, IndexReceiver receive, void* context);

}  // namespace codeglow::site
