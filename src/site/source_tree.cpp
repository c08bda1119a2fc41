/*
 * Walks a directory tree with several threads that share one stack of pending directories. A
 * thread pops a directory, reads it without holding the lock, and pushes the subdirectories it
 * found; the walk is over when the stack is empty and no directory is being read. Files go to a
 * list of the thread's own, while errors and directory links go to the shared queue under its
 * lock. WalkTree then joins and sorts the results, so their order does not depend on which thread
 * found what.
 */
#include "site/source_tree.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "codeglow/ascii_case.h"
#include "site/parallel_for.h"
#include "site/site_paths.h"

namespace codeglow::site {

namespace {

// An open directory shared by the subdirectories still to be opened from it; closed when
// the last of them is.
struct SharedDirectory {
    DirectoryHandle handle{};
    bool owned = true;  ///< false for the walk's top, which the caller closes
    ~SharedDirectory() {
        if (owned) {
            CloseDirectory(handle);
        }
    }
};

// A directory still to read: its name in a parent that is open.
struct PendingDirectory {
    // Null for the walk's top. Otherwise it keeps the parent's handle open until this directory
    // has been opened from it.
    std::shared_ptr<SharedDirectory> parent{};
    std::string name{};
    std::string relative{};
};

// The directories still to read, shared by the walking threads. Taken last in, first out,
// so few parents stay open however wide the tree is.
struct WalkQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<PendingDirectory> directories;
    // Guarded by lock, like the lists. A directory counted here may still add subdirectories, so
    // an empty stack alone does not end the walk.
    std::size_t busy = 0;  ///< directories being read now
    std::vector<std::string> errors;
    std::vector<std::string> directoryLinks;
};

std::string ShownPath(const WalkRequest& request, const std::string& relative) {
    return relative.empty() ? request.topName : request.topName + "/" + relative;
}

void AddFile(const WalkRequest& request, const DirectoryEntry& entry, std::string path,
             std::vector<SourceFile>& files) {
    SourceFile file;
    file.path = std::move(path);
    file.isLink = entry.kind == EntryKind::Link;
    // A link is judged by what it points to. Without statFiles neither size nor problem is filled
    // in, even for a dangling link.
    const EntryKind kind = file.isLink ? entry.linkTarget : entry.kind;
    if (request.statFiles) {
        if (kind == EntryKind::Missing) {
            file.problem = "cannot be reached (a dangling link?)";
        } else if (kind != EntryKind::File) {
            file.problem = "not a regular file";
        } else {
            file.size = entry.size;
            file.modifiedNs = entry.modifiedNs;
        }
    }
    files.push_back(std::move(file));
}

void AddError(WalkQueue& queue, std::string error) {
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.errors.push_back(std::move(error));
}

// Reads one directory: its files go to files, its subdirectories to the queue.
void ReadDirectory(const WalkRequest& request, WalkQueue& queue, const PendingDirectory& pending,
                   std::vector<SourceFile>& files, std::vector<DirectoryEntry>& entries) {
    // Each subdirectory queued below holds a copy of this pointer, so the handle outlives this
    // call while any of them waits. With no subdirectories it is released on return.
    auto self = std::make_shared<SharedDirectory>();
    std::string reason;
    if (pending.parent == nullptr) {
        self->handle = request.top;
        self->owned = false;
    } else if (!OpenBelow(pending.parent->handle, pending.name, false, self->handle, reason)) {
        AddError(queue, ShownPath(request, pending.relative) + ": " + reason);
        return;
    }
    DirectoryIdentity identity;
    // The comparison is by identity, not by path, so the directory is recognised under whatever
    // name it is reached. A default identity skips nothing, and a directory whose identity cannot
    // be found is read as usual.
    if (request.skipped != DirectoryIdentity{} && IdentityOf(self->handle, identity) &&
        identity == request.skipped) {
        return;
    }
    if (!ListDirectory(self->handle, request.statFiles, entries, reason)) {
        AddError(queue, ShownPath(request, pending.relative) + ": " + reason);
        return;
    }
    // Collected locally first, so the queue's lock is taken once for the directory instead of once
    // for each entry.
    std::vector<PendingDirectory> subdirectories;
    std::vector<std::string> links;
    for (const DirectoryEntry& entry : entries) {
        if (entry.kind == EntryKind::Unnamed) {
            AddError(queue, ShownPath(request, pending.relative) + ": " + entry.name +
                                " is left out: its name is not valid UTF-16");
            continue;
        }
        if (entry.kind == EntryKind::Directory) {
            subdirectories.push_back({self, entry.name, JoinPath(pending.relative, entry.name)});
            continue;
        }
        if (entry.kind == EntryKind::Link && entry.linkTarget == EntryKind::Directory) {
            links.push_back(JoinPath(pending.relative, entry.name));  // not followed
            continue;
        }
        // Directories have been dealt with by now, so they are walked whatever their names end in;
        // the filter applies to files and to the remaining links, by the link's own name.
        if (!request.extensions.empty() && !HasExtension(entry.name, request.extensions)) {
            continue;
        }
        AddFile(request, entry, JoinPath(pending.relative, entry.name), files);
    }
    if (!subdirectories.empty() || !links.empty()) {
        std::lock_guard<std::mutex> guard(queue.lock);
        for (PendingDirectory& subdirectory : subdirectories) {
            queue.directories.push_back(std::move(subdirectory));
        }
        for (std::string& link : links) {
            queue.directoryLinks.push_back(std::move(link));
        }
        queue.wake.notify_all();
    }
}

// One walking thread: takes directories until none is left and none is being read.
void Walk(const WalkRequest& request, WalkQueue& queue, std::vector<SourceFile>& files) {
    std::vector<DirectoryEntry> entries;
    std::unique_lock<std::mutex> guard(queue.lock);
    for (;;) {
        // A waiting thread goes on either to take a directory or, with nothing queued and nothing
        // being read, to finish.
        queue.wake.wait(guard, [&] { return !queue.directories.empty() || queue.busy == 0; });
        if (queue.directories.empty()) {
            return;
        }
        const PendingDirectory pending = std::move(queue.directories.back());
        queue.directories.pop_back();
        // Counted under the same lock as the removal. Otherwise another thread could see an empty
        // stack with busy at 0 and leave while this directory still has subdirectories to add.
        ++queue.busy;
        guard.unlock();
        ReadDirectory(request, queue, pending, files, entries);
        guard.lock();
        --queue.busy;
        // The last reader has to wake the others, or they would wait forever. With two threads and
        // one leaf directory left, busy drops from 1 to 0, the sleeper wakes and returns, and this
        // thread returns on its next pass.
        if (queue.busy == 0 && queue.directories.empty()) {
            queue.wake.notify_all();
        }
    }
}

}  // namespace

bool HasExtension(std::string_view name, const std::vector<std::string>& extensions) {
    // Only the part after the last dot counts: "a.tar.gz" matches "gz" but never "tar.gz". Just
    // the name's letters are lowered, so an upper-case entry in extensions matches nothing.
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
            // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is
            // signed.
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
    }
    // Equal so far without regard to case: the shorter name goes first, "ab" before "abc". At
    // equal length the raw bytes decide, "Foo" before "foo", so only identical names tie.
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

SourceTree WalkTree(const WalkRequest& request) {
    WalkQueue queue;
    // The empty entry, with no parent, stands for the top. It must be queued before the threads
    // start, or they would find nothing to do and return at once.
    queue.directories.push_back({});
    const unsigned threads = std::max(1u, request.jobs);
    std::vector<std::vector<SourceFile>> found(threads);
    std::atomic<unsigned> nextThread{0};
    // The atomic counter gives each call a list of its own, which is why files can be added
    // without a lock.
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
    tree.directoryLinks = std::move(queue.directoryLinks);
    std::sort(tree.directoryLinks.begin(), tree.directoryLinks.end());
    return tree;
}

}  // namespace codeglow::site
