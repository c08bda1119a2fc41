/*
 * Does the directory, file and lock work on plain descriptors, with calls that take a directory
 * descriptor and a name. Directories below a top are reached by OpenBelow, which tries one openat2
 * call and falls back to OpenPart for one part after another. Both readers end in ReadOpenFile,
 * which takes over the descriptor. A write runs from BeginFile to CommitFile or AbandonFile, and a
 * lock from TryLock, through WaitForLock when it is busy, to Unlock. Failures travel in errno, so
 * a reason is taken from it before any cleanup call can overwrite it.
 */
#include <dirent.h>
#if defined(__linux__)
#include <sched.h>
#endif
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__linux__) && defined(SYS_openat2)
#include <linux/openat2.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/platform.h"
#include "site/site_files.h"

namespace codeglow::site {

namespace {

// OpenBelow compares a reason with this text to recognise a link that OpenPart met, so both must
// use this one constant.
constexpr std::string_view kLinkStandsThere = "a symbolic link stands there";

std::string ReasonOf(int error) {
    return std::strerror(error);
}

// True when a call failed only because a signal arrived and no break was asked for.
bool ShouldRetry() {
    // Reads errno, so it must come straight after the failed call. Once a break is asked for,
    // EINTR counts as a real failure and the retry loops end.
    return errno == EINTR && !platform::BreakRequested();
}

int Fd(DirectoryHandle directory) {
    return static_cast<int>(directory.value);
}

// Names arrive as views; the system wants them terminated.
struct NameBuffer {
    // Holds the copy the returned pointer points into: the pointer is good until the next call on
    // the same buffer or the buffer's end.
    std::string text;
    const char* operator()(std::string_view name) {
        text.assign(name);
        return text.c_str();
    }
};

int OpenRetrying(int directory, const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs this process may start. The mode matters
        // only with O_CREAT, and the process's umask still cuts it down.
        fd = openat(directory, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && ShouldRetry());
    return fd;
}

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::Directory;
    }
    // Link can come only from a status taken without following links; a status that followed them
    // describes the target.
    return S_ISLNK(mode) ? EntryKind::Link : EntryKind::Other;
}

std::int64_t ModifiedNs(const struct stat& status) {
    // The seconds are widened before the multiplication, so it is done in 64 bits: 2 s and 5 ns
    // give 2000000005.
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// Opens the directory at relative below top in one call where the kernel can refuse every
// link on the way (Linux 5.6 and later); -1 where it cannot or did not.
int OpenWithoutLinks(int top, const std::string& relative) {
#if defined(__linux__) && defined(SYS_openat2)
    // PATH_MAX counts the terminating zero, so a path of exactly that size is already too long for
    // one call.
    if (relative.size() >= PATH_MAX) {
        return -1;
    }
    // Zeroed whole, because openat2 refuses a call with stray values, such as a mode without a
    // flag that creates something.
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // The link flags cover the last part of the path as well as those on the way. A kernel without
    // openat2 fails the call, and the caller then walks the parts itself.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    int fd;
    do {
        fd = static_cast<int>(syscall(SYS_openat2, top, relative.c_str(), &how, sizeof how));
    } while (fd < 0 && ShouldRetry());
    return fd;
#else
    (void)top;
    (void)relative;
    return -1;
#endif
}

// Reads the open regular file fd whole into bytes, and closes it.
bool ReadOpenFile(int fd, std::vector<char>& bytes, std::string& reason) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file";
        close(fd);
        return false;
    }
    // The size from fstat is only a first guess; the loop below finds the true end.
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    // The end is asked for with a small read of its own, so a file that did not grow since
    // fstat (nearly all) never makes the buffer larger than the file.
    char beyond[4096];
    for (;;) {
        // For a file of 10 bytes, the first read can fill the buffer, and the next goes to beyond
        // and returns 0, which ends the loop. Had the file grown by 3, those 3 would be appended
        // and filled would become 13, again equal to the buffer's size. An empty file starts out
        // full.
        const bool full = filled == bytes.size();
        const ssize_t count = full ? read(fd, beyond, sizeof beyond)
                                   : read(fd, bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && ShouldRetry()) {
            continue;
        }
        if (count < 0) {
            reason = ReasonOf(errno);
            close(fd);
            return false;
        }
        if (count == 0) {
            break;
        }
        if (full) {
            bytes.insert(bytes.end(), beyond, beyond + count);  // the file grew since fstat
        }
        filled += static_cast<std::size_t>(count);
    }
    // Cuts the buffer when the file shrank after fstat: with 10 bytes expected and 6 read, 6
    // remain.
    bytes.resize(filled);
    close(fd);
    return true;
}

