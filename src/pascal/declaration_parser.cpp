/*
 * Pascal declarations are parsed here by recursive descent into the records of a SourceModel.
 * ParseSource resets the model, starts the lexer and runs ParseModule, whose loop offers each
 * position to ParseDeclaration; that picks a section parser by the first word, and a routine's
 * body leads back to ParseDeclaration for its locals. The functions share one Parser: ps.at is the
 * position, ps.scope the scope of the names being read, ps.lastDeclaring the reference made for
 * the name declared last. Records refer to each other by index, kNone meaning no record. Malformed
 * input is skipped, and loops that may fail to advance compare ps.at before and after a round.
 */
#include "pascal/declaration_parser.h"

#include "pascal/parser_core.h"

namespace codeglow::pascal {

namespace parser {

namespace {

bool IsRoutineWord(Word word) {
    return word == Word::Procedure || word == Word::Function || word == Word::Constructor ||
           word == Word::Destructor || word == Word::Operator;
}

// "operator" starts an operator only where it is reserved, or after "class".
bool IsRoutineWordAt(const Parser& ps, std::size_t ahead, bool afterClass) {
    const Word word = WordAt(ps, ahead);
    if (word == Word::Operator) {
        // The mode is the one stored on the token, not one for the whole source, so the same word
        // can be reserved at one place and a plain name at another.
        return afterClass || IsReserved(word, Tok(ps, ahead).mode);
    }
    return IsRoutineWord(word);
}

// True when a routine heading starts here: "procedure", "class function", "generic
// function", "class generic function"...
bool StartsRoutine(const Parser& ps) {
    // This only looks ahead and takes nothing, so ParseRoutine still finds "class" and "generic"
    // and can set their flags. For "class generic function", k becomes 1, "generic" is found at 1
    // and "function" at 2. When "generic" is not followed by a routine word, the last line tests
    // "generic" itself and gives false.
    std::size_t k = 0;
    bool afterClass = false;
    if (IsWord(ps, Word::Class)) {
        afterClass = true;
        ++k;
    }
    if (IsWord(ps, Word::Generic, k) && IsRoutineWordAt(ps, k + 1, afterClass)) {
        return true;
    }
    return IsRoutineWordAt(ps, k, afterClass);
}

RoutineKind KindOf(Word word) {
    switch (word) {
        case Word::Function:
            return RoutineKind::Function;
        case Word::Constructor:
            return RoutineKind::Constructor;
        case Word::Destructor:
            return RoutineKind::Destructor;
        case Word::Operator:
            return RoutineKind::Operator;
        default:
            return RoutineKind::Procedure;
    }
}

// Passes a "[ ... ]" group at the current "[" (an attribute, an old-style directive list,
// an interface's GUID), nested brackets included, stopping at a ";" outside them.
void SkipBracketGroup(Parser& ps) {
    int nesting = 0;
    const SkipStart from = StartOfSkip(ps);
    while (!AtEnd(ps)) {
        if (IsSym(ps, Symbol::LBracket)) {
            ++nesting;
        } else if (IsSym(ps, Symbol::RBracket)) {
            Next(ps);
            // The test is <= 0 and not == 0 because ParseBracketDirectives calls this with the
            // opening bracket already taken: nesting is then still 0, and the closing "]" brings
            // it to -1. For a whole group such as "[a[1]]" nesting goes 1, 2, 1, 0.
            if (--nesting <= 0) {
                return;
            }
            // The "]" has been taken above, so the Next at the end of the loop must not run as
            // well, or the token after an inner "]" would be lost.
            continue;
        } else if (IsSym(ps, Symbol::Semicolon) || IsWord(ps, Word::End)) {
            // A ";" or "end" stops the skip at whatever depth it stands and is left in place for
            // the caller. An unclosed "[" therefore costs the rest of its declaration and not the
            // rest of the source.
            NoteRecovery(ps, from);
            return;
        }
        Next(ps);
    }
}

// The end of one declaration: its ";", or the ")" or "end" that closes what holds it.
void EndDeclaration(Parser& ps) {
    // Only the ";" is taken. A ")" or "end" is merely looked at, since it belongs to the construct
    // around the declaration, whose parser must still see it. Anything else is text the
    // declaration's parser could not use, and parsing resumes after skipping it.
    if (Accept(ps, Symbol::Semicolon) || IsSym(ps, Symbol::RParen) || IsWord(ps, Word::End) ||
        AtEnd(ps)) {
        return;
    }
    SkipToSemicolon(ps);
}

// True when the token can start an expression: a name, a literal, "(", "-", "@", ...
bool StartsExpression(const Parser& ps) {
    const Token& token = Tok(ps);
    if (token.kind == TokenKind::Number || token.kind == TokenKind::String) {
        return true;
    }
    if (token.kind == TokenKind::Symbol) {
        const auto symbol = static_cast<Symbol>(token.code);
        return symbol == Symbol::LParen || symbol == Symbol::LBracket || symbol == Symbol::Minus ||
               symbol == Symbol::Plus || symbol == Symbol::At;
    }
    const Word word = WordAt(ps);
    // Directive words are refused although they may be names, so that an argument list ends where
    // the next directive starts: in "message WM_X virtual" the word "virtual" must go back to the
    // directive loop and not become another argument.
    return (IsName(ps) && !IsRoutineDirective(word) && word != Word::Cvar) || word == Word::Nil ||
           word == Word::Not;
}

// The words after a directive that belong to it ("external 'lib' name 'x' index 3").
bool TakesArguments(Word word) {
    switch (word) {
        case Word::Alias:
        case Word::External:
        case Word::Weakexternal:
        case Word::Public:
        case Word::Export:
        case Word::Message:
        case Word::Dispid:
        case Word::Syscall:
        case Word::Systrap:
        case Word::Section:
        case Word::Deprecated:
        case Word::Enumerator:
        case Word::Internconst:
        case Word::Internproc:
        case Word::Cvar:
        case Word::Compilerproc:
            return true;
        default:
            return false;
    }
}

// The arguments of the directive just read, up to the ";" (not taken).
void ParseDirectiveArguments(Parser& ps) {
    while (!AtEnd(ps)) {
        const std::size_t start = ps.at;
        const Word word = WordAt(ps);
        // These words are tested before StartsExpression so that they are passed as separators and
        // not parsed as operands. "external 'lib' name 'x' index 3" goes: expression 'lib', word,
        // expression 'x', word, expression 3, then the ";" fits neither case and ends the loop.
        // The ":" serves "alias: 'x'".
        if (word == Word::Name || word == Word::Index || word == Word::Delayed ||
            IsSym(ps, Symbol::Colon) || IsSym(ps, Symbol::Comma)) {
            Next(ps);
        } else if (StartsExpression(ps)) {
            ParseExpression(ps);
        } else {
            break;
        }
        // StartsExpression judges by one token, so ParseExpression may still take nothing; without
        // this test the loop would then never end.
        if (ps.at == start) {
            break;
        }
    }
}

// Gives the declaration flag for a directive, or 0 for one that has none, so that the caller can
// OR the result in without a test. Two pairs share a flag: external with weakexternal, and virtual
// with dynamic.
std::uint32_t DirectiveFlag(Word word) {
    switch (word) {
        case Word::Overload:
            return kOverload;
        case Word::Forward:
            return kForward;
        case Word::External:
        case Word::Weakexternal:
            return kExternal;
        case Word::Static:
            return kStatic;
        case Word::Virtual:
        case Word::Dynamic:
            return kVirtual;
        case Word::Abstract:
            return kAbstract;
        case Word::Override:
            return kOverride;
        case Word::Reintroduce:
            return kReintroduce;
        case Word::Varargs:
            return kVarargs;
        default:
            return 0;
    }
}

// True when the token at ahead is a directive of a routine heading and not the name of the
// next declaration ("Register: Integer"); in a type body "public" opens a section.
bool IsDirectiveAt(const Parser& ps, std::size_t ahead, bool inType) {
    const Word word = WordAt(ps, ahead);
    // A name token flagged kTokenMacro passes as a directive even when its word is not a known
    // one. TakeDirective then steps over it, and a word without a flag of its own adds nothing to
    // the declaration. The checks on the token that follows still apply to it.
    const bool macro = (Tok(ps, ahead).flags & kTokenMacro) != 0 && IsName(ps, ahead);
    if ((!macro && !IsRoutineDirective(word)) || (inType && word == Word::Public)) {
        return false;
    }
    if (IsSym(ps, Symbol::Colon, ahead + 1)) {
        // A ":" normally shows that the word names the next field or variable, as in "Register:
        // Integer". These four are the directives that may be written with a colon before their
        // argument, as in "alias: 'x'".
        return word == Word::Alias || word == Word::Internconst || word == Word::Internproc ||
               word == Word::Compilerproc;
    }
    // A ",", "=" or ":=" after the word also makes it a name: "Register, Count: Integer" declares
    // two names and "Far = 3" a constant.
    return !IsSym(ps, Symbol::Comma, ahead + 1) && !IsSym(ps, Symbol::Equal, ahead + 1) &&
           !IsSym(ps, Symbol::Assign, ahead + 1);
}

// What the directives of a routine heading say.
struct RoutineDirectives {
    std::uint32_t flags = 0;
    bool bodiless = false;  ///< forward, external, or the compiler's own (internproc)
};

void TakeDirective(Parser& ps, RoutineDirectives& directives) {
    const Word word = WordAt(ps);
    directives.flags |= DirectiveFlag(word);
    // Once set, bodiless stays set whatever directives follow, so in "external 'c'; cdecl" the
    // second one does not bring the body back. ParseRoutine reads it to decide whether to look for
    // a block.
    directives.bodiless = directives.bodiless || word == Word::Forward || word == Word::External ||
                          word == Word::Weakexternal || word == Word::Internproc ||
                          word == Word::Internconst;
    Next(ps);
    if (TakesArguments(word)) {
        ParseDirectiveArguments(ps);
    }
}

// An old-style directive list: "[public, alias: 'x']", "[external name 'y']".
void ParseBracketDirectives(Parser& ps, RoutineDirectives& directives) {
    const SkipStart from = StartOfSkip(ps);
    Next(ps);
    while (!AtEnd(ps) && !Accept(ps, Symbol::RBracket)) {
        const std::size_t start = ps.at;
        const Token& token = Tok(ps);
        // Directive words are tested first because they arrive as identifier or keyword tokens
        // too, and the next case would pass them without recording their flags. In "[public,
        // alias: 'x']" TakeDirective also reads the comma as part of the arguments of "public",
        // and "alias" then comes round as a directive of its own.
        if (IsRoutineDirective(WordAt(ps))) {
            TakeDirective(ps, directives);
        } else if (token.kind == TokenKind::Identifier || token.kind == TokenKind::Keyword ||
                   token.kind == TokenKind::String || IsSym(ps, Symbol::Comma) ||
                   IsSym(ps, Symbol::Colon)) {
            Next(ps);  // old directives of their own: "[C]", "[RegisterProc]"
        } else {
            // The "[" has been taken already, so this skips to the "]" that closes the list. The
            // recovery noted afterwards uses from, which was set before that "[".
            SkipBracketGroup(ps);
            NoteRecovery(ps, from);
            return;
        }
        if (ps.at == start) {
            break;
        }
    }
}

// The directives after a routine heading, with or without ";" between them, and the ";"
// that ends them.
RoutineDirectives ParseRoutineDirectives(Parser& ps, bool inType) {
    RoutineDirectives directives;
    while (!AtEnd(ps)) {
        const std::size_t start = ps.at;
        if (IsSym(ps, Symbol::Semicolon)) {
            // The ";" is taken here only when another directive follows it, or outside a type body
            // a "[" list. Otherwise it ends the heading and the Accept after the loop takes it. In
            // "procedure P; cdecl; external 'c'; var" the first two are taken in the loop and the
            // third by that Accept. In a type body the "[" is left alone, as it belongs to the
            // next member.
            if (!IsDirectiveAt(ps, 1, inType) && (inType || !IsSym(ps, Symbol::LBracket, 1))) {
                break;
            }
            Next(ps);
        } else if (IsDirectiveAt(ps, 0, inType)) {
            TakeDirective(ps, directives);
        } else if (IsSym(ps, Symbol::LBracket) && !inType) {
            ParseBracketDirectives(ps, directives);
        } else {
            break;
        }
        if (ps.at == start) {
            break;
        }
    }
    Accept(ps, Symbol::Semicolon);
    return directives;
}

// The directives of a variable ("cvar; external 'c' name 'x';", "public name 'y'").
bool IsVariableDirective(Word word) {
    return word == Word::Cvar || word == Word::External || word == Word::Public ||
           word == Word::Export || word == Word::Weakexternal || word == Word::Section;
}

// In a type body only "external" (of Java and Objective-C classes) is one: "public" there
// opens a section.
bool IsVariableDirectiveAt(const Parser& ps, std::size_t ahead, bool inType) {
    const Word word = WordAt(ps, ahead);
    // A ":" or "," after the word means that it names the next variable: in "A: Integer; Section:
    // string" the word "Section" must not be taken as a directive of A.
    return (inType ? word == Word::External : IsVariableDirective(word)) &&
           !IsSym(ps, Symbol::Colon, ahead + 1) && !IsSym(ps, Symbol::Comma, ahead + 1);
}

// The scope index is used without a check, so ps.scope must be a real scope and not kNone.
// ParseModule guarantees this by opening the root scope before it parses a declaration.
bool InTypeBody(const Parser& ps) {
    return IsTypeBody(ps.model.scopes[ps.scope].kind);
}

// The directives after a variable or typed constant, with or without ";" before each.
void ParseVariableDirectives(Parser& ps) {
    const bool inType = InTypeBody(ps);
    while (!AtEnd(ps)) {
        // The ";" is passed only when a directive stands behind it, so the last one is left for
        // EndDeclaration. With "X: Integer; cvar; external;" the first two are taken here and the
        // third stays. Each full round takes a directive word, so the loop needs no test for
        // progress.
        if (IsSym(ps, Symbol::Semicolon) && IsVariableDirectiveAt(ps, 1, inType)) {
            Next(ps);
        }
        if (!IsVariableDirectiveAt(ps, 0, inType)) {
            return;
        }
        Next(ps);
        ParseDirectiveArguments(ps);
    }
}

// In a source without heading, a routine heading (its first word at column) has a body
// when its block comes before the next routine heading or unit part; declarations between
// them are its locals, and a heading indented deeper than its own is a nested routine's.
bool BodyFollows(Parser& ps, std::uint32_t column) {
    // The search peeks and moves nothing. Its limit keeps a heading in a long source without
    // blocks from scanning to the end each time; a block 4096 or more tokens away counts as no
    // body.
    for (std::size_t k = 0; k < 4096; ++k) {
        const Token token = PeekFar(ps, k);
        if (token.kind == TokenKind::End) {
            return false;
        }
        // token.code holds a Word only for identifiers and keywords. For a symbol it is a Symbol,
        // so casting it below could match an unrelated word.
        if (token.kind != TokenKind::Identifier && token.kind != TokenKind::Keyword) {
            continue;
        }
        switch (static_cast<Word>(token.code)) {
            case Word::Begin:
            case Word::Asm:
                return true;
            case Word::Procedure:
            case Word::Function:
            case Word::Constructor:
            case Word::Destructor:
                // For a heading at column 1, a "function" at column 3 is taken as nested and the
                // search goes on to a later "begin", while a "procedure" at column 1 is the next
                // routine and shows that the first was only a declaration. Equal columns count as
                // the next routine, so the result depends on the source's indentation.
                if (PlaceOf(ps.model.files, token).column <= column) {
                    return false;
                }
                break;
            case Word::Implementation:
            case Word::Interface:
            case Word::Initialization:
            case Word::Finalization:
                return false;
            default:
                break;
        }
    }
    return false;
}

// Where a name part of a routine heading ends: past the "<...>" after the name at ahead
// ("TList<T>", "TDict<K, V; CONSTRAINTS_MACRO>"), or ahead + 1 when none follows.
std::size_t PastTypeParameters(Parser& ps, std::size_t ahead) {
    // With "TList<T>.Add" and ahead 0, "<" at 1 makes nesting 1, "T" is passed, and ">" at 3
    // brings it back to 0, so the result is 4, the position of the dot. In "TA<TB<T>>" each ">"
    // closes one level.
    std::size_t k = ahead + 1;
    if (!IsSymbolToken(PeekFar(ps, k), Symbol::Less)) {
        return k;
    }
    int nesting = 0;
    for (; k < ahead + 64; ++k) {
        const Token token = PeekFar(ps, k);
        if (IsSymbolToken(token, Symbol::Less)) {
            ++nesting;
        } else if (IsSymbolToken(token, Symbol::Greater)) {
            if (--nesting == 0) {
                return k + 1;
            }
        } else if (!IsNameToken(token) && !IsSymbolToken(token, Symbol::Comma) &&
                   !IsSymbolToken(token, Symbol::Semicolon) &&
                   !IsSymbolToken(token, Symbol::Colon)) {
            break;
        }
    }
    // The "<" did not open a parameter list: a token that cannot stand in one came first, or no
    // closing ">" was found within the 64-token limit. The answer is then the same as for a name
    // without parameters.
    return ahead + 1;
}

// An operator's name: a symbol, two touching symbols (">=" is lexed as two), or a word.
std::uint32_t DeclareOperator(Parser& ps, DeclKind kind, std::uint32_t scope, Visibility visibility,
                              std::uint32_t flags) {
    const Token first = Tok(ps);
    // ">=" and ">>" count as one name only when the two tokens touch. The first token is copied
    // because Declare moves past it, and its offset is needed afterwards to cut both characters
    // from the source text.
    const bool pair = first.kind == TokenKind::Symbol && IsSym(ps, Symbol::Greater) &&
                      (IsSym(ps, Symbol::Equal, 1) || IsSym(ps, Symbol::Greater, 1)) &&
                      Adjacent(first, Tok(ps, 1));
    const std::uint32_t decl = Declare(ps, kind, scope, visibility, flags);
    if (pair) {
        const std::string_view text = ps.model.files[first.file].text;
        // The reference into declarations is taken after Declare, which adds a record and may move
        // the others.
        Declaration& declared = ps.model.declarations[decl];
        declared.name = text.substr(first.offset, 2);
        // The declaration and the reference that declares it must carry the same name, so both are
        // changed to the two-character one. The Next that follows takes the second symbol, as
        // Declare took just the first.
        ps.model.references[ps.lastDeclaring].name = declared.name;
        Next(ps);
    }
    return decl;
}

bool CanNameOperator(const Parser& ps) {
    const Token& token = Tok(ps);
    return token.kind == TokenKind::Symbol || token.kind == TokenKind::Identifier ||
           token.kind == TokenKind::Keyword;
}

void ParseLabelSection(Parser& ps) {
    Next(ps);
    // Labels may be numbers as well as names, as in "label 10, Done;".
    while (IsName(ps) || Tok(ps).kind == TokenKind::Number) {
        Declare(ps, DeclKind::Label, ps.scope);
        if (!Accept(ps, Symbol::Comma)) {
            break;
        }
    }
    EndDeclaration(ps);
}

// "exports A, B.C name 'x' index 3, D resident;"
void ParseExports(Parser& ps) {
    Next(ps);
    while (IsName(ps)) {
        std::uint32_t ref = Refer(ps, Reach::Plain, kNone, RefContext::Code);
        // The dot is taken only with a name behind it. For "B.C", B is a plain reference and C one
        // that is reached through B, with ref linking the two; a longer path continues the chain
        // in the same way.
        while (IsSym(ps, Symbol::Dot) && IsName(ps, 1)) {
            Next(ps);
            ref = Refer(ps, Reach::AfterDot, ref, RefContext::Code);
        }
        while (IsWord(ps, Word::Name) || IsWord(ps, Word::Index) || IsWord(ps, Word::Resident)) {
            Next(ps);
            // "resident" has no argument while "name" and "index" do, so the expression is
            // optional for all three.
            if (StartsExpression(ps)) {
                ParseExpression(ps);
            }
        }
        if (!Accept(ps, Symbol::Comma)) {
            break;
        }
    }
    EndDeclaration(ps);
}

// "uses A, B in 'b.pas', C.D;" (and a package's requires and contains).
void ParseUses(Parser& ps, UsesKind kind) {
    Next(ps);
    while (!AtEnd(ps)) {
        if (!IsName(ps)) {
            SkipToSemicolon(ps);
            return;
        }
        const Token first = Tok(ps);
        std::size_t last = 0;
        // last is the distance to the final part of a dotted name and grows by 2, for a dot and a
        // name: 0 for "A", 2 for "A.B", 4 for "A.B.C". The bound keeps the look ahead within
        // kLookahead. The parts must lie in one file, because the name is cut from a single text
        // by offsets.
        while (last + 2 < kLookahead && IsSym(ps, Symbol::Dot, last + 1) && IsName(ps, last + 2) &&
               Tok(ps, last + 2).file == first.file) {
            last += 2;
        }
        const Token lastToken = Tok(ps, last);
        const std::uint32_t ref = Refer(ps, Reach::Plain, kNone, RefContext::UnitName);
        // Refer took the first part, so last more tokens remain: for "C.D" the dot and "D".
        for (std::size_t k = 0; k < last; ++k) {
            Next(ps);
        }
        const std::string_view text = ps.model.files[first.file].text;
        // The reference gets the whole dotted name, as one unit is meant and not a member of
        // another. With "System" at offset 10 and "Classes" at 17, 7 characters long, the length
        // is 17 + 7 - 10 = 14.
        ps.model.references[ref].name =
            text.substr(first.offset, lastToken.offset + lastToken.length - first.offset);
        UsesEntry entry;
        entry.reference = ref;
        entry.scope = ps.scope;
        entry.kind = kind;
        if (Accept(ps, Word::In) && Tok(ps).kind == TokenKind::String) {
            const std::string_view quoted = TextOf(ps, Tok(ps));
            // The token's text includes its quotes: 'b.pas' with 7 characters becomes the 5 of
            // b.pas. A text shorter than two characters has no pair of quotes to drop and is kept
            // whole.
            entry.inFile = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : quoted;
            Next(ps);
        }
        ps.model.uses.push_back(entry);
        if (Accept(ps, Symbol::Comma)) {
            continue;
        }
        EndDeclaration(ps);
        return;
    }
}

void ParseVarSection(Parser& ps, DeclKind kind) {
    Next(ps);
    while (!AtEnd(ps)) {
        if (IsSym(ps, Symbol::LBracket)) {
            SkipBracketGroup(ps);
        } else if (StartsNameList(ps)) {
            ParseVariables(ps, kind, Visibility::Default, 0);
        } else {
            break;
        }
    }
}

// The implicit results of a function with a body: its name (or an operator's result
// name, declared already) and, where the mode has it, Result.
void DeclareResults(Parser& ps, std::uint32_t decl, std::uint32_t routineScope, RoutineKind kind,
                    std::uint32_t resultType, CompilerMode mode) {
    // Procedures, constructors and destructors have no implicit result. A function whose heading
    // leaves the type out, as a method's body may, gets none here either, since there is no type
    // to give it.
    if (resultType == kNone || (kind != RoutineKind::Function && kind != RoutineKind::Operator)) {
        return;
    }
    // The position is copied, since DeclareImplicit adds to the same declarations and a reference
    // into them might not survive it. Both results point back to the heading and have the routine
    // as owner.
    const SourcePos pos = ps.model.declarations[decl].pos;
    if (kind == RoutineKind::Function) {
        const std::string_view name = ps.model.declarations[decl].name;
        const std::uint32_t own = DeclareImplicit(ps, name, DeclKind::Result, routineScope, 0);
        ps.model.declarations[own].type = resultType;
        ps.model.declarations[own].pos = pos;
        ps.model.declarations[own].owner = decl;
    }
    if (HasResultVariable(mode)) {
        const std::uint32_t result =
            DeclareImplicit(ps, "Result", DeclKind::Result, routineScope, 0);
        ps.model.declarations[result].type = resultType;
        ps.model.declarations[result].pos = pos;
        ps.model.declarations[result].owner = decl;
    }
}

// "procedure IFoo.Bar = MyBar;" in a type body: which method implements an interface's.
bool IsResolutionClause(const Parser& ps, bool inType, std::uint32_t qualifier) {
    // Tested after the qualifying names have been read, so for "procedure IFoo.Bar = MyBar" the
    // parser stands at "Bar" and the "=" is one token ahead.
    return inType && qualifier != kNone && IsSym(ps, Symbol::Equal, 1);
}

// Records references only and declares no method: the caller has noted IFoo, Bar is reached
// through it, and MyBar is looked up plainly. The scope is set to outer because these are names of
// the type body, not of the routine scope that was opened for the heading.
void ParseResolutionClause(Parser& ps, std::uint32_t qualifier, std::uint32_t outer) {
    ps.scope = outer;
    Refer(ps, Reach::AfterDot, qualifier, RefContext::Code);
    Next(ps);  // =
    if (IsName(ps)) {
        Refer(ps, Reach::Plain, kNone, RefContext::Code);
    }
    EndDeclaration(ps);
}

}  // namespace

void SkipHints(Parser& ps) {
    while (IsHintDirective(WordAt(ps))) {
        const bool deprecated = IsWord(ps, Word::Deprecated);
        Next(ps);
        // Strings are taken after "deprecated" alone, as its message. After another hint a string
        // is left for the caller.
        while (deprecated && Tok(ps).kind == TokenKind::String) {
            Next(ps);
        }
    }
}

namespace {

PartEnd PartEndOf(const SourceModel& model) {
    // The counts are given by position, so their order must match the members of PartEnd. A record
    // whose index is below its count existed when the snapshot was taken, which is how interface
    // records can be told from later ones.
    const auto count = [](const auto& records) {
        return static_cast<std::uint32_t>(records.size());
    };
    return {count(model.scopes),     count(model.declarations), count(model.types),
            count(model.signatures), count(model.references),   count(model.arguments),
            count(model.uses),       count(model.lists)};
}

// The value of a constant or variable: the field names of its record constants are
// those of the declaration's type.
ExprInfo ParseInitializer(Parser& ps, std::uint32_t declaring) {
    // declaring is the index of a reference, as left in ps.lastDeclaring, and not of a
    // declaration. The former value is put back rather than cleared, so that an initializer parsed
    // inside another one leaves the outer one's setting as it was.
    const std::uint32_t outer = ps.initialized;
    ps.initialized = declaring;
    const ExprInfo value = ParseExpression(ps, kInitializer);
    ps.initialized = outer;
    return value;
}

std::uint32_t LiteralFlag(ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::Integer:
            return kConstInteger;
        case ArgumentKind::Real:
            return kConstReal;
        case ArgumentKind::String:
            return kConstString;
        case ArgumentKind::Char:
            return kConstChar;
        default:
            return 0;
    }
}

}  // namespace

void ParseVariables(Parser& ps, DeclKind kind, Visibility visibility, std::uint32_t flags) {
    // The names of "A, B, C: Integer" are collected on a stack that all lists share, and those
    // from mark upward are the ones that get the type. Entries below mark belong to lists still
    // open further out, such as a variable whose record type is being read.
    const std::size_t mark = ps.listStack.size();
    while (IsName(ps)) {
        ps.listStack.push_back(Declare(ps, kind, ps.scope, visibility, flags));
        if (!Accept(ps, Symbol::Comma)) {
            break;
        }
    }
    // Saved before the type is parsed, because a type that declares names of its own, such as a
    // record with fields, moves ps.lastDeclaring on. After "A, B" it is the reference for B.
    const std::uint32_t declaring = ps.lastDeclaring;
    ParseTypeOfNames(ps, mark);
    SkipHints(ps);
    if (Accept(ps, Word::Absolute) || Accept(ps, Symbol::Equal) || Accept(ps, Symbol::Assign)) {
        ParseInitializer(ps, declaring);
        if (Accept(ps, Symbol::Colon)) {  // absolute segment:offset
            ParseExpression(ps);
        }
    }
    SkipHints(ps);
    // Other kinds, locals among them, take no such directives, so a word like "export" after them
    // is not read as one.
    if (kind == DeclKind::Var || kind == DeclKind::ThreadVar || kind == DeclKind::Field) {
        ParseVariableDirectives(ps);
    }
    EndDeclaration(ps);
}

namespace {

void ParseConstDeclaration(Parser& ps, DeclKind kind, Visibility visibility) {
    const std::uint32_t decl = Declare(ps, kind, ps.scope, visibility);
    const std::uint32_t declaring = ps.lastDeclaring;
    if (Accept(ps, Symbol::Colon)) {
        // The index is kept in a local and declarations is indexed afterwards, because ParseType
        // may add declarations and move the storage. The same pattern is used for the other types
        // stored in this way.
        const std::uint32_t type = ParseType(ps, decl);
        ps.model.declarations[decl].type = type;
        ps.model.declarations[decl].flags |= kTypedConst;
    }
    if (Accept(ps, Symbol::Equal)) {
        const ExprInfo value = ParseInitializer(ps, declaring);
        // Only an untyped constant takes its kind from its value: "N = 10" gets kConstInteger,
        // while "N: Integer = 10" gets kTypedConst alone and has its type from the declaration. A
        // value that is no simple literal adds no flag.
        if ((ps.model.declarations[decl].flags & kTypedConst) == 0) {
            ps.model.declarations[decl].flags |= LiteralFlag(value.kind);
        }
    }
    SkipHints(ps);
    if (!InTypeBody(ps)) {
        ParseVariableDirectives(ps);
    }
    EndDeclaration(ps);
}

}  // namespace

void ParseConstSection(Parser& ps, DeclKind kind, Visibility visibility) {
    Next(ps);
    while (!AtEnd(ps)) {
        if (IsSym(ps, Symbol::LBracket)) {
            SkipBracketGroup(ps);
        } else if (IsName(ps) && (IsSym(ps, Symbol::Equal, 1) || IsSym(ps, Symbol::Colon, 1))) {
            ParseConstDeclaration(ps, kind, visibility);
        } else {
            break;
        }
    }
}

namespace {

bool StartsTypeDeclaration(const Parser& ps) {
    if (IsWord(ps, Word::Generic) && IsName(ps, 1) && IsSym(ps, Symbol::Less, 2)) {
        return true;
    }
    return IsName(ps) && (IsSym(ps, Symbol::Equal, 1) || IsSym(ps, Symbol::Less, 1));
}

void ParseTypeDeclaration(Parser& ps, Visibility visibility) {
    std::uint32_t flags = 0;
    if (Accept(ps, Word::Generic)) {
        flags |= kGeneric;
    }
    const std::uint32_t decl = Declare(ps, DeclKind::Type, ps.scope, visibility, flags);
    std::uint32_t generic = kNone;
    if (IsSym(ps, Symbol::Less)) {
        // The parameter scope is opened before the type is parsed and closed after it, so that T
        // is known throughout "TList<T> = class ... end". The flag is set here as well because a
        // generic type may be written without the word "generic".
        generic = OpenScope(ps, ScopeKind::GenericParams, decl);
        ParseGenericParams(ps, generic);
        ps.model.declarations[decl].flags |= kGeneric;
    }
    if (Accept(ps, Symbol::Equal)) {
        const std::uint32_t type = ParseType(ps, decl);
        ps.model.declarations[decl].type = type;
    }
    if (generic != kNone) {
        CloseScope(ps, generic);
        // A type that has set a scope of its own on the declaration keeps it. Otherwise the
        // parameter scope is recorded, so that the parameters can still be reached from the
        // declaration.
        if (ps.model.declarations[decl].opens == kNone) {
            ps.model.declarations[decl].opens = generic;
        }
    }
    SkipHints(ps);
    EndDeclaration(ps);
    // 16-bit pointer kinds after the semicolon: "PFarChar = ^Char;far;"
    while ((IsWord(ps, Word::Far) || IsWord(ps, Word::Near) || IsWord(ps, Word::Huge)) &&
           IsSym(ps, Symbol::Semicolon, 1)) {
        Next(ps);
        Next(ps);
    }
}

}  // namespace

void ParseTypeSection(Parser& ps, Visibility visibility) {
    Next(ps);
    while (!AtEnd(ps)) {
        if (IsSym(ps, Symbol::LBracket)) {
            SkipBracketGroup(ps);
        } else if (StartsTypeDeclaration(ps)) {
            ParseTypeDeclaration(ps, visibility);
        } else {
            break;
        }
    }
}

void ParseProperty(Parser& ps, Visibility visibility) {
    std::uint32_t flags = 0;
    if (Accept(ps, Word::Class)) {
        flags |= kClassMember;
    }
    // The word is optional because ParseDeclaration calls this again for each further property
    // under one "property", and then the parser already stands at the name.
    if (IsWord(ps, Word::Property)) {
        Next(ps);
    }
    if (!IsName(ps)) {
        SkipToSemicolon(ps);
        return;
    }
    const std::uint32_t decl = Declare(ps, DeclKind::Property, ps.scope, visibility, flags);
    if (IsSym(ps, Symbol::LBracket)) {
        // Index parameters, as in "Items[I: Integer]: T", get their own scope and signature. The
        // scope is closed before the type and the accessors are read, so those are not looked up
        // among the parameters.
        const std::uint32_t params = OpenScope(ps, ScopeKind::Signature, decl);
        const std::uint32_t signature = AddSignature(ps, RoutineKind::Property);
        ps.model.declarations[decl].signature = signature;
        ps.model.declarations[decl].opens = params;
        ParseParameters(ps, signature, decl);
        CloseScope(ps, params);
    }
    if (Accept(ps, Symbol::Colon)) {
        const std::uint32_t type = ParseType(ps, decl);
        ps.model.declarations[decl].type = type;
    } else {
        // Without a type, as in "property Visible;", the property takes up one declared elsewhere,
        // and the flag tells that its missing type is not an error in the record.
        ps.model.declarations[decl].flags |= kRedeclared;
    }
    while (!AtEnd(ps)) {
        const std::size_t start = ps.at;
        const Word word = WordAt(ps);
        if (word == Word::Read || word == Word::Write) {
            Next(ps);
            if (IsName(ps)) {
                ParseDesignator(ps, Reach::Plain, kNone, RefContext::PropertyAccess);
            }
        } else if (word == Word::Stored) {
            Next(ps);
            // A lone name, ended by ";" or "default", is recorded as a property access like those
            // of "read" and "write". Anything longer is parsed as an expression.
            if (IsName(ps) && (IsSym(ps, Symbol::Semicolon, 1) || IsWord(ps, Word::Default, 1))) {
                Refer(ps, Reach::Plain, kNone, RefContext::PropertyAccess);
            } else if (StartsExpression(ps)) {
                ParseExpression(ps);
            }
        } else if (word == Word::Implements) {
            Next(ps);
            while (IsName(ps)) {
                ParseType(ps, kNone);
                if (!Accept(ps, Symbol::Comma)) {
                    break;
                }
            }
        } else if (word == Word::Index || word == Word::Default || word == Word::Dispid) {
            Next(ps);
            if (StartsExpression(ps)) {
                ParseExpression(ps);
            }
        } else if (word == Word::Nodefault || word == Word::Readonly || word == Word::Writeonly) {
            Next(ps);
        } else if (IsHintDirective(word)) {
            SkipHints(ps);
        } else {
            break;
        }
        if (ps.at == start) {
            break;
        }
    }
    // The loop below deals with what may follow the property's own ";", so it runs only when that
    // was taken. It asks for a ";" or, after a hint, a string behind the word, so that a following
    // member that merely has such a name, "Default: Integer", is not swallowed.
    if (!Accept(ps, Symbol::Semicolon)) {
        EndDeclaration(ps);
        return;
    }
    // "; default;" of an array property, hints after the semicolon.
    while ((IsWord(ps, Word::Default) && IsSym(ps, Symbol::Semicolon, 1)) ||
           (IsHintDirective(WordAt(ps)) &&
            (IsSym(ps, Symbol::Semicolon, 1) || Tok(ps, 1).kind == TokenKind::String))) {
        // A "default" after the semicolon makes this the type's default property. One before it,
        // as in "default 5", gives a value and is handled in the loop above without setting the
        // flag.
        if (IsWord(ps, Word::Default)) {
            ps.model.declarations[decl].flags |= kDefaultProperty;
        }
        Next(ps);
        SkipHints(ps);
        // The Next above may have taken "deprecated" itself, and SkipHints then no longer knows
        // that a message belongs to it, so the string is passed here.
        while (Tok(ps).kind == TokenKind::String) {
            Next(ps);
        }
        Accept(ps, Symbol::Semicolon);
    }
}

// Reads the local declarations and then the block. Nested routines come through ParseDeclaration
// and ParseRoutine back to this function. The first thing that is no declaration ends the loop; if
// it is neither "begin" nor "asm", no block is read and the caller goes on from there.
void ParseRoutineBody(Parser& ps) {
    while (!AtEnd(ps)) {
        const std::size_t start = ps.at;
        if (!ParseDeclaration(ps, Part::Routine) || ps.at == start) {
            break;
        }
    }
    if (IsWord(ps, Word::Begin) || IsWord(ps, Word::Asm)) {
        ParseBlock(ps);
        Accept(ps, Symbol::Semicolon);
    }
}

void ParseRoutine(Parser& ps, Part part, bool inType, Visibility visibility) {
    // Routines nest through ParseRoutineBody, so the recursion depth follows the input. Past the
    // limit the heading is skipped instead of descending further.
    DepthGuard guard(ps);
    if (guard.deep) {
        SkipToSemicolon(ps);
        return;
    }
    std::uint32_t flags = 0;
    if (Accept(ps, Word::Class)) {
        flags |= kClassMember;
    }
    if (Accept(ps, Word::Generic)) {
        flags |= kGeneric;
    }
    const RoutineKind kind = KindOf(WordAt(ps));
    // Mode and column are read while the parser is still at the routine word. DeclareResults needs
    // the mode at the heading, and BodyFollows compares later headings with this column.
    const CompilerMode mode = Tok(ps).mode;
    const std::uint32_t column = PlaceOf(ps.model.files, Tok(ps)).column;
    Next(ps);
    const std::uint32_t outer = ps.scope;
    // The scope is opened before the routine's name is known, because type parameters of the
    // qualifying names are put into it. Its owner is filled in once the declaration exists. Each
    // way out of the function from here on must close it.
    const std::uint32_t routine = OpenScope(ps, ScopeKind::Routine, kNone);

    // The qualifying names ("TOuter.TInner." of a method's body), each a reference.
    std::uint32_t qualifier = kNone;
    while (IsName(ps)) {
        // A name is a qualifier only when a dot and another name follow it, with "<...>" skipped:
        // in "TOuter.TInner.Run" the loop takes TOuter and TInner and leaves Run to be declared.
        // After an operator's dot any token will do, as the name may be a symbol, as in "TVec.+".
        const std::size_t past = PastTypeParameters(ps, 0);
        if (!IsSymbolToken(PeekFar(ps, past), Symbol::Dot) ||
            !(IsNameToken(PeekFar(ps, past + 1)) || kind == RoutineKind::Operator)) {
            break;
        }
        // The qualifying type is looked up from the surrounding scope, but its "<T>" belongs to
        // this routine, so the scope changes for Refer and changes back before ParseGenericParams.
        ps.scope = outer;
        qualifier = Refer(ps, qualifier == kNone ? Reach::Plain : Reach::AfterDot, qualifier,
                          RefContext::Type);
        ps.scope = routine;
        if (IsSym(ps, Symbol::Less)) {
            ParseGenericParams(ps, routine);
        }
        Accept(ps, Symbol::Dot);
    }
    if (IsResolutionClause(ps, inType, qualifier)) {
        ps.scope = routine;
        CloseScope(ps, routine);
        ParseResolutionClause(ps, qualifier, outer);
        return;
    }
    const bool named = kind == RoutineKind::Operator ? CanNameOperator(ps) : IsName(ps);
    if (!named) {
        CloseScope(ps, routine);
        SkipToSemicolon(ps);
        return;
    }
    const DeclKind declKind = inType || qualifier != kNone ? DeclKind::Method : DeclKind::Routine;
    // A qualified name marks the body of a method declared in a type, as opposed to the
    // declaration itself. Either way the declaration goes into outer and not into the routine's
    // own scope.
    const std::uint32_t declFlags = qualifier != kNone ? kMethodBody : 0u;
    const std::uint32_t decl = kind == RoutineKind::Operator
                                   ? DeclareOperator(ps, declKind, outer, visibility, declFlags)
                                   : Declare(ps, declKind, outer, visibility, declFlags);
    // Do not use this reference beyond the next lines: parsing the parameters may open scopes and
    // so move the storage it points into.
    Scope& scope = ps.model.scopes[routine];
    scope.owner = decl;
    scope.qualifier = qualifier;
    ps.model.declarations[decl].opens = routine;
    if (IsSym(ps, Symbol::Less)) {
        ParseGenericParams(ps, routine);
        flags |= kGeneric;
    }
    const std::uint32_t signature = AddSignature(ps, kind);
    ps.model.declarations[decl].signature = signature;
    const bool listed = IsSym(ps, Symbol::LParen);
    if (listed) {
        ParseParameters(ps, signature, decl);
    }
    std::uint32_t resultName = kNone;
    // An operator may name its result: in "operator + (a, b: T) r: T" the name r stands before the
    // colon. It is declared before the type is known, and the type is filled in after ParseType.
    if (kind == RoutineKind::Operator && IsName(ps) && IsSym(ps, Symbol::Colon, 1)) {
        resultName = Declare(ps, DeclKind::Result, routine);
        ps.model.declarations[resultName].owner = decl;
    }
    if (Accept(ps, Symbol::Colon)) {
        const std::uint32_t result = ParseType(ps, decl);
        ps.model.signatures[signature].result = result;
        if (resultName != kNone) {
            ps.model.declarations[resultName].type = result;
        }
    }
    ps.scope = outer;  // "message WM_X", "external LibName": names of the enclosing scope
    const RoutineDirectives directives = ParseRoutineDirectives(ps, inType);
    flags |= directives.flags;
    ps.scope = routine;
    // Headings in a type body or an interface have no body, nor have forward and external ones.
    // Elsewhere one is expected, except in a fragment, where nothing tells an interface from an
    // implementation and an unqualified heading has to be settled by BodyFollows.
    bool hasBody = !inType && part != Part::Interface && !directives.bodiless;
    if (hasBody && part == Part::Fragment && qualifier == kNone) {
        hasBody = BodyFollows(ps, column);  // a method's body has a body wherever it is
    }
    if (hasBody) {
        if (!listed) {
            // Says only that the heading with a body has no "(". That holds both for a routine
            // without parameters and for a method's body that leaves out the list given in its
            // type.
            flags |= kParamsOmitted;
        }
        DeclareResults(ps, decl, routine, kind, ps.model.signatures[signature].result, mode);
        // The flags are stored before the body so that they are in place while it is parsed. The
        // same OR after it covers routines without a body and changes nothing for the others.
        ps.model.declarations[decl].flags |= flags;
        ParseRoutineBody(ps);
    }
    ps.model.declarations[decl].flags |= flags;
    CloseScope(ps, routine);
    ps.scope = outer;
}

// Returns false without having taken a token when no declaration starts here, and the caller
// decides what that means: ParseRoutineBody goes on to look for a block, ParseModule tries a
// fragment piece or skips. The part decides whether variables are locals and whether routine
// headings may have bodies.
bool ParseDeclaration(Parser& ps, Part part) {
    switch (WordAt(ps)) {
        case Word::Const:
            ParseConstSection(ps, DeclKind::Const, Visibility::Default);
            return true;
        case Word::Resourcestring:
            ParseConstSection(ps, DeclKind::ResourceString, Visibility::Default);
            return true;
        case Word::Type:
            ParseTypeSection(ps, Visibility::Default);
            return true;
        case Word::Var:
            ParseVarSection(ps, part == Part::Routine ? DeclKind::Local : DeclKind::Var);
            return true;
        case Word::Threadvar:
            ParseVarSection(ps, part == Part::Routine ? DeclKind::Local : DeclKind::ThreadVar);
            return true;
        case Word::Label:
            ParseLabelSection(ps);
            return true;
        case Word::Exports:
            ParseExports(ps);
            return true;
        case Word::Uses:
            ParseUses(ps, UsesKind::Uses);
            return true;
        case Word::Property:
            // Without a name after it, "property" heads nothing here, and the token is left for
            // the caller.
            if (!IsName(ps, 1)) {
                return false;
            }
            // A unit's properties: one "property" may head several.
            do {
                ParseProperty(ps, Visibility::Default);
            } while (IsName(ps) && IsSym(ps, Symbol::Colon, 1) && !IsSectionWord(ps));
            return true;
        default:
            break;
    }
    if (StartsRoutine(ps)) {
        ParseRoutine(ps, part, false, Visibility::Default);
        return true;
    }
    if (IsSym(ps, Symbol::LBracket)) {
        SkipBracketGroup(ps);
        return true;
    }
    return false;
}

namespace {

ModuleKind HeadingKind(Word word) {
    switch (word) {
        case Word::Unit:
            return ModuleKind::Unit;
        case Word::Program:
            return ModuleKind::Program;
        case Word::Library:
            return ModuleKind::Library;
        case Word::Package:
            return ModuleKind::Package;
        default:
            return ModuleKind::Fragment;
    }
}

// "unit A.B.C;" "program P(input, output);" "library L;" "package P;"
void ParseHeading(Parser& ps) {
    Next(ps);
    if (IsName(ps)) {
        const Token first = Tok(ps);
        std::size_t last = 0;
        while (last + 2 < kLookahead && IsSym(ps, Symbol::Dot, last + 1) && IsName(ps, last + 2) &&
               Tok(ps, last + 2).file == first.file) {
            last += 2;
        }
        const Token lastToken = Tok(ps, last);
        // Declare takes just the first part of a dotted name. The loop passes the rest, and the
        // full text, "A.B.C", then replaces the name in both the declaration and its reference.
        // The dotted parts are measured as in ParseUses.
        const std::uint32_t decl = Declare(ps, DeclKind::Module, ps.scope);
        for (std::size_t k = 0; k < last; ++k) {
            Next(ps);
        }
        const std::string_view name = ps.model.files[first.file].text.substr(
            first.offset, lastToken.offset + lastToken.length - first.offset);
        ps.model.declarations[decl].name = name;
        ps.model.references[ps.lastDeclaring].name = name;
        ps.model.module = decl;
    }
    if (IsSym(ps, Symbol::LParen)) {
        // The names in "program P(input, output)" are passed without a record. Stopping at ";"
        // keeps an unclosed "(" from running beyond the heading.
        while (!AtEnd(ps) && !IsSym(ps, Symbol::RParen) && !IsSym(ps, Symbol::Semicolon)) {
            Next(ps);
        }
        Accept(ps, Symbol::RParen);
    }
    SkipHints(ps);
    EndDeclaration(ps);
}

// After "Name =" in a source without its section word: does a type follow, or a value?
bool TypeFollowsEquals(const Parser& ps, std::size_t at) {
    switch (WordAt(ps, at)) {
        case Word::Class:
        case Word::Object:
        case Word::Record:
        case Word::Interface:
        case Word::Dispinterface:
        case Word::Packed:
        case Word::Bitpacked:
        case Word::Array:
        case Word::Set:
        case Word::File:
        case Word::Procedure:
        case Word::Function:
        case Word::Specialize:
        case Word::Type:
        case Word::String:
        case Word::Cppclass:
        case Word::Objcclass:
        case Word::Objcprotocol:
        case Word::Objccategory:
            return true;
        case Word::Reference:
            return IsWord(ps, Word::To, at + 1);
        default:
            break;
    }
    if (IsSym(ps, Symbol::Caret, at)) {
        return true;
    }
    if (IsSym(ps, Symbol::LParen, at)) {  // an enum: "(a, b)", "(a = 1)"
        // The token after the first name separates an enum from a value in parentheses: "(a, b)"
        // is a type, "(a + b)" a constant.
        return IsName(ps, at + 1) &&
               (IsSym(ps, Symbol::Comma, at + 2) || IsSym(ps, Symbol::RParen, at + 2) ||
                IsSym(ps, Symbol::Equal, at + 2));
    }
    // An alias: "TFoo = TBar;", "TFoo = Unit.TBar;", "TFoo = TBar<T>;".
    return IsName(ps, at) &&
           (IsSym(ps, Symbol::Semicolon, at + 1) || IsSym(ps, Symbol::Less, at + 1) ||
            (IsSym(ps, Symbol::Dot, at + 1) && IsName(ps, at + 2) &&
             IsSym(ps, Symbol::Semicolon, at + 3)));
}

// What an include file alone holds at its top: declarations whose section word is in the
// file that includes it, or statements.
void ParseFragmentPiece(Parser& ps) {
    // The order matters: types and constants both start with a name and "=", so the type test has
    // to come first. "TFoo = class" is then a type, "Max = 10" a constant, "A, B: Integer"
    // variables, and "DoIt(3);" falls through to the statement.
    if (StartsTypeDeclaration(ps) &&
        (IsSym(ps, Symbol::Less, 1) || IsWord(ps, Word::Generic) || TypeFollowsEquals(ps, 2))) {
        ParseTypeDeclaration(ps, Visibility::Default);
    } else if (IsName(ps) && IsSym(ps, Symbol::Equal, 1)) {
        ParseConstDeclaration(ps, DeclKind::Const, Visibility::Default);
    } else if (StartsNameList(ps)) {
        ParseVariables(ps, DeclKind::Var, Visibility::Default, 0);
    } else {
        ParseStatement(ps);
        Accept(ps, Symbol::Semicolon);
    }
}

void ParseModule(Parser& ps) {
    // A heading word counts only where it is reserved in the token's mode; "package" is accepted
    // without that test. Any other start makes the source a fragment, such as an include file.
    const ModuleKind kind = IsReserved(WordAt(ps), Tok(ps).mode) || IsWord(ps, Word::Package)
                                ? HeadingKind(WordAt(ps))
                                : ModuleKind::Fragment;
    ps.model.moduleKind = kind;
    ps.scope = kNone;
    const ScopeKind rootKind = kind == ModuleKind::Unit       ? ScopeKind::UnitInterface
                               : kind == ModuleKind::Fragment ? ScopeKind::Fragment
                                                              : ScopeKind::Program;
    const std::uint32_t root = OpenScope(ps, rootKind, kNone);
    if (kind != ModuleKind::Fragment) {
        ParseHeading(ps);
    }
    Part part = kind == ModuleKind::Unit       ? Part::Interface
                : kind == ModuleKind::Fragment ? Part::Fragment
                                               : Part::Program;
    ps.inInterface = kind == ModuleKind::Unit;
    std::uint32_t implementation = kNone;
    while (!AtEnd(ps) && !ps.finished) {
        const std::size_t start = ps.at;
        const Word word = WordAt(ps);
        const bool reserved = IsReserved(word, Tok(ps).mode);
        if (word == Word::Interface && reserved) {
            Next(ps);
            part = Part::Interface;
            ps.inInterface = true;
        } else if (word == Word::Implementation && reserved) {
            // Only the first "implementation" fixes the end of the interface. The counts are taken
            // before the implementation scope is opened, so that scope is not counted as part of
            // the interface.
            if (!ps.model.hasInterfaceEnd) {
                ps.model.hasInterfaceEnd = true;
                ps.model.interfaceEnd = PartEndOf(ps.model);
            }
            Next(ps);
            ps.inInterface = false;
            part = Part::Implementation;
            // A repeated "implementation" opens no second scope. For the first, ps.scope is set to
            // root so that the new scope is opened from the interface's, whose names the
            // implementation can use.
            if (implementation == kNone) {
                ps.scope = root;
                implementation = OpenScope(ps, ScopeKind::UnitImplementation, kNone);
            }
        } else if ((word == Word::Initialization || word == Word::Finalization) && reserved) {
            Next(ps);
            ps.inInterface = false;
            ParseStatementList(ps, Word::Initialization, Word::Finalization);
        } else if (word == Word::Begin) {
            Next(ps);
            ps.inInterface = false;
            ParseStatementList(ps);
        } else if (word == Word::End) {
            // Only "end" followed by a dot finishes the module, and what stands after it is not
            // parsed. A stray "end" is stepped over, so that declarations after it are still read.
            if (IsSym(ps, Symbol::Dot, 1)) {
                Next(ps);
                Next(ps);
                ps.finished = true;
                break;
            }
            SkipOne(ps);
        } else if (kind == ModuleKind::Package &&
                   (word == Word::Requires || word == Word::Contains)) {
            ParseUses(ps, word == Word::Requires ? UsesKind::Requires : UsesKind::Contains);
        } else if (!ParseDeclaration(ps, part) && part == Part::Fragment) {
            ParseFragmentPiece(ps);
        }
        // Nothing was taken in this round, so the text is skipped up to a semicolon. If that does
        // not move the parser either, one token is dropped. This keeps the loop advancing on
        // whatever input it meets.
        if (ps.at == start) {
            SkipToSemicolon(ps);
            if (ps.at == start) {
                SkipOne(ps);
            }
        }
    }
    // The implementation scope was opened inside the root, so it is closed first. ps.scope is set
    // explicitly, since the statement and recovery paths above do not set it.
    if (implementation != kNone) {
        ps.scope = implementation;
        CloseScope(ps, implementation);
    }
    CloseScope(ps, root);
}

}  // namespace

}  // namespace parser

