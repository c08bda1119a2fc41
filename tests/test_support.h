#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace codeglow::test {

/// A fresh directory under the system's temporary directory, removed with its contents at
/// the end of the test.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path path;
};

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

/// The file names in dir, sorted.
std::vector<std::string> ListDir(const std::filesystem::path& dir);

/// The lines of a source as the program reads them: a line ends at CR (with one LF after
/// it), at LF alone, or before a Ctrl-Z, which ends the text.
std::vector<std::string> SourceLines(std::string_view bytes);

/// The listing of a page: the text between "<PRE><TT>" and the last "</TT></PRE>", or
/// empty when the page has no listing.
std::string_view ListingOf(std::string_view page);

/// Lines joined by CR LF, as the page's listing holds them.
std::string JoinedByCrLf(const std::vector<std::string>& lines);

struct RunResult {
    int exitStatus = -1;  ///< the exit status, or 128 + the signal that ended the process
    std::string standardOutput;
    std::string standardError;
    long peakMemoryKiB = 0;  ///< the peak resident set size of the process
};

/// A started program whose standard output and error go to files.
struct Process {
    int pid = -1;
    std::filesystem::path outputPath;
    std::filesystem::path errorPath;
};

/// Starts command (the program and its arguments) in dir, standard input from /dev/null;
/// its captures are kept in captureDir.
Process Start(const std::vector<std::string>& command, const std::filesystem::path& dir,
              const std::filesystem::path& captureDir);

/// Waits up to timeoutMs for the process to end; false if it is still running then.
bool WaitFor(const Process& process, int timeoutMs, RunResult& result);

/// Runs command in dir, standard input from /dev/null, and waits for it.
RunResult Run(const std::vector<std::string>& command, const std::filesystem::path& dir);

/// Runs command in dir with standard error (and output) on a new pseudo-terminal, as a
/// person starts it; standardError holds all the terminal showed, with the terminal's
/// CR LF for each line feed.
RunResult RunOnTerminal(const std::vector<std::string>& command, const std::filesystem::path& dir);

/// The program under test, and whether it is the Windows build (run through a runner such
/// as wine, with CR LF console line ends and without the POSIX devices).
extern const bool kWindowsProgram;
extern const std::string kConsoleLineEnd;

/// The command that runs the program under test with arguments.
std::vector<std::string> CodeglowCommand(const std::vector<std::string>& arguments);

/// Runs the program under test with arguments in dir and waits for it.
RunResult RunCodeglow(const std::vector<std::string>& arguments, const std::filesystem::path& dir);

/// True when CI=true: there every tool is installed, and a skip would hide a failure.
bool InCi();

/// Why a private tmpfs cannot be mounted through unshare -rm (user namespaces), or empty
/// when it can; dir is where the probe runs.
std::string PrivateTmpfsProblem(const std::filesystem::path& dir);

/// Skips the test without a private tmpfs, or fails it under CI, which runs as root, where
/// the mount always works and a skip would hide a failure.
#define CODEGLOW_REQUIRE_PRIVATE_TMPFS(dir)                                           \
    if (const std::string problem = ::codeglow::test::PrivateTmpfsProblem(dir);       \
        !problem.empty()) {                                                           \
        if (::codeglow::test::InCi()) {                                               \
            FAIL() << problem;                                                        \
        }                                                                             \
        GTEST_SKIP() << "needs a private tmpfs mount (user namespaces): " << problem; \
    }

}  // namespace codeglow::test
