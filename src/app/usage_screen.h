#pragma once

#include <string>

namespace codeglow {

/// The framed screen shown when the program is started without arguments: an empty line and
/// 14 lines of 79 characters, each line followed by the console line end. The frame is drawn
/// with the box-drawing characters in UTF-8.
std::string UsageScreen();

}  // namespace codeglow
