// Statements and expressions: every name they use, with how it is reached and what follows
// it, and the scopes statements open (with, on E: do, Delphi's inline variables).

#include "pascal/parser_core.h"

#include <span>

#include "codeglow/ascii_case.h"

namespace codeglow::pascal::parser {

namespace {

// Tells whether ParseExpression goes on with another term after the current token. ">=" and ">>"
// are covered by Greater, since they arrive as two tokens and PassOperator joins them. ":=", "..",
// ":" and "," are left out, so an expression ends before them and the caller can test for them.
// "not" and "@" are prefixes, which ParseExpression takes before a term.
bool IsBinaryOperator(const Parser& ps) {
    const Token& token = Tok(ps);
    if (token.kind == TokenKind::Symbol) {
        switch (static_cast<Symbol>(token.code)) {
            case Symbol::Plus:
            case Symbol::Minus:
            case Symbol::Star:
            case Symbol::Slash:
            case Symbol::Equal:
            case Symbol::NotEqual:
            case Symbol::Less:
            case Symbol::LessEqual:
            case Symbol::Greater:
            case Symbol::Power:
            case Symbol::ShiftLeft:
            case Symbol::SymmetricDifference:
                return true;
            default:
                return false;
        }
    }
    switch (WordAt(ps)) {
        case Word::And:
        case Word::Or:
        case Word::Xor:
        case Word::Div:
        case Word::Mod:
        case Word::Shl:
        case Word::Shr:
        case Word::In:
        case Word::Is:
        case Word::As:
            return true;
        default:
            return false;
    }
}

// Passes a binary operator; ">=" and ">>" come as two touching tokens.
void PassOperator(Parser& ps) {
    // Decided before the first Next, since it looks at the current token and the one after it. In
    // "a >= b" both tokens must go: a leftover "=" would stand where ParsePrimary wants a term,
    // and the expression would end before b.
    const bool pairs = IsSym(ps, Symbol::Greater) &&
                       (IsSym(ps, Symbol::Equal, 1) || IsSym(ps, Symbol::Greater, 1)) &&
                       Adjacent(Tok(ps), Tok(ps, 1));
    Next(ps);
    if (pairs) {
        Next(ps);
    }
}

// A plain "=" is not here: it is a comparison, which ParseExpression has already passed as a
// binary operator by the time this is asked.
bool IsAssignment(const Parser& ps) {
    return IsSym(ps, Symbol::Assign) || IsSym(ps, Symbol::PlusAssign) ||
           IsSym(ps, Symbol::MinusAssign) || IsSym(ps, Symbol::StarAssign) ||
           IsSym(ps, Symbol::SlashAssign);
}

// In Delphi modes "Name<" starts type arguments when a matching ">" follows over names,
// dots and commas only, and what comes after it can follow a designator.
bool TypeArgumentsAhead(Parser& ps) {
    // Only peeks, so a refusal leaves "<" to be read as a comparison. In "TList<Integer>.Create"
    // the "<" makes nesting 1, Integer passes, ">" brings it back to 0 and the "." after it
    // settles for type arguments. In "a < b + c" the "+" refuses. A list that does not close
    // within 32 tokens counts as a comparison.
    int nesting = 0;
    for (std::size_t k = 0; k < 32; ++k) {
        const Token token = PeekFar(ps, k);
        if (token.kind == TokenKind::Symbol) {
            const auto symbol = static_cast<Symbol>(token.code);
            if (symbol == Symbol::Less) {
                ++nesting;
            } else if (symbol == Symbol::Greater) {
                if (--nesting == 0) {
                    const Token after = PeekFar(ps, k + 1);
                    // A name, number or string after the closing ">" is the right operand of a
                    // comparison, as c in "a < b > c".
                    if (after.kind != TokenKind::Symbol) {
                        return false;
                    }
                    switch (static_cast<Symbol>(after.code)) {
                        case Symbol::Dot:
                        case Symbol::LParen:
                        case Symbol::RParen:
                        case Symbol::Semicolon:
                        case Symbol::Comma:
                        case Symbol::RBracket:
                            return true;
                        default:
                            return false;
                    }
                }
            } else if (symbol != Symbol::Dot && symbol != Symbol::Comma) {
                return false;
            }
        } else if (token.kind == TokenKind::Identifier || token.kind == TokenKind::Keyword) {
            const auto word = static_cast<Word>(token.code);
            // "string" is reserved yet a valid type argument, as in "TList<string>"; another
            // reserved word, such as "then" in "if a < b then", shows that this was a comparison.
            if (IsReserved(word, token.mode) && word != Word::String) {
                return false;
            }
        } else {
            return false;
        }
    }
    return false;
}

// New(PFoo, Init(...)) and Dispose(Foo, Done): the constructor or destructor named second
// is a member of the object the first argument points to, as if written after a dot.
void ReachThroughNewOrDispose(Parser& ps, std::uint32_t reference,
                              std::span<const Argument> arguments) {
    // Runs once the arguments are parsed, because both names must already be in the model. The
    // size is checked before the elements are indexed, and both kind and reference are checked
    // because a summary may lack a name.
    const Reference& call = ps.model.references[reference];
    if (call.reach != Reach::Plain || call.base != kNone || arguments.size() < 2 ||
        (!EqualsIgnoringAsciiCase(call.name, "New") &&
         !EqualsIgnoringAsciiCase(call.name, "Dispose")) ||
        arguments[0].kind != ArgumentKind::Reference || arguments[0].reference == kNone ||
        arguments[1].kind != ArgumentKind::Reference || arguments[1].reference == kNone) {
        return;
    }
    Reference& member = ps.model.references[arguments[1].reference];
    // Only a second argument that is a single unqualified name is changed. In "New(P, Init(3))"
    // Init becomes AfterDot with base P, while in "New(P, Q.Init)" the last name already has its
    // own base and stays as it is.
    if (member.reach == Reach::Plain && member.base == kNone) {
        member.reach = Reach::AfterDot;
        member.base = arguments[0].reference;
    }
}

// "(args)" after a name: each argument summarised; the first call's arguments go to the
// reference.
void ParseArguments(Parser& ps, std::uint32_t reference) {
    Next(ps);
    // argumentStack is shared by nested calls: each one works above its own mark and cuts the
    // stack back to it before returning. For "F(a, G(b, c))" with empty lists, G copies b and c to
    // model.arguments 0 and 1, then F copies a and G to 2 and 3. So the arguments of one call are
    // contiguous, with those of inner calls before them.
    const std::size_t mark = ps.argumentStack.size();
    while (!AtEnd(ps) && !Accept(ps, Symbol::RParen)) {
        const std::size_t start = ps.at;
        const ExprInfo info = ParseExpression(ps);
        ps.argumentStack.push_back(
            {info.kind,
             (info.kind == ArgumentKind::String || info.kind == ArgumentKind::Char) &&
                 info.ansiStrings,
             info.reference, info.text});
        // The widths are parsed for the names they use but are not pushed: "Write(x:8:2)" has one
        // argument.
        while (Accept(ps, Symbol::Colon)) {  // Write's field widths
            ParseExpression(ps);
        }
        if (Accept(ps, Symbol::Comma)) {
            continue;
        }
        if (Accept(ps, Symbol::RParen)) {
            break;
        }
        // The list lost its ")". The word or semicolon found is left unread, so that the enclosing
        // statement can still end or go on with it.
        if (IsSym(ps, Symbol::Semicolon) || IsWord(ps, Word::End) || IsSectionWord(ps) ||
            IsWord(ps, Word::Then) || IsWord(ps, Word::Do) || IsWord(ps, Word::Else)) {
            NoteLost(ps);
            break;
        }
        if (ps.at == start || !Accept(ps, Symbol::Comma)) {
            // Passing a token that fits nowhere in the list guarantees that the loop moves on.
            SkipOne(ps);
        }
    }
    // With no name to attach them to, the summaries are dropped; the references found inside the
    // arguments stay in the model.
    if (reference == kNone) {
        ps.argumentStack.resize(mark);
        return;
    }
    const std::size_t count = ps.argumentStack.size() - mark;
    ReachThroughNewOrDispose(ps, reference,
                             std::span<const Argument>(ps.argumentStack).subspan(mark, count));
    // Taken only now, after the arguments: parsing them appends to model.references, which may
    // move its elements, so a C++ reference from before the loop could dangle. Until then only the
    // index is held.
    Reference& ref = ps.model.references[reference];
    // In "f(1)(2)" the second call finds firstArgument set and adds only its kCall, so the record
    // keeps the arguments of the first. For "f()" firstArgument is set with a count of 0, which
    // tells an empty list from no call at all (kNone).
    if (ref.firstArgument == kNone) {
        ref.firstArgument = static_cast<std::uint32_t>(ps.model.arguments.size());
        ref.argumentCount = static_cast<std::uint16_t>(count < 0xffff ? count : 0xffff);
        ps.model.arguments.insert(ps.model.arguments.end(),
                                  ps.argumentStack.begin() + static_cast<std::ptrdiff_t>(mark),
                                  ps.argumentStack.end());
    }
    ps.argumentStack.resize(mark);
    AddPostfix(ps, reference, kCall);
}

// "[i, j]" after a name.
void ParseIndex(Parser& ps, std::uint32_t reference) {
    // "a[i, j]" adds one kIndex and "a[i][j]" two, one for each pair of brackets. The index
    // expressions are parsed for their names and not summarised. A missing "]" is tolerated and
    // the parse goes on from where it is.
    Next(ps);
    while (!AtEnd(ps)) {
        ParseExpression(ps);
        if (Accept(ps, Symbol::Colon)) {  // Mem[segment:offset]
            ParseExpression(ps);
        }
        if (!Accept(ps, Symbol::Comma)) {
            break;
        }
    }
    Accept(ps, Symbol::RBracket);
    if (reference != kNone) {
        AddPostfix(ps, reference, kIndex);
    }
}

// The postfix chain after what reference names (kNone: an expression that is not a name).
std::uint32_t ParsePostfix(Parser& ps, std::uint32_t reference, RefContext context, bool generics) {
    // Operators gather on the current name until a dot makes the next name current, with the old
    // one as its base. For "a.b(1)[2]^.c", b has base a and the postfix Call, Index, Deref (1 +
    // 2*4 + 3*16 = 57), c has base b, and c is returned. Callers rely on getting the last name,
    // for instance to flag an assignment's target.
    while (!AtEnd(ps)) {
        if (IsSym(ps, Symbol::Less) && reference != kNone &&
            (generics || (IsDelphiMode(Tok(ps).mode) && TypeArgumentsAhead(ps)))) {
            std::uint32_t count = 0;
            ParseTypeArguments(ps, count);
            // Looked up by index after ParseTypeArguments, which can add references and so move
            // the vector's elements. The count is capped at 255 to fit its field.
            Reference& ref = ps.model.references[reference];
            ref.flags |= kSpecialized;
            ref.typeArgumentCount = static_cast<std::uint8_t>(count < 255 ? count : 255);
        } else if (IsSym(ps, Symbol::LParen)) {
            ParseArguments(ps, reference);
        } else if (IsSym(ps, Symbol::LBracket)) {
            ParseIndex(ps, reference);
        } else if (IsSym(ps, Symbol::Caret)) {
            Next(ps);
            if (reference != kNone) {
                AddPostfix(ps, reference, kDeref);
            }
        } else if (IsSym(ps, Symbol::Dot) && IsWord(ps, Word::Specialize, 1) && IsName(ps, 2)) {
            Next(ps);  // "TValue.specialize From<Integer>"
            Next(ps);
            reference = Refer(ps, Reach::AfterDot, reference, context);
            // From here on "<" opens type arguments without the lookahead, which outside the
            // Delphi modes is the only way it can. This branch comes before the plain dot so that
            // "specialize" is not recorded as the member; without a name after it, it is left to
            // that branch.
            generics = true;
        } else if (IsSym(ps, Symbol::Dot) && IsName(ps, 1)) {
            Next(ps);
            reference = Refer(ps, Reach::AfterDot, reference, context);
        } else {
            break;
        }
    }
    return reference;
}

// Meant for the first token of a run that has a single part. #13 and the "^" of ^M are characters,
// so is a quoted text of three bytes such as 'a', and '''' is the quote itself. The empty '' has
// two bytes and is a string; a quoted character that takes several bytes in the source counts as a
// string too.
bool IsCharLiteral(std::string_view text) {
    return text.starts_with('#') || text == "^" || text.size() == 3 || text == "''''";
}

// A ^X control character at the current "^", touching its letter.
bool AtControlCharacter(const Parser& ps) {
    // The length and adjacency tests keep "^" before a longer name, or with a space after it, from
    // being read as a control character.
    return IsSym(ps, Symbol::Caret) && Tok(ps, 1).kind != TokenKind::End &&
           Tok(ps, 1).length == 1 && Adjacent(Tok(ps), Tok(ps, 1));
}

// A run of string literals, #13 codes and ^M control characters, with no gap between
// them ("'a'#13#10'b'", "^C'text'").
ExprInfo ParseLiteralString(Parser& ps) {
    ExprInfo info;
    // Text and flags come from the first token and must be read before the loop passes it. A run
    // with more than one part, such as ^C'text', is a String even though its first token alone
    // would pass for a character.
    info.text = TextOf(ps, Tok(ps));
    info.ansiStrings = (Tok(ps).flags & kTokenAnsiStrings) != 0;
    std::size_t parts = 0;
    while (!AtEnd(ps)) {
        if (Tok(ps).kind == TokenKind::String) {
            Next(ps);
        } else if (AtControlCharacter(ps)) {
            Next(ps);
            Next(ps);
        } else {
            break;
        }
        ++parts;
        // A gap ends the run, so a literal standing apart is not joined to this one.
        if (!Adjacent(Previous(ps), Tok(ps))) {
            break;
        }
    }
    info.kind = parts == 1 && IsCharLiteral(info.text) ? ArgumentKind::Char : ArgumentKind::String;
    return info;
}

ExprInfo ParseNumber(Parser& ps) {
    ExprInfo info;
    info.text = TextOf(ps, Tok(ps));
    // The prefix is tested first because E is also a hexadecimal digit: $1E is an Integer, while
    // 1e3 and 1.5 are Real.
    const bool based =
        !info.text.empty() && (info.text[0] == '$' || info.text[0] == '%' || info.text[0] == '&');
    const bool real = !based && info.text.find_first_of(".eE") != std::string_view::npos;
    info.kind = real ? ArgumentKind::Real : ArgumentKind::Integer;
    Next(ps);
    return info;
}

// "(X: 1; Y: 2)" of a record constant, at the name after "(".
// A macro standing for fields of a record constant: "(MACRO_FIELDS; X: 1)".
bool IsFieldsMacro(const Parser& ps) {
    // A macro name here has no ":" after it, so the usual test for a field would miss it. The ";"
    // or ")" after it shows that it stands for whole fields and is not the start of an expression.
    return (Tok(ps).flags & kTokenMacro) != 0 &&
           (IsSym(ps, Symbol::Semicolon, 1) || IsSym(ps, Symbol::RParen, 1));
}

void ParseRecordConstant(Parser& ps) {
    while (!AtEnd(ps)) {
        if (IsFieldsMacro(ps)) {
            Next(ps);
        } else if (IsName(ps) && IsSym(ps, Symbol::Colon, 1)) {
            const std::uint32_t field =
                Refer(ps, Reach::Plain, ps.initialized, RefContext::RecordField);
            Next(ps);
            // ps.initialized is the base given to field names, so it is switched to this field for
            // its value and then put back. In "(P: (X: 1; Y: 2); Q: 3)" X and Y get base P, and Q
            // gets the same base as P. Without the restore Q would be recorded as a field of P.
            // kInitializer is passed on so that the inner parentheses are read as a record
            // constant too.
            const std::uint32_t outer = ps.initialized;
            ps.initialized = field;
            ParseExpression(ps, kInitializer);
            ps.initialized = outer;
        } else {
            break;
        }
        if (!Accept(ps, Symbol::Semicolon)) {
            break;
        }
    }
}

// The flags go on to each item, so in an array of records "((X: 1), (X: 2))" the inner parentheses
// are still recognised as record constants. A lone item without postfix keeps its summary: "(5)"
// is an Integer and "(x)" a Reference.
ExprInfo ParseParenthesized(Parser& ps, unsigned flags) {
    Next(ps);
    ExprInfo inner;
    std::size_t items = 0;
    if ((flags & kInitializer) != 0 &&
        ((IsName(ps) && IsSym(ps, Symbol::Colon, 1)) || IsFieldsMacro(ps))) {
        ParseRecordConstant(ps);
        // Any count other than 1 does here: it keeps the empty inner from being taken for a lone
        // item.
        items = 2;
    } else {
        while (!AtEnd(ps) && !IsSym(ps, Symbol::RParen)) {
            const std::size_t start = ps.at;
            inner = ParseExpression(ps, flags);
            ++items;
            if (!Accept(ps, Symbol::Comma) || ps.at == start) {
                break;
            }
        }
    }
    Accept(ps, Symbol::RParen);
    const bool postfix = IsSym(ps, Symbol::Dot) || IsSym(ps, Symbol::Caret) ||
                         IsSym(ps, Symbol::LBracket) || IsSym(ps, Symbol::LParen);
    // "(PDisplay(d))^.fd" is "PDisplay(d)^.fd": what follows a lone designator in
    // parentheses goes on from its last name.
    const bool designator =
        items == 1 && inner.kind == ArgumentKind::Reference && inner.reference != kNone;
    if (postfix) {
        // In "(a + b)^.fd" the inner kind is not Reference, so fd gets no base. In "(X as T).Foo"
        // ParseExpression has returned T, flagged kAsTarget, so Foo gets base T.
        const std::uint32_t last =
            ParsePostfix(ps, designator ? inner.reference : kNone, RefContext::Code, false);
        if (designator) {
            inner.reference = last;
            return inner;
        }
    }
    if (items == 1 && !postfix) {
        return inner;
    }
    return {};
}

// The elements are parsed for their names only, with ranges as in "[1..5, a]"; the caller learns
// just that this was a set, also for "[]".
ExprInfo ParseSet(Parser& ps) {
    Next(ps);
    while (!AtEnd(ps) && !IsSym(ps, Symbol::RBracket)) {
        const std::size_t start = ps.at;
        ParseExpression(ps);
        if (Accept(ps, Symbol::DotDot)) {
            ParseExpression(ps);
        }
        if (!Accept(ps, Symbol::Comma) || ps.at == start) {
            break;
        }
    }
    Accept(ps, Symbol::RBracket);
    ExprInfo info;
    info.kind = ArgumentKind::Set;
    return info;
}

// A routine written inside an expression (Delphi's anonymous methods).
void ParseAnonymousRoutine(Parser& ps) {
    const RoutineKind kind =
        IsWord(ps, Word::Function) ? RoutineKind::Function : RoutineKind::Procedure;
    // Read before Next, while the current token is still the routine's keyword. The scope is
    // opened before the parameters so that they, Result and the locals are declared in it; it has
    // no owner, as the routine has no declaration. For the same reason only Result is declared,
    // with no routine name as a second result variable.
    const CompilerMode mode = Tok(ps).mode;
    Next(ps);
    const std::uint32_t scope = OpenScope(ps, ScopeKind::Routine, kNone);
    const std::uint32_t signature = AddSignature(ps, kind);
    if (IsSym(ps, Symbol::LParen)) {
        ParseParameters(ps, signature, kNone);
    }
    if (Accept(ps, Symbol::Colon)) {
        const std::uint32_t result = ParseType(ps, kNone);
        ps.model.signatures[signature].result = result;
        if (HasResultVariable(mode)) {
            const std::uint32_t decl = DeclareImplicit(ps, "Result", DeclKind::Result, scope, 0);
            ps.model.declarations[decl].type = result;
        }
    }
    while (!AtEnd(ps)) {
        const std::size_t start = ps.at;
        // Local declarations are read until one is refused or nothing is consumed; the second test
        // keeps the loop from standing still.
        if (!ParseDeclaration(ps, Part::Routine) || ps.at == start) {
            break;
        }
    }
    if (IsWord(ps, Word::Begin) || IsWord(ps, Word::Asm)) {
        ParseBlock(ps);
    }
    CloseScope(ps, scope);
}

// Leaves ps.at unchanged when the token cannot begin a term. ParseExpression relies on that to
// end, so a new case must either consume something or return untouched.
ExprInfo ParsePrimary(Parser& ps, unsigned flags) {
    const Token& token = Tok(ps);
    ExprInfo info;
    switch (token.kind) {
        case TokenKind::Number:
            return ParseNumber(ps);
        case TokenKind::String:
            return ParseLiteralString(ps);
        case TokenKind::Symbol:
            switch (static_cast<Symbol>(token.code)) {
                case Symbol::LParen:
                    return ParseParenthesized(ps, flags);
                case Symbol::LBracket:
                    return ParseSet(ps);
                case Symbol::Caret:
                    // ^M: a control character, in older code.
                    if (AtControlCharacter(ps)) {
                        return ParseLiteralString(ps);
                    }
                    return info;
                default:
                    return info;
            }
        case TokenKind::Identifier:
        case TokenKind::Keyword:
            break;
        default:
            return info;
    }
    switch (WordAt(ps)) {
        case Word::Nil:
            Next(ps);
            info.kind = ArgumentKind::Nil;
            return info;
        case Word::Inherited:
            // Without a name after it, the word itself is recorded as the reference. Otherwise the
            // word is passed and the name after it begins a designator looked up in the ancestors.
            if (!IsName(ps, 1)) {
                Refer(ps, Reach::BareInherited, kNone, RefContext::Code);
                return info;
            }
            Next(ps);
            info.reference = ParseDesignator(ps, Reach::AfterInherited, kNone, RefContext::Code);
            return info;
        case Word::Specialize:
            Next(ps);
            if (IsName(ps)) {
                const std::uint32_t ref = Refer(ps, Reach::Plain, kNone, RefContext::Code);
                info.reference = ParsePostfix(ps, ref, RefContext::Code, true);
                info.kind = ArgumentKind::Reference;
            }
            return info;
        case Word::Procedure:
        case Word::Function:
            ParseAnonymousRoutine(ps);
            return info;
        case Word::String:
        case Word::File:
            // A type as a value: "string(p)", "SizeOf(file)".
            Next(ps);
            // Parsed with no reference, so the names inside the parentheses are recorded but no
            // call is noted for the type word.
            if (IsSym(ps, Symbol::LParen)) {
                ParsePostfix(ps, kNone, RefContext::Code, false);
            }
            return info;
        default:
            break;
    }
    if (!IsName(ps)) {
        return info;
    }
    info.reference = ParseDesignator(ps, Reach::Plain, kNone, RefContext::Code);
    info.kind = ArgumentKind::Reference;
    return info;
}

// The block scopes a statement list opened (Delphi's inline variables) end with it.
void CloseBlocks(Parser& ps, std::uint32_t entry) {
    // Successive inline variables nest: in "var a := 1; var b := a;" the block of b lies inside
    // that of a, so they are closed from the innermost out. Parents have lower indices than their
    // children, hence the comparison with entry. Scopes of other kinds are not closed here.
    while (ps.scope != entry && ps.scope != kNone && ps.scope > entry &&
           ps.model.scopes[ps.scope].kind == ScopeKind::Block) {
        CloseScope(ps, ps.scope);
    }
    ps.scope = entry;
}

// "var a, b: T := x;" or "const C = 1;" in a Delphi statement list: the rest of the list
// is the scope of what it declares.
void ParseInlineDeclaration(Parser& ps) {
    const bool constant = IsWord(ps, Word::Const);
    Next(ps);
    // The block stays open when this function returns, and CloseBlocks ends it with the enclosing
    // list. References before the declaration keep the outer scope and those after it get the
    // block. The type and the initial value are read with the block open as well.
    const std::uint32_t block = OpenScope(ps, ScopeKind::Block, kNone);
    // Names from mark upwards belong to this declaration, so for "var a, b: T" ParseTypeOfNames is
    // handed the start of both.
    const std::size_t mark = ps.listStack.size();
    while (IsName(ps)) {
        ps.listStack.push_back(Declare(ps, constant ? DeclKind::Const : DeclKind::Local, block,
                                       Visibility::Default, kNotFpc));
        if (!Accept(ps, Symbol::Comma)) {
            break;
        }
    }
    ParseTypeOfNames(ps, mark);
    if (Accept(ps, Symbol::Assign) || Accept(ps, Symbol::Equal)) {
        ParseExpression(ps);
    }
}

void ParseCase(Parser& ps) {
    Next(ps);
    ParseExpression(ps);
    Accept(ps, Word::Of);
    while (!AtEnd(ps) && !IsWord(ps, Word::End)) {
        if (Accept(ps, Word::Else) || Accept(ps, Word::Otherwise)) {
            // The else part is a statement list that runs up to the case's own "end", so no more
            // labels can follow it.
            ParseStatementList(ps);
            break;
        }
        const std::size_t start = ps.at;
        // Reads the labels of one branch, as in "1, 3..5:". ParseExpression stops at ".." and ":",
        // which are not operators, so both can be tested here.
        while (!AtEnd(ps)) {
            const std::size_t label = ps.at;
            ParseExpression(ps);
            if (Accept(ps, Symbol::DotDot)) {
                ParseExpression(ps);
            }
            if (!Accept(ps, Symbol::Comma) || ps.at == label) {
                break;
            }
        }
        if (Accept(ps, Symbol::Colon)) {
            ParseStatement(ps);
        }
        while (Accept(ps, Symbol::Semicolon)) {
        }
        // Nothing was consumed. A section word means the case lost its "end", and it is left for
        // the caller; another token is skipped so that the loop moves on.
        if (ps.at == start) {
            if (IsSectionWord(ps)) {
                NoteLost(ps);
                return;
            }
            SkipOne(ps);
        }
    }
    Accept(ps, Word::End);
}

void ParseFor(Parser& ps) {
    Next(ps);
    std::uint32_t block = kNone;
    if (IsWord(ps, Word::Var) && IsName(ps, 1)) {
        Next(ps);
        // Opened before the bounds and closed after the body, so the loop variable is visible in
        // the loop and not after it.
        block = OpenScope(ps, ScopeKind::Block, kNone);
        const std::uint32_t decl =
            Declare(ps, DeclKind::ForVar, block, Visibility::Default, kNotFpc);
        if (Accept(ps, Symbol::Colon)) {
            const std::uint32_t type = ParseType(ps, decl);
            ps.model.declarations[decl].type = type;
        }
    } else if (IsName(ps)) {
        // Read as a designator and not as an expression, because "in" is also a binary operator:
        // ParseExpression would take "x in List" whole and leave no "in" for the test below.
        ParseDesignator(ps, Reach::Plain, kNone, RefContext::Code);
    }
    if (Accept(ps, Symbol::Assign)) {
        ParseExpression(ps);
        if (Accept(ps, Word::To) || Accept(ps, Word::Downto)) {
            ParseExpression(ps);
        }
    } else if (Accept(ps, Word::In)) {
        ParseExpression(ps);
    }
    if (Accept(ps, Word::Do)) {
        ParseStatement(ps);
    }
    if (block != kNone) {
        CloseScope(ps, block);
    }
}

// "with A, B do S": one scope for each expression, B's inside A's.
void ParseWith(Parser& ps) {
    Next(ps);
    const std::uint32_t entry = ps.scope;
    while (!AtEnd(ps)) {
        const std::size_t start = ps.at;
        // Each subject is parsed before its own scope opens but inside those of the subjects
        // before it, so in "with A, B do" B can be a member of A while A is looked up outside. The
        // kind is tested as well as the reference, since a compound expression may still carry the
        // reference of its first term.
        const ExprInfo subject = ParseExpression(ps);
        const std::uint32_t scope = OpenScope(ps, ScopeKind::With, kNone);
        ps.model.scopes[scope].subject =
            subject.kind == ArgumentKind::Reference ? subject.reference : kNone;
        if (!Accept(ps, Symbol::Comma) || ps.at == start) {
            break;
        }
    }
    if (Accept(ps, Word::Do)) {
        ParseStatement(ps);
    }
    // Closes one scope for each subject, innermost first, until the scope the statement began in
    // is current again.
    while (ps.scope != entry && ps.scope != kNone && ps.scope > entry) {
        CloseScope(ps, ps.scope);
    }
    ps.scope = entry;
}

// "on E: EError do S" handlers, and the "else" after them.
void ParseHandlers(Parser& ps) {
    while (Accept(ps, Word::On)) {
        std::uint32_t handler = kNone;
        const std::uint32_t outer = ps.scope;
        if (IsName(ps) && IsSym(ps, Symbol::Colon, 1)) {
            handler = OpenScope(ps, ScopeKind::ExceptHandler, kNone);
            const std::uint32_t decl = Declare(ps, DeclKind::ExceptionVar, handler);
            ps.model.scopes[handler].owner = decl;
            Next(ps);
            // The type is read in the outer scope, so that its name is not looked up among the
            // handler's own and found to be the variable. The handler's scope is then made current
            // again for the statement.
            ps.scope = outer;
            const std::uint32_t type = ParseType(ps, decl);
            ps.scope = handler;
            ps.model.declarations[decl].type = type;
        } else if (IsName(ps)) {
            ParseType(ps, kNone);
        }
        if (Accept(ps, Word::Do)) {
            ParseStatement(ps);
        }
        // Closed before the next "on", so each exception variable is visible in its own handler
        // only.
        if (handler != kNone) {
            CloseScope(ps, handler);
        }
        while (Accept(ps, Symbol::Semicolon)) {
        }
    }
    if (Accept(ps, Word::Else)) {
        ParseStatementList(ps);
    }
}

void ParseTry(Parser& ps) {
    Next(ps);
    ParseStatementList(ps, Word::Except, Word::Finally);
    if (Accept(ps, Word::Except)) {
        // "on" right after "except" chooses handlers; otherwise the part is an ordinary statement
        // list. A nested try takes its own "end" inside ParseStatement, so the "end" accepted
        // below is this one's.
        if (IsWord(ps, Word::On)) {
            ParseHandlers(ps);
        } else {
            ParseStatementList(ps);
        }
    } else if (Accept(ps, Word::Finally)) {
        ParseStatementList(ps);
    }
    Accept(ps, Word::End);
}

// An asm block: what the highlighter does not colour as asm is passed over too.
void ParseAsm(Parser& ps) {
    Next(ps);
    while (!AtEnd(ps) && !IsWord(ps, Word::End)) {
        Next(ps);
    }
    Accept(ps, Word::End);
    if (IsSym(ps, Symbol::LBracket)) {  // the registers it changes: end ['eax', 'ecx']
        // A semicolon also stops this loop, so a list without its "]" does not swallow the
        // statements after it.
        while (!AtEnd(ps) && !Accept(ps, Symbol::RBracket) && !IsSym(ps, Symbol::Semicolon)) {
            Next(ps);
        }
    }
}

// "try" and "raise" are statements even where the mode does not reserve them (a file
// read without the directive that sets its mode), unless what follows makes them a name.
bool UsedAsName(const Parser& ps) {
    // "(" is not in the list: "raise (E)" is a raise statement, and a try block may begin with a
    // parenthesis.
    return IsSym(ps, Symbol::Assign, 1) || IsSym(ps, Symbol::Dot, 1) ||
           IsSym(ps, Symbol::LBracket, 1) || IsSym(ps, Symbol::Caret, 1) ||
           IsSym(ps, Symbol::PlusAssign, 1) || IsSym(ps, Symbol::MinusAssign, 1);
}

// Also decides whether "raise" has an operand, so that "raise;" is accepted without one.
bool StartsSimpleStatement(const Parser& ps) {
    return IsName(ps) || IsWord(ps, Word::Inherited) || IsSym(ps, Symbol::LParen) ||
           IsSym(ps, Symbol::At) || IsWord(ps, Word::Specialize) || IsWord(ps, Word::String);
}

void ParseSimpleStatement(Parser& ps) {
    const ExprInfo target = ParseExpression(ps);
    if (!IsAssignment(ps)) {
        return;
    }
    if (target.kind == ArgumentKind::Reference && target.reference != kNone) {
        // Only the last name is written to: in "a.b[1] := c" the flag goes to b, and a stays a
        // plain use.
        ps.model.references[target.reference].flags |= kAssignTarget;
    }
    Next(ps);
    ParseExpression(ps);
}

// Words at which a statement list that cannot go on gives way to an enclosing construct.
bool EndsStatements(const Parser& ps) {
    // Asked only when a statement consumed nothing, so a word the list was told to stop at does
    // not get here. In "repeat begin x until y" the list inside "begin" ends at "until", which is
    // left for the repeat.
    switch (WordAt(ps)) {
        case Word::Until:
        case Word::Except:
        case Word::Finally:
        case Word::Initialization:
        case Word::Finalization:
        case Word::Implementation:
            return true;
        default:
            return IsSectionWord(ps);
    }
}

}  // namespace

ExprInfo ParseExpression(Parser& ps, unsigned flags) {
    // Bounds the recursion of nested expressions. When it is too deep one token is skipped, so
    // callers that loop until they stop moving still get on.
    DepthGuard guard(ps);
    const std::size_t start = ps.at;
    if (guard.deep) {
        SkipOne(ps);
        return {};
    }
    ExprInfo result;
    ExprInfo second;  // what the second term is, for "X as T"
    int terms = 0;
    bool operators = false;
    bool onlyAs = true;  // every operator is "as"
    bool negated = false;
    bool addressed = false;
    bool other = false;
    while (!AtEnd(ps)) {
        // Runs before every term, not just the first, so "a and not b" and "a * -b" are read too.
        // Terms and operators form one flat row without precedence, since only the names and a
        // summary of the whole are wanted.
        while (true) {
            if (Accept(ps, Word::Not)) {
                other = true;
            } else if (IsSym(ps, Symbol::Minus) || IsSym(ps, Symbol::Plus)) {
                negated = true;
                Next(ps);
            } else if (IsSym(ps, Symbol::At) || IsSym(ps, Symbol::AtAt)) {
                addressed = true;
                Next(ps);
            } else {
                break;
            }
        }
        const std::size_t before = ps.at;
        const ExprInfo primary = ParsePrimary(ps, flags);
        if (ps.at == before) {
            break;
        }
        if (++terms == 1) {
            result = primary;
        } else if (terms == 2) {
            second = primary;
        }
        if (!IsBinaryOperator(ps)) {
            break;
        }
        // Must come before PassOperator, while the operator is still the current token.
        onlyAs = onlyAs && IsWord(ps, Word::As);
        PassOperator(ps);
        operators = true;
    }
    result.empty = ps.at == start;
    // "X as T" is a value of the type T names, whatever X is.
    if (terms == 2 && onlyAs && !other && !negated && !addressed &&
        second.kind == ArgumentKind::Reference && second.reference != kNone) {
        // Returning the second term lets a caller treat T as the value's type. It applies to
        // exactly two terms without prefixes: "A as T as U" has three and becomes Other.
        ps.model.references[second.reference].flags |= kAsTarget;
        second.empty = false;
        return second;
    }
    if (terms != 1 || operators || other) {
        // The reference of the first term is kept although the kind is now Other, so a caller must
        // test the kind before it uses the reference as the whole expression.
        result.kind = ArgumentKind::Other;
        result.text = {};
        return result;
    }
    if (addressed) {
        result.kind =
            result.kind == ArgumentKind::Reference ? ArgumentKind::AddressOf : ArgumentKind::Other;
        if (result.reference != kNone) {
            ps.model.references[result.reference].flags |= kAddressOf;
        }
    } else if (negated && result.kind != ArgumentKind::Integer &&
               result.kind != ArgumentKind::Real) {
        // "-3" keeps the kind Integer, with "3" as its text, while "-x" is a computed value and no
        // longer a designator.
        result.kind = ArgumentKind::Other;
    }
    return result;
}

std::uint32_t ParseDesignator(Parser& ps, Reach reach, std::uint32_t base, RefContext context) {
    const std::uint32_t ref = Refer(ps, reach, base, context);
    return ParsePostfix(ps, ref, context, false);
}

void ParseStatement(Parser& ps) {
    DepthGuard guard(ps);
    if (guard.deep) {
        SkipOne(ps);
        return;
    }
    // ":=" is a symbol of its own, so "x := 1" does not match. A label may be a number, as in
    // "10:", and the statement it marks is then read by the same call.
    if ((IsName(ps) || Tok(ps).kind == TokenKind::Number) && IsSym(ps, Symbol::Colon, 1)) {
        Refer(ps, Reach::Plain, kNone, RefContext::Label);
        Next(ps);
    }
    switch (WordAt(ps)) {
        case Word::Begin:
            Next(ps);
            ParseStatementList(ps);
            if (!Accept(ps, Word::End)) {
                NoteLost(ps);
            }
            return;
        case Word::If:
            Next(ps);
            ParseExpression(ps);
            Accept(ps, Word::Then);
            if (!IsWord(ps, Word::Else)) {
                ParseStatement(ps);
            }
            // A nested "if" has already taken an "else" that follows it, so each "else" goes to
            // the nearest "if" that lacks one.
            if (Accept(ps, Word::Else)) {
                ParseStatement(ps);
            }
            return;
        case Word::Case:
            ParseCase(ps);
            return;
        case Word::While:
            Next(ps);
            ParseExpression(ps);
            if (Accept(ps, Word::Do)) {
                ParseStatement(ps);
            }
            return;
        case Word::Repeat:
            Next(ps);
            ParseStatementList(ps, Word::Until);
            // The list has closed its inline variables' blocks by now, so the condition is read in
            // the scope the repeat stands in.
            if (Accept(ps, Word::Until)) {
                ParseExpression(ps);
            }
            return;
        case Word::For:
            ParseFor(ps);
            return;
        case Word::With:
            ParseWith(ps);
            return;
        case Word::Try:
            if (!UsedAsName(ps)) {
                ParseTry(ps);
                return;
            }
            // Used as a name, the word goes on to the simple statement below.
            break;
        case Word::Raise:
            if (!UsedAsName(ps)) {
                Next(ps);
                if (StartsSimpleStatement(ps)) {
                    ParseExpression(ps);
                }
                if (Accept(ps, Word::At)) {
                    ParseExpression(ps);
                    if (Accept(ps, Symbol::Comma)) {
                        ParseExpression(ps);
                    }
                }
                return;
            }
            break;
        case Word::Goto:
            Next(ps);
            if (IsName(ps) || Tok(ps).kind == TokenKind::Number) {
                Refer(ps, Reach::Plain, kNone, RefContext::Label);
            }
            return;
        case Word::Asm:
            ParseAsm(ps);
            return;
        case Word::Var:
        case Word::Const:
            // Otherwise nothing is consumed, and ParseStatementList handles the word like any
            // other it cannot place.
            if (IsDelphiMode(Tok(ps).mode) && IsName(ps, 1)) {
                ParseInlineDeclaration(ps);
            }
            return;
        default:
            break;
    }
    if (StartsSimpleStatement(ps)) {
        ParseSimpleStatement(ps);
    }
}

void ParseStatementList(Parser& ps, Word stop, Word alsoStop) {
    // Kept so that CloseBlocks can return to it; the loop is left only by break or its condition,
    // so that call is always reached. The word that ends the list is not consumed: the caller
    // accepts it, or notes that it is missing.
    const std::uint32_t entry = ps.scope;
    while (!AtEnd(ps) && !ps.finished) {
        const Word word = WordAt(ps);
        if (word == Word::End || word == stop || word == alsoStop) {
            break;
        }
        if (Accept(ps, Symbol::Semicolon)) {
            continue;
        }
        const std::size_t start = ps.at;
        ParseStatement(ps);
        // No progress means no statement starts here. A word that belongs to an enclosing
        // construct ends the list and is left for it; anything else, such as a stray ")", is
        // skipped so that the loop cannot stand still.
        if (ps.at == start) {
            if (EndsStatements(ps)) {
                NoteLost(ps);
                break;
            }
            SkipOne(ps);
        }
    }
    CloseBlocks(ps, entry);
}

void ParseBlock(Parser& ps) {
    if (IsWord(ps, Word::Asm)) {
        ParseAsm(ps);
    } else {
        ParseStatement(ps);
    }
}

}  // namespace codeglow::pascal::parser
