/*
 * Builds the HTML page that lists the tree's unit names, and the link other pages use to reach it.
 * BuildUnitIndex appends to one string: the document's start, a paragraph of link counts, then a
 * table with one row for each definition, in the order reference.units has. The numbers in a
 * unit's defined list index both sources and reference.usedBy, so sources and reference must
 * describe the same tree in the same order.
 */
#include "site/unit_index.h"

#include "site/search_script.h"
#include "site/site_html.h"
#include "site/site_paths.h"

namespace codeglow::site {

namespace {

void AppendFiles(std::string& out, std::uint64_t count) {
    AppendCount(out, count);
    out += count == 1 ? " file" : " files";
}

// The totals are sums of linked and plain: 90 linked and 10 plain uses read "90 of 100 uses
// names", with the 10 repeated as staying plain.
void AppendCounts(std::string& out, const CrossReference& reference) {
    const LinkCounts& counts = reference.counts;
    out += "<p class=\"info\" id=\"link-counts\">";
    AppendCount(out, reference.units.size());
    out += " names · <span class=\"uses-linked\">";
    AppendCount(out, counts.usesLinked);
    out += "</span> of ";
    AppendCount(out, counts.usesLinked + counts.usesPlain);
    out += " uses names and <span class=\"includes-linked\">";
    AppendCount(out, counts.includesLinked);
    out += "</span> of ";
    AppendCount(out, counts.includesLinked + counts.includesPlain);
    out += " include directives link to pages of this site (<span class=\"uses-plain\">";
    AppendCount(out, counts.usesPlain);
    out += "</span> and <span class=\"includes-plain\">";
    AppendCount(out, counts.includesPlain);
    out += "</span> stay plain), published for <span class=\"target\">";
    AppendNameText(out, pascal::TargetName(reference.target));
    out += "</span>: <span class=\"into-other-platforms\">";
    AppendCount(out, counts.intoOtherPlatforms);
    out +=
        "</span> of the links from code shared by every platform go into another "
        "platform's directory, for want of the target's own</p>\n";
}

// Writes the last two cells and closes the row, so the caller must have opened it.
void AppendDefinition(std::string& out, const std::vector<TreeSource>& sources,
                      const CrossReference& reference, std::uint32_t source) {
    const std::string_view path = sources[source].path;
    out += "<td><a href=\"";
    AppendHref(out, PagePathOf(path));
    out += "\">";
    AppendNameText(out, path);
    out += "</a></td><td class=\"number\">";
    const std::size_t users = reference.usedBy[source].size();
    // A source without users gets plain text, not a link to a list of them.
    if (users == 0) {
        out += "<span class=\"unused\">not used</span>";
    } else {
        out += "<a href=\"";
        AppendHref(out, PagePathOf(path));
        out += "#used-by\">used by ";
        AppendFiles(out, users);
        out += "</a>";
    }
    out += "</td></tr>\n";
}

}  // namespace

void AppendUnitIndexLink(std::string& out, std::size_t depth) {
    out += " · <a href=\"";
    out += UpToTop(depth);
    out += kUnitIndexName;
    out += "\">units</a>";
}

std::string BuildUnitIndex(std::string_view siteName, const std::vector<TreeSource>& sources,
                           const CrossReference& reference, bool search) {
    // The page is as large as the tree is (10 MB for ten copies of the Free Pascal tree):
    // reserved whole, so it is not copied as it grows.
    std::size_t length = 4096;
    // An estimate that affects speed only, since the string still grows if it is short. A path
    // counts three times because it is written twice in links and once as text. A 10-byte name
    // defined once at a 20-byte path adds 180 + 188 = 368 bytes.
    for (const UnitName& unit : reference.units) {
        length += 160 + 2 * unit.name.size();
        for (const std::uint32_t source : unit.defined) {
            length += 3 * sources[source].path.size() + 128;
        }
    }
    std::string out;
    out.reserve(length);
    AppendDocumentStart(out, std::string("Units - ") + std::string(siteName), 0,
                        search ? SearchScriptTag(0) : std::string());
    out += "<header>\n";
    AppendBreadcrumbs(out, siteName, "", "");
    out += "<h1>Units</h1>\n";
    AppendCounts(out, reference);
    out +=
        "</header>\n<main class=\"index\">\n<table class=\"files units\">\n"
        "<thead><tr><th>Name</th><th>Defined in</th><th class=\"number\">Used by</th></tr>"
        "</thead>\n<tbody>\n";
    for (const UnitName& unit : reference.units) {
        const std::size_t rows = unit.defined.size();
        out += "<tr><th scope=\"row\"";
        // With several definitions the name's cell spans all their rows and carries a total from
        // unit.users. With one, the row's own count already says it.
        if (rows > 1) {
            out += " rowspan=\"";
            AppendCount(out, rows);
            out += '"';
        }
        out += '>';
        AppendNameText(out, unit.name);
        if (rows > 1) {
            out += "<br><span class=\"total\">";
            AppendCount(out, rows);
            out += " definitions, used by ";
            AppendFiles(out, unit.users);
            out += "</span>";
        }
        out += "</th>";
        for (std::size_t i = 0; i < rows; ++i) {
            // The first definition continues the row that holds the name; later ones open their
            // own. Three definitions give rowspan="3", one row completed and two more opened. A
            // name needs at least one definition, since AppendDefinition closes the row.
            if (i > 0) {
                out += "<tr>";
            }
            AppendDefinition(out, sources, reference, unit.defined[i]);
        }
    }
    out += "</tbody>\n</table>\n</main>\n";
    AppendDocumentEnd(out);
    return out;
}

}  // namespace codeglow::site
