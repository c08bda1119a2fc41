/*
 * Picks the process's job from its first argument: usage screen, version line, or a conversion
 * whose result becomes the exit status.
 */
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/conversion_run.h"
#include "app/page_frame.h"
#include "app/usage_screen.h"
#include "common/platform.h"

int main(int argc, char** argv) {
    // Comes first so that a Ctrl-C during the conversion sets the flag polled there.
    codeglow::platform::InstallBreakHandling();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // The two conventions users type first; a file of such a name is reached as ./--help.
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
        codeglow::ConsoleWrite(codeglow::UsageScreen());
        codeglow::ConsoleFlush();
        return 0;
    }
    if (arguments[0] == "--version") {
        codeglow::platform::WriteStandardOutput(std::string(codeglow::Banner()) +
                                                std::string(codeglow::platform::kConsoleLineEnd));
        return 0;
    }
    // At least one argument is certain here; RunConversion reads arguments[0] unchecked.
    return codeglow::RunConversion(arguments);
}
