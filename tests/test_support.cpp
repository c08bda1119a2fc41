/*
 * Gives the tests temporary directories, file access, a plain model of how sources split into
 * lines, and ways to run a program and collect its results. Start forks a child whose output goes
 * to files, WaitFor reaps it and reads those files, and Run joins the two with a temporary
 * directory for the captures. RunOnTerminal instead reads the output from a pseudo-terminal. Child
 * processes that cannot be set up end with status 127, so such a failure reaches the caller as an
 * exit status.
 */
#include "test_support.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace codeglow::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // The process id separates test programs running at once, and the atomic counter separates
    // directories within one of them, also across threads.
    static std::atomic<int> counter{0};
    path = fs::temp_directory_path() /
           ("codeglow-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // A process id can come round again, so a directory left by an earlier run is cleared first.
    fs::remove_all(path);
    fs::create_directories(path);
}

TempDir::~TempDir() {
    // With an error code the removal reports failure without throwing, which in a destructor would
    // end the program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit of text, but str() still returns the
    // empty string wanted here.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ListDir(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator has no set order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> SourceLines(std::string_view bytes) {
    // Without a Ctrl-Z find returns npos, and substr then keeps the whole text.
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') {
            line += bytes[i];
            continue;
        }
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
        }
        lines.push_back(line);
        line.clear();
    }
    // Text after the last line end counts as a line only if there is some: "a\nb" gives two lines,
    // "a\n" one.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string_view ListingOf(std::string_view page) {
    const std::size_t start = page.find("<PRE><TT>");
    const std::size_t end = page.rfind("</TT></PRE>");
    if (start == std::string_view::npos || end == std::string_view::npos || end < start) {
        return {};
    }
    // 9 is the length of "<PRE><TT>". The result is a view into page, so page must outlive it.
    return page.substr(start + 9, end - start - 9);
}

std::string JoinedByCrLf(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        joined += i == 0 ? "" : "\r\n";
        joined += lines[i];
    }
    return joined;
}

// The extern declarations in the header give these constants external linkage. The string is built
// at run time, so static initializers in other source files must not count on it.
const bool kWindowsProgram = CODEGLOW_WINDOWS_PROGRAM;
const std::string kConsoleLineEnd = kWindowsProgram ? "\r\n" : "\n";

std::vector<std::string> CodeglowCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    // A runner takes the place of command[0], and the program becomes its first argument.
    if (std::string_view(CODEGLOW_RUNNER) != "") {
        command.push_back(CODEGLOW_RUNNER);
    }
    command.push_back(CODEGLOW_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

RunResult RunCodeglow(const std::vector<std::string>& arguments, const fs::path& dir) {
    return Run(CodeglowCommand(arguments), dir);
}

std::string PrivateTmpfsProblem(const fs::path& dir) {
    // The mount is made in a new mount namespace that goes away with the probe, so the system's
    // own /mnt is untouched.
    const RunResult probe =
        Run({"/usr/bin/unshare", "-rm", "sh", "-c", "mount -t tmpfs none /mnt"}, dir);
    return probe.exitStatus == 0 ? std::string() : "unshare -rm failed: " + probe.standardError;
}

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

namespace {

// In a child process: runs command in place of it, or ends with 127.
[[noreturn]] void Execute(const std::vector<std::string>& command) {
    // The pointers lead into the strings of command, which must stay unchanged until execv. The
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& part : command) {
        argv.push_back(const_cast<char*>(part.c_str()));
    }
    argv.push_back(nullptr);
    execv(command[0].c_str(), argv.data());
    // Reached only when execv fails. _exit skips exit handlers and the flushing of buffers copied
    // from the parent, which could print test output twice.
    _exit(127);
}

}  // namespace

Process Start(const std::vector<std::string>& command, const fs::path& dir,
              const fs::path& captureDir) {
    Process process{-1, captureDir / "stdout", captureDir / "stderr"};
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        // The captures are opened before chdir, so a relative captureDir is resolved from the
        // parent's directory and not from dir. Files, unlike pipes, need no reader while the child
        // runs.
        const int out = open(process.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(process.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        Execute(command);
    }
    process.pid = child;
    return process;
}

bool WaitFor(const Process& process, int timeoutMs, RunResult& result) {
    int status = 0;
    struct rusage usage {};
    // waited adds up the sleeps, not measured time, so the real wait can be longer. With timeoutMs
    // 12 the checks come at 0, 5, 10 and 15, and the last gives up; 0 checks once.
    for (int waited = 0;; waited += 5) {
        // A negative timeout blocks until the child ends; otherwise WNOHANG returns 0 while it
        // runs. wait4 also delivers the resource usage that waitpid lacks.
        const pid_t ended = wait4(process.pid, &status, timeoutMs < 0 ? 0 : WNOHANG, &usage);
        if (ended == process.pid) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
        if (timeoutMs >= 0 && waited >= timeoutMs) {
            // The child is not reaped and result is untouched, so the caller can wait for the same
            // process again.
            return false;
        }
        usleep(5000);
    }
    // A child ended by signal 9 gives 137, as a shell reports it.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakMemoryKiB = usage.ru_maxrss;
    result.standardOutput = ReadFile(process.outputPath);
    result.standardError = ReadFile(process.errorPath);
    return true;
}

RunResult Run(const std::vector<std::string>& command, const fs::path& dir) {
    // Must live until WaitFor has read the capture files; the result holds copies, so the
    // directory can go on return.
    TempDir captures;
    RunResult result;
    WaitFor(Start(command, dir, captures.path), -1, result);
    return result;
}

RunResult RunOnTerminal(const std::vector<std::string>& command, const fs::path& dir) {
    int terminal = -1;
    // forkpty makes the terminal the child's standard input, output and error; the child then puts
    // /dev/null in place of the input.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        Execute(command);
    }
    RunResult result;
    char buffer[65536];
    // The terminal is drained before waitpid, because a child that fills its buffer would block
    // and never end.
    for (;;) {
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;  // EIO once the child has closed its side
        }
        // Output and error arrive mixed in one stream, so standardOutput stays empty.
        // peakMemoryKiB keeps its 0 as well.
        result.standardError.append(buffer, static_cast<std::size_t>(count));
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace codeglow::test
