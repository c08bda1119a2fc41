/*
 * Joins two separate scans of one source: the decoded text yields the outline, the bytes yield the
 * words.
 */
#include "site/search_source.h"

#include "site/link_finder.h"

namespace codeglow::site {

std::vector<OutlineEntry> OutlineOfText(std::string_view text) {
    return OutlineOf(ScanSource(text));
}

SearchSource ScanForSearch(std::string_view bytes, std::string_view text, std::uint32_t shards) {
    return {OutlineOfText(text), CollectWords(bytes, shards)};
}

}  // namespace codeglow::site
