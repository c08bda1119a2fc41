#include "site/site_page.h"

#include <charconv>

#include "codeglow/highlight_state.h"
#include "codeglow/line_converter.h"
#include "codeglow/markup.h"
#include "common/source_reader.h"
#include "site/site_html.h"
#include "site/site_paths.h"

namespace codeglow::site {

namespace {

constexpr std::string_view kAsmClose = "</span>";

void AppendHead(std::string& out, std::uint64_t lines, const PageFacts& facts) {
    std::string encodingLine = "<meta name=\"source-encoding\" content=\"";
    AppendNameText(encodingLine, facts.encoding);
    encodingLine += "\">\n";
    std::string title(NameOf(facts.path));
    title += " - ";
    title += facts.siteName;
    AppendDocumentStart(out, title, DepthOf(facts.path), encodingLine);
    out += "<header>\n";
    AppendBreadcrumbs(out, facts.siteName, DirectoryOf(facts.path), NameOf(facts.path));
    out += "<p class=\"info\">";
    AppendCount(out, lines);
    out += lines == 1 ? " line" : " lines";
    out += " · ";
    AppendSize(out, facts.size);
    out += " · ";
    AppendNameText(out, facts.encoding);
    out += "</p>\n</header>\n";
}

// One row of the gutter: "<a id="L12" href="#L12">12</a>".
void AppendLineNumber(std::string& out, std::uint64_t number) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    out += "<a id=\"L";
    out += text;
    out += "\" href=\"#L";
    out += text;
    out += "\">";
    out += text;
    out += "</a>";
}

}  // namespace

std::uint64_t CountLines(std::string_view text) {
    SourceReader reader = MakeTextReader(text);
    std::string_view line;
    std::uint64_t lines = 0;
    while (ReadLine(reader, line) == LineStatus::Line) {
        ++lines;
    }
    return lines;
}

platform::IoStatus WriteSitePage(std::string_view text, std::uint64_t lines, const PageFacts& facts,
                                 PageWriter& page) {
    AppendHead(page.text, lines, facts);
    page.text += "<main class=\"code\"><pre class=\"gutter\" aria-hidden=\"true\">";
    for (std::uint64_t number = 1; number <= lines; ++number) {
        if (number > 1) {
            page.text += '\n';
        }
        AppendLineNumber(page.text, number);
        if (const platform::IoStatus status = WriteFullChunk(page);
            status != platform::IoStatus::Ok) {
            return status;
        }
    }
    // The parser drops one line feed right after <pre>, so the listing's own first line
    // (even an empty one) is kept.
    page.text += "</pre><pre class=\"listing\">\n";
    SourceReader reader = MakeTextReader(text);
    HighlightState state;
    std::string_view line;
    for (std::uint64_t number = 1; ReadLine(reader, line) == LineStatus::Line; ++number) {
        if (number > 1) {
            page.text += '\n';
        }
        ConvertLine(line, state, page.text, kClassMarkup);
        if (const platform::IoStatus status = WriteFullChunk(page);
            status != platform::IoStatus::Ok) {
            return status;
        }
    }
    // A comment, string or asm block open at the end of the file ends with the listing.
    if (state.inBraceComment || state.inParenComment) {
        page.text += kClassMarkup.commentClose;
    }
    if (state.inString) {
        page.text += kClassMarkup.stringClose;
    }
    if (state.inAsm) {
        page.text += kAsmClose;
    }
    page.text += "</pre></main>\n";
    AppendDocumentEnd(page.text);
    return FlushPage(page);
}

}  // namespace codeglow::site
