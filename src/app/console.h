#pragma once

#include <string_view>

namespace codeglow {

/// Writes text to the console. On a terminal it is shown at once; otherwise the same bytes
/// are gathered and written in large pieces. Failures never end the run.
void ConsoleWrite(std::string_view text);

/// Writes out whatever console text is still gathered.
void ConsoleFlush();

}  // namespace codeglow
