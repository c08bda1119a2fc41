// libFuzzer target: splits its input into lines, converts them with one state as a run does,
// and aborts when a converted line does not read back as the source line, or when the line
// converted in pieces (cut at places its own bytes choose) differs from it converted whole.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codeglow/highlight_state.h"
#include "codeglow/line_converter.h"
#include "listing_decoder.h"

namespace {

// The line converted in pieces whose sizes come from the line's bytes, from state.
std::string InPieces(std::string_view line, codeglow::HighlightState state) {
    std::string out;
    codeglow::LinePieces pieces;
    std::size_t at = 0;
    do {
        const unsigned char cut = at < line.size() ? static_cast<unsigned char>(line[at]) : 0;
        const std::size_t size = std::min<std::size_t>(line.size() - at, 1 + cut % 37);
        codeglow::ConvertLinePiece(line.substr(at, size), at + size == line.size(), state, pieces,
                                   out);
        at += size;
    } while (at < line.size());
    return out;
}

void CheckLine(std::string_view line, codeglow::HighlightState& state) {
    static std::string converted;
    static std::string shown;
    std::string problem;
    converted.clear();
    const std::string inPieces = InPieces(line, state);
    codeglow::ConvertLine(line, state, converted);
    if (inPieces != converted) {
        std::fprintf(
            stderr, "line converted in pieces differs\nsource: %.*s\nwhole:  %s\npieces: %s\n",
            static_cast<int>(line.size()), line.data(), converted.c_str(), inPieces.c_str());
        std::abort();
    }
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
