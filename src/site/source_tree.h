#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace codeglow::site {

/// One file found in a tree.
struct SourceFile {
    std::string path{};  ///< relative to the tree's top, "/" between the parts
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::string problem{};  ///< why it cannot be read, when the walk already knows
};

struct SourceTree {
    std::vector<SourceFile> files;    ///< sorted by path
    std::vector<std::string> errors;  ///< directories that could not be read, with the reason
};

/// What a walk looks for.
struct WalkRequest {
    std::string top{};
    /// The extensions taken (lower case, without the dot); empty takes every file.
    std::vector<std::string> extensions{};
    bool statFiles = true;  ///< find each file's size and modification time
    /// The directory left out of the walk (the site inside its own tree), by identity.
    std::uint64_t skippedDevice = 0;
    std::uint64_t skippedInode = 0;
    unsigned jobs = 1;  ///< directories read at once
};

/// True when name ends in "." and one of extensions (lower case, without the dot), compared
/// without regard to the case of a-z.
bool HasExtension(std::string_view name, const std::vector<std::string>& extensions);

/// Walks the tree below request.top, on request.jobs threads, and collects its files.
/// Symbolic links to directories are not followed; links to files are taken as the files,
/// and a dangling one as a file that cannot be reached.
SourceTree WalkTree(const WalkRequest& request);

/// The order of names in indexes: a-z without regard to case, then byte by byte.
bool NameLess(std::string_view a, std::string_view b);

}  // namespace codeglow::site
