/*
 * Runs small Pascal sources through the lexer and compares the texts, flags and places of the
 * tokens with expected values written beside them. A ConditionalState goes in with the starting
 * mode and defines, directives in the text change it on the way, and each token carries what held
 * where it stands. Tokens keep an offset and a length, not their text, so a test cuts the text
 * from its source or, where includes are involved, asks for it through the list of files. Included
 * files come from a table in memory that also notes what was asked for. Two further checks compare
 * whole results: reading in steps against reading at once, and the lexer against the highlighter's
 * scan, on the spelling cases and on fixture files.
 */
#include "pascal/pascal_lexer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "parser_test_support.h"
#include "pascal/scan_agreement.h"

namespace codeglow::pascal {
namespace {

using test::CaseName;

// The conditions are taken by value, so directives in the text change this copy only and one start
// state can serve many calls. The list of files is dropped; without an include reader the offsets
// all refer to text itself.
std::vector<Token> Lex(std::string_view text, ConditionalState conditions = {}) {
    std::vector<Token> tokens;
    std::vector<SourceFile> files;
    LexSource(text, conditions, {}, tokens, files);
    return tokens;
}

// The default covers End, which Spelled leaves out, so "end" is not seen in its lists.
const char* KindLetter(TokenKind kind) {
    switch (kind) {
        case TokenKind::Identifier:
            return "id";
        case TokenKind::Keyword:
            return "kw";
        case TokenKind::Number:
            return "num";
        case TokenKind::String:
            return "str";
        case TokenKind::Symbol:
            return "sym";
        case TokenKind::Directive:
            return "dir";
        default:
            return "end";
    }
}

// "kind:text" for each token but the End one.
std::vector<std::string> Spelled(std::string_view text) {
    std::vector<std::string> out;
    for (const Token& token : Lex(text)) {
        if (token.kind != TokenKind::End) {
            // What a token covers is not always all that was written: the cases expect "IFDEF X"
            // for a directive, without its braces and dollar sign, and "begin" for "&begin".
            out.push_back(std::string(KindLetter(token.kind)) + ":" +
                          std::string(text.substr(token.offset, token.length)));
        }
    }
    return out;
}

struct SpellingCase {
    const char* name;
    const char* source;
    // The expected "kind:text" entries in source order, with comments and white space leaving
    // none.
    std::vector<std::string> tokens;
};

class LexerSpelling : public testing::TestWithParam<SpellingCase> {};

// Each source is checked twice, against the list written by hand and against the highlighter's
// scan, so a change to one of the two scanners alone shows up here even where the list still fits.
TEST_P(LexerSpelling, SplitsTheSourceAsPascalDoesAndTheHighlighterColoursIt) {
    EXPECT_EQ(Spelled(GetParam().source), GetParam().tokens);
    // An empty string means that the two scans agree; otherwise the text shows up in the failure
    // message.
    EXPECT_EQ(ScanDisagreement(GetParam().source), "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Tokens, LexerSpelling, testing::Values(
    SpellingCase{"numbers", "1 1.5 1e3 2.5E-2 $FF %101 &17 1..9 1.Foo",
        {"num:1", "num:1.5", "num:1e3", "num:2.5E-2", "num:$FF", "num:%101", "num:&17",
         "num:1", "sym:..", "num:9", "num:1", "sym:.", "id:Foo"}},
    SpellingCase{"strings_and_codes", "'it''s' #13#$0A'x' ''",
        {"str:'it''s'", "str:#13", "str:#$0A", "str:'x'", "str:''"}},
    SpellingCase{"symbols", "a:=b+=c<>d<=e>=f>>g(.h.)**^@@",
        {"id:a", "sym::=", "id:b", "sym:+=", "id:c", "sym:<>", "id:d", "sym:<=", "id:e",
         "sym:>", "sym:=", "id:f", "sym:>", "sym:>", "id:g", "sym:(.", "id:h", "sym:.)",
         "sym:**", "sym:^", "sym:@@"}},
    SpellingCase{"varargs", "(a; ...)",
        {"sym:(", "id:a", "sym:;", "sym:..", "sym:.", "sym:)"}},
    SpellingCase{"escaped_names", "&begin &end &x",
        {"id:begin", "id:end", "id:x"}},
    SpellingCase{"keywords_are_the_highlighters", "begin Foo.begin end. name index",
        {"kw:begin", "id:Foo", "sym:.", "id:begin", "kw:end", "sym:.", "kw:name", "id:index"}},
    SpellingCase{"a_tab_joins_the_word_that_follows", "\tbegin begin",
        {"id:begin", "kw:begin"}},
    SpellingCase{"a_bracket_of_two_bytes_starts_a_word", "(.begin.)",
        {"sym:(.", "id:begin", "sym:.)"}},
    SpellingCase{"a_closing_bracket_of_two_bytes_ends_a_word", "a.)in a[b.)div",
        {"id:a", "sym:.)", "kw:in", "id:a", "sym:[", "id:b", "sym:.)", "kw:div"}},
    SpellingCase{"property_directives_only_in_a_property",
        "read; property P: T read F write G; read",
        {"id:read", "sym:;", "kw:property", "id:P", "sym::", "id:T", "kw:read", "id:F",
         "kw:write", "id:G", "sym:;", "id:read"}},
    SpellingCase{"comments", "a { b } c (* d *) e // f\ng (*) h",
        {"id:a", "id:c", "id:e", "id:g", "id:h"}},
    SpellingCase{"no_nested_comments", "{ a { b } c }",
        {"id:c", "sym:}"}},
    SpellingCase{"a_paren_comment_closes_on_its_own_line_only", "(* a *\n) b *) c",
        {"id:c"}},
    SpellingCase{"a_string_left_open_goes_on", "'abc\ndef' x",
        {"str:'abc\ndef'", "id:x"}},
    SpellingCase{"comment_openers_in_strings", "'{' x '(*' y '//' z",
        {"str:'{'", "id:x", "str:'(*'", "id:y", "str:'//'", "id:z"}},
    SpellingCase{"asm_bodies_hold_no_tokens", "asm mov eax, [x] end; y",
        {"kw:asm", "kw:end", "sym:;", "id:y"}},
    SpellingCase{"asm_after_a_tab_is_not_coloured", "\tasm mov end;",
        {"id:asm", "id:mov", "kw:end", "sym:;"}},
    SpellingCase{"end_with_a_full_stop_does_not_close_asm", "asm x end. y end z",
        {"kw:asm", "kw:end", "id:z"}},
    SpellingCase{"directives", "{$IFDEF X}(*$I a.inc*){$} // {$B+}",
        {"dir:IFDEF X", "dir:I a.inc", "dir:"}},
    SpellingCase{"ctrl_z_ends_the_text", "unit U;\x1a end",
        {"kw:unit", "id:U", "sym:;"}},
    // The decoder takes a byte order mark off; one left is a word, as the page shows it.
    SpellingCase{"a_byte_order_mark_left_is_part_of_a_word", "\xEF\xBB\xBFunit U;",
        {"id:\xEF\xBB\xBFunit", "id:U", "sym:;"}},
    SpellingCase{"a_second_byte_order_mark_is_a_word", "\xEF\xBB\xBF\xEF\xBB\xBF unit",
        {"id:\xEF\xBB\xBF\xEF\xBB\xBF", "kw:unit"}}), CaseName());
// clang-format on

TEST(LexerPositions, CountLinesAtEveryKindOfLineEndAndColumnsInBytes) {
    const std::string text = "a\r\n b\r  c\n\n\td {x\ny} e\xc3\xa9 f";
    std::vector<Token> tokens;
    std::vector<SourceFile> files;
    ConditionalState conditions;
    LexSource(text, conditions, {}, tokens, files);
    std::vector<std::string> seen;
    for (const Token& token : tokens) {
        if (token.kind != TokenKind::End) {
            seen.push_back(text.substr(token.offset, token.length) + "@" +
                           std::to_string(PlaceOf(files, token).line) + ":" +
                           std::to_string(PlaceOf(files, token).column));
        }
    }
    // Lines count from 1 and columns from 0, in bytes: the tab before "d" is one column, and the
    // accented letter takes two, so "f" stands at 7 and not at 6.
    EXPECT_EQ(seen, (std::vector<std::string>{"a@1:0", "b@2:1", "c@3:2", "d@5:1", "e\xc3\xa9@6:3",
                                              "f@6:7"}));
    // The end stands after the last byte.
    EXPECT_EQ(PlaceOf(files, tokens.back()).line, 6u);
    EXPECT_EQ(PlaceOf(files, tokens.back()).column, 8u);
}

TEST(LexerPositions, AnEscapedNameStartsAfterItsAmpersand) {
    const std::vector<Token> tokens = Lex("x := &do;");
    // Asserted because the next lines index the third token.
    ASSERT_GE(tokens.size(), 3u);
    // In "x := &do;" the ampersand is byte 5, so the name starts at 6.
    EXPECT_EQ(tokens[2].offset, 6u);
    EXPECT_NE(tokens[2].flags & kTokenEscaped, 0);
    // Without the escape "do" is a reserved word; the code None keeps a parser from taking the
    // name for one.
    EXPECT_EQ(tokens[2].code, static_cast<std::uint8_t>(Word::None));
}

// The flags of the token whose text is name.
std::uint8_t FlagsOf(std::string_view text, std::string_view name, ConditionalState state) {
    for (const Token& token : Lex(text, state)) {
        // Directives are passed over because their text is not a name in the code. The first match
        // wins, so each name looked for should stand once in its source.
        if (token.kind != TokenKind::Directive && text.substr(token.offset, token.length) == name) {
            return token.flags;
        }
    }
    // The failure is recorded without ending the test, and the zero returned lets the caller go on
    // to its other checks.
    ADD_FAILURE() << "no token " << name;
    return 0;
}

TEST(LexerConditions, TokensCarryWhetherTheirBranchIsCompiledOrDoubtful) {
    const std::string text =
        "{$IFDEF X}a{$ELSE}b{$ENDIF} {$IF declared(Foo)}c{$ENDIF} {$define Y}{$ifdef Y}d{$endif}";
    const ConditionalState without = StartConditionals({});
    // The define is given in lower case and the source asks for X, so this also checks that case
    // does not matter.
    const ConditionalState with = StartConditionals({"x"});
    EXPECT_EQ(FlagsOf(text, "a", without) & kTokenActive, 0);
    EXPECT_NE(FlagsOf(text, "b", without) & kTokenActive, 0);
    EXPECT_NE(FlagsOf(text, "a", with) & kTokenActive, 0);
    EXPECT_EQ(FlagsOf(text, "b", with) & kTokenActive, 0);
    // Whether Foo is declared is not something a lexer can know, so the branch is taken as
    // compiled and marked doubtful, both flags at once.
    EXPECT_EQ(FlagsOf(text, "c", without) & (kTokenActive | kTokenDoubtful),
              kTokenActive | kTokenDoubtful);
    // Y is defined by the text itself, just before it is asked for, not by the start state.
    EXPECT_NE(FlagsOf(text, "d", without) & kTokenActive, 0);
    // The doubt belongs to the branch that raised it; an ordinary IFDEF leaves none.
    EXPECT_EQ(FlagsOf(text, "b", without) & kTokenDoubtful, 0);
}

TEST(LexerConditions, TokensCarryTheModeAndScopedEnums) {
    const std::string text = "a {$mode delphi} b {$scopedenums on} c {$scopedenums off} d";
    const std::vector<Token> tokens = Lex(text, StartConditionals({}, CompilerMode::ObjFpc));
    std::map<std::string, const Token*> byName;
    // The map points into tokens, which must stay unchanged while it is used. Directives get
    // entries too, but under their own text, such as "mode delphi", so they do not hide the four
    // names.
    for (const Token& token : tokens) {
        byName[std::string(text.substr(token.offset, token.length))] = &token;
    }
    EXPECT_EQ(byName["a"]->mode, CompilerMode::ObjFpc);
    EXPECT_EQ(byName["b"]->mode, CompilerMode::Delphi);
    // The mode change alone leaves scoped enums off: "b" is already Delphi and still has no flag,
    // and only the switch before "c" sets it.
    EXPECT_EQ(byName["b"]->flags & kTokenScopedEnums, 0);
    EXPECT_NE(byName["c"]->flags & kTokenScopedEnums, 0);
    EXPECT_EQ(byName["d"]->flags & kTokenScopedEnums, 0);
}

TEST(LexerConditions, TokensCarryWhetherStringMeansAnsiString) {
    // Each name, and whether "string" means AnsiString at it.
    const std::string text =
        "a {$H+} b {$H-} c {$R-,H+} d {$longstrings off} e {$LONGSTRINGS ON} f "
        "{$modeswitch unicodestrings} g {$modeswitch unicodestrings-} h {$mode delphi} i "
        "{$mode objfpc} j {$hints on} k {$mode delphiunicode} l";
    // The less plain entries: "d" takes the second switch of a comma list. At "h" the
    // unicodestrings switch is off again, yet the AnsiString meaning set before "f" has not come
    // back. At "k" the directive "hints" must not be read as the switch H. DelphiUnicode, unlike
    // Delphi, does not mean AnsiString.
    const std::vector<std::pair<std::string_view, bool>> expected = {
        {"a", false}, {"b", true},  {"c", false}, {"d", true},  {"e", false}, {"f", true},
        {"g", false}, {"h", false}, {"i", true},  {"j", false}, {"k", false}, {"l", false}};
    const ConditionalState start = StartConditionals({}, CompilerMode::ObjFpc);
    for (const auto& [name, ansi] : expected) {
        // FlagsOf lexes the text afresh from the same start for each name, so a failure at one
        // does not affect the next.
        EXPECT_EQ((FlagsOf(text, name, start) & kTokenAnsiStrings) != 0, ansi) << name;
    }
    // A Delphi mode to start with is {$H+} too.
    EXPECT_NE(FlagsOf("x", "x", StartConditionals({}, CompilerMode::Delphi)) & kTokenAnsiStrings,
              0);
}

TEST(LexerConditions, AMacroNameTakesTheWordOfItsValue) {
    const std::string text = "{$macro on}{$define extdecl:=cdecl}{$define two:=a b} extdecl two";
    const std::vector<Token> tokens = Lex(text);
    // Three directives, two names and the End token, which is why the names are counted from the
    // back.
    ASSERT_GE(tokens.size(), 6u);
    const Token& extdecl = tokens[tokens.size() - 3];
    const Token& two = tokens[tokens.size() - 2];
    // A value of one word lends its code to the name, so a parser can treat extdecl as the calling
    // convention it stands for.
    EXPECT_EQ(extdecl.code, static_cast<std::uint8_t>(Word::Cdecl));
    EXPECT_NE(extdecl.flags & kTokenMacro, 0);
    // The value "a b" is more than one word, so there is no single code to take; the name is still
    // marked as a macro.
    EXPECT_EQ(two.code, static_cast<std::uint8_t>(Word::None));
    EXPECT_NE(two.flags & kTokenMacro, 0);
}

struct IncludeNameCase {
    const char* directive;
    // The file name expected, or "" where the directive includes nothing.
    const char* name;
};

class LexerIncludeNames : public testing::TestWithParam<IncludeNameCase> {};

TEST_P(LexerIncludeNames, AreReadAsTheSitesLinkFinderReadsThem) {
    EXPECT_EQ(IncludeName(GetParam().directive), GetParam().name);
}

// CaseName would not do here: the name field is the expected result, empty in several cases and
// with a dot in others, while GoogleTest wants names that are unique and made of letters, digits
// and underscores. The empty results cover the switches I+ and I-, a %DATE% value, an unclosed
// quote, longer words that begin with I, and a bare "I".
INSTANTIATE_TEST_SUITE_P(
    Directives, LexerIncludeNames,
    testing::Values(IncludeNameCase{"I foo.inc", "foo.inc"}, IncludeNameCase{"include  bar", "bar"},
                    IncludeNameCase{"INCLUDE 'a b.inc'", "a b.inc"},
                    IncludeNameCase{"i\tx.inc more", "x.inc"}, IncludeNameCase{"I+", ""},
                    IncludeNameCase{"I-", ""}, IncludeNameCase{"I %DATE%", ""},
                    IncludeNameCase{"I 'open", ""}, IncludeNameCase{"IF x", ""},
                    IncludeNameCase{"IFDEF foo", ""}, IncludeNameCase{"INCLUDEPATH x", ""},
                    IncludeNameCase{"I", ""}));

// Include files served from a table; every request is noted.
struct IncludeTable {
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
};

// The lexer hands back the includeContext it was given, here the address of a test's local table,
// which therefore has to live until the lexing is over.
IncludeText ReadFromTable(void* context, std::string_view name, std::uint16_t) {
    auto& table = *static_cast<IncludeTable*>(context);
    // Noted before the lookup, so a name that is not in the table is recorded as well.
    table.asked.emplace_back(name);
    const auto found = table.files.find(std::string(name));
    if (found == table.files.end()) {
        // The value-initialized result has a false first member, the opposite of the true returned
        // for a file that was found.
        return {};
    }
    return {true, found->second};
}

TEST(LexerIncludes, AnIncludedFileGoesOnWithTheStringSwitchesAndGivesBackItsOwn) {
    IncludeTable table{{{"a.inc", "x {$H-} y"}, {"b.inc", "{$mode objfpc}{$H+}"}}, {}};
    LexOptions options{.readInclude = ReadFromTable, .includeContext = &table};
    ConditionalState conditions = StartConditionals({});
    std::vector<Token> tokens;
    std::vector<SourceFile> files;
    LexSource("{$H+} p {$I a.inc} q {$I b.inc} r", conditions, options, tokens, files);
    std::string seen;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::Identifier) {
            seen += std::string(TokenText(files, token)) +
                    ((token.flags & kTokenAnsiStrings) != 0 ? "+ " : "- ");
        }
    }
    // The switch goes both ways through an include: "x" has the {$H+} of the source, and "q", back
    // in the source, has the {$H-} set inside a.inc. In the same way "r" has the {$H+} that b.inc
    // sets after its mode change.
    EXPECT_EQ(seen, "p+ x+ y- q- r+ ");
}

