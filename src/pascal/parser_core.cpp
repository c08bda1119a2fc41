/*
 * Feeds the declaration parser its tokens and writes what it finds into the model. Tokens are
 * lexed in batches into model.tokens, and ps.code holds the indexes of the ones that are active
 * and not directives; ps.at counts such code tokens from the start of the parse, while ps.codeBase
 * is the count of those already let go. Next is the one step forward: it records names in
 * uncompiled code it passes and refills the window, which can move tokens and append references.
 * So callers keep indexes or copies across it, not C++ references. The remaining functions skip
 * unplaceable code and append scopes, declarations, references, types, signatures and lists.
 */
#include "pascal/parser_core.h"

namespace codeglow::pascal::parser {

namespace {

// Exactly one of kActive and kInactiveCode is set; doubtful and escaped are independent of that
// choice.
std::uint16_t FlagsOf(const Token& token) {
    std::uint16_t flags = 0;
    if ((token.flags & kTokenActive) != 0) {
        flags |= kActive;
    } else {
        flags |= kInactiveCode;
    }
    if ((token.flags & kTokenDoubtful) != 0) {
        flags |= kDoubtful;
    }
    if ((token.flags & kTokenEscaped) != 0) {
        flags |= kEscaped;
    }
    return flags;
}

// A reference to token from scope, written in place.
Reference& AddReference(Parser& ps, const Token& token, std::uint32_t scope) {
    // The returned reference is good only until the next one is appended, since growth may move
    // the vector.
    Reference& ref = ps.model.references.emplace_back();
    ref.name = TextOf(ps, token);
    ref.pos = PosOf(ps, token);
    ref.scope = scope;
    ref.flags = FlagsOf(token);
    return ref;
}

}  // namespace

// The names of code that is not compiled, tokens [from, to): each as Plain, or AfterDot
// of the name just before its dot.
void NoteInactive(Parser& ps, std::uint32_t from, std::uint32_t to) {
    // For "A.B.C" this gives A as Plain, B based on A and C based on B. In ").B" no name precedes
    // the dot, so B is Plain. Directives are passed over without breaking a chain, while a token
    // that is neither name nor dot ends it.
    const std::vector<Token>& tokens = ps.model.tokens;
    std::uint32_t lastName = kNone;  // the reference of the name just before, if any
    bool dotAfterName = false;
    for (std::uint32_t k = from; k < to; ++k) {
        const Token& token = tokens[k];
        if (token.kind == TokenKind::Directive) {
            continue;
        }
        if (IsNameToken(token)) {
            Reference& ref = AddReference(ps, token, ps.scope);
            ref.reach = dotAfterName ? Reach::AfterDot : Reach::Plain;
            ref.base = dotAfterName ? lastName : kNone;
            lastName = static_cast<std::uint32_t>(ps.model.references.size() - 1);
            dotAfterName = false;
        } else if (token.kind == TokenKind::Symbol &&
                   token.code == static_cast<std::uint8_t>(Symbol::Dot)) {
            dotAfterName = lastName != kNone;
        } else {
            lastName = kNone;
            dotAfterName = false;
        }
    }
}

namespace {

// Tokens lexed at a time, and how far the parse goes before the tokens it has passed are
// let go of: a parse holds some thousands of tokens, not every token of a large unit.
constexpr std::size_t kTokensPerRead = 4096;
constexpr std::size_t kDropAfter = 4096;

// Lets go of the code tokens before the one kBehind the current one, and of the tokens
// before that one, once there are enough of them.
void DropPassedTokens(Parser& ps) {
    // With kBehind + 4096 code tokens passed, dropped is 4096 and the kBehind before the current
    // one stay for looking back. Waiting for that many keeps the cost of shifting both vectors to
    // the front rare.
    const std::size_t passed = ps.at - ps.codeBase;
    if (passed < kDropAfter + kBehind) {
        return;
    }
    const std::size_t dropped = passed - kBehind;
    const std::uint32_t firstKept = ps.code[dropped];
    ps.code.erase(ps.code.begin(), ps.code.begin() + static_cast<std::ptrdiff_t>(dropped));
    ps.codeBase += dropped;
    // The entries index model.tokens, whose first firstKept tokens are about to go, so each shifts
    // down by that much and the first becomes 0. ps.at needs no change because codeBase grew by
    // the same count that left ps.code.
    for (std::uint32_t& index : ps.code) {
        index -= firstKept;
    }
    std::vector<Token>& tokens = ps.model.tokens;
    tokens.erase(tokens.begin(), tokens.begin() + firstKept);
}

}  // namespace

// Makes at least wanted code tokens available from the current one on, unless the source ends
// first. It loops because a whole batch may be directives or uncompiled code and add nothing to
// ps.code.
void ReadMoreCode(Parser& ps, std::size_t wanted) {
    DropPassedTokens(ps);
    std::vector<Token>& tokens = ps.model.tokens;
    while (ps.lex != nullptr && ps.code.size() - (ps.at - ps.codeBase) < wanted) {
        const std::size_t read = tokens.size();
        const bool more = LexMore(*ps.lex, read + kTokensPerRead);
        for (std::size_t k = read; k < tokens.size(); ++k) {
            const Token& token = tokens[k];
            if (token.kind != TokenKind::Directive && token.kind != TokenKind::End &&
                (token.flags & kTokenActive) != 0) {
                ps.code.push_back(static_cast<std::uint32_t>(k));
            }
        }
        if (!more) {
            // codeCount is taken before the padding, so the copies of the last token's index do
            // not count as code. They let Next read code[k + 1], and short lookahead read on, at
            // the end without bounds checks. Clearing ps.lex stops further reading.
            ps.codeCount = ps.codeBase + ps.code.size();
            ps.code.insert(ps.code.end(), kLookahead,
                           static_cast<std::uint32_t>(tokens.size() - 1));
            ps.lex = nullptr;
        }
    }
}

// Returns a copy, because a later read may move or erase the tokens. Past the end it gives the
// model's last token, through the padding.
Token PeekFar(Parser& ps, std::size_t ahead) {
    const std::size_t index = ps.at - ps.codeBase + ahead;
    if (index >= ps.code.size()) {
        ReadMoreCode(ps, ahead + 1);
    }
    // Computed again because ReadMoreCode may have dropped tokens and raised codeBase.
    const std::size_t now = ps.at - ps.codeBase + ahead;
    return ps.model.tokens[now < ps.code.size() ? ps.code[now] : ps.code.back()];
}

// True when nothing, not even a space, lies between the two: offset 10 with length 1 is adjacent
// to offset 11 in the same file.
bool Adjacent(const Token& first, const Token& second) {
    return first.file == second.file && first.offset + first.length == second.offset;
}

std::string_view TextOf(const Parser& ps, const Token& token) {
    return TokenText(ps.model.files, token);
}

SourcePos PosOf(Parser& ps, const Token& token) {
    if (token.file >= ps.model.files.size()) {
        return {0, 0, token.file};
    }
    const std::vector<std::uint32_t>& starts = ps.model.files[token.file].lineStarts;
    const auto startOf = [&](std::uint32_t line) { return line == 0 ? 0 : starts[line - 1]; };
    std::uint32_t line = ps.placeLine;
    if (token.file != ps.placeFile || line > starts.size() || startOf(line) > token.offset) {
        const TokenPlace place = PlaceOf(ps.model.files, token);
        line = place.line - 1;
    } else {
        // A few lines on at most; past them the lines are searched.
        for (int step = 0; line < starts.size() && starts[line] <= token.offset; ++step) {
            if (step == 16) {
                line = PlaceOf(ps.model.files, token).line - 1;
                break;
            }
            ++line;
        }
    }
    ps.placeFile = token.file;
    ps.placeLine = line;
    return {line + 1, token.offset - startOf(line), token.file};
}

void Next(Parser& ps) {
    if (ps.at >= ps.codeCount) {
        return;
    }
    const std::size_t k = ps.at - ps.codeBase;
    const std::uint32_t from = ps.code[k];
    ++ps.at;
    // Relies on the window reaching past the current token, which the refill below restores for
    // the next call. A gap between the two indexes holds directives or uncompiled code.
    const std::uint32_t to = ps.code[k + 1];
    if (to != from + 1) {
        // Must come before the refill, which may renumber the tokens and make from and to stale.
        NoteInactive(ps, from + 1, to);
    }
    if (ps.code.size() <= k + 1 + kLookahead) {
        ReadMoreCode(ps, kLookahead + 1);
    }
}

bool Accept(Parser& ps, Symbol symbol) {
    if (!IsSym(ps, symbol)) {
        return false;
    }
    Next(ps);
    return true;
}

bool Accept(Parser& ps, Word word) {
    if (!IsWord(ps, word)) {
        return false;
    }
    Next(ps);
    return true;
}

bool IsSectionWord(const Parser& ps, std::size_t ahead) {
    switch (WordAt(ps, ahead)) {
        case Word::Const:
        case Word::Type:
        case Word::Var:
        case Word::Threadvar:
        case Word::Resourcestring:
        case Word::Label:
        case Word::Procedure:
        case Word::Function:
        case Word::Constructor:
        case Word::Destructor:
        case Word::Implementation:
        case Word::Initialization:
        case Word::Finalization:
        case Word::Interface:
        case Word::Uses:
        case Word::Exports:
        case Word::Begin:
        case Word::Property:
        case Word::Program:
        case Word::Unit:
            // A word that the token's mode does not reserve is an ordinary name there and must not
            // end a skip.
            return IsReserved(WordAt(ps, ahead), Tok(ps, ahead).mode);
        default:
            return false;
    }
}

void NoteRecovery(Parser& ps, const SkipStart& from) {
    // Nothing is noted when the parse has not moved, so a skip that stops at once leaves no entry.
    if (ps.at <= from.at) {
        return;
    }
    ps.model.recoveries.push_back(
        {PosOf(ps, from.first), static_cast<std::uint32_t>(ps.at - from.at)});
}

void NoteLost(Parser& ps) {
    // A length of 0 marks a place where something was expected but no token was skipped.
    ps.model.recoveries.push_back({PosOf(ps, Tok(ps)), 0});
}

// Consumes the semicolon but leaves an "end" or section word for the caller. Inside brackets none
// of these stops it: "x (a; b) c;" notes 7 tokens, up to the last semicolon. It may not move at
// all, so a loop around it needs its own way forward.
void SkipToSemicolon(Parser& ps) {
    const SkipStart from = StartOfSkip(ps);
    int nesting = 0;
    while (!AtEnd(ps)) {
        if (IsSym(ps, Symbol::LParen) || IsSym(ps, Symbol::LBracket)) {
            ++nesting;
        } else if ((IsSym(ps, Symbol::RParen) || IsSym(ps, Symbol::RBracket)) && nesting > 0) {
            --nesting;
        } else if (nesting == 0 && IsSym(ps, Symbol::Semicolon)) {
            // Noted before Next so that the semicolon is not counted as skipped.
            NoteRecovery(ps, from);
            Next(ps);
            return;
        } else if (nesting == 0 && (IsWord(ps, Word::End) || IsSectionWord(ps))) {
            break;
        }
        Next(ps);
    }
    NoteRecovery(ps, from);
}

void SkipOne(Parser& ps) {
    const SkipStart from = StartOfSkip(ps);
    Next(ps);
    NoteRecovery(ps, from);
}

std::uint32_t OpenScope(Parser& ps, ScopeKind kind, std::uint32_t owner) {
    Scope scope;
    scope.kind = kind;
    scope.mode = Tok(ps).mode;
    scope.parent = ps.scope;
    scope.owner = owner;
    scope.start = PosOf(ps, Tok(ps));
    scope.end = scope.start;
    ps.model.scopes.push_back(scope);
    ps.scope = static_cast<std::uint32_t>(ps.model.scopes.size() - 1);
    return ps.scope;
}

// Returns to the parent of the scope given, whichever scope is current, so inner ones left open
// are left too. The end is where the last consumed token starts.
void CloseScope(Parser& ps, std::uint32_t scope) {
    Scope& closed = ps.model.scopes[scope];
    if (ps.at > 0) {
        closed.end = PosOf(ps, Previous(ps));
    }
    ps.scope = closed.parent;
}

std::uint32_t Declare(Parser& ps, DeclKind kind, std::uint32_t scope, Visibility visibility,
                      std::uint32_t flags) {
    // A copy, since Next may erase the token.
    const Token token = Tok(ps);
    Declaration& decl = ps.model.declarations.emplace_back();
    decl.name = TextOf(ps, token);
    decl.pos = PosOf(ps, token);
    decl.kind = kind;
    decl.visibility = visibility;
    decl.flags = flags | (ps.inInterface ? kInterfacePart : 0u) |
                 ((token.flags & kTokenEscaped) != 0 ? kEscapedName : 0u);
    decl.scope = scope;
    const auto index = static_cast<std::uint32_t>(ps.model.declarations.size() - 1);
    Reference& ref = AddReference(ps, token, scope);
    ref.reach = Reach::Declaring;
    ref.declaration = index;
    // Set before Next, which may append references for uncompiled names and so change which is
    // last.
    ps.lastDeclaring = static_cast<std::uint32_t>(ps.model.references.size() - 1);
    Next(ps);
    return index;
}

// Consumes no token and adds no reference; the position is merely the current token's. name is
// kept as a view, so its text must outlive the model.
std::uint32_t DeclareImplicit(Parser& ps, std::string_view name, DeclKind kind, std::uint32_t scope,
                              std::uint32_t flags) {
    Declaration& decl = ps.model.declarations.emplace_back();
    decl.name = name;
    decl.pos = PosOf(ps, Tok(ps));
    decl.kind = kind;
    decl.flags = flags | kImplicit;
    decl.scope = scope;
    return static_cast<std::uint32_t>(ps.model.declarations.size() - 1);
}

std::uint32_t Refer(Parser& ps, Reach reach, std::uint32_t base, RefContext context) {
    Reference& ref = AddReference(ps, Tok(ps), ps.scope);
    ref.base = base;
    ref.reach = reach;
    ref.context = context;
    const auto index = static_cast<std::uint32_t>(ps.model.references.size() - 1);
    Next(ps);  // may note names of code that is not compiled after it
    return index;
}

std::uint32_t AddType(Parser& ps, TypeForm form) {
    TypeExpr type;
    type.form = form;
    ps.model.types.push_back(type);
    return static_cast<std::uint32_t>(ps.model.types.size() - 1);
}

std::uint32_t AddSignature(Parser& ps, RoutineKind kind) {
    Signature signature;
    signature.kind = kind;
    signature.firstParameter = static_cast<std::uint32_t>(ps.model.lists.size());
    ps.model.signatures.push_back(signature);
    return static_cast<std::uint32_t>(ps.model.signatures.size() - 1);
}

// Packs up to eight operations, two bits each, the first lowest: values 1 then 2 give 1 | 2 << 2 =
// 9. A ninth leaves those eight as they are and only sets the overflow flag.
void AddPostfix(Parser& ps, std::uint32_t reference, PostfixOp op) {
    Reference& ref = ps.model.references[reference];
    for (unsigned i = 0; i < 8; ++i) {
        if (PostfixAt(ref.postfix, i) == kPostfixEnd) {
            ref.postfix = static_cast<std::uint16_t>(ref.postfix | (op << (2 * i)));
            return;
        }
    }
    ref.flags |= kPostfixOverflow;
}

// Moves the entries from index from on into one unbroken run of lists, so nested lists can share
// the stack if inner ones flush first. With stack {7, 8, 9}, from 1 and 5 entries in lists, 8 and
// 9 land at 5 and 6, 5 is returned and {7} remains. The count is not returned, so it must be taken
// before the call.
std::uint32_t FlushList(Parser& ps, std::size_t from) {
    const auto start = static_cast<std::uint32_t>(ps.model.lists.size());
    ps.model.lists.insert(ps.model.lists.end(),
                          ps.listStack.begin() + static_cast<std::ptrdiff_t>(from),
                          ps.listStack.end());
    ps.listStack.resize(from);
    return start;
}

}  // namespace codeglow::pascal::parser
