#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace codeglow::site {

/// The script that says what a linked name in a listing is, at the site's top.
inline constexpr std::string_view kXrefScriptName = "codeglow-xref.js";

/// The script for a site whose hover data has parts parts.
std::string XrefScriptFor(std::uint32_t parts);

/// The head line that loads the script from a page depth levels below the top.
std::string XrefScriptTag(std::size_t depth);

}  // namespace codeglow::site