TEST(LexerIncludes, TakeTheIncludedTokensInPlaceWithTheirFileAndPosition) {
    IncludeTable table{{{"a.inc", "x {$I b.inc} y"}, {"b.inc", "\n  z"}}, {}};
    LexOptions options{.readInclude = ReadFromTable, .includeContext = &table};
    ConditionalState conditions;
    std::vector<Token> tokens;
    std::vector<SourceFile> files;
    // Four includes are written but two should be read: missing.inc stands in a branch that is not
    // compiled, and %DATE% names no file.
    const std::string text = "p\n{$I a.inc} {$ifdef no}{$I missing.inc}{$endif}{$I %DATE%} q";
    LexSource(text, conditions, options, tokens, files);
    std::vector<std::string> seen;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::Identifier) {
            seen.push_back(std::string(TokenText(files, token)) + "@" + std::to_string(token.file) +
                           ":" + std::to_string(PlaceOf(files, token).line) + ":" +
                           std::to_string(PlaceOf(files, token).column));
        }
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"p@0:1:0", "x@1:1:0", "z@2:2:2", "y@1:1:13", "q@0:2:58"}));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].name, "a.inc");
    EXPECT_EQ(files[1].includedFrom, 0);
    // The line of the directive in the including file, here the second line of the source.
    EXPECT_EQ(files[1].line, 2u);
    EXPECT_EQ(files[2].includedFrom, 1);
    // The order of the requests is checked too: the outer file first, then the one it includes.
    EXPECT_EQ(table.asked, (std::vector<std::string>{"a.inc", "b.inc"}));
}

