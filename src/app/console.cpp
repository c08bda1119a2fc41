#include "app/console.h"

#include <array>
#include <cstring>

#include "common/platform.h"

namespace codeglow {

namespace {

struct ConsoleBuffer {
    std::array<char, 64 * 1024> bytes;
    std::size_t size = 0;
    int isTerminal = -1;  // unknown until the first write
};

ConsoleBuffer console;

bool ConsoleIsTerminal() {
    if (console.isTerminal < 0) {
        console.isTerminal = platform::ConsoleIsTerminal() ? 1 : 0;
    }
    return console.isTerminal == 1;
}

}  // namespace

void ConsoleFlush() {
    platform::WriteToConsole(std::string_view(console.bytes.data(), console.size));
    console.size = 0;
}

void ConsoleWrite(std::string_view text) {
    if (ConsoleIsTerminal()) {
        platform::WriteToConsole(text);
        return;
    }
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

}  // namespace codeglow
