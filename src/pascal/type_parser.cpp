// Types as written: names, pointers, arrays, sets, enums, subranges, procedural types,
// and the bodies of classes, objects, records, interfaces and helpers.

#include "pascal/parser_core.h"

namespace codeglow::pascal::parser {

namespace {

// Modifiers such as varargs, interrupt and iocheck count as well, and any other word goes to
// IsHintDirective. That lets the loop in ParseProcedureType take conventions and hints alike after
// a procedural type, in whatever order they are written.
bool IsCallingConvention(Word word) {
    switch (word) {
        case Word::Cdecl:
        case Word::Stdcall:
        case Word::Pascal:
        case Word::Register:
        case Word::Safecall:
        case Word::Cppdecl:
        case Word::Far:
        case Word::Near:
        case Word::Far16:
        case Word::Oldfpccall:
        case Word::Mwpascal:
        case Word::Vectorcall:
        case Word::Winapi:
        case Word::MsAbiCdecl:
        case Word::MsAbiDefault:
        case Word::SysvAbiCdecl:
        case Word::SysvAbiDefault:
        case Word::Hardfloat:
        case Word::Softfloat:
        case Word::Varargs:
        case Word::Saveregisters:
        case Word::Interrupt:
        case Word::Iocheck:
            return true;
        default:
            return IsHintDirective(word);
    }
}

// A calling convention (or a macro standing for one) and not the name of a declaration.
bool IsConventionAt(const Parser& ps, std::size_t ahead) {
    // A ":" or "," behind the word means that it names a field. In "p: procedure; register:
    // Integer" the second line of the record would otherwise be eaten as a directive of p's type.
    const bool macro = (Tok(ps, ahead).flags & kTokenMacro) != 0 && IsName(ps, ahead);
    return (macro || IsCallingConvention(WordAt(ps, ahead))) &&
           !IsSym(ps, Symbol::Colon, ahead + 1) && !IsSym(ps, Symbol::Comma, ahead + 1);
}

// Also Objective-C protocols' "required" and "optional" sections.
bool IsVisibilityWord(Word word) {
    return word == Word::Private || word == Word::Protected || word == Word::Public ||
           word == Word::Published || word == Word::Automated || word == Word::Required ||
           word == Word::Optional;
}

// The strict argument matters for private and protected alone. The sections "required" and
// "optional" pass IsVisibilityWord but have no case here, so their members are recorded as Public
// through the default.
Visibility VisibilityOf(Word word, bool strict) {
    switch (word) {
        case Word::Private:
            return strict ? Visibility::StrictPrivate : Visibility::Private;
        case Word::Protected:
            return strict ? Visibility::StrictProtected : Visibility::Protected;
        case Word::Public:
            return Visibility::Public;
        case Word::Published:
            return Visibility::Published;
        case Word::Automated:
            return Visibility::Automated;
        default:
            return Visibility::Public;
    }
}

// True when a ".." lies ahead before the type ends: "0..9", "Low(T)..High(T)", "a..b".
bool SubrangeAhead(Parser& ps) {
    int nesting = 0;
    // The scan only peeks and consumes nothing, so the caller can still choose another kind of
    // type. In "Low(T)..High(T)" nesting goes to 1 and back to 0 before the "..", which gives
    // true. The look ahead stops after 64 tokens, and a ".." beyond that is not found.
    for (std::size_t k = 0; k < 64; ++k) {
        const Token token = PeekFar(ps, k);
        if (token.kind == TokenKind::End) {
            return false;
        }
        if (token.kind == TokenKind::Symbol) {
            switch (static_cast<Symbol>(token.code)) {
                case Symbol::LParen:
                case Symbol::LBracket:
                    ++nesting;
                    break;
                case Symbol::RParen:
                case Symbol::RBracket:
                    // A closing bracket that was not opened within this type belongs to the
                    // construct around it, such as the "]" in "array[Byte] of T", so the type ends
                    // here.
                    if (--nesting < 0) {
                        return false;
                    }
                    break;
                case Symbol::DotDot:
                    if (nesting == 0) {
                        return true;
                    }
                    break;
                case Symbol::Semicolon:
                case Symbol::Assign:
                    return false;
                // Outside brackets these end the type: in "array[Byte, 0..9]" the comma keeps Byte
                // from being taken as a subrange because of the ".." that follows. Inside brackets
                // they are passed over, as in the bound "F(a, b)..9".
                case Symbol::Comma:
                case Symbol::Equal:
                case Symbol::Colon:
                    if (nesting == 0) {
                        return false;
                    }
                    break;
                default:
                    break;
            }
            continue;
        }
        if (token.kind == TokenKind::Identifier || token.kind == TokenKind::Keyword) {
            const auto word = static_cast<Word>(token.code);
            // These reserved words can stand inside a bound, as in "1 shl 4..31". Any other
            // reserved word, such as "of" or "end", shows that the type is over. Whether a word is
            // reserved depends on the mode stored with its token.
            const bool operatorWord = word == Word::Div || word == Word::Mod || word == Word::Shl ||
                                      word == Word::Shr || word == Word::And || word == Word::Or ||
                                      word == Word::Xor || word == Word::Not;
            if (IsReserved(word, token.mode) && !operatorWord) {
                return false;
            }
        }
    }
    return false;
}

// Builds a chain of references for a dotted name: in "Unit1.TFoo" the reference to TFoo is made
// with the one to Unit1 as its qualifier, and the type node keeps the last of the chain. A dot is
// taken when a name follows it, otherwise it is left for the caller.
std::uint32_t ParseNamedType(Parser& ps) {
    std::uint32_t ref = Refer(ps, Reach::Plain, kNone, RefContext::Type);
    while (IsSym(ps, Symbol::Dot) && IsName(ps, 1)) {
        Next(ps);
        ref = Refer(ps, Reach::AfterDot, ref, RefContext::Type);
    }
    if (!IsSym(ps, Symbol::Less)) {
        const std::uint32_t type = AddType(ps, TypeForm::Named);
        ps.model.types[type].ref = ref;
        return type;
    }
    std::uint32_t count = 0;
    const std::uint32_t first = ParseTypeArguments(ps, count);
    // Looked up after the arguments are parsed, because they may add references of their own and
    // no C++ reference into the array should be held while it grows.
    Reference& generic = ps.model.references[ref];
    generic.flags |= kSpecialized;
    // The reference holds the count in 8 bits, so it stops at 255, while the type node below keeps
    // the full number: 300 arguments give 255 here and 300 there.
    generic.typeArgumentCount = static_cast<std::uint8_t>(count < 255 ? count : 255);
    // A type nested in the specialization: "TList<T>.TEnumerator".
    while (IsSym(ps, Symbol::Dot) && IsName(ps, 1)) {
        Next(ps);
        ref = Refer(ps, Reach::AfterDot, ref, RefContext::Type);
    }
    // For "TList<T>.TEnumerator" the node's ref is now TEnumerator, while first and count still
    // describe the arguments of TList. The kSpecialized flag stays on the reference to TList.
    const std::uint32_t type = AddType(ps, TypeForm::Specialized);
    TypeExpr& specialized = ps.model.types[type];
    specialized.ref = ref;
    specialized.first = first;
    specialized.count = count;
    return type;
}

// "(a, b = 1, c)": the values are declared where the type's owner is.
std::uint32_t ParseEnum(Parser& ps, std::uint32_t owner) {
    Next(ps);
    // The owner's scope can differ from the current one. While ParseProcedureType has its
    // Signature scope open, an enum in the result type still puts its values beside the owner and
    // not among the parameters.
    const std::uint32_t scope = owner != kNone ? ps.model.declarations[owner].scope : ps.scope;
    // listStack is shared by all the list parsers, which may nest. Every one notes the height at
    // its start, pushes above it and removes its own entries before returning, so the list of the
    // caller lies untouched below the mark.
    const std::size_t mark = ps.listStack.size();
    while (IsName(ps)) {
        // Read from the token of the name itself, before Declare moves on, so the flag reflects
        // the setting in force at this very value.
        const std::uint32_t flags = (Tok(ps).flags & kTokenScopedEnums) != 0 ? kScopedEnum : 0u;
        const std::uint32_t value =
            Declare(ps, DeclKind::EnumValue, scope, Visibility::Default, flags);
        ps.model.declarations[value].owner = owner;
        ps.listStack.push_back(value);
        if (Accept(ps, Symbol::Equal) || Accept(ps, Symbol::Assign)) {
            ParseExpression(ps);
        }
        if (!Accept(ps, Symbol::Comma)) {
            break;
        }
    }
    Accept(ps, Symbol::RParen);
    // The count has to be taken while the values are still on the stack. FlushList then moves them
    // into the model and returns where their run starts.
    const auto count = static_cast<std::uint32_t>(ps.listStack.size() - mark);
    const std::uint32_t first = FlushList(ps, mark);
    const std::uint32_t type = AddType(ps, TypeForm::Enum);
    ps.model.types[type].first = first;
    ps.model.types[type].count = count;
    return type;
}

// The node records just the form. The bounds are parsed for what ParseExpression does with them,
// but are not linked to the node.
std::uint32_t ParseSubrange(Parser& ps) {
    ParseExpression(ps);
    if (Accept(ps, Symbol::DotDot)) {
        ParseExpression(ps);
    }
    return AddType(ps, TypeForm::Subrange);
}

// One node stands for all dimensions: "array[0..9, Byte] of T" gives count 2 with T as element,
// and "array of T" gives count 0. The index types are parsed as types of their own but not linked
// to the array. Without "of" the node is still made, with no element set.
std::uint32_t ParseArray(Parser& ps, std::uint32_t owner) {
    Next(ps);
    std::uint32_t dimensions = 0;
    if (Accept(ps, Symbol::LBracket)) {
        while (!AtEnd(ps)) {
            const std::size_t start = ps.at;
            ParseType(ps, owner);
            ++dimensions;
            // Stopping when the position has not changed keeps malformed input from looping
            // forever, since ParseType can return without consuming a token. The other list loops
            // here use the same test.
            if (!Accept(ps, Symbol::Comma) || ps.at == start) {
                break;
            }
        }
        Accept(ps, Symbol::RBracket);
    }
    if (!Accept(ps, Word::Of)) {
        const std::uint32_t type = AddType(ps, TypeForm::Array);
        ps.model.types[type].count = dimensions;
        return type;
    }
    if (Accept(ps, Word::Const)) {
        return AddType(ps, TypeForm::ArrayOfConst);
    }
    const std::uint32_t element = ParseType(ps, owner);
    const std::uint32_t type = AddType(ps, TypeForm::Array);
    ps.model.types[type].element = element;
    ps.model.types[type].count = dimensions;
    return type;
}

// Expects the words before the element type to be consumed already. The owner is passed on, so in
// "x: set of (a, b)" the values a and b are declared in the scope of x and are owned by it.
std::uint32_t WithElement(Parser& ps, TypeForm form, std::uint32_t owner) {
    const std::uint32_t element = ParseType(ps, owner);
    const std::uint32_t type = AddType(ps, form);
    ps.model.types[type].element = element;
    return type;
}

// "procedure(a: T) of object", "function: Integer; cdecl", "reference to procedure".
std::uint32_t ParseProcedureType(Parser& ps, std::uint32_t owner, std::uint8_t flags) {
    const RoutineKind kind =
        IsWord(ps, Word::Function) ? RoutineKind::Function : RoutineKind::Procedure;
    Next(ps);
    // Opened before the parameters, which ParseParameters declares in the current scope, so their
    // names stay out of the scope around the type. The scope stays attached to the type node after
    // it is closed.
    const std::uint32_t scope = OpenScope(ps, ScopeKind::Signature, owner);
    const std::uint32_t signature = AddSignature(ps, kind);
    if (IsSym(ps, Symbol::LParen)) {
        ParseParameters(ps, signature, owner);
    }
    if (Accept(ps, Symbol::Colon)) {
        // Parsed into a local first, because the result type may itself be procedural and add
        // signatures. The entry is looked up by index only afterwards.
        const std::uint32_t result = ParseType(ps, owner);
        ps.model.signatures[signature].result = result;
    }
    CloseScope(ps, scope);
    // Both words are checked before either is taken, so an "of" that belongs to the surrounding
    // construct is left alone.
    if (IsWord(ps, Word::Of) && IsWord(ps, Word::Object, 1)) {
        Next(ps);
        Next(ps);
        flags |= kOfObject;
    }
    if (IsWord(ps, Word::Is) && IsWord(ps, Word::Nested, 1)) {
        Next(ps);
        Next(ps);
        flags |= kIsNested;
    }
    // A semicolon is taken only when a convention follows it. In "p: procedure; cdecl; x: Integer"
    // the first one goes with cdecl, and the second is left to end the declaration of p.
    while (IsConventionAt(ps, 0) || (IsSym(ps, Symbol::Semicolon) && IsConventionAt(ps, 1))) {
        if (IsSym(ps, Symbol::Semicolon)) {
            Next(ps);
        }
        // Noted before the word is consumed, because only "deprecated" may carry a message string,
        // which has to be skipped too.
        const bool deprecated = IsWord(ps, Word::Deprecated);
        Next(ps);
        while (deprecated && Tok(ps).kind == TokenKind::String) {
            Next(ps);
        }
    }
    const std::uint32_t type = AddType(ps, TypeForm::Procedure);
    ps.model.types[type].flags = flags;
    ps.model.types[type].signature = signature;
    ps.model.types[type].scope = scope;
    return type;
}

// "(TBase, IIntf)" after a class keyword: TypeExprs pushed on listStack.
void ParseAncestors(Parser& ps) {
    if (!Accept(ps, Symbol::LParen)) {
        return;
    }
    // "specialize" is tested separately because it can begin an ancestor without being a name, as
    // in "class(specialize TList<T>)". With no parenthesis at all nothing is pushed, and the type
    // gets an ancestor count of 0.
    while (IsName(ps) || IsWord(ps, Word::Specialize)) {
        const std::size_t start = ps.at;
        ps.listStack.push_back(ParseType(ps, kNone));
        if (!Accept(ps, Symbol::Comma) || ps.at == start) {
            break;
        }
    }
    Accept(ps, Symbol::RParen);
}

// Opens a type body's scope after its ancestors (parsed in the enclosing scope).
std::uint32_t OpenBody(Parser& ps, ScopeKind kind, std::uint32_t owner, std::size_t mark,
                       std::uint32_t type) {
    // mark is the height of listStack before ParseAncestors ran, so everything above it is an
    // ancestor. The list is flushed before the new scope opens, and from then on the body can use
    // the stack for its own lists.
    const auto count = static_cast<std::uint32_t>(ps.listStack.size() - mark);
    const std::uint32_t first = FlushList(ps, mark);
    const std::uint32_t body = OpenScope(ps, kind, owner);
    ps.model.scopes[body].firstAncestor = first;
    ps.model.scopes[body].ancestorCount = count;
    ps.model.types[type].scope = body;
    // The first body opened for a declaration is the one it leads to. A further body parsed with
    // the same owner leaves that link as it is.
    if (owner != kNone && ps.model.declarations[owner].opens == kNone) {
        ps.model.declarations[owner].opens = body;
    }
    return body;
}

// class, object, record, interface and their kin, from the keyword.
std::uint32_t ParseStructured(Parser& ps, TypeForm form, ScopeKind kind, std::uint32_t owner,
                              std::uint8_t flags) {
    const bool isRecord = form == TypeForm::Record;
    Next(ps);
    // The node is made before the body is parsed, so that OpenBody can attach the scope to it and
    // a forward declaration has a type too.
    const std::uint32_t type = AddType(ps, form);
    ps.model.types[type].flags = flags;
    // "TFoo = class;" is a forward declaration: the owner is flagged and no scope is opened.
    // Records have no such form, so a semicolon right after "record" is left for ParseStructBody,
    // which passes over it.
    if (!isRecord && IsSym(ps, Symbol::Semicolon)) {
        if (owner != kNone) {
            ps.model.declarations[owner].flags |= kForward;
        }
        return type;
    }
    // With a ":" or "," behind it the word is a field name, as in "sealed: Boolean", and belongs
    // to the body.
    while ((IsWord(ps, Word::Abstract) || IsWord(ps, Word::Sealed)) &&
           !IsSym(ps, Symbol::Colon, 1) && !IsSym(ps, Symbol::Comma, 1)) {
        Next(ps);
    }
    if (IsWord(ps, Word::External) && !IsSym(ps, Symbol::Colon, 1)) {
        Next(ps);
        while (Tok(ps).kind == TokenKind::String || IsWord(ps, Word::Name)) {
            Next(ps);
        }
    }
    const std::size_t mark = ps.listStack.size();
    ParseAncestors(ps);
    const std::uint32_t body = OpenBody(ps, kind, owner, mark, type);
    // "TFoo = class(TBase);" is complete with an empty body. Unlike a forward declaration it has a
    // scope, which holds its ancestors, and the owner is not flagged as forward. That scope must
    // be closed here, as there is no "end" to come.
    if (!isRecord && IsSym(ps, Symbol::Semicolon)) {
        CloseScope(ps, body);
        return type;
    }
    // The identifier of an interface, "['{...}']", is skipped here. A bracket followed by
    // something other than a string is left for ParseStructBody, which skips it as an attribute.
    if (form == TypeForm::Interface && IsSym(ps, Symbol::LBracket) &&
        Tok(ps, 1).kind == TokenKind::String) {
        Next(ps);
        while (Tok(ps).kind == TokenKind::String) {
            Next(ps);
        }
        Accept(ps, Symbol::RBracket);
    }
    ParseStructBody(ps, isRecord);
    // The "end" may be missing when ParseStructBody gave up early. The scope is closed either way,
    // so that later declarations do not land inside this type.
    Accept(ps, Word::End);
    CloseScope(ps, body);
    return type;
}

// "class helper(TBase) for TFoo", "record helper for TRec", "type helper for Integer".
std::uint32_t ParseHelper(Parser& ps, std::uint32_t owner) {
    // The callers in ParseType have checked both words, such as "class" and "helper", so two
    // tokens can be skipped unseen.
    Next(ps);
    Next(ps);
    const std::uint32_t type = AddType(ps, TypeForm::Helper);
    const std::size_t mark = ps.listStack.size();
    ParseAncestors(ps);
    std::uint32_t helped = kNone;
    if (Accept(ps, Word::For)) {
        // Parsed before OpenBody, so the helped type is referred to from the enclosing scope and
        // not from within the helper's own body.
        helped = ParseType(ps, kNone);
    }
    const std::uint32_t body = OpenBody(ps, ScopeKind::HelperBody, owner, mark, type);
    ps.model.scopes[body].helperFor = helped;
    ParseStructBody(ps, false);
    Accept(ps, Word::End);
    CloseScope(ps, body);
    return type;
}

// "case Tag: TType of 1, 2: (a: Integer; b: Byte); 3: (c: Double);" in a record.
void ParseVariantPart(Parser& ps, Visibility visibility) {
    DepthGuard guard(ps);
    // "case" is consumed even when the nesting is too deep to go on, so that the loops of the
    // callers still move forward.
    Next(ps);
    if (guard.deep) {
        return;
    }
    // Only the form with a tag, "case Tag: TType of", declares a field. In "case Boolean of" the
    // type is parsed and belongs to no declaration.
    if (IsName(ps) && IsSym(ps, Symbol::Colon, 1)) {
        const std::uint32_t tag = Declare(ps, DeclKind::Field, ps.scope, visibility);
        Next(ps);
        const std::uint32_t type = ParseType(ps, tag);
        ps.model.declarations[tag].type = type;
    } else {
        ParseType(ps, kNone);
    }
    Accept(ps, Word::Of);
    // The variant part has no end of its own. It stops before the "end" of the record or, when
    // nested in another variant, before the ")" of that variant, and leaves either for the caller.
    while (!AtEnd(ps) && !IsWord(ps, Word::End) && !IsSym(ps, Symbol::RParen)) {
        const std::size_t start = ps.at;
        while (!AtEnd(ps)) {
            const std::size_t label = ps.at;
            // Labels are constant expressions or ranges: "1, 3..5:" takes two rounds, the second
            // with both bounds, and then leaves the ":" for the test below.
            ParseExpression(ps);
            if (Accept(ps, Symbol::DotDot)) {
                ParseExpression(ps);
            }
            if (!Accept(ps, Symbol::Comma) || ps.at == label) {
                break;
            }
        }
        if (Accept(ps, Symbol::Colon) && Accept(ps, Symbol::LParen)) {
            // The fields of a variant get the visibility in force at the "case". A nested "case"
            // recurses, and a token that none of the branches moves past is skipped alone, so
            // every round advances.
            while (!AtEnd(ps) && !IsSym(ps, Symbol::RParen) && !IsWord(ps, Word::End)) {
                const std::size_t field = ps.at;
                if (IsWord(ps, Word::Case)) {
                    ParseVariantPart(ps, visibility);
                } else if (StartsNameList(ps)) {
                    ParseVariables(ps, DeclKind::Field, visibility, 0);
                } else if (!Accept(ps, Symbol::Semicolon)) {
                    SkipToSemicolon(ps);
                }
                if (ps.at == field) {
                    SkipOne(ps);
                }
            }
            Accept(ps, Symbol::RParen);
        }
        while (Accept(ps, Symbol::Semicolon)) {
        }
        // A round that consumed nothing has met something that is no variant. Skipping to the next
        // semicolon is tried first, and when even that does not move, returning avoids an endless
        // loop.
        if (ps.at == start) {
            SkipToSemicolon(ps);
            if (ps.at == start) {
                return;
            }
        }
    }
}

bool StartsMethod(const Parser& ps) {
    std::size_t k = IsWord(ps, Word::Class) ? 1 : 0;
    if (IsWord(ps, Word::Generic, k)) {
        ++k;
    }
    switch (WordAt(ps, k)) {
        case Word::Procedure:
        case Word::Function:
        case Word::Constructor:
        case Word::Destructor:
        case Word::Operator:
            // Behind "class" or "generic" the word must start a method. On its own it may be a
            // field name where the mode does not reserve it: "operator: Char" is then a field,
            // while "operator" followed by anything but ":" is a method.
            return k > 0 || IsReserved(WordAt(ps, k), Tok(ps, k).mode) ||
                   !IsSym(ps, Symbol::Colon, k + 1);
        default:
            return false;
    }
}

// Words that end a type body that lost its "end": the parts of a unit and its blocks.
bool EndsTypeBody(const Parser& ps) {
    switch (WordAt(ps)) {
        case Word::Implementation:
        case Word::Initialization:
        case Word::Finalization:
        case Word::Begin:
        case Word::Uses:
        case Word::Program:
        case Word::Unit:
            // Where the mode does not reserve the word it may be an ordinary identifier, so it
            // does not count as the end of the body.
            return IsReserved(WordAt(ps), Tok(ps).mode);
        default:
            return false;
    }
}

}  // namespace

// Returns the index of a type node in every case, with the form Unknown when no type could be
// read, so callers need no error path. owner is the declaration that the type is written for, or
// kNone. Enum values and the scopes of bodies are tied to it.
std::uint32_t ParseType(Parser& ps, std::uint32_t owner) {
    DepthGuard guard(ps);
    if (guard.deep) {
        // One token is given up so that callers waiting for progress do not stall on the same
        // place.
        SkipOne(ps);
        return AddType(ps, TypeForm::Unknown);
    }
    std::uint8_t flags = 0;
    while (IsWord(ps, Word::Packed) || IsWord(ps, Word::Bitpacked)) {
        flags |= kPacked;
        Next(ps);
    }
    switch (WordAt(ps)) {
        case Word::Class:
            // "class of" and "class helper" have to be told apart by the second word before the
            // general case, which would read what follows as ancestors and members.
            if (IsWord(ps, Word::Of, 1)) {
                Next(ps);
                Next(ps);
                return WithElement(ps, TypeForm::ClassOf, owner);
            }
            if (IsWord(ps, Word::Helper, 1)) {
                return ParseHelper(ps, owner);
            }
            return ParseStructured(ps, TypeForm::Class, ScopeKind::ClassBody, owner, flags);
        case Word::Cppclass:
        case Word::Objcclass:
        case Word::Objccategory:
            return ParseStructured(ps, TypeForm::Class, ScopeKind::ClassBody, owner, flags);
        case Word::Object:
            return ParseStructured(ps, TypeForm::Object, ScopeKind::ObjectBody, owner, flags);
        case Word::Record:
            if (IsWord(ps, Word::Helper, 1)) {
                return ParseHelper(ps, owner);
            }
            return ParseStructured(ps, TypeForm::Record, ScopeKind::RecordBody, owner, flags);
        case Word::Interface:
        case Word::Dispinterface:
        case Word::Objcprotocol:
            return ParseStructured(ps, TypeForm::Interface, ScopeKind::InterfaceBody, owner, flags);
        case Word::Type:
            if (IsWord(ps, Word::Helper, 1)) {
                return ParseHelper(ps, owner);
            }
            Next(ps);
            {
                const std::uint32_t distinct = WithElement(ps, TypeForm::Distinct, owner);
                // "type AnsiString(CP_UTF8)": a string of a code page of its own.
                if (Accept(ps, Symbol::LParen)) {
                    ParseExpression(ps);
                    Accept(ps, Symbol::RParen);
                }
                return distinct;
            }
        case Word::Array:
            return ParseArray(ps, owner);
        case Word::Set:
            Next(ps);
            Accept(ps, Word::Of);
            return WithElement(ps, TypeForm::Set, owner);
        case Word::File:
            Next(ps);
            if (Accept(ps, Word::Of)) {
                return WithElement(ps, TypeForm::File, owner);
            }
            return AddType(ps, TypeForm::File);
        case Word::String: {
            // Taken from the keyword's own token before moving on, because the string setting can
            // change from one token to the next.
            const bool ansiString = (Tok(ps).flags & kTokenAnsiStrings) != 0;
            Next(ps);
            const bool shortString = Accept(ps, Symbol::LBracket);
            if (shortString) {
                ParseExpression(ps);
                Accept(ps, Symbol::RBracket);
            }
            const std::uint32_t type = AddType(ps, TypeForm::String);
            // count tells the two forms apart and is not the length: "string[20]" gives 1 and
            // plain "string" gives 0. The form with a length stays a short string, so it does not
            // get kAnsiString even where that setting is on.
            ps.model.types[type].count = shortString ? 1 : 0;
            if (ansiString && !shortString) {
                ps.model.types[type].flags |= kAnsiString;
            }
            return type;
        }
        case Word::Procedure:
        case Word::Function:
            return ParseProcedureType(ps, owner, flags);
        case Word::Reference:
            if (IsWord(ps, Word::To, 1)) {
                Next(ps);
                Next(ps);
                return ParseProcedureType(ps, owner, kReferenceTo);
            }
            // Without "to" behind it, "reference" may be the name of a type, so it goes on to the
            // general tests below.
            break;
        case Word::Specialize:
            // The keyword itself leaves no trace. ParseNamedType recognises the specialization by
            // the "<" after the name.
            Next(ps);
            if (IsName(ps)) {
                return ParseNamedType(ps);
            }
            return AddType(ps, TypeForm::Unknown);
        default:
            break;
    }
    if (Accept(ps, Symbol::Caret)) {
        return WithElement(ps, TypeForm::Pointer, owner);
    }
    // This test must come before the next two, because a subrange can look like either at first:
    // "(1 + 2)..9" begins like an enum and "Low(T)..High(T)" like a type name.
    if (SubrangeAhead(ps)) {
        return ParseSubrange(ps);
    }
    if (IsSym(ps, Symbol::LParen)) {
        return ParseEnum(ps, owner);
    }
    if (IsName(ps)) {
        return ParseNamedType(ps);
    }
    // No token is consumed here, so a caller that loops has to check for itself that the position
    // has moved.
    return AddType(ps, TypeForm::Unknown);
}

void ParseGenericParams(Parser& ps, std::uint32_t scope) {
    Next(ps);
    // The parameters since the last ";": a constraint's class type becomes their type.
    std::size_t group = ps.model.declarations.size();
    while (!AtEnd(ps)) {
        const std::size_t start = ps.at;
        if ((Tok(ps).flags & kTokenMacro) != 0) {
            Next(ps);  // constraints written as a macro
        } else if (IsName(ps)) {
            Declare(ps, DeclKind::GenericParam, scope);
        } else if (Accept(ps, Symbol::Colon)) {
            // Constraints up to the next ";" or ">": class, record, constructor, types.
            while (!AtEnd(ps) && !IsSym(ps, Symbol::Semicolon) && !IsSym(ps, Symbol::Greater)) {
                // "class", "record", "constructor" and "interface" restrict a parameter without
                // naming a type, so they are passed over. Any other constraint is parsed as a
                // type.
                const std::size_t constraint = ps.at;
                if (IsWord(ps, Word::Class) || IsWord(ps, Word::Record) ||
                    IsWord(ps, Word::Constructor) || IsWord(ps, Word::Interface)) {
                    Next(ps);
                } else if (IsName(ps) || IsWord(ps, Word::Specialize)) {
                    const std::uint32_t type = ParseType(ps, kNone);
                    // In "<A, B: TBase; C>" both A and B get TBase, and C does not, since the ";"
                    // moves group past them. The first type wins: "T: TBase, IIntf" keeps TBase.
                    // Kind and scope are checked because parsing the constraint may have added
                    // other declarations to the range.
                    for (std::size_t d = group; d < ps.model.declarations.size(); ++d) {
                        Declaration& param = ps.model.declarations[d];
                        if (param.kind == DeclKind::GenericParam && param.scope == scope &&
                            param.type == kNone) {
                            param.type = type;
                        }
                    }
                }
                if (!Accept(ps, Symbol::Comma) || ps.at == constraint) {
                    break;
                }
            }
        } else if (Accept(ps, Symbol::Greater)) {
            return;
        } else if (Accept(ps, Symbol::Semicolon)) {
            group = ps.model.declarations.size();
        } else if (!Accept(ps, Symbol::Comma)) {
            return;
        }
        if (ps.at == start) {
            return;
        }
    }
}

// Finishes a list such as "a, b: T", whose declarations lie on listStack from mark on. The type is
// parsed once and shared by all the names, and the first name is its owner. Without a ":" the
// names are left with no type.
void ParseTypeOfNames(Parser& ps, std::size_t mark) {
    std::uint32_t type = kNone;
    if (Accept(ps, Symbol::Colon)) {
        type = ParseType(ps, mark < ps.listStack.size() ? ps.listStack[mark] : kNone);
    }
    for (std::size_t k = mark; k < ps.listStack.size(); ++k) {
        ps.model.declarations[ps.listStack[k]].type = type;
    }
    // The names are simply dropped, not flushed, because no node needs them as a list.
    ps.listStack.resize(mark);
}

std::uint32_t ParseTypeArguments(Parser& ps, std::uint32_t& count) {
    Next(ps);
    const std::size_t mark = ps.listStack.size();
    while (!AtEnd(ps) && !IsSym(ps, Symbol::Greater)) {
        const std::size_t start = ps.at;
        // Pushed after the argument is complete. In "TMap<K, TList<V>>" the inner list uses its
        // own mark above K and is flushed before TList<V> itself is pushed.
        ps.listStack.push_back(ParseType(ps, kNone));
        if (!Accept(ps, Symbol::Comma) || ps.at == start) {
            break;
        }
    }
    Accept(ps, Symbol::Greater);
    count = static_cast<std::uint32_t>(ps.listStack.size() - mark);
    return FlushList(ps, mark);
}

void ParseParameters(Parser& ps, std::uint32_t signature, std::uint32_t owner) {
    // The opening bracket decides the closing one, so a list in square brackets is read by the
    // same code as one in parentheses.
    const Symbol close = IsSym(ps, Symbol::LBracket) ? Symbol::RBracket : Symbol::RParen;
    Next(ps);
    const std::size_t mark = ps.listStack.size();
    std::uint16_t defaults = 0;
    while (!AtEnd(ps) && !Accept(ps, close)) {
        const std::size_t start = ps.at;
        // An attribute in front of a parameter is skipped. In a list that is itself in square
        // brackets this is not tried, as "]" has to end the list there.
        if (close == Symbol::RParen && IsSym(ps, Symbol::LBracket)) {
            while (!AtEnd(ps) && !Accept(ps, Symbol::RBracket)) {
                Next(ps);
            }
        }
        std::uint32_t flags = 0;
        if (IsWord(ps, Word::Const) || IsWord(ps, Word::Var)) {
            flags = IsWord(ps, Word::Const) ? kConstParam : kVarParam;
            // "const" and "var" are taken without looking further, but "out" and "constref" are
            // modifiers only when a name follows: "(out: Integer)" declares a parameter called
            // out.
            Next(ps);
        } else if ((IsWord(ps, Word::Out) || IsWord(ps, Word::Constref)) && IsName(ps, 1)) {
            flags = IsWord(ps, Word::Out) ? kOutParam : kConstRefParam;
            Next(ps);
        }
        // The three dots arrive as ".." and ".". They declare no parameter, and the owner is
        // marked instead.
        if (IsSym(ps, Symbol::DotDot) && IsSym(ps, Symbol::Dot, 1)) {
            Next(ps);  // C's varargs: "..."
            Next(ps);
            if (owner != kNone) {
                ps.model.declarations[owner].flags |= kVarargs;
            }
            continue;
        }
        const std::size_t group = ps.listStack.size();
        while (IsName(ps)) {
            const std::uint32_t param =
                Declare(ps, DeclKind::Parameter, ps.scope, Visibility::Default, flags);
            ps.model.declarations[param].owner = owner;
            ps.listStack.push_back(param);
            if (!Accept(ps, Symbol::Comma)) {
                break;
            }
        }
        std::uint32_t type = kNone;
        if (Accept(ps, Symbol::Colon)) {
            type = ParseType(ps, owner);
        }
        if (IsWord(ps, Word::Location) && Tok(ps, 1).kind == TokenKind::String) {
            Next(ps);  // an Amiga or MorphOS register: location 'd1'
            Next(ps);
        }
        const bool hasDefault = Accept(ps, Symbol::Equal);
        if (hasDefault) {
            ParseExpression(ps);
        }
        // Everything from group on shares one type and default. "(a, b: Integer = 1)" sets the
        // type of both and raises defaults by 2, as it counts parameters and not groups. An
        // untyped one, as in "var Buf", keeps kNone.
        for (std::size_t k = group; k < ps.listStack.size(); ++k) {
            Declaration& param = ps.model.declarations[ps.listStack[k]];
            param.type = type;
            if (hasDefault) {
                param.flags |= kHasDefault;
                ++defaults;
            }
        }
        if (!Accept(ps, Symbol::Semicolon) && !IsSym(ps, close)) {
            // Lost inside the list: on to its next ";" or its close.
            const SkipStart from = StartOfSkip(ps);
            // Brackets are counted so that a ";" or closing bracket inside a nested pair does not
            // end the skip. A section word or "end" does end it, so a list that was never closed
            // cannot swallow the declarations after it.
            int nesting = 0;
            while (!AtEnd(ps) &&
                   !(nesting == 0 && (IsSym(ps, close) || IsSym(ps, Symbol::Semicolon)))) {
                if (IsSym(ps, Symbol::LParen) || IsSym(ps, Symbol::LBracket)) {
                    ++nesting;
                } else if (IsSym(ps, Symbol::RParen) || IsSym(ps, Symbol::RBracket)) {
                    if (--nesting < 0) {
                        break;
                    }
                } else if (IsSectionWord(ps) || IsWord(ps, Word::End)) {
                    break;
                }
                Next(ps);
            }
            NoteRecovery(ps, from);
            if (!Accept(ps, Symbol::Semicolon) && !IsSym(ps, close)) {
                break;
            }
        }
        if (ps.at == start) {
            break;
        }
    }
    const auto count = ps.listStack.size() - mark;
    Signature& sig = ps.model.signatures[signature];
    // The stored count is limited to 16 bits. It is computed before FlushList takes the parameters
    // off the stack.
    sig.parameterCount = static_cast<std::uint16_t>(count < 0xffff ? count : 0xffff);
    sig.defaultCount = defaults;
    sig.firstParameter = FlushList(ps, mark);
}

// Reads members up to the "end", which it leaves for the caller. Returning early is allowed too,
// as the callers accept a missing "end" and close the scope themselves.
void ParseStructBody(Parser& ps, bool isRecord) {
    DepthGuard guard(ps);
    if (guard.deep) {
        return;
    }
    Visibility visibility = Visibility::Default;
    std::uint32_t fieldFlags = 0;
    while (!AtEnd(ps) && !IsWord(ps, Word::End)) {
        const std::size_t start = ps.at;
        const Word word = WordAt(ps);
        // With ":" or "," behind it, a word such as "private" is the name of a field and opens no
        // section.
        const bool sectionName = !IsSym(ps, Symbol::Colon, 1) && !IsSym(ps, Symbol::Comma, 1);
        if (word == Word::Strict &&
            (IsWord(ps, Word::Private, 1) || IsWord(ps, Word::Protected, 1))) {
            Next(ps);
            visibility = VisibilityOf(WordAt(ps), true);
            Next(ps);
            // A new section ends the effect of "class var": in "class var a: T; public b: T;" a is
            // a class member and b an ordinary field.
            fieldFlags = 0;
        } else if (IsVisibilityWord(word) && sectionName) {
            visibility = VisibilityOf(word, false);
            Next(ps);
            fieldFlags = 0;
        } else if (IsSym(ps, Symbol::LBracket)) {
            // Attributes are skipped, but no further than an "end", so an unclosed bracket does
            // not run past the type.
            while (!AtEnd(ps) && !Accept(ps, Symbol::RBracket) && !IsWord(ps, Word::End)) {
                Next(ps);
            }
        } else if (Accept(ps, Symbol::Semicolon)) {
        } else if (word == Word::Final && !IsSym(ps, Symbol::Colon, 1) &&
                   !IsSym(ps, Symbol::Comma, 1)) {
            Next(ps);  // "final class var", "final var" of Java classes
        } else if (word == Word::Class &&
                   (IsWord(ps, Word::Var, 1) || IsWord(ps, Word::Threadvar, 1))) {
            Next(ps);
            Next(ps);
            // Holds for all the name lists that follow, until a visibility word or a plain "var"
            // or "threadvar" resets it.
            fieldFlags = kClassMember;
        } else if ((word == Word::Var || word == Word::Threadvar) && sectionName) {
            Next(ps);
            fieldFlags = 0;
        } else if (word == Word::Const) {
            ParseConstSection(ps, DeclKind::Const, visibility);
        } else if (word == Word::Type) {
            ParseTypeSection(ps, visibility);
        } else if (word == Word::Property ||
                   (word == Word::Class && IsWord(ps, Word::Property, 1))) {
            ParseProperty(ps, visibility);
        } else if (StartsMethod(ps)) {
            ParseRoutine(ps, Part::Implementation, true, visibility);
        } else if (word == Word::Case && isRecord) {
            ParseVariantPart(ps, visibility);
        } else if (StartsNameList(ps)) {
            ParseVariables(ps, DeclKind::Field, visibility, fieldFlags);
        } else if (EndsTypeBody(ps)) {
            NoteLost(ps);
            return;
        } else {
            SkipToSemicolon(ps);
        }
        if (ps.at == start) {
            if (IsSectionWord(ps)) {
                // A section word that no member takes: the body lost its end here.
                NoteLost(ps);
                return;
            }
            // Dropping one token guarantees that every round of the loop moves forward.
            SkipOne(ps);
        }
    }
}

}  // namespace codeglow::pascal::parser
