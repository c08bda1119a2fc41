#pragma once

#include <string>
#include <string_view>

#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"

namespace codeglow {

/// Converts one source line (without its line end) to one line of HTML and appends it to
/// out: keywords bold, comments navy italics, strings blue, asm blocks green, < > & as
/// references. Reads and updates the run's state, so what stays open at the end of the line
/// colours the next one. markup gives the texts written around tokens: the classic page's
/// tags, or CSS classes (kClassMarkup).
void ConvertLine(std::string_view line, HighlightState& state, std::string& out,
                 const Markup& markup = kClassicMarkup);

/// The same, returning the converted line.
std::string ConvertLine(std::string_view line, HighlightState& state,
                        const Markup& markup = kClassicMarkup);

}  // namespace codeglow