// True when every part of relative is a name: none is empty, "." or "..".
bool PartsAreNames(std::string_view relative) {
    std::size_t start = 0;
    // The comparison includes the end so that a trailing slash is caught: "a/" has size 2, start
    // becomes 2, and the part there is empty. For "a/b" start goes 0, 2, 4 and the loop ends.
    while (start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const std::string_view part = relative.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// Opens the part name of parent as a directory, following no link; with create, makes it
// first when it is missing.
int OpenPart(int parent, const char* name, bool create, std::string& reason) {
    // The second attempt opens what the first one made. It uses the same flags, so a link put
    // there in between is still not followed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = OpenRetrying(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (fd >= 0) {
            return fd;
        }
        // Saved because KindOf below makes a call of its own that may change errno.
        const int error = errno;
        // With O_DIRECTORY and O_NOFOLLOW together, a link may be reported as ENOTDIR, just like a
        // plain file, so the entry itself is asked which it is.
        if (error == ELOOP || (error == ENOTDIR && KindOf({parent}, name) == EntryKind::Link)) {
            reason = kLinkStandsThere;
            return -1;
        }
        if (error != ENOENT || !create || attempt > 0) {
            reason = ReasonOf(error);
            return -1;
        }
        // EEXIST is no failure here: someone else made the entry since the open, and the next
        // attempt finds out whether it is a directory.
        if (mkdirat(parent, name, 0777) != 0 && errno != EEXIST) {
            reason = ReasonOf(errno);
            return -1;
        }
    }
    return -1;
}

}  // namespace

bool IsOpen(DirectoryHandle directory) {
    return directory.value >= 0;
}

void CloseDirectory(DirectoryHandle& directory) {
    if (IsOpen(directory)) {
        close(Fd(directory));
        directory.value = -1;
    }
}

bool OpenDirectoryAt(const std::string& path, DirectoryHandle& directory, std::string& reason) {
    const int fd = OpenRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        reason = ReasonOf(errno);
        return false;
    }
    directory.value = fd;
    return true;
}

bool IsDirectoryPath(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool MakeDirectories(const std::string& path, std::string& reason) {
    if (path.empty()) {
        return true;
    }
    // EEXIST alone does not do, since a file may hold the name; a link to a directory is accepted.
    if (mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDirectoryPath(path))) {
        return true;
    }
    if (errno != ENOENT) {
        reason = ReasonOf(errno);
        return false;
    }
    const std::size_t slash = path.find_last_of('/');
    // There is no parent left to make: the path is a single relative name or sits directly below
    // the root.
    if (slash == std::string::npos || slash == 0) {
        reason = ReasonOf(ENOENT);
        return false;
    }
    // Goes up until a parent exists, then makes the parts on the way back. With only "a" there,
    // "a/b/c" fails, "a/b" is made, and then "a/b/c".
    if (!MakeDirectories(path.substr(0, slash), reason)) {
        return false;
    }
    // An existing directory counts here too: for "a/b/" the step above made "a/b", so this call
    // meets EEXIST.
    if (mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && IsDirectoryPath(path))) {
        return true;
    }
    reason = ReasonOf(errno);
    return false;
}

std::string RealNameOf(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return {};
    }
    const std::string_view whole = real;
    // Copied before real is freed, as whole only looks into it. "/srv/www" gives "www", and "/"
    // gives an empty name.
    const std::string name(whole.substr(whole.rfind('/') + 1));
    std::free(real);
    return name;
}

std::string CaseFolded(std::string_view path) {
    return std::string(path);
}

bool IdentityOf(DirectoryHandle directory, DirectoryIdentity& identity) {
    struct stat status {};
    if (fstat(Fd(directory), &status) != 0) {
        return false;
    }
    // An inode number is unique only within its device, so both are needed.
    identity = {static_cast<std::uint64_t>(status.st_dev),
                static_cast<std::uint64_t>(status.st_ino)};
    return true;
}

bool OpenBelow(DirectoryHandle top, std::string_view relative, bool create,
               DirectoryHandle& directory, std::string& reason) {
    NameBuffer name;
    if (!relative.empty() && !PartsAreNames(relative)) {
        reason = std::string(relative) + " is not a path below the top; refused";
        return false;
    }
    if (!relative.empty()) {
        // With create this works for a directory that already exists; a missing one fails here and
        // is made by the walk below.
        if (const int fd = OpenWithoutLinks(Fd(top), name(relative)); fd >= 0) {
            directory.value = fd;
            return true;
        }
    }
    // Part by part: a path too long for one call, a part to be made, or a link to name.
    int current = dup(Fd(top));
    if (current < 0) {
        reason = ReasonOf(errno);
        return false;
    }
    // dup does not carry the close-on-exec flag over to the copy. The copy itself lets the caller
    // close the result without closing top, also when relative is empty and the loop does not run.
    fcntl(current, F_SETFD, FD_CLOEXEC);
    std::size_t start = 0;
    while (start < relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        const int next =
            OpenPart(current, name(relative.substr(start, slash - start)), create, reason);
        // The parent is closed whether or not the part opened, so one descriptor at most is held
        // between steps and none is left after a failure.
        close(current);
        if (next < 0) {
            // Names the place instead: for "a/b/c" with a link at b, slash is 3 and the reason
            // starts with "a/b".
            if (reason == kLinkStandsThere) {
                reason =
                    std::string(relative.substr(0, slash)) + " is a symbolic link; not followed";
            }
            return false;
        }
        current = next;
        start = slash + 1;
    }
    directory.value = current;
    return true;
}

