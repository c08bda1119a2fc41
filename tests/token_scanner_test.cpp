/*
 * Scans source lines with NextToken and compares the marked-up pieces it hands back with tables of
 * expected text. A token pairs the text before a word, with its HTML tags and entities already
 * inserted, with the word itself. Tokens drives the scanner over a whole line, and the position
 * and the highlight state carry over from call to call. The table test checks the tokens and the
 * state left for the next line, while the later tests call the scanner directly to pin down the
 * position, the end of the line and line comments.
 */
#include "highlight/token_scanner.h"

#include <gtest/gtest.h>

#include <vector>

namespace codeglow {
namespace {

struct Token {
    std::string prefix;
    std::string word;
    // Lets EXPECT_EQ compare whole vectors of tokens; the stream operator below makes a mismatch
    // readable.
    friend bool operator==(const Token&, const Token&) = default;
};

std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "{prefix \"" << t.prefix << "\", word \"" << t.word << "\"}";
}

// Every token of line, scanned with state, up to the call that delivers nothing.
std::vector<Token> Tokens(std::string_view line, HighlightState& state) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    for (;;) {
        // Must be a new string in each round: at the end of the line NextToken leaves prefix as it
        // was, so a reused one would keep its old text and the loop would not stop.
        std::string prefix;
        const std::string_view word = NextToken(line, pos, prefix, state);
        // Both parts must be empty to stop, since "  ;" yields a token with a prefix and no word.
        if (prefix.empty() && word.empty()) {
            return tokens;
        }
        tokens.push_back({prefix, std::string(word)});
    }
}

struct ScanCase {
    std::string_view line;
    HighlightState before;
    std::vector<Token> tokens;
    HighlightState after;
};

// Each of the other states sets one flag and leaves the rest at their defaults.
const HighlightState kPlain{};
const HighlightState kBrace{.inBraceComment = true};
const HighlightState kParen{.inParenComment = true};
const HighlightState kString{.inString = true};
const HighlightState kProperty{.inProperty = true};