TEST(LexerIncludes, StopAtTheDepthLimitWhenAFileIncludesItself) {
    IncludeTable table{{{"self.inc", "s {$I self.inc}"}}, {}};
    LexOptions options{
        .readInclude = ReadFromTable, .includeContext = &table, .maxIncludeDepth = 5};
    ConditionalState conditions;
    std::vector<Token> tokens;
    std::vector<SourceFile> files;
    LexSource("{$I self.inc}", conditions, options, tokens, files);
    // The source itself and five nested copies of self.inc. The directive in the fifth copy is
    // passed over without a request, so the reader is asked five times and not six.
    EXPECT_EQ(files.size(), 6u);
    EXPECT_EQ(table.asked.size(), 5u);
}

TEST(LexerIncludes, AFileIncludedInAnAsmBlockStartsInsideIt) {
    IncludeTable table{{{"body.inc", "mov eax, ebx\n"}}, {}};
    LexOptions options{.readInclude = ReadFromTable, .includeContext = &table};
    ConditionalState conditions;
    std::vector<Token> tokens;
    std::vector<SourceFile> files;
    LexSource("asm {$I body.inc} end;", conditions, options, tokens, files);
    std::vector<std::string> seen;
    for (const Token& token : tokens) {
        // Symbols are kept in the list on purpose of the check: had body.inc started outside the
        // asm block, its comma would show up along with mov, eax and ebx.
        if (token.kind != TokenKind::Directive && token.kind != TokenKind::End) {
            seen.emplace_back(TokenText(files, token));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"asm", "end", ";"}));
}