EntryKind KindOf(DirectoryHandle directory, std::string_view name) {
    struct stat status {};
    NameBuffer buffer;
    // A failure of any kind gives Missing, so a directory that may not be searched looks the same
    // as an absent entry.
    if (fstatat(Fd(directory), buffer(name), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::Missing;
    }
    return KindOfMode(status.st_mode);
}

bool ListDirectory(DirectoryHandle directory, bool details, std::vector<DirectoryEntry>& entries,
                   std::string& reason) {
    entries.clear();
    // fdopendir owns the descriptor it is given, so it gets a copy.
    const int fd = OpenRetrying(Fd(directory), ".", O_RDONLY | O_DIRECTORY);
    // The descriptor comes from opening "." anew, not from dup, which would share its read
    // position with the handle; each listing thus starts at the first entry.
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        reason = ReasonOf(errno);
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    int error = 0;
    for (;;) {
        errno = 0;  // readdir says nothing else of an error
        const dirent* found = readdir(dir);
        if (found == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        DirectoryEntry entry;
        entry.name.assign(name);
        struct stat status {};
        // Some file systems give no type with the name. Then the entry is asked for its status
        // even without details; otherwise that call is saved.
        const bool typeKnown = found->d_type != DT_UNKNOWN;
        if (typeKnown) {
            entry.kind = found->d_type == DT_REG   ? EntryKind::File
                         : found->d_type == DT_DIR ? EntryKind::Directory
                         : found->d_type == DT_LNK ? EntryKind::Link
                                                   : EntryKind::Other;
        }
        if ((!typeKnown || (details && entry.kind == EntryKind::File)) &&
            fstatat(fd, found->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.kind = KindOfMode(status.st_mode);
            entry.size = static_cast<std::uint64_t>(status.st_size);
            entry.modifiedNs = ModifiedNs(status);
        }
        if (entry.kind == EntryKind::Link) {
            // Flags of 0 follow the link. When it dangles the call fails and linkTarget stays
            // Missing.
            if (fstatat(fd, found->d_name, &status, 0) == 0) {
                entry.linkTarget = KindOfMode(status.st_mode);
                entry.size = static_cast<std::uint64_t>(status.st_size);
                entry.modifiedNs = ModifiedNs(status);
            }
        }
        entries.push_back(std::move(entry));
    }
    // Also closes fd, which the status calls in the loop needed open.
    closedir(dir);
    if (error != 0) {
        reason = ReasonOf(error);
        return false;
    }
    return true;
}

bool ReadWholeFile(DirectoryHandle directory, std::string_view name, std::vector<char>& bytes,
                   std::string& reason) {
    NameBuffer buffer;
    // Non-blocking, so a FIFO is refused below instead of waiting for a writer.
    const int fd = OpenRetrying(Fd(directory), buffer(name), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        reason = ReasonOf(errno);
        return false;
    }
    return ReadOpenFile(fd, bytes, reason);
}

bool ReadFileBelow(DirectoryHandle top, std::string_view relative, std::vector<char>& bytes,
                   std::string& reason) {
    // The walk found the file through directories, never links, so one call reaches it
    // where the path is short enough.
    if (relative.size() < PATH_MAX) {
        NameBuffer buffer;
        const int fd = OpenRetrying(Fd(top), buffer(relative), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) {
            return ReadOpenFile(fd, bytes, reason);
        }
        // Only a path the system finds too long goes on to the walk below; any other error is
        // final.
        if (errno != ENAMETOOLONG) {
            reason = ReasonOf(errno);
            return false;
        }
    }
    // "a/b/c.h" is split into the directory "a/b" and the name "c.h"; a path without a slash is
    // read from a copy of top.
    const std::size_t slash = relative.rfind('/');
    const bool nested = slash != std::string_view::npos;
    DirectoryHandle directory;
    const bool read =
        OpenBelow(top, nested ? relative.substr(0, slash) : "", false, directory, reason) &&
        ReadWholeFile(directory, nested ? relative.substr(slash + 1) : relative, bytes, reason);
    CloseDirectory(directory);
    return read;
}

bool BeginFile(DirectoryHandle directory, std::string_view name, PendingFile& file,
               std::string& reason) {
    // The handle is stored, not duplicated, so the caller keeps the directory open until
    // CommitFile or AbandonFile is done.
    file.directory = directory;
    file.finalName.assign(name);
    file.temporaryName = TemporaryNameFor(name);
    // Without O_EXCL, a temporary file left by an interrupted run is emptied and used again.
    const int fd = OpenRetrying(Fd(directory), file.temporaryName.c_str(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        reason = errno == ELOOP ? std::string(kLinkStandsThere) : ReasonOf(errno);
        return false;
    }
    file.file = fd;
    return true;
}

bool CommitFile(PendingFile& file, std::string& reason) {
    const int fd = static_cast<int>(file.file);
    // Cleared first, so that a later AbandonFile cannot close a descriptor number that may by then
    // belong to another file.
    file.file = -1;
    const int dir = Fd(file.directory);
    // Some file systems report a failed write only at close, so the result is checked before the
    // rename puts the file in place.
    if (close(fd) != 0) {
        reason = ReasonOf(errno);
        unlinkat(dir, file.temporaryName.c_str(), 0);
        return false;
    }
    // The rename replaces the old file in one step: a reader opening the final name gets either
    // the old content or the new.
    if (renameat(dir, file.temporaryName.c_str(), dir, file.finalName.c_str()) != 0) {
        reason = ReasonOf(errno);
        unlinkat(dir, file.temporaryName.c_str(), 0);
        return false;
    }
    return true;
}

void AbandonFile(PendingFile& file) {
    if (file.file >= 0) {
        close(static_cast<int>(file.file));
        file.file = -1;
    }
    unlinkat(Fd(file.directory), file.temporaryName.c_str(), 0);
}

bool RemoveFile(DirectoryHandle directory, std::string_view name, std::string& reason) {
    NameBuffer buffer;
    // Removes a link itself, not what it leads to.
    if (unlinkat(Fd(directory), buffer(name), 0) == 0 || errno == ENOENT) {
        return true;
    }
    reason = ReasonOf(errno);
    return false;
}

bool RemoveEmptyDirectory(DirectoryHandle directory, std::string_view name) {
    NameBuffer buffer;
    // The system refuses to remove a directory that still has entries, so no check is needed
    // beforehand.
    return unlinkat(Fd(directory), buffer(name), AT_REMOVEDIR) == 0;
}

LockResult TryLock(DirectoryHandle directory, std::string_view name, FileLock& lock,
                   std::string& reason) {
    NameBuffer buffer;
    // O_EXCL makes the open succeed only if this call created the file, which is how created is
    // known. If the name is taken, by a link too, the second open decides, and O_NOFOLLOW refuses
    // the link there.
    int fd =
        OpenRetrying(Fd(directory), buffer(name), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    lock.created = fd >= 0;
    if (fd < 0 && errno == EEXIST) {
        fd = OpenRetrying(Fd(directory), buffer(name), O_RDWR | O_NOFOLLOW);
    }
    if (fd < 0) {
        reason = errno == ELOOP ? std::string(kLinkStandsThere) : ReasonOf(errno);
        return LockResult::Failed;
    }
    lock.file = fd;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return LockResult::Taken;
    }
    if (errno == EWOULDBLOCK) {
        // The file stays open in lock for WaitForLock, so a caller that does not wait still has to
        // call Unlock.
        return LockResult::Busy;
    }
    reason = ReasonOf(errno);
    Unlock(lock);
    return LockResult::Failed;
}

bool WaitForLock(FileLock& lock, std::string& reason) {
    for (;;) {
        if (flock(static_cast<int>(lock.file), LOCK_EX) == 0) {
            return true;
        }
        if (!ShouldRetry()) {
            // EINTR gets here only when a break was asked for. The file stays open after a failure
            // too, until Unlock.
            reason = errno == EINTR ? "stopped" : ReasonOf(errno);
            return false;
        }
    }
}

void Unlock(FileLock& lock) {
    if (lock.file >= 0) {
        // The lock belongs to the open file, so closing drops it once no other descriptor shares
        // that file, such as a copy in a table made by UseOwnFileTable.
        close(static_cast<int>(lock.file));
        lock.file = -1;
    }
}

// Descriptors open at the call keep their numbers in the copy, but from then on one opened in this
// thread means nothing in the others, and a close here leaves theirs open.
void UseOwnFileTable() {
#if defined(__linux__)
    // A failure leaves the shared table, which works the same, only slower.
    static_cast<void>(unshare(CLONE_FILES));
#endif
}

void ClearHostError() {
    // Successful calls do not reset errno, so without this an old error could be taken for a new
    // one.
    errno = 0;
}

std::string HostErrorReason(std::string_view otherwise) {
    return errno == 0 ? std::string(otherwise) : ReasonOf(errno);
}

}  // namespace codeglow::site
