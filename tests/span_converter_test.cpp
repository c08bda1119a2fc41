// The span converter against the token scanner it replaces on whole lines: the same page
// and the same state after every line, whichever way its bytes are classified, wherever a
// token falls against the 16-byte windows.
#include "highlight/span_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codeglow/markup.h"
#include "highlight/byte_windows.h"
#include "highlight/convert_line_with.h"

namespace codeglow {
namespace {

using byte_windows::kWindow;

struct Converted {
    std::string page;
    HighlightState after;
};

Converted ByTokens(std::string_view line, HighlightState state, const Markup& markup) {
    Converted result{{}, state};
    NoTokenHook none;
    ConvertLineWith(line, result.after, result.page, markup, none);
    return result;
}

template <class Bytes>
Converted BySpans(std::string_view line, HighlightState state, const Markup& markup) {
    Converted result{{}, state};
    span_converter::ConvertLineBySpans<Bytes>(line, result.after, result.page, markup);
    return result;
}

// Every state a line can start in, and two that only a caller can make.
const HighlightState kStartStates[] = {
    {},
    {.inBraceComment = true},
    {.inParenComment = true},
    {.inString = true},
    {.inAsm = true},
    {.inProperty = true},
    {.inBraceComment = true, .inString = true},
    {.inParenComment = true, .inString = true, .inAsm = true},
};

const Markup* const kMarkups[] = {&kClassicMarkup, &kClassMarkup};

// The line is converted from every start state, in both markups, by every path; the spans
// read it from an allocation of exactly its size, so a read past its end is an
// AddressSanitizer error.
void ExpectSameAsTokens(std::string_view source) {
    const std::unique_ptr<char[]> exact(new char[source.size()]);
    std::copy(source.begin(), source.end(), exact.get());
    const std::string_view line(exact.get(), source.size());
    for (const HighlightState& start : kStartStates) {
        for (const Markup* markup : kMarkups) {
            const Converted expected = ByTokens(line, start, *markup);
            const Converted scalar = BySpans<byte_windows::ScalarBytes>(line, start, *markup);
            ASSERT_EQ(scalar.page, expected.page)
                << "scalar, line: " << testing::PrintToString(std::string(line));
            ASSERT_EQ(scalar.after, expected.after) << "scalar, line: " << line;
#if CODEGLOW_HAVE_SSE2
            const Converted sse2 = BySpans<byte_windows::Sse2Bytes>(line, start, *markup);
            ASSERT_EQ(sse2.page, expected.page)
                << "SSE2, line: " << testing::PrintToString(std::string(line));
            ASSERT_EQ(sse2.after, expected.after) << "SSE2, line: " << line;
#endif
        }
    }
}

TEST(ByteWindows, BothWaysClassifyEveryByteAlike) {
#if CODEGLOW_HAVE_SSE2
    // Each of the 256 byte values at each of the 16 places of a window.
    for (int first = 0; first < 256; first += 1) {
        char window[kWindow];
        for (std::size_t i = 0; i < kWindow; ++i) {
            window[i] = static_cast<char>((first + 17 * static_cast<int>(i)) & 0xff);
        }
        const byte_windows::CodeMasks scalar = byte_windows::ScalarBytes::Code(window);
        const byte_windows::CodeMasks sse2 = byte_windows::Sse2Bytes::Code(window);
        EXPECT_EQ(scalar.delimiters, sse2.delimiters) << first;
        EXPECT_EQ(scalar.stops, sse2.stops) << first;
        for (char end : {byte_windows::kStringEnd, byte_windows::kBraceCommentEnd,
                         byte_windows::kParenCommentEnd}) {
            EXPECT_EQ(byte_windows::ScalarBytes::Stops(window, end),
                      byte_windows::Sse2Bytes::Stops(window, end))
                << first << " " << end;
        }
    }
#else
    GTEST_SKIP() << "this target has no SSE2";
#endif
}

TEST(ByteWindows, TheTableHoldsTheDelimitersAndStopsOfTheScan) {
    char window[kWindow];
    for (int byte = 0; byte < 256; ++byte) {
        std::fill(window, window + kWindow, static_cast<char>(byte));
        const byte_windows::CodeMasks masks = byte_windows::ScalarBytes::Code(window);
        const bool delimiter = scan_rules::kIsDelimiter[static_cast<unsigned char>(byte)];
        const bool stop =
            byte_windows::kCodeStops.find(static_cast<char>(byte)) != std::string_view::npos;
        EXPECT_EQ(masks.delimiters, delimiter ? 0xffffu : 0u) << byte;
        EXPECT_EQ(masks.stops, stop ? 0xffffu : 0u) << byte;
    }
}

// Each token at every offset from 0 to 33 of a line, so it starts, ends or is cut at each
// place of the first two windows, followed by nothing, a blank or more text.
TEST(ConvertLineBySpans, GivesTheTokenScannersPageWhereverATokenFalls) {
    const std::string_view tokens[] = {
        "begin",
        "END.",
        "end",
        "asm",
        "property",
        "read",
        "IMPLEMENTATION",
        "(*",
        "*)",
        "(*)",
        "//",
        "/",
        "(",
        "{",
        "}",
        "'",
        "''",
        "<",
        ">",
        "&",
        "&1",
        "<cc;",
        ">reqqless;",
        "a&b",
        ";",
        "x&",
        "&#38",
        "\t",
        "\xe4nd",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "end\x0e",
        "a&bcdefghijklmnopqrstu&v",
    };
    const std::string_view fills[] = {"x", " ", "*"};
    const std::string_view tails[] = {"", " ", "end;", " x := 'a' { c } // z"};
    for (std::string_view token : tokens) {
        for (std::string_view fill : fills) {
            for (std::size_t offset = 0; offset <= 2 * kWindow + 1; ++offset) {
                for (std::string_view tail : tails) {
                    std::string line;
                    for (std::size_t i = 0; i < offset; ++i) {
                        line += fill;
                    }
                    line += token;
                    line += tail;
                    ExpectSameAsTokens(line);
                }
            }
        }
    }
}

TEST(ConvertLineBySpans, GivesTheTokenScannersPageOnRandomLines) {
    const std::vector<std::string> tokens = {
        " ",    "  ",        ",",    ";",          ":",
        "(",    ")",         "[",    "]",          "{",
        "}",    "*",         "/",    "-",          "+",
        "<",    ">",         "=",    "|",          "\\",
        "'",    "\"",        "//",   "(*",         "*)",
        "&",    "&1",        "<cc;", ">rsim;",     "\t",
        ".",    "asm",       "end",  "END.",       "Begin",
        "read", "property",  "x",    "\xe9",       "a&b",
        "#13",  "nodefault", "of",   "Form1.Show", "ALongIdentifierOfManyLetters",
    };
    std::mt19937 random(20261220);
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            line += tokens[random() % tokens.size()];
        }
        ExpectSameAsTokens(line);
    }
}

}  // namespace
}  // namespace codeglow
