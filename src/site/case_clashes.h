#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "site/source_tree.h"

// Where the host does not tell letter case apart (Windows), two sources whose pages, or
// whose directories, are spelled alike but for case would be written to one file; a tree
// copied from a POSIX host may hold them.
namespace codeglow::site {

/// How the host tells paths apart: CaseFolded, or a fold of a test's own.
using CaseFold = std::string (*)(std::string_view path);

/// Removes from files (sorted by path) every source whose page, or a directory above it,
/// is another's once fold has been applied, though spelled otherwise, and returns a message
/// for each such pair, the paths shown below topName. Under a fold that tells every case
/// apart nothing is removed.
std::vector<std::string> DropCaseClashes(std::vector<SourceFile>& files, std::string_view topName,
                                         CaseFold fold);

}  // namespace codeglow::site
