/*
 * Pins the exact text ConvertLine writes for comments, strings and markup characters, first with
 * the default markup and then with kClassMarkup. Single-line cases each get a new HighlightState,
 * while block cases pass one state through their lines and then compare what is still open. Most
 * tests use the overload that returns a string; one covers the overload that appends to a caller's
 * string.
 */
#include "codeglow/line_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace codeglow {
namespace {

struct LineCase {
    std::string_view line;
    std::string_view expected;
};

TEST(ConvertLine, ColoursCommentsAndStringsAndReplacesMarkupCharacters) {
    // A reference goes without its semicolon unless the text after it would change its meaning. So
    // a<b gives &ltb, but a&1 needs &#38;1, since &#381 would name another character, and y<cc;
    // needs &lt;cc; because &ltcc; is a reference of its own. A source semicolon right after the
    // character also forces one, or it would be swallowed as the end of the reference. A doubled
    // quote closes one string and opens the next, and in (*) the single star serves both to open
    // and to close the comment.
    const LineCase cases[] = {
        {"", ""},
        {"    ", "    "},
        {"x := 1; // note", "x := 1; <FONT COLOR=NAVY><I>// note</I></FONT>"},
        {"{ a<b & c }", "<FONT COLOR=NAVY><I>{ a&ltb &#38 c }</I></FONT>"},
        {"// a<b", "<FONT COLOR=NAVY><I>// a&ltb</I></FONT>"},
        {"'it''s'", "<FONT COLOR=BLUE>'it'</FONT><FONT COLOR=BLUE>'s'</FONT>"},
        {"'a<b'", "<FONT COLOR=BLUE>'a&ltb'</FONT>"},
        {"(*)", "<FONT COLOR=NAVY><I>(*)</I></FONT>"},
        {"(* { *) x", "<FONT COLOR=NAVY><I>(* { *)</I></FONT> x"},
        {"{ (* } x", "<FONT COLOR=NAVY><I>{ (* }</I></FONT> x"},
        {"x&y", "x&#38y"},
        {"a&1", "a&#38;1"},
        {"a<b", "a&ltb"},
        {"TComparer<T>;", "TComparer&ltT&gt;;"},
        {"x := y<cc;", "x := y&lt;cc;"},
        {"s := 'a&1';", "s := <FONT COLOR=BLUE>'a&#38;1'</FONT>;"},
        {"x>=y", "x&gt=y"},
        {"x<>y", "x&lt&gty"},
        {"{ a&; }", "<FONT COLOR=NAVY><I>{ a&#38;; }</I></FONT>"},
        {"x := 'a'; // set",
         "x := <FONT COLOR=BLUE>'a'</FONT>; <FONT COLOR=NAVY><I>// set</I></FONT>"},
        {"a\tb", "a\tb"},
        {"x\xff\x80y", "x\xff\x80y"},
    };
    for (const LineCase& c : cases) {
        // A new state for each line keeps an unclosed comment or string in one case from colouring
        // the next.
        HighlightState state;
        EXPECT_EQ(ConvertLine(c.line, state), c.expected) << "line: " << c.line;
    }
}

TEST(ConvertLine, KeepsNulBytesOfTheLine) {
    HighlightState state;
    // The explicit lengths are needed because a string built from the literal alone would stop at
    // the NUL. The source has 4 bytes; the result has 6, as < grows to the three bytes of &lt.
    const std::string line("a\0<b", 4);
    EXPECT_EQ(ConvertLine(line, state), std::string("a\0&ltb", 6));
}

struct BlockCase {
    std::vector<std::string_view> lines;
    std::vector<std::string_view> expected;
    // What must still be open after the last line; empty when everything has been closed.
    HighlightState after;
};

TEST(ConvertLine, CarriesOpenCommentsAndStringsAcrossLines) {
    // Tags are written where a comment or string opens and closes, not at line ends, so the middle
    // lines of a block carry none and an unclosed one ends without a closing tag. A star at the
    // end of one line and a parenthesis at the start of the next do not join into a closer. A //
    // comment is closed with its own line and leaves nothing in the state.
    const BlockCase cases[] = {
        {{"{ opened", "a<b 'x'", "y", "closed } z"},
         {"<FONT COLOR=NAVY><I>{ opened", "a&ltb 'x'", "y", "closed }</I></FONT> z"},
         {}},
        {{"(* a *", ") b", "*) c"}, {"<FONT COLOR=NAVY><I>(* a *", ") b", "*)</I></FONT> c"}, {}},
        {{"s := 'abc", "def';"}, {"s := <FONT COLOR=BLUE>'abc", "def'</FONT>;"}, {}},
        {{"{ see x//y }", "a // b"},
         {"<FONT COLOR=NAVY><I>{ see x//y }</I></FONT>", "a <FONT COLOR=NAVY><I>// b</I></FONT>"},
         {}},
        {{"x := '", "{"}, {"x := <FONT COLOR=BLUE>'", "{"}, {.inString = true}},
        {{"(* open"}, {"<FONT COLOR=NAVY><I>(* open"}, {.inParenComment = true}},
    };
    for (const BlockCase& c : cases) {
        HighlightState state;
        std::vector<std::string> converted;
        for (std::string_view line : c.lines) {
            converted.push_back(ConvertLine(line, state));
        }
        EXPECT_EQ(converted, std::vector<std::string>(c.expected.begin(), c.expected.end()))
            << "first line: " << c.lines.front();
        EXPECT_EQ(state, c.after) << "first line: " << c.lines.front();
    }
}

// The 10,000 source bytes become 20,000, so a fixed limit on either the line or its converted text
// would show as a cut or changed result.
TEST(ConvertLine, ConvertsLongLinesWhole) {
    std::string line;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        line += "a<";
        expected += "a&lt";
    }
    HighlightState state;
    EXPECT_EQ(ConvertLine(line, state), expected);
}

