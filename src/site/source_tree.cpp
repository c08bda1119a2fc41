#include "site/source_tree.h"

#include <algorithm>

#include "codeglow/ascii_case.h"
#include "site/site_files.h"
#include "site/site_paths.h"

namespace codeglow::site {

namespace {

struct Walk {
    const std::string& top;
    const std::vector<std::string>& extensions;
    std::uint64_t skippedDevice;
    std::uint64_t skippedInode;
    SourceTree tree;
};

std::string FullPath(const std::string& top, const std::string& relative) {
    return relative.empty() ? top : top + "/" + relative;
}

void AddFile(Walk& walk, std::string relative) {
    const FileInfo info = StatPath(FullPath(walk.top, relative));
    SourceFile file;
    file.path = std::move(relative);
    if (!info.exists) {
        file.problem = "cannot be reached (a dangling link?)";
    } else if (!info.isRegular) {
        file.problem = "not a regular file";
    } else {
        file.size = info.size;
        file.modifiedNs = info.modifiedNs;
    }
    walk.tree.files.push_back(std::move(file));
}

void WalkDirectory(Walk& walk, const std::string& relative) {
    const std::string full = FullPath(walk.top, relative);
    const FileInfo self = StatPath(full);
    if (self.device == walk.skippedDevice && self.inode == walk.skippedInode) {
        return;
    }
    std::vector<DirectoryEntry> entries;
    std::string reason;
    if (!ListDirectory(full, entries, reason)) {
        walk.tree.errors.push_back(full + ": " + reason);
        return;
    }
    for (const DirectoryEntry& entry : entries) {
        if (entry.isDirectory) {
            WalkDirectory(walk, JoinPath(relative, entry.name));
        } else if (HasExtension(entry.name, walk.extensions)) {
            const std::string path = JoinPath(relative, entry.name);
            if (entry.isLink && StatPath(FullPath(walk.top, path)).isDirectory) {
                continue;  // a link to a directory is not followed
            }
            AddFile(walk, path);
        }
    }
}

}  // namespace

bool HasExtension(std::string_view name, const std::vector<std::string>& extensions) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string extension = LowerAscii(name.substr(dot + 1));
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

bool NameLess(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char x = LowerAsciiChar(a[i]);
        const char y = LowerAsciiChar(b[i]);
        if (x != y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

SourceTree WalkSourceTree(const std::string& top, const std::vector<std::string>& extensions,
                          std::uint64_t skippedDevice, std::uint64_t skippedInode) {
    Walk walk{top, extensions, skippedDevice, skippedInode, {}};
    WalkDirectory(walk, "");
    std::sort(walk.tree.files.begin(), walk.tree.files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return std::move(walk.tree);
}

}  // namespace codeglow::site
