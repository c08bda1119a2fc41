#pragma once

// The tokens of a Pascal source as the highlighter sees it: comments, strings and the
// bodies of asm blocks are exactly what the colours say they are (its scan rules decide
// where each starts and ends), so a name found here is never one the page shows inside a
// comment or string.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "pascal/conditionals.h"
#include "pascal/pascal_words.h"

namespace codeglow::pascal {

enum class TokenKind : std::uint8_t {
    Identifier,  ///< a word the highlighter leaves plain; code says which known Word it is
    Keyword,     ///< a word the highlighter bolds there (code says which Word)
    Number,      ///< 12, 1.5e3, $FF, %101, &17
    String,      ///< a quoted literal, '' pairs inside it; or a character code #13, #$0D
    Symbol,      ///< code says which Symbol
    Directive,   ///< a {$...} or (*$...*) comment: the text between "$" and the close
    End,         ///< after the last token
};

enum class Symbol : std::uint8_t {
    Other,  ///< a byte that starts no Pascal token
    Dot,
    DotDot,
    Comma,
    Semicolon,
    Colon,
    Assign,  ///< :=
    Equal,
    NotEqual,  ///< <>
    Less,
    LessEqual,
    Greater,  ///< also the first half of >= and >>, which stay two tokens for generics
    Plus,
    Minus,
    Star,
    Slash,
    Power,                ///< **
    ShiftLeft,            ///< <<
    SymmetricDifference,  ///< ><
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    LParen,
    RParen,
    LBracket,  ///< [ or (.
    RBracket,  ///< ] or .)
    Caret,
    At,
    AtAt,
};

/// Token::flags.
enum TokenFlag : std::uint8_t {
    kTokenActive = 1u << 0,       ///< compiled, as the conditions stand there
    kTokenDoubtful = 1u << 1,     ///< compiled only because a condition could not be evaluated
    kTokenEscaped = 1u << 2,      ///< an identifier written with & before it
    kTokenScopedEnums = 1u << 3,  ///< {$scopedenums on} is in force
    /// A name defined as a macro with a value ({$define extdecl:=cdecl}); when the value
    /// is one word, code is that word's.
    kTokenMacro = 1u << 4,
    /// "string" is AnsiString here: {$H+} or {$longstrings on}, or a Delphi mode, and no
    /// unicode strings.
    kTokenAnsiStrings = 1u << 5,
};

/// A token: 16 bytes, since a large unit has millions. Its line and column follow from its
/// offset (PlaceOf).
struct Token {
    /// In its file's text; after the & of an escaped name; a directive's text, after "{$".
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint16_t file = 0;  ///< the SourceFile it comes from
    TokenKind kind = TokenKind::End;
    std::uint8_t code = 0;  ///< a Word (Identifier, Keyword) or a Symbol
    std::uint8_t flags = 0;
    CompilerMode mode = CompilerMode::Fpc;  ///< the mode in force
};

/// One text the tokens come from: the main source (file 0) or an included file.
struct SourceFile {
    std::string_view name{};  ///< as the include directive wrote it; empty for the source
    std::string_view text{};
    std::uint16_t includedFrom = 0xffff;  ///< the file of the directive; 0xffff for file 0
    std::uint32_t line = 0;               ///< the directive's line in that file
    /// The offset of the first byte of each line after the first, as far as it was read.
    std::vector<std::uint32_t> lineStarts{};
};

/// Where a token stands in its file: its line (1-based) and byte column (0-based).
struct TokenPlace {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

/// The place of token, one of those files came with.
TokenPlace PlaceOf(const std::vector<SourceFile>& files, const Token& token);

/// What an include reader gives back: found is false when there is no such file.
struct IncludeText {
    bool found = false;
    std::string_view text{};  ///< must stay valid while the tokens and models are used
};

/// Reads the file an active {$I name} or {$INCLUDE name} names, with the name as written
/// (quotes removed) and the file holding the directive. A plain function and its context,
/// so the lexer itself does no I/O.
using IncludeReader = IncludeText (*)(void* context, std::string_view name, std::uint16_t fromFile);

struct LexOptions {
    IncludeReader readInclude = nullptr;  ///< null: include directives are only tokens
    void* includeContext = nullptr;
    int maxIncludeDepth = 16;     ///< deeper includes (and cycles) are not followed
    std::size_t maxFiles = 4096;  ///< files beyond this are not read
    std::string_view mainName{};  ///< the name SourceFile 0 carries
    /// End after the first compiled "implementation": what other units see of a unit is
    /// all before it, and the rest is most of the unit.
    bool stopAtImplementation = false;
};

/// Lexes text into tokens (cleared first), ending with one End token; files receives
/// the source as file 0 and every file read for an include directive, whose tokens take
/// the directive's place. Each directive goes to ApplyDirective on conditions, which ends
/// as the source leaves it, and every token carries IsActive and IsDoubtful as they stood
/// at it. A Ctrl-Z ends a text. Texts are taken as their pages show them: a UTF-8 byte
/// order mark is the decoder's to take off, as it does for the page (else the lexer would
/// pass over a second one that the page shows as a word). Every file is scanned from a
/// fresh highlighter state, as its own page is, except that a file included inside an asm
/// block starts inside it.
void LexSource(std::string_view text, ConditionalState& conditions, const LexOptions& options,
               std::vector<Token>& tokens, std::vector<SourceFile>& files);

/// A lex that goes on as its tokens are asked for: StartLex begins it, LexMore adds to
/// its tokens. The tokens are the same as LexSource's, and those LexMore has added may be
/// taken off the front of the vector between calls: a parser that reads them in order
/// holds a window of them rather than every token of a large unit.
struct LexRun;
struct LexRunDeleter {
    void operator()(LexRun* run) const;
};
using LexStream = std::unique_ptr<LexRun, LexRunDeleter>;

/// Starts a lex of text as LexSource does it; conditions, options, tokens and files must
/// outlive the stream. No token is read yet.
LexStream StartLex(std::string_view text, ConditionalState& conditions, const LexOptions& options,
                   std::vector<Token>& tokens, std::vector<SourceFile>& files);

/// Lexes on until tokens holds until tokens or more, or the End token is in; false once
/// it is.
bool LexMore(LexRun& run, std::size_t until);

/// The token's text: its bytes in its file.
std::string_view TokenText(const std::vector<SourceFile>& files, const Token& token);

/// The file name an include directive's text names ("I foo.inc", "include 'a b.inc'"),
/// by the rule the site's link finder follows; empty for any other directive, the
/// switches {$I+} and {$I-} and {$I %DATE%} and its kind included.
std::string_view IncludeName(std::string_view directive);

}  // namespace codeglow::pascal
