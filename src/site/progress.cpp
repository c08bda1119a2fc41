/*
 * Shows a run's progress on one console line that a thread of its own repaints. StartProgress
 * starts that thread, Paint redraws until finished is set, and StopProgress wakes and joins it.
 * Errors can come in between from other threads; lock keeps their text and the repaints apart, and
 * lineShown tells whether there is a line to clear first.
 */
#include "site/progress.h"

#include <charconv>

#include "common/platform.h"

namespace codeglow::site {

namespace {

constexpr auto kRepaintInterval = std::chrono::milliseconds(200);
// Goes back to the first column and erases to the end of the line, so a shorter text leaves
// nothing of a longer one.
constexpr std::string_view kClearLine = "\r\x1b[K";

// Keeps one decimal: 12345678 bytes over 1e6 become "12.3".
void AppendFixed(std::string& out, double value) {
    char text[32];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    out.append(text, end);
}

std::string ProgressLine(const Progress& progress) {
    std::string line(kClearLine);
    line +=
        std::to_string(progress.done.load()) + "/" + std::to_string(progress.total) + " files, ";
    AppendFixed(line, static_cast<double>(progress.bytes.load()) / 1e6);
    line += " MB, ";
    AppendFixed(line, ElapsedSeconds(progress));
    line += " s";
    return line;
}

void Paint(Progress& progress) {
    std::unique_lock<std::mutex> guard(progress.lock);
    while (!progress.finished) {
        platform::WriteToConsole(ProgressLine(progress));
        progress.lineShown = true;
        // Waiting releases the lock, which lets ReportError write between repaints. An early
        // wake-up merely repaints sooner.
        progress.wake.wait_for(guard, kRepaintInterval);
    }
}

}  // namespace

double ElapsedSeconds(const Progress& progress) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.start).count();
}

void StartProgress(Progress& progress, std::uint64_t total) {
    // Set before the thread starts, as the painter reads total without further synchronization.
    progress.total = total;
    if (progress.terminal && !progress.quiet) {
        progress.painter = std::thread(Paint, std::ref(progress));
    }
}

// Written even when quiet. The error takes the progress line's place, and the next repaint draws
// that line anew below it.
void ReportError(Progress& progress, std::string_view message) {
    std::lock_guard<std::mutex> guard(progress.lock);
    std::string line(progress.lineShown ? kClearLine : std::string_view());
    line += "codeglow-site: ";
    line += message;
    line += platform::kConsoleLineEnd;
    platform::WriteToConsole(line);
    progress.lineShown = false;
}

void StopProgress(Progress& progress) {
    {
        // Setting finished under the lock keeps the painter from missing the wake-up between its
        // test and its wait. The lock must be free again before the join, since the painter needs
        // it to leave the wait.
        std::lock_guard<std::mutex> guard(progress.lock);
        progress.finished = true;
    }
    progress.wake.notify_all();
    if (progress.painter.joinable()) {
        progress.painter.join();
    }
    if (progress.lineShown) {
        platform::WriteToConsole(kClearLine);
        progress.lineShown = false;
    }
}

// Neither locks nor clears the progress line, so it belongs after StopProgress.
void ReportSummary(Progress& progress, std::string_view summary) {
    if (!progress.quiet) {
        std::string line(summary);
        line += platform::kConsoleLineEnd;
        platform::WriteToConsole(line);
    }
}

void ReportBreak(Progress& progress) {
    std::lock_guard<std::mutex> guard(progress.lock);
    std::string line("^C");
    line += platform::kConsoleLineEnd;
    platform::WriteToConsole(line);
}

}  // namespace codeglow::site