// Results of an earlier parse are reset here, so one model can be filled again and again. The
// tokens and files are handed to StartLex instead of being cleared with the rest.
void ParseSource(std::string_view text, const ParseOptions& options, SourceModel& model) {
    model.moduleKind = ModuleKind::Fragment;
    model.module = kNone;
    model.hasInterfaceEnd = false;
    model.interfaceEnd = {};
    model.scopes.clear();
    model.declarations.clear();
    model.types.clear();
    model.signatures.clear();
    model.references.clear();
    model.arguments.clear();
    model.uses.clear();
    model.lists.clear();
    model.recoveries.clear();
    // A copy, because directives in the text change the state while it is read, and options must
    // stay as given for the next source. It is declared before lex and so outlives it.
    ConditionalState conditions = options.conditions;
    // The tokens are read as the parse comes to them: model.tokens holds a window of them.
    const LexStream lex = StartLex(text, conditions, options.lex, model.tokens, model.files);
    parser::Parser ps{model};
    ps.lex = lex.get();
    // Fills the window before the first look at a token: the parser may look kLookahead tokens
    // past the current one, which makes kLookahead + 1 in all. The next line reads ps.code[0] and
    // depends on this.
    parser::ReadMoreCode(ps, parser::kLookahead + 1);
    parser::NoteInactive(ps, 0, ps.code[0]);
    parser::ParseModule(ps);
}

SourceModel ParseSource(std::string_view text, const ParseOptions& options) {
    SourceModel model;
    ParseSource(text, options, model);
    return model;
}

}  // namespace codeglow::pascal
