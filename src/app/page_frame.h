#pragma once

#include <string>
#include <string_view>

namespace codeglow {

/// The line shown on the console before a conversion and inside the usage screen's frame.
std::string_view Banner();

/// Appends the page head, up to and including the "<PRE><TT>" that the first converted line
/// continues. displayName is the source's name without its directory.
void AppendPageHead(std::string& page, std::string_view displayName);

/// Appends the foot, from the "</TT></PRE>" that ends the last converted line on.
void AppendPageFoot(std::string& page);

/// The end of each page line.
inline constexpr std::string_view kPageLineEnd = "\r\n";

}  // namespace codeglow
