#include <string_view>
#include <vector>

#include "app/conversion_run.h"
#include "app/platform.h"

int main(int argc, char** argv) {
    codeglow::platform::InstallBreakHandling();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        return 0;
    }
    return codeglow::RunConversion(arguments);
}
