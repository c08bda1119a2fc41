#pragma once

#include <span>
#include <string_view>

namespace codeglow {

/// Converts the source named by the first argument into the page named by the second, or,
/// with one argument, into the page OutputNameFor gives. Shows the banner and a line counter
/// on the console and returns the exit status: 0 after a conversion, 1 after a refusal
/// (source not readable, page not creatable, page being the source), 100 after a failed
/// read of the source, 101 after a failed write of the page, 255 after a user break.
int RunConversion(std::span<const std::string_view> arguments);

}  // namespace codeglow
