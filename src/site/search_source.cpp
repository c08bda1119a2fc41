#include "site/search_source.h"

#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"
#include "common/source_reader.h"
#include "highlight/convert_line_with.h"
#include "site/link_finder.h"

namespace codeglow::site {

std::vector<OutlineEntry> OutlineOfText(std::string_view text) {
    LinkFinder finder;
    SourceReader reader = MakeTextReader(text);
    HighlightState state;
    NullOutput nothing;
    std::string_view line;
    while (ReadLine(reader, line) == LineStatus::Line) {
        ConvertLineWith(line, state, nothing, kClassMarkup, finder);
    }
    return OutlineOf(finder);
}

SearchSource ScanForSearch(std::string_view bytes, std::string_view text, std::uint32_t shards) {
    return {OutlineOfText(text), CollectWords(bytes, shards)};
}

}  // namespace codeglow::site
