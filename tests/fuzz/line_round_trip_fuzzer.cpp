// libFuzzer target: splits its input into lines, converts them with one state as a run does,
// and aborts when a converted line does not read back as the source line, or when the line
// converted in pieces (cut at places its own bytes choose), by the token scanner, or with
// its bytes classified by the portable table instead of SIMD differs from it converted whole.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codeglow/highlight_state.h"
#include "codeglow/line_converter.h"
#include "highlight/byte_windows.h"
#include "highlight/convert_line_with.h"
#include "highlight/span_converter.h"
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

std::string ByTokens(std::string_view line, codeglow::HighlightState& state) {
    std::string out;
    codeglow::NoTokenHook none;
    codeglow::ConvertLineWith(line, state, out, codeglow::kClassicMarkup, none);
    return out;
}

std::string ByTable(std::string_view line, codeglow::HighlightState& state) {
    std::string out;
    codeglow::span_converter::ConvertLineBySpans<codeglow::byte_windows::ScalarBytes>(
        line, state, out, codeglow::kClassicMarkup);
    return out;
}

void ExpectSame(std::string_view what, std::string_view line, const std::string& whole,
                const std::string& other, bool sameState) {
    if (other != whole || !sameState) {
        std::fprintf(stderr, "line %s differs%s\nsource: %.*s\nwhole:  %s\nother:  %s\n",
                     std::string(what).c_str(), sameState ? "" : " (state after it)",
                     static_cast<int>(line.size()), line.data(), whole.c_str(), other.c_str());
        std::abort();
    }
}

void CheckLine(std::string_view line, codeglow::HighlightState& state) {
    static std::string converted;
    static std::string shown;
    std::string problem;
    converted.clear();
    const std::string inPieces = InPieces(line, state);
    codeglow::HighlightState tokenState = state;
    const std::string byTokens = ByTokens(line, tokenState);
    codeglow::HighlightState tableState = state;
    const std::string byTable = ByTable(line, tableState);
    codeglow::ConvertLine(line, state, converted);
    ExpectSame("converted in pieces", line, converted, inPieces, true);
    ExpectSame("converted by the token scanner", line, converted, byTokens, tokenState == state);
    ExpectSame("classified by the table", line, converted, byTable, tableState == state);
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
