#include "app/usage_screen.h"

#include <string_view>

#include "app/page_frame.h"
#include "common/platform.h"

namespace codeglow {

namespace {

constexpr std::size_t kInnerWidth = 77;  // between the two upright bars of a 79-wide line

// A frame line: left corner or bar, 77 horizontal bars, right corner or bar.
std::string RuleLine(std::string_view left, std::string_view right) {
    std::string line(left);
    for (std::size_t i = 0; i < kInnerWidth; ++i) {
        line += "─";
    }
    line += right;
    return line;
}

// A text line inside the frame: a blank, then the parts, padded with blanks to the full
// width. The text is ASCII.
std::string TextLine(std::string_view first, std::string_view second = {}) {
    std::string line;
    line.reserve(kInnerWidth + 6);
    line.append("│").append(first).append(second);
    const std::size_t textWidth = line.size() - std::string_view("│").size();
    if (textWidth < kInnerWidth) {
        line.append(kInnerWidth - textWidth, ' ');
    }
    line.append("│");
    return line;
}

}  // namespace

std::string UsageScreen() {
    const std::string lines[] = {
        "",
        RuleLine("┌", "┐"),
        TextLine(" ", Banner()),
        RuleLine("├", "┤"),
        TextLine(" Use CODEGLOW to generate perfectly formatted HTML files which shows the"),
        TextLine(" source code with Borland Delphi compatible syntax hightlighting!"),
        TextLine(""),
        TextLine("    Syntax: CODEGLOW <Input file> [<Output file>]"),
        TextLine(""),
        TextLine(" When no output file is specified, it will be written to the same name as"),
        TextLine(" the Pascal input file, except with the extension .HTM."),
        TextLine(""),
        TextLine(" e.g. CODEGLOW TEST.PAS           - Creates HTML file TEST.HTM"),
        TextLine(" e.g. CODEGLOW TEST.PAS PAS.HTM   - Creates HTML file PAS.HTM"),
        RuleLine("└", "┘"),
    };
    std::string screen;
    for (const std::string& line : lines) {
        screen += line;
        screen += platform::kConsoleLineEnd;
    }
    return screen;
}

}  // namespace codeglow
