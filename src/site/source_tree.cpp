#include "site/source_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "codeglow/ascii_case.h"
#include "site/parallel_for.h"
#include "site/site_paths.h"

namespace codeglow::site {

namespace {

// The directories still to read, shared by the walking threads.
struct WalkQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::string> directories;
    std::size_t busy = 0;  ///< directories being read now
    std::vector<std::string> errors;
};

void AddFile(const WalkRequest& request, int directory, const char* name, std::string path,
             std::vector<SourceFile>& files) {
    SourceFile file;
    file.path = std::move(path);
    if (request.statFiles) {
        struct stat status {};
        if (fstatat(directory, name, &status, 0) != 0) {
            file.problem = "cannot be reached (a dangling link?)";
        } else if (!S_ISREG(status.st_mode)) {
            file.problem = "not a regular file";
        } else {
            file.size = static_cast<std::uint64_t>(status.st_size);
            file.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                              status.st_mtim.tv_nsec;
        }
    }
    files.push_back(std::move(file));
}

// Reads one directory: its files go to files, its subdirectories to the queue.
void ReadDirectory(const WalkRequest& request, WalkQueue& queue, const std::string& relative,
                   std::vector<SourceFile>& files) {
    const std::string full = relative.empty() ? request.top : request.top + "/" + relative;
    const int fd = open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat self {};
    if (fd >= 0 && fstat(fd, &self) == 0 &&
        static_cast<std::uint64_t>(self.st_dev) == request.skippedDevice &&
        static_cast<std::uint64_t>(self.st_ino) == request.skippedInode) {
        close(fd);
        return;
    }
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        const std::string reason = std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.errors.push_back(full + ": " + reason);
        return;
    }
    std::vector<std::string> subdirectories;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
            }
        }
        if (type == DT_DIR) {
            subdirectories.push_back(JoinPath(relative, name));
            continue;
        }
        if (!request.extensions.empty() && !HasExtension(name, request.extensions)) {
            continue;
        }
        if (type == DT_LNK) {
            struct stat target {};
            if (fstatat(fd, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
                continue;  // a link to a directory is not followed
            }
        }
        AddFile(request, fd, entry->d_name, JoinPath(relative, name), files);
    }
    closedir(dir);
    if (!subdirectories.empty()) {
        std::lock_guard<std::mutex> guard(queue.lock);
        for (std::string& subdirectory : subdirectories) {
            queue.directories.push_back(std::move(subdirectory));
        }
        queue.wake.notify_all();
    }
}

// One walking thread: takes directories until none is left and none is being read.
void Walk(const WalkRequest& request, WalkQueue& queue, std::vector<SourceFile>& files) {
    std::unique_lock<std::mutex> guard(queue.lock);
    for (;;) {
        queue.wake.wait(guard, [&] { return !queue.directories.empty() || queue.busy == 0; });
        if (queue.directories.empty()) {
            return;
        }
        const std::string relative = std::move(queue.directories.front());
        queue.directories.pop_front();
        ++queue.busy;
        guard.unlock();
        ReadDirectory(request, queue, relative, files);
        guard.lock();
        --queue.busy;
        if (queue.busy == 0 && queue.directories.empty()) {
            queue.wake.notify_all();
        }
    }
}

}  // namespace

bool HasExtension(std::string_view name, const std::vector<std::string>& extensions) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = name.substr(dot + 1);
    return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& wanted) {
        return wanted.size() == extension.size() &&
               std::equal(wanted.begin(), wanted.end(), extension.begin(),
                          [](char a, char b) { return a == LowerAsciiChar(b); });
    });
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

SourceTree WalkTree(const WalkRequest& request) {
    WalkQueue queue;
    queue.directories.push_back("");
    const unsigned threads = std::max(1u, request.jobs);
    std::vector<std::vector<SourceFile>> found(threads);
    std::atomic<unsigned> nextThread{0};
    RunOnThreads(threads, [&] { Walk(request, queue, found[nextThread++]); });
    SourceTree tree;
    for (std::vector<SourceFile>& files : found) {
        tree.files.insert(tree.files.end(), std::make_move_iterator(files.begin()),
                          std::make_move_iterator(files.end()));
    }
    std::sort(tree.files.begin(), tree.files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    tree.errors = std::move(queue.errors);
    std::sort(tree.errors.begin(), tree.errors.end());
    return tree;
}

}  // namespace codeglow::site
