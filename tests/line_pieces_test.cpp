// A line converted in pieces gives exactly what the whole line gives, wherever it is cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codeglow/line_converter.h"

namespace codeglow {
namespace {

// Converts the lines, each cut into pieces of the given sizes in turn.
std::string InPieces(const std::vector<std::string>& lines, const std::vector<std::size_t>& sizes,
                     HighlightState& state, const Markup& markup) {
    std::string out;
    // One LinePieces serves all the lines, so anything left in it from one line would spoil the
    // next.
    LinePieces pieces;
    // Runs on across lines instead of restarting. With sizes 3 and 1, a line of five bytes is cut
    // into 3, 1 and 1, and the next line begins with a piece of 1.
    std::size_t next = 0;
    for (const std::string& line : lines) {
        std::size_t at = 0;
        // The body runs at least once, so an empty line still makes one call that marks its end.
        do {
            // The list must not be empty, because its size is a divisor, and it needs a size above
            // zero, or the loop would not advance. The last piece is clamped to what remains of
            // the line.
            const std::size_t size = std::min(sizes[next++ % sizes.size()], line.size() - at);
            ConvertLinePiece(std::string_view(line).substr(at, size), at + size == line.size(),
                             state, pieces, out, markup);
            at += size;
        } while (at < line.size());
        out += '\n';
        // Once the last piece is in, no byte may be held back, as the next line must start with
        // nothing before it.
        EXPECT_TRUE(pieces.window.empty());
    }
    return out;
}

std::string Whole(const std::vector<std::string>& lines, HighlightState& state,
                  const Markup& markup) {
    std::string out;
    for (const std::string& line : lines) {
        // Appends to the same string and adds the same newline as the version in pieces, so the
        // two texts compare directly.
        ConvertLine(line, state, out, markup);
        out += '\n';
    }
    return out;
}

void ExpectSameInPieces(const std::vector<std::string>& lines,
                        const std::vector<std::size_t>& sizes) {
    for (const Markup* markup : {&kClassicMarkup, &kClassMarkup}) {
        // Each conversion changes its own state, so it does not matter which argument of the
        // comparison is evaluated first.
        HighlightState whole;
        HighlightState cut;
        EXPECT_EQ(InPieces(lines, sizes, cut, *markup), Whole(lines, whole, *markup))
            << "first line: " << lines.front() << ", first piece: " << sizes.front();
        EXPECT_EQ(cut, whole);
    }
}

// Cuts at every place the rules look across: pairs, look-back, references and their tails,
// keywords and words too long to be one, line comments.
TEST(ConvertLinePiece, GivesTheWholeLinesMarkupWhereverTheLineIsCut) {
    // Some decisions depend on text well past the character itself: >reqqless; needs a complete
    // &gt; because &gtreqqless; is a reference of its own. The identifier ending in end must stay
    // plain even when a cut leaves those three letters alone in a piece.
    const std::vector<std::vector<std::string>> blocks = {
        {"x := 1; // a<b & c > d"},
        {"(* open *) (*) { brace } 'it''s' end;"},
        {"asm mov eax, ebx; xor eax, eax end; end."},
        {"property Items[I: Integer]: TItem read GetItem write SetItem default 0;"},
        {"a<cc; b>reqqless; c&1 d&;e a&x1 IComparer<T>;"},
        {"AVeryLongIdentifierThatIsNoKeywordAtAll := AnotherLongIdentifierEndingInend;"},
        {"x:=AVeryLongIdentifierThatGoesOnAndOn&amp;more"},
        {"{ a comment that stays open", "and goes on } after", "'a string", "that ends'"},
        {"(* paren *", ") still open *)", "s := 'x' + \"y\" + #13#10;"},
        {"\tbegin\t\xe4nd end\x80 x\xff\x80y"},
        {"", "   ", "a", "//", "(", "*)", "'"},
    };
    for (const std::vector<std::string>& lines : blocks) {
        for (std::size_t size = 1; size <= 24; ++size) {
            // The braces make a list holding this one size, not a vector of that many zeros. Size
            // 1 separates every pair of bytes.
            ExpectSameInPieces(lines, {size});
        }
        ExpectSameInPieces(lines, {3, 1, 17, 2, 40, 5});
    }
}

TEST(ConvertLinePiece, MatchesOnRandomLinesCutAtRandom) {
    const std::vector<std::string> tokens = {
        " ",
        "  ",
        ",",
        ";",
        ":",
        "(",
        ")",
        "[",
        "]",
        "{",
        "}",
        "*",
        "/",
        "-",
        "+",
        "<",
        ">",
        "=",
        "|",
        "\\",
        "'",
        "\"",
        "//",
        "(*",
        "*)",
        "&",
        "&1",
        "<cc;",
        ">rsim;",
        "\t",
        ".",
        "asm",
        "end",
        "END.",
        "property",
        "read",
        "begin",
        "x",
        "Form1.Show",
        "\xe9",
        "ALongIdentifierOfManyLetters",
        "a&b",
        "#13",
    };
    // The fixed seed and plain remainders give the same lines and cuts on each run, so a failure
    // can be repeated.
    std::mt19937 random(20261220);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> lines(1 + random() % 4);
        for (std::string& line : lines) {
            // From 0 to 59 tokens, so empty lines occur, and comments or strings left open run on
            // into the following lines.
            const int count = static_cast<int>(random() % 60);
            for (int i = 0; i < count; ++i) {
                line += tokens[random() % tokens.size()];
            }
        }
        std::vector<std::size_t> sizes(5);
        for (std::size_t& size : sizes) {
            // Sizes run from 1 to 48; the added 1 keeps out zero, which would not advance through
            // the line.
            size = 1 + random() % 48;
        }
        ExpectSameInPieces(lines, sizes);
    }
}

TEST(ConvertLinePiece, KeepsOnlyAFewBytesWhateverTheLine) {
    HighlightState state;
    LinePieces pieces;
    std::string out;
    const std::string piece(4096, 'a');  // one word of a million letters
    std::size_t longestKept = 0;
    for (int i = 0; i < 256; ++i) {
        // The line is not marked as ended, so the converter has to hold back the bytes whose
        // meaning could still depend on what follows.
        ConvertLinePiece(piece, false, state, pieces, out, kClassicMarkup);
        // The look-behind part of the window is subtracted, leaving the bytes that still wait for
        // more text.
        longestKept = std::max(longestKept, pieces.window.size() - pieces.lookBehind);
        // Emptied after each piece, so the size checked at the end counts only what the final call
        // writes.
        out.clear();
    }
    EXPECT_LE(longestKept, 32u);
    // An empty last piece ends the line and releases what was held. Plain letters convert one to
    // one and this word gets no tags, so the output size equals the number of bytes held back.
    ConvertLinePiece("", true, state, pieces, out, kClassicMarkup);
    EXPECT_EQ(out.size(), 16u);  // the look-ahead kept back to the end
}

}  // namespace
}  // namespace codeglow