// One token's fields as a line, to compare token sequences.
std::string Described(const std::vector<SourceFile>& files, const Token& token) {
    // Line and column are left out, since file and offset already fix the place; two tokens
    // compare equal only if kind, text, place, flags, mode and word code all agree.
    return std::string(KindLetter(token.kind)) + " " + std::string(TokenText(files, token)) + " @" +
           std::to_string(token.file) + ":" + std::to_string(token.offset) + " f" +
           std::to_string(token.flags) + " m" + std::to_string(static_cast<int>(token.mode)) +
           " c" + std::to_string(token.code);
}

struct StreamCase {
    const char* name;
    std::string source;
    bool stopAtImplementation = false;
};

class LexStreams : public ::testing::TestWithParam<StreamCase> {};

// A parser holds a window of the tokens: read a few at a time, and those read let go of
// between reads, they are LexSource's tokens, whatever the includes, conditions and asm
// blocks the reads stop in.
TEST_P(LexStreams, GiveLexSourcesTokensAFewAtATime) {
    // The files are built to carry state across their borders: the "end" in c.inc closes an asm
    // block opened in the file that includes it, b.inc changes the mode and the string switch, and
    // a.inc defines "late", which the first case asks for later in the unit.
    IncludeTable table{{{"a.inc", "x {$I b.inc} y {$define late} asm mov {$I c.inc} end; z"},
                        {"b.inc", "{$mode delphi}{$H+} u := 'v' + #13;"},
                        {"c.inc", "eax end; w {$scopedenums on}"},
                        {"impl.inc", "type t = x; asm {$I c.inc} implementation c"}},
                       {}};
    const StreamCase& c = GetParam();
    LexOptions options{.readInclude = ReadFromTable,
                       .includeContext = &table,
                       .stopAtImplementation = c.stopAtImplementation};
    ConditionalState whole = StartConditionals({});
    std::vector<Token> tokens;
    std::vector<SourceFile> files;
    LexSource(c.source, whole, options, tokens, files);
    std::vector<std::string> expected;
    // End is not filtered out, so the stream has to deliver it as well.
    for (const Token& token : tokens) {
        expected.push_back(Described(files, token));
    }
    // Different steps make the reads stop at different tokens, so that a border falls inside
    // includes, branches and asm blocks in turn.
    for (const std::size_t step : {1u, 2u, 3u, 7u}) {
        // State, window and files are new for each step; a define or mode left by the previous
        // round would change the tokens.
        ConditionalState conditions = StartConditionals({});
        std::vector<Token> window;
        std::vector<SourceFile> streamFiles;
        // LexMore is given only the stream, so conditions, window and streamFiles are worked on
        // through it in later calls. They are declared before the stream and so outlive it.
        const LexStream stream = StartLex(c.source, conditions, options, window, streamFiles);
        std::vector<std::string> seen;
        bool more = true;
        while (more) {
            // The window has been emptied by now, so this asks for step tokens. The loop makes no
            // assumption about how many arrive and takes all that are there.
            more = LexMore(*stream, window.size() + step);
            // Tokens are taken before "more" is tested again, so those of the last read, End
            // included, are not lost.
            for (const Token& token : window) {
                seen.push_back(Described(streamFiles, token));
            }
            // Letting the tokens go shows that the lexer does not need earlier ones to go on, for
            // instance to know that it is inside an asm block.
            window.clear();
        }
        EXPECT_EQ(seen, expected) << "read " << step << " at a time";
        // Equal tokens do not show the state left behind, so the mode at the end is compared on
        // its own.
        EXPECT_EQ(conditions.mode, whole.mode);
        EXPECT_EQ(streamFiles.size(), files.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LexStreams,
    ::testing::Values(
        StreamCase{"IncludesInCodeAndInAsm",
                   "unit u; {$I a.inc} interface {$ifdef late} type t = (a, b); {$else} q "
                   "{$endif} implementation {$I b.inc} end."},
        StreamCase{"AnIncludeFirstAndLast", "{$I a.inc}{$I b.inc}"},
        StreamCase{"StopsAtImplementationInsideAnInclude",
                   "unit u; interface {$I impl.inc} type after = integer;", true},
        StreamCase{"StopsAtImplementationInTheUnit",
                   "unit u; interface {$I a.inc} implementation var x: t;", true}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// The words a lexing that stops at the interface's end reads: up to the first compiled
// "implementation", wherever it stands, and not one in a comment, a string or a branch that
// is not compiled.
struct StopCase {
    const char* name;
    const char* text;
    const char* words;  ///< the identifiers and keywords read, space-separated
    std::size_t files;  ///< the files read, the source's own included
};

class LexerStop : public testing::TestWithParam<StopCase> {};

TEST_P(LexerStop, EndsAtTheFirstCompiledImplementation) {
    // late.inc stands after the stop in the cases that use it, so the count of files tells whether
    // it was still opened: 1 for AtTheSection, and 2, the source and impl.inc, for the included
    // stop.
    IncludeTable table{{{"impl.inc", "b implementation c"}, {"late.inc", "d"}}, {}};
    LexOptions options{
        .readInclude = ReadFromTable, .includeContext = &table, .stopAtImplementation = true};
    ConditionalState conditions;
    std::vector<Token> tokens;
    std::vector<SourceFile> files;
    LexSource(GetParam().text, conditions, options, tokens, files);
    std::string words;
    for (const Token& token : tokens) {
        // Strings and symbols are left out, so the quoted 'implementation' does not appear among
        // the words.
        if (token.kind == TokenKind::Identifier || token.kind == TokenKind::Keyword) {
            words += (words.empty() ? "" : " ") + std::string(TokenText(files, token));
        }
    }
    EXPECT_EQ(words, GetParam().words);
    EXPECT_EQ(files.size(), GetParam().files);
    ASSERT_FALSE(tokens.empty());
    // Stopping early still closes the list with an End token, so a parser finds its end marker
    // either way.
    EXPECT_EQ(tokens.back().kind, TokenKind::End);
}

// A word in the list is not by itself a stop. The branch that is not compiled still yields
// "implementation z", and the escaped name is listed without its ampersand; in both cases reading
// goes on to the later, compiled keyword.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexerStop,
    testing::Values(
        StopCase{"AtTheSection", "unit u; interface x implementation y {$I late.inc}",
                 "unit u interface x implementation", 1},
        StopCase{"AnyCase", "a IMPLEMENTATION y", "a IMPLEMENTATION", 1},
        StopCase{"NotInACommentOrString",
                 "a { implementation } 'implementation' // implementation\n b implementation c",
                 "a b implementation", 1},
        StopCase{"NotInABranchLeftOut",
                 "a {$ifdef none} implementation z {$endif} b implementation c",
                 "a implementation z b implementation", 1},
        StopCase{"NotAnEscapedName", "a &implementation b implementation c",
                 "a implementation b implementation", 1},
        StopCase{"InAnIncludedFileStopsTheSourceToo", "a {$I impl.inc} z {$I late.inc}",
                 "a b implementation", 2},
        StopCase{"NoneInASourceWithout", "program p; begin x end.", "program p begin x end", 1}),
    CaseName());

// Every source the converter's own tests convert (fpc_tree_test checks Free Pascal's).
TEST(LexerAgreement, AgreesWithTheHighlighterOnTheFixtures) {
    std::vector<std::filesystem::path> sources;
    for (const char* dir : {CODEGLOW_TEST_DATA, CODEGLOW_EXAMPLES}) {
        std::error_code error;
        // With an error code passed in, a directory that cannot be opened gives an empty range
        // instead of an exception.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
            const std::string ext = entry.path().extension().string();
            // The comparison is exact, so files with an extension in capitals are not picked up.
            if (entry.is_regular_file() && (ext == ".pas" || ext == ".pp" || ext == ".inc")) {
                sources.push_back(entry.path());
            }
        }
    }
    // Without this the loop below would pass with nothing to compare.
    ASSERT_FALSE(sources.empty());
    for (const auto& path : sources) {
        // Binary mode keeps line ends and a Ctrl-Z as they are on disk; text mode on Windows would
        // change what the two scans see.
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(ScanDisagreement(bytes.str()), "") << path;
    }
}

}  // namespace
}  // namespace codeglow::pascal
