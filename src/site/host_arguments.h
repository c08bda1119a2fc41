#pragma once

#include <string>
#include <vector>

namespace codeglow::site {

/// The program's arguments in UTF-8, its name first: argv itself on POSIX hosts; on
/// Windows, whose argv holds the ANSI code page, the command line's UTF-16 converted (half
/// a surrogate pair, which UTF-8 cannot hold, as U+FFFD).
std::vector<std::string> ArgumentsInUtf8(int argc, char** argv);

}  // namespace codeglow::site
