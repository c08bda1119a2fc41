/*
 * Derives the page's file name and its displayed name from the source path by text alone, without
 * touching the file system.
 */
#include "app/page_names.h"

namespace codeglow {

PathParts SplitPath(std::string_view path) {
    // The colon counts too, so "C:UNIT.PAS" has the directory "C:".
    const std::size_t lastSeparator = path.find_last_of("\\/:");
    const std::size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
    const std::string_view directory = path.substr(0, nameStart);
    const std::string_view rest = path.substr(nameStart);
    // Searching only behind the directory keeps "src.d/unit" free of an extension.
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) {
        return {directory, rest, {}};
    }
    return {directory, rest.substr(0, dot), rest.substr(dot)};
}

std::string OutputNameFor(std::string_view path) {
    const PathParts parts = SplitPath(path);
    std::string page(parts.directory);
    page += parts.name;
    page += ".HTM";
    return page;
}

std::string DisplayNameOf(std::string_view path) {
    const PathParts parts = SplitPath(path);
    std::string display(parts.name);
    display += parts.extension;
    return display;
}

}  // namespace codeglow
