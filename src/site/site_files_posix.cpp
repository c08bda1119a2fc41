#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/platform.h"
#include "site/site_files.h"

namespace codeglow::site {

namespace {

std::string ReasonOf(int error) {
    return std::strerror(error);
}

// True when a call failed only because a signal arrived and no break was asked for.
bool ShouldRetry() {
    return errno == EINTR && !platform::BreakRequested();
}

FileInfo InfoOf(const struct stat& status) {
    FileInfo info;
    info.exists = true;
    info.isDirectory = S_ISDIR(status.st_mode);
    info.device = static_cast<std::uint64_t>(status.st_dev);
    info.inode = static_cast<std::uint64_t>(status.st_ino);
    return info;
}

}  // namespace

std::string TemporaryNameFor(const std::string& finalPath) {
    return finalPath + ".tmp";
}

FileInfo StatPath(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return {};
    }
    return InfoOf(status);
}

bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& reason) {
    // Non-blocking, so a FIFO is refused below instead of waiting for a writer.
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && ShouldRetry());
    if (fd < 0) {
        reason = ReasonOf(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file";
        close(fd);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() + 64 * 1024);  // the file grew since fstat
        }
        const ssize_t count = read(fd, bytes.data() + filled, bytes.size() - filled);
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
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    close(fd);
    return true;
}

bool BeginFile(const std::string& finalPath, PendingFile& file, std::string& reason) {
    file.finalPath = finalPath;
    file.temporaryPath = TemporaryNameFor(finalPath);
    do {
        file.descriptor =
            open(file.temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (file.descriptor < 0 && ShouldRetry());
    if (file.descriptor < 0) {
        reason = ReasonOf(errno);
        return false;
    }
    return true;
}

bool WriteToFile(PendingFile& file, std::string_view data, std::string& reason) {
    const platform::File target{file.descriptor};
    errno = 0;
    if (platform::WriteAll(target, data.data(), data.size()) != platform::IoStatus::Ok) {
        reason = errno == 0 ? "short write" : ReasonOf(errno);
        return false;
    }
    return true;
}

bool CommitFile(PendingFile& file, std::string& reason) {
    const int fd = file.descriptor;
    file.descriptor = -1;
    if (close(fd) != 0) {
        reason = ReasonOf(errno);
        unlink(file.temporaryPath.c_str());
        return false;
    }
    if (rename(file.temporaryPath.c_str(), file.finalPath.c_str()) != 0) {
        reason = ReasonOf(errno);
        unlink(file.temporaryPath.c_str());
        return false;
    }
    return true;
}

void AbandonFile(PendingFile& file) {
    if (file.descriptor >= 0) {
        close(file.descriptor);
        file.descriptor = -1;
    }
    unlink(file.temporaryPath.c_str());
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& reason) {
    PendingFile file;
    if (!BeginFile(path, file, reason)) {
        return false;
    }
    if (!WriteToFile(file, data, reason)) {
        AbandonFile(file);
        return false;
    }
    return CommitFile(file, reason);
}

bool ReadSmallFile(const std::string& path, std::string& text) {
    std::vector<char> bytes;
    std::string reason;
    if (!ReadWholeFile(path, bytes, reason)) {
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool MakeDirectories(const std::string& path, std::string& reason) {
    if (path.empty()) {
        return true;
    }
    if (mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && StatPath(path).isDirectory)) {
        return true;
    }
    if (errno != ENOENT) {
        reason = ReasonOf(errno);
        return false;
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        reason = ReasonOf(ENOENT);
        return false;
    }
    if (!MakeDirectories(path.substr(0, slash), reason)) {
        return false;
    }
    if (mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && StatPath(path).isDirectory)) {
        return true;
    }
    reason = ReasonOf(errno);
    return false;
}

bool RemoveFile(const std::string& path, std::string& reason) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    reason = ReasonOf(errno);
    return false;
}

bool RemoveEmptyDirectory(const std::string& path) {
    return rmdir(path.c_str()) == 0;
}

bool ListDirectory(const std::string& path, std::vector<std::string>& names, std::string& reason) {
    names.clear();
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        reason = ReasonOf(errno);
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    closedir(dir);
    return true;
}

}  // namespace codeglow::site