// The converter must not clear the output string, since callers may collect several lines or
// pieces in it.
TEST(ConvertLine, AppendsToWhatIsAlreadyThere) {
    HighlightState state;
    std::string out = "head:";
    ConvertLine("a<b", state, out);
    EXPECT_EQ(out, "head:a&ltb");
}

}  // namespace
}  // namespace codeglow

namespace codeglow {
namespace {

// The same scanner and keyword rules with CSS classes: only the texts around tokens and
// the references differ, and references are always complete.
TEST(ConvertLine, WritesCssClassesWithTheClassMarkup) {
    // The asm case shows the order of the tags: the block's span opens after the keyword's span
    // has closed, and is closed again before the span of end begins, so the two do not overlap. In
    // the last case the quotes inside the comment open no string, while the final 's does, leaving
    // its span and inString open.
    const BlockCase cases[] = {
        {{"x := 'a'; // set"},
         {"x := <span class=\"s\">'a'</span>; <span class=\"c\">// set</span>"},
         {}},
        {{"Begin a<b & c end."},
         {"<span class=\"k\">Begin</span> a&lt;b &amp; c <span class=\"k\">end.</span>"},
         {}},
        {{"{ a<b & 1 }", "a&1 x>y"},
         {"<span class=\"c\">{ a&lt;b &amp; 1 }</span>", "a&amp;1 x&gt;y"},
         {}},
        {{"asm", "  xor eax, eax { end }", "end;"},
         {"<span class=\"k\">asm</span><span class=\"a\">",
          "  <span class=\"k\">xor</span> eax, eax <span class=\"c\">{ end }</span>",
          "</span><span class=\"k\">end</span>;"},
         {}},
        {{"property P: Integer read F", "  write G;"},
         {"<span class=\"k\">property</span> P: Integer <span class=\"k\">read</span> F",
          "  <span class=\"k\">write</span> G;"},
         {}},
        {{"(* open", "'x' *) 'it''s"},
         {"<span class=\"c\">(* open",
          "'x' *)</span> <span class=\"s\">'it'</span><span class=\"s\">'s"},
         {.inString = true}},
    };
    for (const BlockCase& c : cases) {
        HighlightState state;
        std::vector<std::string> converted;
        for (std::string_view line : c.lines) {
            // Only the markup argument differs from the classic block test; the state is carried
            // and compared in the same way.
            converted.push_back(ConvertLine(line, state, kClassMarkup));
        }
        EXPECT_EQ(converted, std::vector<std::string>(c.expected.begin(), c.expected.end()))
            << "first line: " << c.lines.front();
        EXPECT_EQ(state, c.after) << "first line: " << c.lines.front();
    }
}

}  // namespace
}  // namespace codeglow
