#include "app/console.h"

#include <array>
#include <chrono>
#include <cstring>

#include "common/platform.h"

namespace codeglow {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStatusInterval = std::chrono::milliseconds(50);
// Reading the clock costs about what converting a short line does, so it is read for one
// status in this many; a status still waits no longer than the lines between two reads.
constexpr unsigned kStatusesPerClockRead = 64;

struct ConsoleBuffer {
    std::array<char, 64 * 1024> bytes;
    std::size_t size = 0;
    int isTerminal = -1;  // unknown until the first write
    // The status text not yet shown on the terminal, and when the last one was.
    std::array<char, 128> status;
    std::size_t statusSize = 0;
    unsigned statusesUnclocked = kStatusesPerClockRead - 1;  // the first status reads the clock
    Clock::time_point statusShown{};
};

ConsoleBuffer console;

bool ConsoleIsTerminal() {
    if (console.isTerminal < 0) {
        console.isTerminal = platform::ConsoleIsTerminal() ? 1 : 0;
    }
    return console.isTerminal == 1;
}

void ShowPendingStatus() {
    if (console.statusSize > 0) {
        platform::WriteToConsole(std::string_view(console.status.data(), console.statusSize));
        console.statusSize = 0;
        console.statusShown = Clock::now();
    }
}

// Not on a terminal: gathers text, writing the buffer out when it is full.
void Gather(std::string_view text) {
    if (console.size + text.size() > console.bytes.size()) {
        ConsoleFlush();
    }
    if (text.size() > console.bytes.size()) {
        platform::WriteToConsole(text);
        return;
    }
    std::memcpy(console.bytes.data() + console.size, text.data(), text.size());
    console.size += text.size();
}

}  // namespace

void ConsoleFlush() {
    ShowPendingStatus();
    platform::WriteToConsole(std::string_view(console.bytes.data(), console.size));
    console.size = 0;
}

void ConsoleWrite(std::string_view text) {
    if (ConsoleIsTerminal()) {
        ShowPendingStatus();
        platform::WriteToConsole(text);
        return;
    }
    Gather(text);
}

void ConsoleWriteStatus(std::string_view text) {
    if (!ConsoleIsTerminal()) {
        Gather(text);
        return;
    }
    if (text.size() > console.status.size()) {
        ConsoleWrite(text);
        return;
    }
    std::memcpy(console.status.data(), text.data(), text.size());
    console.statusSize = text.size();
    if (++console.statusesUnclocked < kStatusesPerClockRead) {
        return;
    }
    console.statusesUnclocked = 0;
    if (Clock::now() - console.statusShown >= kStatusInterval) {
        ShowPendingStatus();
    }
}

}  // namespace codeglow
