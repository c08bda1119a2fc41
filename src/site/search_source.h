#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "site/search_data.h"

namespace codeglow::site {

/// The outline of a decoded source, as its page shows it.
std::vector<OutlineEntry> OutlineOfText(std::string_view text);

/// What a source gives the search: the outline of its decoded text and the words of its
/// bytes, for shards word shards.
SearchSource ScanForSearch(std::string_view bytes, std::string_view text, std::uint32_t shards);

}  // namespace codeglow::site
