/*
 * Finds sources whose output paths would coincide once letter case is folded, and takes them out
 * of the list. DropCaseClashes runs two passes that share one flag per source: directories first,
 * then the pages of sources not flagged yet. Elements move only after both passes, so the indexes
 * the passes hold stay valid.
 */
#include "site/case_clashes.h"

#include <set>
#include <unordered_map>

#include "site/site_paths.h"

namespace codeglow::site {

namespace {

std::string Shown(std::string_view topName, std::string_view path) {
    return std::string(topName) + "/" + std::string(path);
}

std::string ClashMessage(std::string_view topName, std::string_view first, std::string_view second,
                         std::string_view what) {
    return Shown(topName, first) + " and " + Shown(topName, second) +
           " differ only in letter case, which this system does not tell apart; " +
           std::string(what);
}

// The slash test keeps lib2/x.pas from counting as below lib; the size test comes first so that
// the index is in range.
bool IsBelow(std::string_view path, std::string_view directory) {
    return path.size() > directory.size() && path.starts_with(directory) &&
           path[directory.size()] == '/';
}

// The directories that hold files, each once, parents before their subdirectories.
std::set<std::string> DirectoriesOf(const std::vector<SourceFile>& files) {
    std::set<std::string> directories;
    for (const SourceFile& file : files) {
        for (std::string_view directory = DirectoryOf(file.path); !directory.empty();
             directory = DirectoryOf(directory)) {
            // A directory is always entered together with the chain above it, so meeting one that
            // is present ends the climb early.
            if (!directories.emplace(directory).second) {
                break;  // its parents are in already
            }
        }
    }
    return directories;
}

// Marks the sources of two pages that fold alike, of those not marked yet.
void FindPageClashes(const std::vector<SourceFile>& files, std::string_view topName, CaseFold fold,
                     std::vector<bool>& dropped, std::vector<std::string>& messages) {
    std::unordered_map<std::string, std::size_t> owners;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A source dropped with its directory has been reported there and will not be written, so
        // it must not claim a page path here.
        if (dropped[i]) {
            continue;
        }
        const auto [owner, first] = owners.emplace(fold(PagePathOf(files[i].path)), i);
        // The first owner stays in the map. For FOO.pas, Foo.pas and foo.pas the second and third
        // are each reported against FOO.pas, and all three are dropped.
        if (!first) {
            dropped[owner->second] = true;
            dropped[i] = true;
            messages.push_back(ClashMessage(topName, files[owner->second].path, files[i].path,
                                            "neither is published"));
        }
    }
}

// Marks every source below two directories that fold alike. A clash below one already
// found (A/x and a/x below A and a) is not named again.
void FindDirectoryClashes(const std::vector<SourceFile>& files, std::string_view topName,
                          CaseFold fold, std::vector<bool>& dropped,
                          std::vector<std::string>& messages) {
    std::unordered_map<std::string, std::string> spellings;
    for (const std::string& directory : DirectoriesOf(files)) {
        const auto [spelling, first] = spellings.emplace(fold(directory), directory);
        // Only siblings are reported. A/x and a/x fold alike but have the parents A and a, whose
        // own clash already drops everything below them.
        if (first || DirectoryOf(spelling->second) != DirectoryOf(directory)) {
            continue;
        }
        messages.push_back(ClashMessage(topName, spelling->second, directory,
                                        "nothing below either is published"));
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (IsBelow(files[i].path, directory) || IsBelow(files[i].path, spelling->second)) {
                dropped[i] = true;
            }
        }
    }
}

}  // namespace

std::vector<std::string> DropCaseClashes(std::vector<SourceFile>& files, std::string_view topName,
                                         CaseFold fold) {
    std::vector<bool> dropped(files.size(), false);
    std::vector<std::string> messages;
    FindDirectoryClashes(files, topName, fold, dropped, messages);
    FindPageClashes(files, topName, fold, dropped, messages);
    // Each pass adds a message whenever it drops something, so no messages means no flags, and
    // files is left untouched.
    if (messages.empty()) {
        return messages;
    }
    // Closes the gaps in place: kept never passes i, so nothing unread is overwritten and the
    // survivors keep their sorted order. If only index 1 of 4 is dropped, 2 and 3 move to 1 and 2,
    // and the size becomes 3.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!dropped[i]) {
            files[kept++] = std::move(files[i]);
        }
    }
    files.resize(kept);
    return messages;
}

}  // namespace codeglow::site
