#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace codeglow::site {

/// What the run shows on standard error: a progress line a few times a second on a
/// terminal, the errors, and a closing summary.
struct Progress {
    bool terminal = false;  ///< standard error is a terminal: show the progress line
    bool quiet = false;     ///< errors only
    std::uint64_t total = 0;
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> bytes{0};
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    std::mutex lock;  ///< one writer of standard error at a time
    bool lineShown = false;
    bool finished = false;
    std::condition_variable wake;
    std::thread painter;
};

/// Starts showing the progress line, when there is a terminal to show it on.
void StartProgress(Progress& progress, std::uint64_t total);

/// Writes one error line, "codeglow-site: " + message, above the progress line. Lines end
/// as the host's console lines do (platform::kConsoleLineEnd).
void ReportError(Progress& progress, std::string_view message);

/// Stops the progress line and clears it.
void StopProgress(Progress& progress);

/// Seconds since the run started.
double ElapsedSeconds(const Progress& progress);

/// Writes the summary line unless quiet.
void ReportSummary(Progress& progress, std::string_view summary);

/// Writes "^C" on a line of its own: the run ends at the user's break.
void ReportBreak(Progress& progress);

}  // namespace codeglow::site
