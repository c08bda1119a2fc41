#pragma once

#include <string_view>

namespace codeglow {

/// Writes text to the console. On a terminal it is shown at once; otherwise the same bytes
/// are gathered and written in large pieces. Failures never end the run.
void ConsoleWrite(std::string_view text);

/// Writes a status text that the next one replaces, such as the line counter. Not on a
/// terminal, the same as ConsoleWrite. On a terminal, where a person sees the text rather
/// than the bytes, it is shown at most every 50 ms; the latest one is always shown before
/// any other console text and at a flush, so the screen ends as if each had been shown.
void ConsoleWriteStatus(std::string_view text);

/// Writes out whatever console text is still gathered.
void ConsoleFlush();

}  // namespace codeglow
