#pragma once

#include <string>
#include <string_view>

namespace codeglow {

/// A path cut into its three parts; the parts are views into the path and joined give it
/// back whole.
struct PathParts {
    std::string_view directory;  ///< up to and including the last "\", "/" or ":"; may be empty
    std::string_view name;       ///< after the directory, up to its last "."
    std::string_view extension;  ///< from that last "." to the end; empty without a "."
};

/// Splits path into directory, name and extension. Nothing is cut short.
PathParts SplitPath(std::string_view path);

/// The page written when only the source is named: its directory and name with ".HTM".
std::string OutputNameFor(std::string_view path);

/// The name shown in the page's title and heading: name and extension, no directory.
std::string DisplayNameOf(std::string_view path);

}  // namespace codeglow
