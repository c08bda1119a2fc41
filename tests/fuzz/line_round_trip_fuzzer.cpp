// libFuzzer target: splits its input into lines, converts them with one state as a run does,
// and aborts when a converted line does not read back as the source line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codeglow/highlight_state.h"
#include "codeglow/line_converter.h"
#include "listing_decoder.h"

namespace {

void CheckLine(std::string_view line, codeglow::HighlightState& state) {
    static std::string converted;
    static std::string shown;
    std::string problem;
    converted.clear();
    codeglow::ConvertLine(line, state, converted);
    if (!codeglow::test::DecodeListing(converted, shown, problem) || shown != line) {
        std::fprintf(stderr, "line does not read back (%s)\nsource:    %.*s\nconverted: %s\n",
                     problem.c_str(), static_cast<int>(line.size()), line.data(),
                     converted.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    codeglow::HighlightState state;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        CheckLine(input.substr(start, end - start), state);
        if (end + 1 < input.size() && input[end] == '\r' && input[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return 0;
}
