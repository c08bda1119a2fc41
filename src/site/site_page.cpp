/*
 * Builds the HTML page of one source: head, line numbers, highlighted listing, outline. Everything
 * is appended to page.text, and the two loops over the lines hand over full chunks as they go, so
 * a long source's page need not be held whole. The gutter is made from the line count alone,
 * before the text is read, so lines must be what CountLines returns for that same text. The
 * outline comes after the listing because the link finder gathers it while the lines are
 * converted.
 */
#include "site/site_page.h"

#include <charconv>

#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"
#include "common/source_reader.h"
#include "highlight/convert_line_with.h"
#include "site/append_decimal.h"
#include "site/cross_reference.h"
#include "site/search_script.h"
#include "site/site_html.h"
#include "site/site_paths.h"
#include "site/unit_index.h"
#include "site/xref_script.h"

namespace codeglow::site {

namespace {

constexpr std::string_view kAsmClose = "</span>";

// The files that use this page's unit, each linking to the line that names it.
void AppendUsedBy(std::string& out, const PageFacts& facts) {
    // A page that nothing uses gets no empty box.
    if (facts.usedBy.empty()) {
        return;
    }
    out += "<details class=\"used-by\"><summary>used by ";
    AppendCount(out, facts.usedBy.size());
    out += facts.usedBy.size() == 1 ? " file" : " files";
    out += "</summary>\n<ul id=\"used-by\">\n";
    for (const PageUser& user : facts.usedBy) {
        out += "<li><a href=\"";
        out += PageHref(facts.path, user.path);
        // The fragment matches the id that AppendLineNumber gives the line on the other file's
        // page.
        out += "#L";
        AppendDecimal(out, user.line);
        out += "\">";
        AppendNameText(out, user.path);
        out += "</a></li>\n";
    }
    out += "</ul></details>\n";
}

void AppendHead(std::string& out, std::uint64_t lines, const PageFacts& facts) {
    // The additional head lines are gathered first, since AppendDocumentStart takes them as one
    // string.
    std::string encodingLine = "<meta name=\"source-encoding\" content=\"";
    AppendNameText(encodingLine, facts.encoding);
    encodingLine += "\">\n";
    if (facts.search) {
        encodingLine += SearchScriptTag(DepthOf(facts.path));
    }
    if (facts.xref) {
        encodingLine += XrefScriptTag(DepthOf(facts.path));
    }
    // "a/b/c.pas" in the site "src" is titled "c.pas - src".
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
    AppendUnitIndexLink(out, DepthOf(facts.path));
    out += "</p>\n";
    AppendUsedBy(out, facts);
    out += "</header>\n";
}

// The outline beside the listing: types, then routines, each linking to its line.
void AppendOutline(std::string& out, const std::vector<OutlineEntry>& outline) {
    if (outline.empty()) {
        return;
    }
    out += "<nav class=\"outline\" aria-label=\"Outline\">\n";
    bool typesOpen = false;
    bool routinesOpen = false;
    // One pass is enough because the entries come with all types before the first routine; a type
    // after a routine would land in the wrong list. Each heading is written at its first entry, so
    // a source without types shows only "Routines".
    for (const OutlineEntry& entry : outline) {
        if (entry.isType && !typesOpen) {
            out += "<h2>Types</h2>\n<ul>\n";
            typesOpen = true;
        }
        if (!entry.isType && !routinesOpen) {
            out += typesOpen ? "</ul>\n" : "";
            out += "<h2>Routines</h2>\n<ul>\n";
            routinesOpen = true;
        }
        out += "<li><a href=\"#L";
        AppendDecimal(out, entry.line);
        out += "\">";
        AppendNameText(out, entry.name);
        out += "</a> <span class=\"kind\">";
        out += entry.kind;
        out += "</span></li>\n";
    }
    // The outline is not empty here, so exactly one list is still open: the routines', or the
    // types' when there are no routines.
    out += "</ul>\n</nav>\n";
}

// One row of the gutter: "<a id="L12" href="#L12">12</a>".
void AppendLineNumber(std::string& out, std::uint64_t number) {
    // The largest 64-bit number has 20 digits, so to_chars cannot run out of room and its error
    // needs no check. It writes no terminating zero, hence the view's length from end.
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
    // The same reader as in WriteSitePage's listing, so the gutter gets as many rows as the
    // listing has lines.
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
    page.text +=
        "<div class=\"content\">\n<main class=\"code\"><pre class=\"gutter\" aria-hidden=\"true\">";
    for (std::uint64_t number = 1; number <= lines; ++number) {
        // The line feed goes between numbers, not after each: three lines take two, and the gutter
        // gets no empty last row. The listing below does the same, which keeps the rows side by
        // side.
        if (number > 1) {
            page.text += '\n';
        }
        AppendLineNumber(page.text, number);
        // A failed write ends the page at once, half made; WritePage then abandons the pending
        // file, so the half page is not put in place.
        if (const platform::IoStatus status = WriteFullChunk(page);
            status != platform::IoStatus::Ok) {
            return status;
        }
    }
    // The parser drops one line feed right after <pre>, so the listing's own first line
    // (even an empty one) is kept.
    page.text += "</pre><pre class=\"listing\">\n";
    SourceReader reader = MakeTextReader(text);
    // State and finder both outlive the loop: state carries an open comment, string or asm block
    // from line to line, and finder collects what OutlineOf needs afterwards.
    HighlightState state;
    LinkFinder finder{.links = facts.links};
    std::string_view line;
    for (std::uint64_t number = 1; ReadLine(reader, line) == LineStatus::Line; ++number) {
        if (number > 1) {
            page.text += '\n';
        }
        ConvertLineWith(line, state, page.text, kClassMarkup, finder);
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
    std::vector<OutlineEntry> outline = OutlineOf(finder);
    AppendOutline(page.text, outline);
    // Moved out only after AppendOutline has read it. WritePage asks for it when the search needs
    // it.
    if (facts.outline != nullptr) {
        *facts.outline = std::move(outline);
    }
    page.text += "</div>\n";
    AppendDocumentEnd(page.text);
    // What did not fill a chunk is still in page.text, so the page is complete only if this last
    // write succeeds.
    return FlushPage(page);
}

}  // namespace codeglow::site
