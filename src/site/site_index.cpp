#include "site/site_index.h"

#include <algorithm>
#include <map>

#include "site/site_html.h"
#include "site/site_paths.h"
#include "site/source_tree.h"

namespace codeglow::site {

namespace {

struct Totals {
    std::uint64_t files = 0;
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
    std::uint64_t failed = 0;
};

struct Directory {
    std::vector<std::string_view> subdirectories;  ///< their names
    std::vector<const IndexedFile*> files;
    Totals totals;
};

void Add(Totals& totals, const IndexedFile& file) {
    ++totals.files;
    totals.lines += file.lines;
    totals.bytes += file.size;
    totals.failed += file.converted ? 0 : 1;
}

// Every directory above a source, with what stands in it and the totals below it.
std::map<std::string, Directory> CollectDirectories(const std::vector<IndexedFile>& files) {
    std::map<std::string, Directory> directories;
    directories[""];
    for (const IndexedFile& file : files) {
        std::string_view directory = DirectoryOf(file.path);
        directories[std::string(directory)].files.push_back(&file);
        for (;;) {
            Directory& current = directories[std::string(directory)];
            Add(current.totals, file);
            if (directory.empty()) {
                break;
            }
            const std::string_view parent = DirectoryOf(directory);
            const std::string_view name = NameOf(directory);
            std::vector<std::string_view>& siblings =
                directories[std::string(parent)].subdirectories;
            if (std::find(siblings.begin(), siblings.end(), name) == siblings.end()) {
                siblings.push_back(name);
            }
            directory = parent;
        }
    }
    return directories;
}

void AppendTotals(std::string& out, const Totals& totals) {
    out += "<p class=\"info\">";
    AppendCount(out, totals.files);
    out += totals.files == 1 ? " file · " : " files · ";
    AppendCount(out, totals.lines);
    out += totals.lines == 1 ? " line · " : " lines · ";
    AppendSize(out, totals.bytes);
    if (totals.failed > 0) {
        out += " · <span class=\"failed\">";
        AppendCount(out, totals.failed);
        out += " not converted</span>";
    }
    out += "</p>\n";
}

void AppendNumberCells(std::string& out, std::uint64_t lines, std::uint64_t bytes) {
    out += "<td class=\"number\">";
    AppendCount(out, lines);
    out += "</td><td class=\"number\">";
    AppendSize(out, bytes);
    out += "</td>";
}

void AppendSubdirectoryRow(std::string& out, std::string_view name, const Directory& below) {
    out += "<tr class=\"directory\"><td><a href=\"";
    AppendHref(out, name);
    out += "/index.html\">";
    AppendNameText(out, name);
    out += "/</a></td>";
    AppendNumberCells(out, below.totals.lines, below.totals.bytes);
    out += "</tr>\n";
}

void AppendFileRow(std::string& out, const IndexedFile& file) {
    const std::string_view name = NameOf(file.path);
    if (file.converted) {
        out += "<tr><td><a href=\"";
        AppendHref(out, name);
        out += ".html\">";
        AppendNameText(out, name);
        out += "</a></td>";
        AppendNumberCells(out, file.lines, file.size);
    } else {
        out += "<tr class=\"failed\"><td>";
        AppendNameText(out, name);
        out += "</td><td colspan=\"2\">not converted: ";
        AppendNameText(out, file.problem);
        out += "</td>";
    }
    out += "</tr>\n";
}

std::string IndexHtml(std::string_view siteName, const std::string& path,
                      std::map<std::string, Directory>& directories) {
    Directory& directory = directories[path];
    std::string html;
    const std::size_t depth = path.empty() ? 0 : DepthOf(path) + 1;
    AppendDocumentStart(
        html, path.empty() ? std::string(siteName) : path + " - " + std::string(siteName), depth);
    html += "<header>\n";
    AppendBreadcrumbs(html, siteName, path, {});
    AppendTotals(html, directory.totals);
    html += "</header>\n<main class=\"index\">\n<table class=\"files\">\n";
    html +=
        "<thead><tr><th>Name</th><th class=\"number\">Lines</th>"
        "<th class=\"number\">Size</th></tr></thead>\n<tbody>\n";
    std::sort(directory.subdirectories.begin(), directory.subdirectories.end(), NameLess);
    for (std::string_view name : directory.subdirectories) {
        AppendSubdirectoryRow(html, name, directories[JoinPath(path, name)]);
    }
    std::sort(directory.files.begin(), directory.files.end(),
              [](const IndexedFile* a, const IndexedFile* b) {
                  return NameLess(NameOf(a->path), NameOf(b->path));
              });
    for (const IndexedFile* file : directory.files) {
        AppendFileRow(html, *file);
    }
    html += "</tbody>\n</table>\n</main>\n";
    AppendDocumentEnd(html);
    return html;
}

}  // namespace

std::vector<IndexPage> BuildIndexes(std::string_view siteName,
                                    const std::vector<IndexedFile>& files) {
    std::map<std::string, Directory> directories = CollectDirectories(files);
    std::vector<IndexPage> pages;
    pages.reserve(directories.size());
    for (const auto& [path, directory] : directories) {
        pages.push_back({path, IndexHtml(siteName, path, directories)});
    }
    return pages;
}

}  // namespace codeglow::site
