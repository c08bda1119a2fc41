/*
 * Splits the process's UTF-16 command line into UTF-8 arguments, falling back to argv's own bytes
 * when the split fails.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "site/host_arguments.h"
#include "site/utf16.h"

namespace codeglow::site {

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Utf8FromUtf16(reinterpret_cast<const char16_t*>(wide[i]), arguments[i]);
    }
    // The pointers and their strings share one block, so this single call releases them all.
    LocalFree(wide);
    return arguments;
}

}  // namespace codeglow::site