// Covers states that begin, end or survive within one line. A semicolon ends inProperty in "a;b",
// but not inside a string or a comment. In these cases an entity gets its own semicolon only
// before a digit or a semicolon: "a&b" in a comment gives "&#38b", "a&1" gives "&#38;1".
TEST(NextToken, SplitsLinesIntoDelimiterRunsAndWords) {
    const ScanCase cases[] = {
        {"x := 'a'; // set",
         kPlain,
         {{"", "x"},
          {" := <FONT COLOR=BLUE>'", "a"},
          {"'</FONT>; <FONT COLOR=NAVY><I>// set</I></FONT>", ""}},
         kPlain},
        {"Form1.Show", kPlain, {{"", "Form1.Show"}}, kPlain},
        {"END.", kPlain, {{"", "END."}}, kPlain},
        {"\tfoo bar", kPlain, {{"", "\tfoo"}, {" ", "bar"}}, kPlain},
        {"a#1$2^_\x80", kPlain, {{"", "a#1$2^_\x80"}}, kPlain},
        {"  ;", kPlain, {{"  ;", ""}}, kPlain},
        {"x&y", kPlain, {{"", "x&y"}}, kPlain},
        {"'x'", kPlain, {{"<FONT COLOR=BLUE>'", "x"}, {"'</FONT>", ""}}, kPlain},
        {"'it''s'",
         kPlain,
         {{"<FONT COLOR=BLUE>'", "it"}, {"'</FONT><FONT COLOR=BLUE>'", "s"}, {"'</FONT>", ""}},
         kPlain},
        {"'abc", kPlain, {{"<FONT COLOR=BLUE>'", "abc"}}, kString},
        {"def' x", kString, {{"", "def"}, {"'</FONT> ", "x"}}, kPlain},
        {"a b} c", kBrace, {{"a b}</I></FONT> ", "c"}}, kPlain},
        {"{ a }b", kPlain, {{"<FONT COLOR=NAVY><I>{ a }</I></FONT>", "b"}}, kPlain},
        {"{ x//y }", kPlain, {{"<FONT COLOR=NAVY><I>{ x//y }</I></FONT>", ""}}, kPlain},
        {"{ a&b", kPlain, {{"<FONT COLOR=NAVY><I>{ a&#38b", ""}}, kBrace},
        {"{ a&1", kPlain, {{"<FONT COLOR=NAVY><I>{ a&#38;1", ""}}, kBrace},
        {"(*)", kPlain, {{"<FONT COLOR=NAVY><I>(*)</I></FONT>", ""}}, kPlain},
        {"(* { *)", kPlain, {{"<FONT COLOR=NAVY><I>(* { *)</I></FONT>", ""}}, kPlain},
        {"{ (* }", kPlain, {{"<FONT COLOR=NAVY><I>{ (* }</I></FONT>", ""}}, kPlain},
        {") b", kParen, {{") b", ""}}, kParen},
        {"a *)b", kParen, {{"a *)</I></FONT>", "b"}}, kPlain},
        {"'{' '(*' '//'",
         kPlain,
         {{"<FONT COLOR=BLUE>'{'</FONT> <FONT COLOR=BLUE>'(*'</FONT> <FONT COLOR=BLUE>'//'</FONT>",
           ""}},
         kPlain},
        {"{'}", kPlain, {{"<FONT COLOR=NAVY><I>{'}</I></FONT>", ""}}, kPlain},
        {"(* } *)", kPlain, {{"<FONT COLOR=NAVY><I>(* } *)</I></FONT>", ""}}, kPlain},
        {"a/b", kPlain, {{"", "a"}, {"/", "b"}}, kPlain},
        {"a/", kPlain, {{"", "a"}, {"/", ""}}, kPlain},
        {"a<b", kPlain, {{"", "a"}, {"&lt", "b"}}, kPlain},
        {"T<S>;", kPlain, {{"", "T"}, {"&lt", "S"}, {"&gt;;", ""}}, kPlain},
        {"a;b", kProperty, {{"", "a"}, {";", "b"}}, kPlain},
        {"'a;b'",
         kProperty,
         {{"<FONT COLOR=BLUE>'", "a"}, {";", "b"}, {"'</FONT>", ""}},
         kProperty},
        {"{;}", kProperty, {{"<FONT COLOR=NAVY><I>{;}</I></FONT>", ""}}, kProperty},
    };
    for (const ScanCase& c : cases) {
        // The scanner changes the state, so it works on a copy and the table stays constant.
        HighlightState state = c.before;
        EXPECT_EQ(Tokens(c.line, state), c.tokens) << "line: " << c.line;
        EXPECT_EQ(state, c.after) << "line: " << c.line;
    }
}

TEST(NextToken, AtOrPastTheEndDeliversNothingAndKeepsPos) {
    HighlightState state;
    // 3 is exactly the length of "abc"; the others lie beyond it.
    for (std::size_t start : {std::size_t{3}, std::size_t{4}, std::size_t{100}}) {
        std::size_t pos = start;
        std::string prefix = "kept";
        EXPECT_EQ(NextToken("abc", pos, prefix, state), "");
        EXPECT_EQ(prefix, "kept");
        EXPECT_EQ(pos, start);
    }
}

TEST(NextToken, LeavesPosAtTheFirstByteNotConsumed) {
    HighlightState state;
    std::size_t pos = 0;
    std::string prefix;
    EXPECT_EQ(NextToken("ab, cd", pos, prefix, state), "ab");
    // Position 2 is the comma, which the next call delivers as part of its prefix.
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(NextToken("ab, cd", pos, prefix, state), "cd");
    EXPECT_EQ(prefix, ", ");
    EXPECT_EQ(pos, 6u);
}

TEST(NextToken, ALineCommentEndsTheLineEvenInsideAWord) {
    HighlightState state;
    std::size_t pos = 0;
    std::string prefix;
    EXPECT_EQ(NextToken("//a<b&1 'x' {", pos, prefix, state), "");
    EXPECT_EQ(prefix, "<FONT COLOR=NAVY><I>//a&ltb&#38;1 'x' {</I></FONT>");
    // 13 is the full length: the quote and the brace after // are plain comment text, so they open
    // neither a string nor a comment.
    EXPECT_EQ(pos, 13u);
    EXPECT_EQ(state, kPlain);
}

}  // namespace
}  // namespace codeglow
