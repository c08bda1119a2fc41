#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"

// The file operations of the site publisher. Everything below the two tops (the tree of
// sources and the site) is reached relative to open directory handles, one part of a path at
// a time and never through a symbolic link, so a tree of any depth can be read and
// published and a link planted in the site cannot send a write or a removal elsewhere.
// Each operation reports failure as false with the host's reason in `reason`; none throws.
// Names are UTF-8 in the program; Windows takes and gives them in UTF-16, and there a name
// that is not valid UTF-8, or that holds a character Windows does not allow in a name
// (\ / : * ? " < > |, a control character), names no file: it is refused, never opened.
namespace codeglow::site {

/// An open directory: a descriptor on POSIX hosts, a handle on Windows.
struct DirectoryHandle {
    std::intptr_t value = -1;
};

bool IsOpen(DirectoryHandle directory);

/// Closes directory, if open, and marks it closed.
void CloseDirectory(DirectoryHandle& directory);

/// What a directory entry is, without following a symbolic link. Unnamed is an entry whose
/// name UTF-8 cannot hold (on Windows, UTF-16 with half a surrogate pair): its name shows
/// U+FFFD in that place, names no file and is for messages only.
enum class EntryKind : std::uint8_t { Missing, File, Directory, Link, Other, Unnamed };

/// One entry of a directory. For a link, linkTarget says what it leads to (Missing when it
/// dangles); size and modification time are those of a file, or of a link's file.
struct DirectoryEntry {
    std::string name{};
    EntryKind kind = EntryKind::Missing;
    EntryKind linkTarget = EntryKind::Missing;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
};

/// Where a directory is, to tell whether two handles open the same one.
struct DirectoryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

/// Opens the directory at path, a path the user gave: links in it are followed.
bool OpenDirectoryAt(const std::string& path, DirectoryHandle& directory, std::string& reason);

/// Creates the directory path, a path the user gave, and its missing parents.
bool MakeDirectories(const std::string& path, std::string& reason);

/// True when path names a directory (following links).
bool IsDirectoryPath(const std::string& path);

/// The last part of the real path of the directory path, links followed; empty when it
/// cannot be found or path is a root.
std::string RealNameOf(const std::string& path);

/// path as the host's file system tells names apart: path itself on POSIX hosts, its
/// letters in upper case on Windows, which does not tell letter case apart.
std::string CaseFolded(std::string_view path);

/// The identity of an open directory; false when it cannot be asked.
bool IdentityOf(DirectoryHandle directory, DirectoryIdentity& identity);

/// Opens the directory at relative ("a/b/c", "" for top itself) below top, one part at a
/// time and following no link; with create, missing parts are made. A part that is a
/// symbolic link fails with reason "a symbolic link stands there"; an empty part, "." and
/// ".." are refused, so no path leads above top.
bool OpenBelow(DirectoryHandle top, std::string_view relative, bool create,
               DirectoryHandle& directory, std::string& reason);

/// What the entry name of directory is, without following a link.
EntryKind KindOf(DirectoryHandle directory, std::string_view name);

/// What the entry at relative below top is, reached as OpenBelow does; Missing where a
/// directory on the way is missing or a link.
EntryKind KindBelow(DirectoryHandle top, std::string_view relative);

/// The entries of directory, without "." and "..". With details, each file's (and each
/// link's file's) size and modification time, and what each link leads to, are filled in.
bool ListDirectory(DirectoryHandle directory, bool details, std::vector<DirectoryEntry>& entries,
                   std::string& reason);

/// Reads the whole regular file name of directory into bytes, following a link to a file.
/// A FIFO, device or directory is refused without waiting for it.
bool ReadWholeFile(DirectoryHandle directory, std::string_view name, std::vector<char>& bytes,
                   std::string& reason);

/// Reads the whole regular file at relative below top, a path the walk found through
/// directories only, following a link to a file at its end.
bool ReadFileBelow(DirectoryHandle top, std::string_view relative, std::vector<char>& bytes,
                   std::string& reason);

/// An open file being written under a temporary name beside its final one, in a directory
/// that stays open until it is committed or abandoned.
struct PendingFile {
    std::intptr_t file = -1;
    DirectoryHandle directory{};
    std::string temporaryName{};
    std::string finalName{};
};

/// The open file as the platform's file, for writers that take one.
platform::File FileOf(const PendingFile& file);

/// The temporary name a file of the site is written under: its name + ".tmp".
std::string TemporaryNameFor(std::string_view name);

/// Creates (or truncates) the temporary file of name in directory, never through a link.
bool BeginFile(DirectoryHandle directory, std::string_view name, PendingFile& file,
               std::string& reason);

/// Writes all of data to the file.
bool WriteToFile(PendingFile& file, std::string_view data, std::string& reason);

/// Closes the file and renames it to its final name, replacing what stood there.
bool CommitFile(PendingFile& file, std::string& reason);

/// Closes and removes the temporary file; the final name is left as it was.
void AbandonFile(PendingFile& file);

/// Writes data to name in directory through a temporary file and a rename.
bool WriteFileAtomically(DirectoryHandle directory, std::string_view name, std::string_view data,
                         std::string& reason);

/// Reads the small regular file name of directory whole; false when it cannot be read.
bool ReadSmallFile(DirectoryHandle directory, std::string_view name, std::string& text);

/// Removes the file (or link) name of directory; one already gone counts as removed.
bool RemoveFile(DirectoryHandle directory, std::string_view name, std::string& reason);

/// Removes the directory name of directory if it is empty; says nothing otherwise.
bool RemoveEmptyDirectory(DirectoryHandle directory, std::string_view name);

/// An exclusive lock held on a file; the system lets go of it when the process ends.
struct FileLock {
    std::intptr_t file = -1;
    bool created = false;  ///< the lock file did not exist before TryLock
};

enum class LockResult : std::uint8_t { Taken, Busy, Failed };

/// Takes the lock on the file name of directory (made if missing, never through a link)
/// without waiting: Busy when another process holds it.
LockResult TryLock(DirectoryHandle directory, std::string_view name, FileLock& lock,
                   std::string& reason);

/// Waits for the lock TryLock found busy; false when waiting failed or a break was asked
/// for.
bool WaitForLock(FileLock& lock, std::string& reason);

/// Lets go of the lock.
void Unlock(FileLock& lock);

/// Gives the calling thread a table of open files of its own, a copy of the process's (on
/// Linux; elsewhere nothing changes): its opens and closes then no longer wait on a lock that
/// every thread takes. Only for a thread whose files are opened and closed by itself.
void UseOwnFileTable();

/// Forgets why the last host call of this thread failed.
void ClearHostError();

/// Why the last host call of this thread failed, in the host's words; otherwise when none
/// has failed since ClearHostError.
std::string HostErrorReason(std::string_view otherwise);

}  // namespace codeglow::site
