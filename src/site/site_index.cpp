/*
 * Makes one index page for each directory on the way to a source, the top included, and hands it
 * to the caller's callback. CollectDirectories first groups the files, fills in the parents and
 * sums the totals; only then does MakeIndexes render the pages in parallel. The map isn't changed
 * in shape after that, so the workers can look up one another's entries. Its keys and file
 * pointers refer into the caller's files, which must stay alive and unmoved throughout.
 */
#include "site/site_index.h"

#include <algorithm>
#include <map>

#include "site/parallel_for.h"
#include "site/search_script.h"
#include "site/site_html.h"
#include "site/site_paths.h"
#include "site/source_tree.h"
#include "site/unit_index.h"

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
    Totals totals;  ///< of the whole subtree
};

void Add(Totals& totals, const IndexedFile& file) {
    ++totals.files;
    totals.lines += file.lines;
    totals.bytes += file.size;
    // A file that failed still adds its lines and bytes above, so the totals cover the sources and
    // not just the converted pages.
    totals.failed += file.converted ? 0 : 1;
}

void Add(Totals& totals, const Totals& more) {
    totals.files += more.files;
    totals.lines += more.lines;
    totals.bytes += more.bytes;
    totals.failed += more.failed;
}

// Every directory above a source, with what stands in it and the totals below it. The keys
// are views into the files' paths.
std::map<std::string_view, Directory> CollectDirectories(const std::vector<IndexedFile>& files) {
    std::map<std::string_view, Directory> directories;
    // The top exists even with no files, so there is at least one page and each walk up the
    // parents ends at an existing entry.
    directories[""];
    // Remembers the entry of the previous file, which saves a lookup for runs of files in one
    // directory. Map entries don't move on insertion, so the pointer stays good.
    Directory* last = nullptr;
    std::string_view lastPath;
    for (const IndexedFile& file : files) {
        const std::string_view directory = DirectoryOf(file.path);
        // The null test matters for the first file: if it stands at the top, its directory equals
        // the still empty lastPath.
        if (last == nullptr || directory != lastPath) {
            last = &directories[directory];
            lastPath = directory;
        }
        last->files.push_back(&file);
        Add(last->totals, file);
    }
    // Every directory's parents, up to the top, even those that hold no file themselves.
    std::vector<std::string_view> found;
    // The keys are copied first because the walk below inserts parents; meeting those in the same
    // pass would list them twice under their own parents.
    for (const auto& [path, directory] : directories) {
        found.push_back(path);
    }
    for (std::string_view path : found) {
        while (!path.empty()) {
            const auto [parent, added] = directories.try_emplace(DirectoryOf(path));
            // With files only in "a/b/c" and "a/d", the first walk adds "a/b" and "a" and lists c,
            // b and a. The second lists d under "a" and stops.
            parent->second.subdirectories.push_back(NameOf(path));
            // A parent that was already there is listed by its own walk or by the one that added
            // it, so going on would repeat names.
            if (!added) {
                break;
            }
            path = parent->first;
        }
    }
    // Totals from the deepest directories up: a directory sorts after its parent.
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
        if (!it->first.empty()) {
            // Going backwards, a directory has received all its children's totals before it passes
            // its own on. The top has no parent and is left out, or it would be added to itself.
            Add(directories.at(DirectoryOf(it->first)).totals, it->second.totals);
        }
    }
    return directories;
}

// The totals, and the way to the unit index from depth levels below the top.
void AppendTotals(std::string& out, const Totals& totals, std::size_t depth) {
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
    AppendUnitIndexLink(out, depth);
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
    // A failed file gets its problem text across both number columns and no link.
    if (file.converted) {
        out += "<tr><td><a href=\"";
        AppendHref(out, PageNameOf(name));
        out += "\">";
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

// Sorts the lists inside directory, which is why it isn't const. Other workers may read this
// entry's totals through directories at the same time, but they don't touch its lists, so each
// directory must be rendered by one call only.
std::string IndexHtml(std::string_view siteName, std::string_view path, Directory& directory,
                      const std::map<std::string_view, Directory>& directories, bool search) {
    std::string html;
    const std::size_t depth = path.empty() ? 0 : DepthOf(path) + 1;
    AppendDocumentStart(
        html,
        path.empty() ? std::string(siteName) : std::string(path) + " - " + std::string(siteName),
        depth, search ? SearchScriptTag(depth) : std::string());
    html += "<header>\n";
    AppendBreadcrumbs(html, siteName, path, {});
    AppendTotals(html, directory.totals, depth);
    html += "</header>\n<main class=\"index\">\n<table class=\"files\">\n";
    html +=
        "<thead><tr><th>Name</th><th class=\"number\">Lines</th>"
        "<th class=\"number\">Size</th></tr></thead>\n<tbody>\n";
    std::sort(directory.subdirectories.begin(), directory.subdirectories.end(), NameLess);
    for (std::string_view name : directory.subdirectories) {
        // The joined path is a temporary used just for the lookup. It is found because each name
        // was taken from a key of this map.
        AppendSubdirectoryRow(html, name, directories.at(std::string_view(JoinPath(path, name))));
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

std::size_t MakeIndexes(std::string_view siteName, const std::vector<IndexedFile>& files,
                        unsigned jobs, bool search, IndexReceiver receive, void* context) {
    std::map<std::string_view, Directory> directories = CollectDirectories(files);
    // Map entries can't be reached by number, so pointers to them give ParallelFor something to
    // index.
    std::vector<std::pair<const std::string_view, Directory>*> entries;
    for (auto& entry : directories) {
        entries.push_back(&entry);
    }
    ParallelFor(entries.size(), jobs, [&](std::size_t i) {
        const IndexPage page{
            std::string(entries[i]->first),
            IndexHtml(siteName, entries[i]->first, entries[i]->second, directories, search)};
        // Runs inside the parallel body, so receive must cope with calls from several threads and
        // in any order. The number i is the page's place in path order, with the top at 0, and
        // page lives only until the call returns.
        receive(context, i, page);
    });
    return entries.size();
}

}  // namespace codeglow::site
