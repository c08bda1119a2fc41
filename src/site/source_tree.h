#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace codeglow::site {

/// One source file found in the tree.
struct SourceFile {
    std::string path;  ///< relative to the tree's top, "/" between the parts
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::string problem;  ///< why it cannot be read, when the walk already knows (a dangling link)
};

struct SourceTree {
    std::vector<SourceFile> files;    ///< sorted by path
    std::vector<std::string> errors;  ///< directories that could not be read, with the reason
};

/// True when name ends in "." and one of extensions (lower case, without the dot), compared
/// without regard to the case of a-z.
bool HasExtension(std::string_view name, const std::vector<std::string>& extensions);

/// Walks the directory top and collects the files with one of extensions. Symbolic links to
/// directories are not followed; links to files are taken as the files. The directory with
/// the given device and inode (the site itself) is left out.
SourceTree WalkSourceTree(const std::string& top, const std::vector<std::string>& extensions,
                          std::uint64_t skippedDevice, std::uint64_t skippedInode);

/// The order of names in indexes: a-z without regard to case, then byte by byte.
bool NameLess(std::string_view a, std::string_view b);

}  // namespace codeglow::site
