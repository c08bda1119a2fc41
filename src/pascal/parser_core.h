#pragma once

// The declaration parser's own state and the small steps its parts share: reading tokens,
// adding records to the model, and skipping what cannot be placed. Not for callers of the
// parser (see declaration_parser.h).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pascal/pascal_lexer.h"
#include "pascal/source_model.h"

namespace codeglow::pascal::parser {

/// Where declarations stand, which decides what a heading is followed by and what a var
/// declares.
enum class Part : std::uint8_t { Fragment, Program, Interface, Implementation, Routine };

/// How many tokens past the current one may be looked at directly.
inline constexpr std::size_t kLookahead = 8;

/// Nesting deeper than this (types, statements, expressions, routines) is skipped.
inline constexpr int kMaxDepth = 200;

/// How many code tokens a parse keeps behind the current one: the one before it.
inline constexpr std::size_t kBehind = 1;

struct Parser {
    SourceModel& model;
    /// The lex that gives the tokens as the parse comes to them; null once it has ended.
    LexRun* lex = nullptr;
    /// The compiled code tokens from position codeBase on, as indexes into model.tokens
    /// (the tokens lexed from a little before the first of them); once the lex has ended,
    /// then kLookahead indexes of the End token. At least kLookahead + 1 of them stand
    /// from the current one.
    std::vector<std::uint32_t> code{};
    std::size_t codeBase = 0;
    std::size_t at = 0;  ///< the current token's position: model.tokens[code[at - codeBase]]
    std::size_t codeCount = static_cast<std::size_t>(-1);  ///< once the lex has ended
    std::uint32_t scope = 0;
    int depth = 0;
    bool inInterface = false;             ///< in a unit's interface part
    bool finished = false;                ///< the final "end." was read
    std::uint32_t lastDeclaring = kNone;  ///< the reference Declare added last
    /// Whose fields the names of a record constant are: the declaring reference of the
    /// constant or variable being initialized, or the field whose value is being read.
    std::uint32_t initialized = kNone;
    std::vector<Argument> argumentStack{};
    std::vector<std::uint32_t> listStack{};
    /// The line PosOf found last, and its file: names come mostly in order, so the next is
    /// on that line or a little after.
    std::uint16_t placeFile = 0xffff;
    std::uint32_t placeLine = 0;  ///< 0-based: lineStarts[placeLine - 1] starts it
};

// Reading tokens. A token is handed out by value: the window of tokens moves as the parse
// goes on.

inline Token Tok(const Parser& ps, std::size_t ahead = 0) {
    return ps.model.tokens[ps.code[ps.at - ps.codeBase + ahead]];
}
/// The code token before the current one; the current one at the start.
inline Token Previous(const Parser& ps) {
    return ps.at > ps.codeBase ? ps.model.tokens[ps.code[ps.at - ps.codeBase - 1]] : Tok(ps);
}
inline bool AtEnd(const Parser& ps) {
    return Tok(ps).kind == TokenKind::End;
}
inline Word WordAt(const Parser& ps, std::size_t ahead = 0) {
    const Token token = Tok(ps, ahead);
    return token.kind == TokenKind::Identifier || token.kind == TokenKind::Keyword
               ? static_cast<Word>(token.code)
               : Word::None;
}
inline bool IsSymbolToken(const Token& token, Symbol symbol) {
    return token.kind == TokenKind::Symbol && token.code == static_cast<std::uint8_t>(symbol);
}
inline bool IsNameToken(const Token& token) {
    return (token.kind == TokenKind::Identifier || token.kind == TokenKind::Keyword) &&
           !IsReserved(static_cast<Word>(token.code), token.mode);
}
inline bool IsWord(const Parser& ps, Word word, std::size_t ahead = 0) {
    return WordAt(ps, ahead) == word;
}
inline bool IsSym(const Parser& ps, Symbol symbol, std::size_t ahead = 0) {
    return IsSymbolToken(Tok(ps, ahead), symbol);
}
/// True when the token can be a name there: a word that is not reserved in its mode.
inline bool IsName(const Parser& ps, std::size_t ahead = 0) {
    return IsNameToken(Tok(ps, ahead));
}
/// True for "name :" or "name ,", which start a declaration of names.
inline bool StartsNameList(const Parser& ps) {
    return IsName(ps) && (IsSym(ps, Symbol::Colon, 1) || IsSym(ps, Symbol::Comma, 1));
}
/// True when the two tokens touch: no blank or comment between them.
bool Adjacent(const Token& first, const Token& second);

std::string_view TextOf(const Parser& ps, const Token& token);
SourcePos PosOf(Parser& ps, const Token& token);

/// Moves to the next code token (never past End), noting the names of any code that is
/// not compiled in between.
void Next(Parser& ps);
/// Notes the names among tokens [from, to) that are not compiled, as references from the
/// current scope.
void NoteInactive(Parser& ps, std::uint32_t from, std::uint32_t to);
/// The token ahead of the current one by any distance; End past the last.
Token PeekFar(Parser& ps, std::size_t ahead);
/// Reads code tokens on until wanted of them stand from the current one, or the lex has
/// ended; lets go of those passed.
void ReadMoreCode(Parser& ps, std::size_t wanted);
/// Takes the symbol or word when it is the current token.
bool Accept(Parser& ps, Symbol symbol);
bool Accept(Parser& ps, Word word);

/// Passes tokens up to and with the next ";" at this nesting, stopping before an "end" or
/// a word that starts a section or routine; counts as a recovery when it skips anything
/// else. Always moves at least one token unless at such a stop.
void SkipToSemicolon(Parser& ps);
/// Passes one token, as a recovery.
void SkipOne(Parser& ps);
/// Where a skip of tokens began: the position and its token.
struct SkipStart {
    std::size_t at = 0;
    Token first{};
};
inline SkipStart StartOfSkip(const Parser& ps) {
    return {ps.at, Tok(ps)};
}
/// Notes a recovery of the tokens skipped since from (nothing when none were).
void NoteRecovery(Parser& ps, const SkipStart& from);
/// Notes that a construct ends here without its close ("end" missing), skipping nothing.
void NoteLost(Parser& ps);
/// True for the words that start a section, a routine or a unit part: where a lost parse
/// finds its place again.
bool IsSectionWord(const Parser& ps, std::size_t ahead = 0);

// Adding records.

std::uint32_t OpenScope(Parser& ps, ScopeKind kind, std::uint32_t owner);
/// Ends the current scope at the last token read and returns to its parent.
void CloseScope(Parser& ps, std::uint32_t scope);
/// Declares the current token's name in scope and passes it; also records it as a
/// Declaring reference.
std::uint32_t Declare(Parser& ps, DeclKind kind, std::uint32_t scope,
                      Visibility visibility = Visibility::Default, std::uint32_t flags = 0);
/// A declaration without a name in the text, at the current token.
std::uint32_t DeclareImplicit(Parser& ps, std::string_view name, DeclKind kind, std::uint32_t scope,
                              std::uint32_t flags);
/// Records the current token as a reference and passes it.
std::uint32_t Refer(Parser& ps, Reach reach, std::uint32_t base, RefContext context);
std::uint32_t AddType(Parser& ps, TypeForm form);
std::uint32_t AddSignature(Parser& ps, RoutineKind kind);
/// Appends an operator to a reference's postfix list.
void AddPostfix(Parser& ps, std::uint32_t reference, PostfixOp op);
/// Moves listStack[from, end) to model.lists and returns where it starts there.
std::uint32_t FlushList(Parser& ps, std::size_t from);

/// Holds a nesting level while it lives; deep says the level is too deep to parse.
struct DepthGuard {
    Parser& ps;
    bool deep;
    explicit DepthGuard(Parser& parser) : ps(parser), deep(++parser.depth > kMaxDepth) {}
    ~DepthGuard() { --ps.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// The parts of the grammar, in declaration_parser.cpp, type_parser.cpp and
// statement_parser.cpp.

/// What an expression turned out to be, as far as a call's argument needs it.
struct ExprInfo {
    ArgumentKind kind = ArgumentKind::Other;
    std::uint32_t reference = kNone;  ///< the last name of a lone designator
    std::string_view text{};          ///< a literal's first token
    bool empty = true;                ///< no token was taken
    bool ansiStrings = false;         ///< a string literal under {$H+}: Argument::ansiStrings
};

/// ParseExpression's flags.
enum ExprFlag : unsigned {
    kInitializer = 1u << 0,  ///< a typed constant's value: "(X: 1)" names record fields
};

ExprInfo ParseExpression(Parser& ps, unsigned flags = 0);
/// A name and its postfix chain (".x", "(args)", "[i]", "^"); returns the last name's
/// reference. The current token is the first name.
std::uint32_t ParseDesignator(Parser& ps, Reach reach, std::uint32_t base, RefContext context);
void ParseStatement(Parser& ps);
/// Statements up to (not taking) "end", or the stop word given, or a word that belongs to
/// no statement.
void ParseStatementList(Parser& ps, Word stop = Word::End, Word alsoStop = Word::End);
/// "begin ... end" or "asm ... end" of a routine or program.
void ParseBlock(Parser& ps);

/// A type as written at the current token; owner is the declaration it belongs to (for
/// anonymous enums and inline records), which also gives the scope enum values go to.
std::uint32_t ParseType(Parser& ps, std::uint32_t owner);
/// The ": T" after a list of names declared at listStack[mark, end): each gets the type
/// (kNone without one), and the list is taken off the stack.
void ParseTypeOfNames(Parser& ps, std::size_t mark);
/// "<T, U: TObject>" at the current "<": generic parameters declared in scope.
void ParseGenericParams(Parser& ps, std::uint32_t scope);
/// "<A, B>" at the current "<": type arguments, whose TypeExprs go to model.lists; count
/// receives their number.
std::uint32_t ParseTypeArguments(Parser& ps, std::uint32_t& count);
/// A parameter list at the current "(" or "[", up to its close: parameters declared in
/// the current scope, owned by owner, counted into signature.
void ParseParameters(Parser& ps, std::uint32_t signature, std::uint32_t owner);
/// The members of a class, object, record, interface or helper up to its "end".
void ParseStructBody(Parser& ps, bool isRecord);

/// Declarations of the part at the current token: sections, routines; returns false,
/// having taken nothing, when the token starts none.
bool ParseDeclaration(Parser& ps, Part part);
/// A routine heading (and its body where one follows) at the current token, "class" or
/// "generic" before it included.
void ParseRoutine(Parser& ps, Part part, bool inType, Visibility visibility);
/// A routine's local declarations and its block, and the ";" after it.
void ParseRoutineBody(Parser& ps);
void ParseProperty(Parser& ps, Visibility visibility);
/// "const" or "resourcestring" at the current token, and its declarations.
void ParseConstSection(Parser& ps, DeclKind kind, Visibility visibility);
void ParseTypeSection(Parser& ps, Visibility visibility);
/// One "a, b: T ...;" declaration of kind at the current name.
void ParseVariables(Parser& ps, DeclKind kind, Visibility visibility, std::uint32_t flags);
/// Hint directives (deprecated 'x', platform, ...) at the current token.
void SkipHints(Parser& ps);

}  // namespace codeglow::pascal::parser
