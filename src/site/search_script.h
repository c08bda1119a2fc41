#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace codeglow::site {

/// The search box's script at the site's top, beside the stylesheet.
inline constexpr std::string_view kSearchScriptName = "codeglow-search.js";

/// The script: plain JavaScript, no framework. Without scripts the site shows no box.
extern const std::string_view kSearchScript;

/// The script for a site whose names data has namesParts parts after the first, which it
/// then loads beside the first instead of after it.
std::string SearchScriptFor(std::uint32_t namesParts);

/// The head line that loads the script from a page depth levels below the top.
std::string SearchScriptTag(std::size_t depth);

}  // namespace codeglow::site
