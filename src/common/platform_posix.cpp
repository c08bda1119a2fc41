/*
 * Does file, console and break handling with POSIX calls. A SIGINT sets one shared flag, and a
 * blocked open, read or write then comes back with EINTR; the flag decides whether that call is
 * repeated or reported as interrupted. This needs InstallBreakHandling to have run first. Open
 * files travel as descriptors in File::handle: OpenSource and CreatePage fill it only on success
 * and close the descriptor themselves on failure, and Close gives it up.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>  // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "common/platform.h"

namespace codeglow::platform {

const std::string_view kConsoleLineEnd = "\n";

namespace {

// Written by the signal handler while normal code polls it, hence volatile and sig_atomic_t.
// Nothing here sets it back to 0, so after one break every later EINTR counts as an interruption
// in ShouldRetry.
volatile sig_atomic_t breakRequested = 0;

// Runs in signal context, so it may use only async-signal-safe calls such as write and _exit; exit
// or stdio could deadlock or corrupt state here.
void OnBreak(int) {
    if (breakRequested) {
        // The first break was not acted on in time: stop here.
        static constexpr char kCaret[] = "^C\n";
        [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kCaret, sizeof kCaret - 1);
        _exit(255);
    }
    breakRequested = 1;
}

int Descriptor(const File& file) {
    return static_cast<int>(file.handle);
}

// True when the call failed only because a signal arrived and no break was asked for.
bool ShouldRetry() {
    return errno == EINTR && !breakRequested;
}

// Reads errno, so call it before close or any other call can change it. After a ShouldRetry loop,
// EINTR can only mean that a break was requested.
IoStatus FailureStatus() {
    return errno == EINTR ? IoStatus::Interrupted : IoStatus::Failed;
}

// Repeats after EINTR even when a break was requested, unlike WriteAll, so a message still gets
// out after the first Ctrl-C.
void WriteIgnoringFailure(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

IoStatus OpenSource(const std::string& name, File& file) {
    int fd;
    do {
        fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && ShouldRetry());
    if (fd < 0) {
        return FailureStatus();
    }
    struct stat info {};
    // A read-only open succeeds on a directory, so it has to be refused here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return IoStatus::Failed;
    }
    file.handle = fd;
    return IoStatus::Ok;
}

PageOpen CreatePage(const std::string& name, const File& source, File& page) {
    struct stat sourceInfo {};
    if (fstat(Descriptor(source), &sourceInfo) != 0) {
        return PageOpen::Failed;
    }
    // Checked before the open too, so a read-only source is refused as the source.
    struct stat existing {};
    // A failing stat, as for a page that does not exist yet, is no error: the open below decides.
    if (stat(name.c_str(), &existing) == 0 && SameFile(existing, sourceInfo)) {
        return PageOpen::SameAsSource;
    }
    // Opened without truncating, so the check after the open can still refuse the source.
    int fd;
    do {
        fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && ShouldRetry());
    if (fd < 0) {
        return errno == EINTR ? PageOpen::Interrupted : PageOpen::Failed;
    }
    struct stat pageInfo {};
    if (fstat(fd, &pageInfo) != 0) {
        close(fd);
        return PageOpen::Failed;
    }
    // Catches a name that came to mean the source between the stat and the open; truncating first
    // would empty it.
    if (SameFile(pageInfo, sourceInfo)) {
        close(fd);
        return PageOpen::SameAsSource;
    }
    // Devices and pipes (/dev/null, /dev/stdout) cannot be truncated and need not be.
    if (S_ISREG(pageInfo.st_mode) && ftruncate(fd, 0) != 0) {
        close(fd);
        return PageOpen::Failed;
    }
    page.handle = fd;
    return PageOpen::Opened;
}

ReadResult Read(const File& file, char* buffer, std::size_t size) {
    ssize_t count;
    do {
        count = read(Descriptor(file), buffer, size);
    } while (count < 0 && ShouldRetry());
    if (count < 0) {
        return {0, FailureStatus()};
    }
    return {static_cast<std::size_t>(count), IoStatus::Ok};
}

// A write may take only part: of 10000 bytes with 4096 taken, the next round starts at offset 4096
// with 5904 left.
IoStatus WriteAll(const File& file, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(Descriptor(file), data, size);
        if (written < 0 && ShouldRetry()) {
            continue;
        }
        if (written < 0) {
            return FailureStatus();
        }
        if (written == 0) {
            return IoStatus::Failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return IoStatus::Ok;
}

bool Close(File& file) {
    const int fd = Descriptor(file);
    // Cleared before the close, whose descriptor must not be used again even when it reports an
    // error.
    file.handle = -1;
    return close(fd) == 0;
}

bool ConsoleIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void WriteToConsole(std::string_view text) {
    WriteIgnoringFailure(STDERR_FILENO, text);
}

void WriteStandardOutput(std::string_view text) {
    WriteIgnoringFailure(STDOUT_FILENO, text);
}

void InstallBreakHandling() {
    struct sigaction action {};
    action.sa_handler = OnBreak;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting open or read returns at once
    sigaction(SIGINT, &action, nullptr);
    // With SIGPIPE ignored, writing to a closed pipe fails with EPIPE, which WriteAll reports as
    // Failed, instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool BreakRequested() {
    return breakRequested != 0;
}

}  // namespace codeglow::platform
