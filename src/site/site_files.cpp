// The file operations that compose the host's own: the same on every host.
#include "site/site_files.h"

namespace codeglow::site {

// Splits at the last slash: for "a/b/c" it opens "a/b" and asks for "c" there. A parent that fails
// to open counts as Missing, its reason dropped.
EntryKind KindBelow(DirectoryHandle top, std::string_view relative) {
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos) {
        return KindOf(top, relative);
    }
    DirectoryHandle directory;
    std::string reason;
    const EntryKind kind = OpenBelow(top, relative.substr(0, slash), false, directory, reason)
                               ? KindOf(directory, relative.substr(slash + 1))
                               : EntryKind::Missing;
    // Reached after a failed open too, so CloseDirectory has to accept a handle that was never
    // opened.
    CloseDirectory(directory);
    return kind;
}

platform::File FileOf(const PendingFile& file) {
    return platform::File{static_cast<long long>(file.file)};
}

std::string TemporaryNameFor(std::string_view name) {
    return std::string(name) + ".tmp";
}

bool WriteToFile(PendingFile& file, std::string_view data, std::string& reason) {
    // An error left by an earlier call could otherwise pass for this write's reason.
    ClearHostError();
    if (platform::WriteAll(FileOf(file), data.data(), data.size()) != platform::IoStatus::Ok) {
        reason = HostErrorReason("short write");
        return false;
    }
    return true;
}

// Only a failed write is abandoned here: BeginFile and CommitFile must clean up after their own
// failures.
bool WriteFileAtomically(DirectoryHandle directory, std::string_view name, std::string_view data,
                         std::string& reason) {
    PendingFile file;
    if (!BeginFile(directory, name, file, reason)) {
        return false;
    }
    if (!WriteToFile(file, data, reason)) {
        AbandonFile(file);
        return false;
    }
    return CommitFile(file, reason);
}

// On false, text keeps its old contents and the caller gets no reason: a missing file and a failed
// read look alike.
bool ReadSmallFile(DirectoryHandle directory, std::string_view name, std::string& text) {
    if (KindOf(directory, name) != EntryKind::File) {
        return false;
    }
    std::vector<char> bytes;
    std::string reason;
    if (!ReadWholeFile(directory, name, bytes, reason)) {
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace codeglow::site
