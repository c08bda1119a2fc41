#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "site/site_files.h"

namespace codeglow::site {

/// One file found in a tree.
struct SourceFile {
    std::string path{};  ///< relative to the tree's top, "/" between the parts
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::string problem{};  ///< why it cannot be read, when the walk already knows
    bool isLink = false;    ///< a symbolic link stands at path (to a file, or dangling)
};

struct SourceTree {
    std::vector<SourceFile> files;    ///< sorted by path
    std::vector<std::string> errors;  ///< directories that could not be read, with the reason
    std::vector<std::string> directoryLinks;  ///< links to directories, which are not followed
};

/// What a walk looks for.
struct WalkRequest {
    DirectoryHandle top{};  ///< stays open during the walk
    std::string topName{};  ///< how errors name the top
    /// The extensions taken (lower case, without the dot); empty takes every file.
    std::vector<std::string> extensions{};
    bool statFiles = true;  ///< find each file's size and modification time
    /// The directory left out of the walk (the site inside its own tree).
    DirectoryIdentity skipped{};
    unsigned jobs = 1;  ///< directories read at once
};

/// True when name ends in "." and one of extensions (lower case, without the dot), compared
/// without regard to the case of a-z.
bool HasExtension(std::string_view name, const std::vector<std::string>& extensions);

/// Walks the tree below request.top, on request.jobs threads, and collects its files.
/// Directories are opened relative to their parents, so a tree of any depth is walked.
/// Symbolic links to directories are not followed; links to files are taken as the files,
/// and a dangling one as a file that cannot be reached.
SourceTree WalkTree(const WalkRequest& request);

/// The order of names in indexes: a-z without regard to case, then byte by byte.
bool NameLess(std::string_view a, std::string_view b);

}  // namespace codeglow::site
