#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/conversion_run.h"
#include "app/usage_screen.h"
#include "common/platform.h"

int main(int argc, char** argv) {
    codeglow::platform::InstallBreakHandling();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        codeglow::ConsoleWrite(codeglow::UsageScreen());
        codeglow::ConsoleFlush();
        return 0;
    }
    return codeglow::RunConversion(arguments);
}
