#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The few host services the run needs: files, the console, the break signal. The
// converter itself never calls them.
namespace codeglow::platform {

/// An open file; the handle is the host's descriptor.
struct File {
    long long handle = -1;
};

enum class IoStatus {
    Ok,
    Failed,
    Interrupted,  ///< the user asked to break while the call was waiting
};

/// The bytes a read delivered; 0 bytes with Ok means the end of the file.
struct ReadResult {
    std::size_t bytes = 0;
    IoStatus status = IoStatus::Ok;
};

enum class PageOpen {
    Opened,
    SameAsSource,
    Failed,
    Interrupted,
};

/// The console line end of this host: "\n", or "\r\n" on Windows.
extern const std::string_view kConsoleLineEnd;

/// Opens name read-only. A directory counts as a file that cannot be opened.
IoStatus OpenSource(const std::string& name, File& file);

/// Creates the page, or truncates it if it exists, unless it is the file source already
/// holds (also through a link); then it is left untouched.
PageOpen CreatePage(const std::string& name, const File& source, File& page);

/// Reads up to size bytes, waiting as long as the source needs unless the user breaks.
ReadResult Read(const File& file, char* buffer, std::size_t size);

/// Writes all size bytes; a write that stores fewer bytes and then no more fails.
IoStatus WriteAll(const File& file, const char* data, std::size_t size);

/// Closes the file and reports whether the host accepted the close.
bool Close(File& file);

/// True when the console (standard error) is a terminal.
bool ConsoleIsTerminal();

/// Writes to the console (standard error); failures, a closed pipe among them, are ignored.
void WriteToConsole(std::string_view text);

/// Writes to standard output; failures are ignored.
void WriteStandardOutput(std::string_view text);

/// Makes a user break (Ctrl-C) set a flag and end any call that waits, and stops a closed
/// pipe from killing the process. A second break ends the process at once.
void InstallBreakHandling();

/// True once the user has asked to break.
bool BreakRequested();

/// Gives the memory that freed allocations left unused back to the system, where the
/// allocator can; between a program's phases it keeps the peak from holding on to the last
/// phase's leftovers.
void ReleaseFreeMemory();

}  // namespace codeglow::platform
