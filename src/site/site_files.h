#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file operations of the site publisher, on paths. Each reports failure as false with
// the host's reason in `reason`; none throws.
namespace codeglow::site {

/// What stat says of a path, following symbolic links.
struct FileInfo {
    bool exists = false;
    bool isDirectory = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

/// Stats path (following links); exists is false when it cannot be stat'ed.
FileInfo StatPath(const std::string& path);

/// Reads the whole regular file at path into bytes. A FIFO, device or directory is refused
/// without waiting for it.
bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& reason);

/// An open file being written under a temporary name beside its final one.
struct PendingFile {
    int descriptor = -1;
    std::string temporaryPath;
    std::string finalPath;
};

/// The temporary name a file of the site is written under: finalPath + ".tmp".
std::string TemporaryNameFor(const std::string& finalPath);

/// Creates (or truncates) the temporary file of finalPath; its directory must exist.
bool BeginFile(const std::string& finalPath, PendingFile& file, std::string& reason);

/// Writes all of data to the file.
bool WriteToFile(PendingFile& file, std::string_view data, std::string& reason);

/// Closes the file and renames it to its final name, replacing what stood there.
bool CommitFile(PendingFile& file, std::string& reason);

/// Closes and removes the temporary file; the final name is left as it was.
void AbandonFile(PendingFile& file);

/// Writes data to path through a temporary file and a rename.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& reason);

/// Reads a small file whole; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& text);

/// Creates the directory path and its missing parents.
bool MakeDirectories(const std::string& path, std::string& reason);

/// Removes the file at path; a file already gone counts as removed.
bool RemoveFile(const std::string& path, std::string& reason);

/// Removes the directory at path if it is empty; says nothing otherwise.
bool RemoveEmptyDirectory(const std::string& path);

/// The names in a directory, without "." and "..".
bool ListDirectory(const std::string& path, std::vector<std::string>& names, std::string& reason);

}  // namespace codeglow::site
