#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "site/cross_reference.h"

namespace codeglow::site {

/// The unit index's name at the site's top.
inline constexpr std::string_view kUnitIndexName = "units.html";

/// Appends " · units", linking to the unit index from a page depth levels below the top.
void AppendUnitIndexLink(std::string& out, std::size_t depth);

/// The unit index: every unit, program, library and package name of the tree A to Z, the
/// pages that define it, and for each how many files use it, linking to the list on its
/// page; and how many names the links reached. With search, it loads the search box's
/// script.
std::string BuildUnitIndex(std::string_view siteName, const std::vector<TreeSource>& sources,
                           const CrossReference& reference, bool search = false);

}  // namespace codeglow::site
