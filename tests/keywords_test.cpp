/*
 * Checks the keyword rules at two levels: single words looked up directly and compared with
 * KeywordTable and PropertyDirectives, and whole lines run through ConvertLine and compared with
 * literal markup. The lookup tests walk the tables, so a new entry is covered without an edit
 * here, while the near misses and the line cases are written out by hand. Each line case starts
 * from a fresh HighlightState and hands it from line to line, because an asm block or a property
 * stays open past the line that starts it.
 */
#include "highlight/keywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codeglow/ascii_case.h"
#include "codeglow/line_converter.h"

namespace codeglow {
namespace {

// Expecting the entry's own index, not just a hit, also keeps duplicates out of the table: two
// equal entries could not both be answered with their own index.
TEST(FindKeyword, FindsEveryEntryInAnyLetterCase) {
    for (std::size_t index = 0; index < KeywordTable.size(); ++index) {
        const std::string upper(KeywordTable[index]);
        // Lower case with the first letter put back, so BEGIN is also tried as Begin.
        std::string mixed = LowerAscii(upper);
        mixed[0] = upper[0];
        for (const std::string& word : {upper, LowerAscii(upper), mixed}) {
            EXPECT_EQ(FindKeyword(word), static_cast<int>(index)) << word;
        }
    }
}

TEST(FindKeyword, FindsNothingElse) {
    // Near misses: one letter short or long, a dot too many or on the wrong side, and a tab, which
    // counts as part of the word. READ, WRITE and DEFAULT are marked only inside a property, so
    // this lookup must not know them. The byte 0xC5 is E (0x45) with its top bit set, which a
    // lookup that drops that bit would take for BEGIN.
    for (std::string_view word : {"",        "E",          "EN",       "ENDS",
                                  "END..",   ".END",       "BEGINX",   "XBEGIN",
                                  "INDEX",   "IMPLEMENTS", "READ",     "WRITE",
                                  "DEFAULT", "NODEFAULT",  "INTEGER",  "IMPLEMENTATIONS",
                                  "\tBEGIN", "BEGIN\t",    "B\xc5GIN", "\xe4ND",
                                  "END\x80", "x&#38y",     "a&b"}) {
        EXPECT_EQ(FindKeyword(word), -1) << testing::PrintToString(std::string(word));
    }
}

TEST(MarkKeyword, LeavesTheEmptyWordAndTheStateAlone) {
    // Both flags start set, so a call that resets or clears the state for an empty word shows up
    // in the last comparison.
    HighlightState state{.inAsm = true, .inProperty = true};
    const KeywordMarkup markup = MarkKeyword("", state);
    EXPECT_EQ(markup.before, "");
    EXPECT_EQ(markup.after, "");
    EXPECT_EQ(state, (HighlightState{.inAsm = true, .inProperty = true}));
}

// Compares the two WordKindOf overloads with each other, then the result with a plain search of
// both tables, so a mistake shared by the overloads is caught too.
TEST(WordKindOf, SixteenBytesAtOnceFindWhatTheBytesFind) {
    std::vector<std::string> words;
    for (std::string_view entry : KeywordTable) {
        words.emplace_back(entry);
        words.push_back(LowerAscii(entry));
        std::string near(entry);
        // Flipping bit 0x20 only changes the case of a letter, so BEGIn must still be found, but
        // it turns the dot (0x2E) into 0x0E. A comparison that folds case by ignoring that bit
        // would wrongly accept the result.
        near.back() = static_cast<char>(near.back() ^ 0x20);  // "END\x0e" for "END."
        words.push_back(near);
        near = std::string(entry);
        // The first byte moves up by one, BEGIN becoming CEGIN. Whether the result is a word of
        // the tables is not assumed here; the search below decides.
        near[0] = static_cast<char>(near[0] + 1);
        words.push_back(near);
    }
    for (std::string_view directive : PropertyDirectives) {
        words.emplace_back(directive);
        words.push_back(LowerAscii(directive));
    }
    // The bytes @ and [ lie just outside A to Z, and ` and { just outside a to z, so a letter
    // range that is off by one shows here. "BEG\x49N" spells plain BEGIN and must be found.
    for (std::string_view other :
         {"E", "EN", "ENDS", "INTEGER", "B\xc5GIN", "BEG\x49N", "[ND", "{nd", "@ND", "`nd"}) {
        words.emplace_back(other);
    }
    for (const std::string& word : words) {
        // The word with bytes after it that would continue it, read sixteen at a time.
        const std::string padded = word + "ZZZZZZZZZZZZZZZZ";
        const WordKind byBytes = WordKindOf(word);
        // The view ends at the word, but the second argument counts the padding too: END passes 3
        // and 19. At least sixteen bytes can therefore be read from the start of even a one-letter
        // word, and the Z bytes must not affect the answer.
        EXPECT_EQ(WordKindOf(std::string_view(padded.data(), word.size()), padded.size()), byBytes)
            << testing::PrintToString(word);
        const bool entry = byBytes != WordKind::kOther;
        // The tables hold upper case, so the word is folded before the search. Only ASCII letters
        // fold, which leaves bytes such as 0xC5 and 0x0E unequal to any entry.
        const bool listed = std::find(KeywordTable.begin(), KeywordTable.end(), UpperAscii(word)) !=
                                KeywordTable.end() ||
                            std::find(PropertyDirectives.begin(), PropertyDirectives.end(),
                                      UpperAscii(word)) != PropertyDirectives.end();
        EXPECT_EQ(entry, listed) << testing::PrintToString(word);
    }
}

struct KeywordCase {
    std::string_view name;
    std::vector<std::string_view> lines;
    std::vector<std::string_view> expected;
    // An empty initialiser here means that nothing may be left open after the last line.
    HighlightState after;
};

TEST(ConvertLine, MarksKeywordsAsmBlocksAndPropertyDirectives) {
    // A second asm writes another green FONT tag, but the state is a flag and not a depth, so the
    // first end closes one tag and the next end is an ordinary keyword. Likewise any semicolon
    // outside strings and comments ends a property, even one between brackets, which is why read
    // stays plain after Items[A: Integer; B: Integer].
    const KeywordCase cases[] = {
        {"case of the letters",
         {"Begin bEgIn BEGIN"},
         {"<B>Begin</B> <B>bEgIn</B> <B>BEGIN</B>"},
         {}},
        {"longer words", {"begins Xbegin beginX"}, {"begins Xbegin beginX"}, {}},
        {"a tab belongs to the word", {"\tbegin"}, {"\tbegin"}, {}},
        {"dotted word", {"Form1.Show end."}, {"Form1.Show <B>end.</B>"}, {}},
        {"end outside asm", {"end;"}, {"<B>end</B>;"}, {}},
        {"x&y", {"x&y"}, {"x&#38y"}, {}},
        {"keywords in strings and comments",
         {"s := 'begin'; { end } (* if *) // then"},
         {"s := <FONT COLOR=BLUE>'begin'</FONT>; <FONT COLOR=NAVY><I>{ end }</I></FONT> "
          "<FONT COLOR=NAVY><I>(* if *)</I></FONT> <FONT COLOR=NAVY><I>// then</I></FONT>"},
         {}},
        {"asm block across lines",
         {"asm", "  mov ax, 1", "end;"},
         {"<B>asm</B><FONT COLOR=GREEN>", "  mov ax, 1", "</FONT><B>end</B>;"},
         {}},
        {"operators inside asm",
         {"asm and ax, bx; XOR cx, cx", "end"},
         {"<B>asm</B><FONT COLOR=GREEN> <B>and</B> ax, bx; <B>XOR</B> cx, cx", "</FONT><B>end</B>"},
         {}},
        {"asm asm opens twice, one end closes",
         {"asm asm", "end end"},
         {"<B>asm</B><FONT COLOR=GREEN> <B>asm</B><FONT COLOR=GREEN>",
          "</FONT><B>end</B> <B>end</B>"},
         {}},
        {"end in a string or comment keeps the block open",
         {"asm", "db 'end'", "{ end }", "end"},
         {"<B>asm</B><FONT COLOR=GREEN>", "db <FONT COLOR=BLUE>'end'</FONT>",
          "<FONT COLOR=NAVY><I>{ end }</I></FONT>", "</FONT><B>end</B>"},
         {}},
        {"end. does not close asm",
         {"asm", "end.", "end"},
         {"<B>asm</B><FONT COLOR=GREEN>", "<B>end.</B>", "</FONT><B>end</B>"},
         {}},
        {"open asm block", {"asm"}, {"<B>asm</B><FONT COLOR=GREEN>"}, {.inAsm = true}},
        {"property directives",
         {"property Caption: string read FCaption write SetCaption default 0;", "read"},
         {"<B>property</B> Caption: <B>string</B> <B>read</B> FCaption <B>write</B> SetCaption "
          "<B>default</B> 0;",
          "read"},
         {}},
        {"stored everywhere, index never",
         {"stored index implements",
          "property X: Integer index 1 read GetX stored False nodefault implements;"},
         {"<B>stored</B> index implements",
          "<B>property</B> X: Integer index 1 <B>read</B> GetX <B>stored</B> False "
          "<B>nodefault</B> implements;"},
         {}},
        {"a semicolon in brackets ends the property",
         {"property Items[A: Integer; B: Integer]: TItem read GetItem;"},
         {"<B>property</B> Items[A: Integer; B: Integer]: TItem read GetItem;"},
         {}},
        {"a semicolon in a string or comment does not",
         {"property P: Integer read 'a;b' { ; } (* ; *) // ;", "write X;"},
         {"<B>property</B> P: Integer <B>read</B> <FONT COLOR=BLUE>'a;b'</FONT> "
          "<FONT COLOR=NAVY><I>{ ; }</I></FONT> <FONT COLOR=NAVY><I>(* ; *)</I></FONT> "
          "<FONT COLOR=NAVY><I>// ;</I></FONT>",
          "<B>write</B> X;"},
         {}},
        {"property across lines",
         {"property Caption: string", "  read FCaption", "  write SetCaption;", "read"},
         {"<B>property</B> Caption: <B>string</B>", "  <B>read</B> FCaption",
          "  <B>write</B> SetCaption;", "read"},
         {}},
        {"open property", {"property P"}, {"<B>property</B> P"}, {.inProperty = true}},
    };
    for (const KeywordCase& c : cases) {
        HighlightState state;
        std::vector<std::string> converted;
        for (std::string_view line : c.lines) {
            converted.push_back(ConvertLine(line, state));
        }
        // The expected views are copied into strings because vectors of different element types do
        // not compare.
        EXPECT_EQ(converted, std::vector<std::string>(c.expected.begin(), c.expected.end()))
            << c.name;
        EXPECT_EQ(state, c.after) << c.name;
    }
}

TEST(ConvertLine, MarksEveryTableEntry) {
    for (std::string_view entry : KeywordTable) {
        // A state shared between entries would let an open asm block put a closing FONT tag before
        // the next end, and the prefix check would fail.
        HighlightState state;
        const std::string word = LowerAscii(entry);
        const std::string converted = ConvertLine(word, state);
        // Only the prefix is compared, since asm is followed by the FONT tag that opens its block.
        EXPECT_TRUE(converted.starts_with("<B>" + word + "</B>")) << converted;
    }
}

}  // namespace
}  // namespace codeglow
