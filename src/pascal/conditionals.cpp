#include "pascal/conditionals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "codeglow/ascii_case.h"

namespace codeglow::pascal {
namespace {

// ---------------------------------------------------------------------------------------
// Characters and names

constexpr bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
constexpr bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsIdentifierChar(char c) {
    return IsLetter(c) || IsDigit(c);
}

std::string_view SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return text.substr(i);
}

/// The identifier at the start of text (none when text starts otherwise), taken off text.
std::string_view TakeIdentifier(std::string_view& text) {
    std::size_t i = 0;
    while (i < text.size() && IsIdentifierChar(text[i])) {
        ++i;
    }
    const std::string_view name = text.substr(0, i);
    text.remove_prefix(i);
    return name;
}

/// True when name, in any case, is keyword (written in upper case).
bool IsKeyword(std::string_view name, std::string_view keyword) {
    if (name.size() != keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (UpperAsciiChar(name[i]) != keyword[i]) {
            return false;
        }
    }
    return true;
}

/// Compares a stored lower-case name with a name in any case, as the sorted order has it.
int CompareName(std::string_view lower, std::string_view name) {
    const std::size_t common = std::min(lower.size(), name.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(lower[i]);
        const auto b = static_cast<unsigned char>(LowerAsciiChar(name[i]));
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    if (lower.size() == name.size()) {
        return 0;
    }
    return lower.size() < name.size() ? -1 : 1;
}

// ---------------------------------------------------------------------------------------
// Defines and their values: vectors sorted by lower-case name

using Macro = ConditionalState::Macro;

std::string_view NameOf(const std::string& define) {
    return define;
}
std::string_view NameOf(const Macro& macro) {
    return macro.name;
}

/// Where name (any case) is in items, or would go.
template <typename Items>
auto SlotOf(Items& items, std::string_view name) {
    return std::lower_bound(items.begin(), items.end(), name, [](const auto& item, auto n) {
        return CompareName(NameOf(item), n) < 0;
    });
}

template <typename Items, typename Slot>
bool IsAt(const Items& items, Slot slot, std::string_view name) {
    return slot != items.end() && CompareName(NameOf(*slot), name) == 0;
}

bool HasDefine(const ConditionalState& state, std::string_view name) {
    return IsAt(state.defines, SlotOf(state.defines, name), name);
}

const Macro* FindMacro(const ConditionalState& state, std::string_view name) {
    const auto slot = SlotOf(state.values, name);
    return IsAt(state.values, slot, name) ? &*slot : nullptr;
}

void Undefine(ConditionalState& state, std::string_view name) {
    const auto define = SlotOf(state.defines, name);
    if (IsAt(state.defines, define, name)) {
        state.defines.erase(define);
    }
    const auto macro = SlotOf(state.values, name);
    if (IsAt(state.values, macro, name)) {
        state.values.erase(macro);
    }
}

/// Defines name; an empty value defines it without one (and drops any it had).
void Define(ConditionalState& state, std::string_view name, std::string_view value = {},
            bool compilerVariable = false) {
    const auto define = SlotOf(state.defines, name);
    if (!IsAt(state.defines, define, name)) {
        state.defines.insert(define, LowerAscii(name));
    }
    const auto macro = SlotOf(state.values, name);
    const bool present = IsAt(state.values, macro, name);
    if (value.empty()) {
        if (present) {
            state.values.erase(macro);
        }
    } else if (present) {
        macro->value.assign(value);
        macro->compilerVariable = compilerVariable;
    } else {
        state.values.insert(macro, Macro{LowerAscii(name), std::string(value), compilerVariable});
    }
}

// ---------------------------------------------------------------------------------------
// Modes

struct ModeName {
    std::string_view name;  ///< upper case
    CompilerMode mode;
};

constexpr std::array<ModeName, 8> kModeNames{{
    {"DEFAULT", CompilerMode::Fpc},
    {"FPC", CompilerMode::Fpc},
    {"OBJFPC", CompilerMode::ObjFpc},
    {"DELPHI", CompilerMode::Delphi},
    {"DELPHIUNICODE", CompilerMode::DelphiUnicode},
    {"TP", CompilerMode::Tp},
    {"MACPAS", CompilerMode::MacPas},
    {"ISO", CompilerMode::Iso},
}};

/// The define a mode sets (FPC_OBJFPC for ObjFpc), or none for mode Fpc.
std::string_view ModeDefine(CompilerMode mode) {
    switch (mode) {
        case CompilerMode::ObjFpc:
            return "FPC_OBJFPC";
        case CompilerMode::Delphi:
        case CompilerMode::DelphiUnicode:
            return "FPC_DELPHI";
        case CompilerMode::Tp:
            return "FPC_TP";
        case CompilerMode::MacPas:
            return "FPC_MACPAS";
        case CompilerMode::Iso:
            return "FPC_ISO";
        case CompilerMode::Fpc:
            break;
    }
    return {};
}

void SetUnicodeStrings(ConditionalState& state, bool on) {
    if (on) {
        Define(state, "FPC_UNICODESTRINGS");
        Define(state, "UNICODE");
    } else {
        Undefine(state, "FPC_UNICODESTRINGS");
        Undefine(state, "UNICODE");
    }
}

/// Changes the mode as {$mode} does: the old mode's define goes, the new one's comes, and
/// the default string type's defines follow (mode Delphi keeps whatever was in force).
void ChangeMode(ConditionalState& state, CompilerMode mode) {
    if (!ModeDefine(state.mode).empty()) {
        Undefine(state, ModeDefine(state.mode));
    }
    state.mode = mode;
    if (!ModeDefine(mode).empty()) {
        Define(state, ModeDefine(mode));
    }
    if (mode == CompilerMode::DelphiUnicode) {
        SetUnicodeStrings(state, true);
    } else if (mode != CompilerMode::Delphi) {
        SetUnicodeStrings(state, false);
    }
}

// ---------------------------------------------------------------------------------------
// Numbers

/// Digits of the given base, to the end of text; false on anything else or an overflow.
bool ParseDigits(std::string_view text, unsigned base, std::uint64_t& value) {
    if (text.empty()) {
        return false;
    }
    value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (IsDigit(c)) {
            digit = unsigned(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = unsigned(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = unsigned(c - 'A' + 10);
        } else {
            return false;
        }
        if (digit >= base || value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
            return false;
        }
        value = value * base + digit;
    }
    return true;
}

/// An integer as Pascal's Val reads it: an optional sign, then decimal digits, $ or 0x hex,
/// % binary or & octal, and nothing after. False when it is none, or beyond Int64.
bool ParseInteger(std::string_view text, std::int64_t& number) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '%') {
        base = 2;
        text.remove_prefix(1);
    } else if (!text.empty() && text[0] == '&') {
        base = 8;
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    if (!ParseDigits(text, base, magnitude)) {
        return false;
    }
    constexpr auto kMax = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (magnitude > kMax + (negative ? 1 : 0)) {
        return false;
    }
    number = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    return true;
}

// ---------------------------------------------------------------------------------------
// The tokens of a {$if} expression

enum class Tok : std::uint8_t {
    End,
    Name,
    Integer,
    Literal,  ///< a real number or a string: never evaluated
    Open,
    Close,
    OpenSet,
    CloseSet,
    Comma,
    Point,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    In,
    Plus,
    Minus,
    Or,
    Xor,
    Star,
    Slash,
    And,
    Div,
    Mod,
    Shl,
    Shr,
    Bad,
};

struct Token {
    Tok kind = Tok::End;
    std::string_view text{};
};

struct WordOperator {
    std::string_view word;  ///< upper case
    Tok kind;
};

constexpr std::array<WordOperator, 8> kWordOperators{{
    {"AND", Tok::And},
    {"OR", Tok::Or},
    {"XOR", Tok::Xor},
    {"DIV", Tok::Div},
    {"MOD", Tok::Mod},
    {"SHL", Tok::Shl},
    {"SHR", Tok::Shr},
    {"IN", Tok::In},
}};

Tok WordKind(std::string_view word) {
    for (const WordOperator& op : kWordOperators) {
        if (IsKeyword(word, op.word)) {
            return op.kind;
        }
    }
    return Tok::Name;
}

std::size_t SpanWhile(std::string_view text, std::size_t from, bool (*accept)(char)) {
    while (from < text.size() && accept(text[from])) {
        ++from;
    }
    return from;
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}
bool IsBinaryDigit(char c) {
    return c == '0' || c == '1';
}

/// The length of the number at the start of text, and whether it is an integer.
std::size_t NumberLength(std::string_view text, bool& integer) {
    integer = true;
    std::size_t end = SpanWhile(text, 0, [](char c) { return IsDigit(c); });
    if (end + 1 < text.size() && text[end] == '.' && IsDigit(text[end + 1])) {
        integer = false;
        end = SpanWhile(text, end + 1, [](char c) { return IsDigit(c); });
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        integer = false;
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        end = SpanWhile(text, exponent, [](char c) { return IsDigit(c); });
    }
    return end;
}

/// The length of the string literal at the start of text ('it''s'), or 0 when unclosed.
std::size_t StringLength(std::string_view text) {
    std::size_t i = 1;
    while (i < text.size()) {
        if (text[i] == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return 0;
}

struct SymbolToken {
    std::string_view symbol;
    Tok kind;
};

constexpr std::array<SymbolToken, 16> kSymbols{{
    {"<>", Tok::Ne},
    {"<=", Tok::Le},
    {">=", Tok::Ge},
    {"<", Tok::Lt},
    {">", Tok::Gt},
    {"=", Tok::Eq},
    {"(", Tok::Open},
    {")", Tok::Close},
    {"[", Tok::OpenSet},
    {"]", Tok::CloseSet},
    {",", Tok::Comma},
    {".", Tok::Point},
    {"+", Tok::Plus},
    {"-", Tok::Minus},
    {"*", Tok::Star},
    {"/", Tok::Slash},
}};

/// The token at the start of text (after blanks), taken off text.
Token NextToken(std::string_view& text) {
    text = SkipBlanks(text);
    if (text.empty()) {
        return {};
    }
    const char c = text[0];
    std::size_t length = 0;
    Tok kind = Tok::Bad;
    if (IsLetter(c)) {
        length = SpanWhile(text, 0, [](char ch) { return IsIdentifierChar(ch); });
        kind = WordKind(text.substr(0, length));
    } else if (IsDigit(c)) {
        bool integer = true;
        length = NumberLength(text, integer);
        kind = integer ? Tok::Integer : Tok::Literal;
    } else if (c == '$' || c == '%' || (c == '&' && text.size() > 1 && IsOctalDigit(text[1]))) {
        bool (*digit)(char) = c == '$' ? IsHexDigit : c == '%' ? IsBinaryDigit : IsOctalDigit;
        length = SpanWhile(text, 1, digit);
        kind = length > 1 ? Tok::Integer : Tok::Bad;
    } else if (c == '&' && text.size() > 1 && IsLetter(text[1])) {
        // &name: a name that may be a reserved word
        length = SpanWhile(text, 1, [](char ch) { return IsIdentifierChar(ch); });
        Token token{Tok::Name, text.substr(1, length - 1)};
        text.remove_prefix(length);
        return token;
    } else if (c == '\'') {
        length = StringLength(text);
        kind = length > 0 ? Tok::Literal : Tok::Bad;
    } else {
        for (const SymbolToken& symbol : kSymbols) {
            if (text.substr(0, symbol.symbol.size()) == symbol.symbol) {
                length = symbol.symbol.size();
                kind = symbol.kind;
                break;
            }
        }
    }
    if (kind == Tok::Bad) {
        text = {};
        return {Tok::Bad, {}};
    }
    Token token{kind, text.substr(0, length)};
    text.remove_prefix(length);
    return token;
}

// ---------------------------------------------------------------------------------------
// Values of {$if} expressions

enum class Kind : std::uint8_t { Unknown, Boolean, Integer };

struct Value {
    Kind kind = Kind::Unknown;
    std::int64_t number = 0;  ///< 0 or 1 for a boolean
};

constexpr Value kUnknown{};
constexpr Value Boolean(bool b) {
    return {Kind::Boolean, b ? 1 : 0};
}
constexpr Value Integer(std::int64_t n) {
    return {Kind::Integer, n};
}
constexpr bool IsKnown(Value v) {
    return v.kind != Kind::Unknown;
}

/// True for a boolean, and for the integers 0 and 1, which the compiler takes as booleans.
constexpr bool IsBooleanLike(Value v) {
    return v.kind == Kind::Boolean || (v.kind == Kind::Integer && (v.number == 0 || v.number == 1));
}
constexpr bool IsTrue(Value v) {
    return IsBooleanLike(v) && v.number == 1;
}
constexpr bool IsFalse(Value v) {
    return IsBooleanLike(v) && v.number == 0;
}

std::int64_t Wrap(std::uint64_t n) {
    return std::int64_t(n);
}

Value Or(Value left, Value right) {
    if (IsTrue(left) || (left.kind == Kind::Unknown && IsTrue(right))) {
        return Boolean(true);
    }
    if (IsBooleanLike(left)) {
        return IsBooleanLike(right) ? Boolean(right.number == 1) : kUnknown;
    }
    if (left.kind == Kind::Integer && IsKnown(right)) {
        return Integer(left.number | right.number);
    }
    return kUnknown;
}

Value And(Value left, Value right) {
    if (IsFalse(left) || (left.kind == Kind::Unknown && IsFalse(right))) {
        return Boolean(false);
    }
    if (IsBooleanLike(left)) {
        return IsBooleanLike(right) ? Boolean(right.number == 1) : kUnknown;
    }
    if (left.kind == Kind::Integer && IsKnown(right)) {
        return Integer(left.number & right.number);
    }
    return kUnknown;
}

Value Xor(Value left, Value right) {
    if (!IsKnown(left) || !IsKnown(right)) {
        return kUnknown;
    }
    if (IsBooleanLike(left)) {
        return IsBooleanLike(right) ? Boolean(left.number != right.number) : kUnknown;
    }
    return Integer(left.number ^ right.number);
}

Value Compare(Tok op, Value left, Value right) {
    if (!IsKnown(left) || !IsKnown(right)) {
        return kUnknown;
    }
    const std::int64_t a = left.number;
    const std::int64_t b = right.number;
    switch (op) {
        case Tok::Eq:
            return Boolean(a == b);
        case Tok::Ne:
            return Boolean(a != b);
        case Tok::Lt:
            return Boolean(a < b);
        case Tok::Le:
            return Boolean(a <= b);
        case Tok::Gt:
            return Boolean(a > b);
        case Tok::Ge:
            return Boolean(a >= b);
        default:
            return kUnknown;  // "in" needs a set
    }
}

Value Arithmetic(Tok op, Value left, Value right) {
    if (!IsKnown(left) || !IsKnown(right)) {
        return kUnknown;
    }
    const std::int64_t a = left.number;
    const std::int64_t b = right.number;
    const auto ua = std::uint64_t(a);
    const auto ub = std::uint64_t(b);
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    switch (op) {
        case Tok::Plus:
            return Integer(Wrap(ua + ub));
        case Tok::Minus:
            return Integer(Wrap(ua - ub));
        case Tok::Star:
            return Integer(Wrap(ua * ub));
        case Tok::Div:
            return (b == 0 || (a == kMin && b == -1)) ? kUnknown : Integer(a / b);
        case Tok::Mod:
            return (b == 0 || (a == kMin && b == -1)) ? kUnknown : Integer(a % b);
        case Tok::Shl:
            return (b < 0 || b > 63) ? kUnknown : Integer(Wrap(ua << b));
        case Tok::Shr:
            return (b < 0 || b > 63) ? kUnknown : Integer(Wrap(ua >> b));
        default:
            return kUnknown;  // "/" gives a real
    }
}

Value Binary(Tok op, Value left, Value right) {
    switch (op) {
        case Tok::Or:
            return Or(left, right);
        case Tok::And:
            return And(left, right);
        case Tok::Xor:
            return Xor(left, right);
        case Tok::Eq:
        case Tok::Ne:
        case Tok::Lt:
        case Tok::Le:
        case Tok::Gt:
        case Tok::Ge:
        case Tok::In:
            return Compare(op, left, right);
        default:
            return Arithmetic(op, left, right);
    }
}

/// The value of a name in an expression: a define's value, followed through defines whose
/// value names another (as far as the compiler follows them), when it is a number, or a
/// boolean set by {$setc}. A name that is not a define may be a constant of the program.
Value ValueOfName(const ConditionalState& state, std::string_view name) {
    constexpr int kMaxMacroNesting = 16;
    const Macro* last = nullptr;
    std::string_view text = name;
    for (int depth = 0; depth < kMaxMacroNesting; ++depth) {
        if (!HasDefine(state, text)) {
            break;
        }
        const Macro* macro = FindMacro(state, text);
        if (macro == nullptr) {
            return kUnknown;  // a define without a value: the compiler reports an error
        }
        last = macro;
        text = macro->value;
        if (macro->compilerVariable) {
            break;
        }
    }
    if (last == nullptr) {
        return kUnknown;
    }
    std::int64_t number = 0;
    if (ParseInteger(text, number)) {
        return Integer(number);
    }
    if (last->compilerVariable && IsKeyword(text, "TRUE")) {
        return Boolean(true);
    }
    if (last->compilerVariable && IsKeyword(text, "FALSE")) {
        return Boolean(false);
    }
    return kUnknown;
}

// ---------------------------------------------------------------------------------------
// The {$if} expression parser: the compiler's precedence (comparisons, then + - or xor,
// then * / div mod and shl shr, then factors). Both sides of and/or are read; the value
// follows the compiler's short cut (false and X is false, true or X is true).

struct Expression {
    const ConditionalState& state;
    std::string_view rest;
    Token token{};
    bool failed = false;
    int depth = 0;
};

constexpr int kMaxDepth = 200;

void Advance(Expression& e) {
    e.token = NextToken(e.rest);
}

bool Accept(Expression& e, Tok kind) {
    if (e.token.kind != kind) {
        return false;
    }
    Advance(e);
    return true;
}

Value ParseComparison(Expression& e);

/// Skips a bracketed group from its opening token to the matching close.
void SkipGroup(Expression& e, Tok open, Tok close) {
    int level = 0;
    do {
        if (e.token.kind == open) {
            ++level;
        } else if (e.token.kind == close) {
            --level;
        } else if (e.token.kind == Tok::End || e.token.kind == Tok::Bad) {
            e.failed = true;
            return;
        }
        Advance(e);
    } while (level > 0);
}

/// defined(X), defined X, undefined(X), undefined X.
Value ParseDefinedTest(Expression& e, bool wanted) {
    Advance(e);
    const bool parenthesised = Accept(e, Tok::Open);
    if (e.token.kind != Tok::Name) {
        e.failed = true;
        return kUnknown;
    }
    const bool defined = HasDefine(e.state, e.token.text);
    Advance(e);
    if (parenthesised && !Accept(e, Tok::Close)) {
        e.failed = true;
    }
    return Boolean(defined == wanted);
}

Value ParseFactor(Expression& e);

Value ParseNameFactor(Expression& e) {
    const std::string_view name = e.token.text;
    if (IsKeyword(name, "DEFINED")) {
        return ParseDefinedTest(e, true);
    }
    if (IsKeyword(name, "UNDEFINED")) {
        return ParseDefinedTest(e, false);
    }
    if (IsKeyword(name, "NOT")) {
        Advance(e);
        const Value operand = ParseFactor(e);
        // fpc 3.2.2 fails on "not" of any other integer.
        return IsBooleanLike(operand) ? Boolean(operand.number == 0) : kUnknown;
    }
    if (IsKeyword(name, "TRUE") || IsKeyword(name, "FALSE")) {
        Advance(e);
        return Boolean(IsKeyword(name, "TRUE"));
    }
    if (IsKeyword(name, "ORD")) {
        Advance(e);
        if (!Accept(e, Tok::Open)) {
            e.failed = true;
            return kUnknown;
        }
        const Value operand = ParseFactor(e);
        if (!Accept(e, Tok::Close)) {
            e.failed = true;
        }
        return IsKnown(operand) ? Integer(operand.number) : kUnknown;
    }
    // A define, or a constant, function (sizeof, high, declared, option) or unit.constant
    // of the program: only a define can be known here.
    Value value = ValueOfName(e.state, name);
    Advance(e);
    while (e.token.kind == Tok::Point) {
        value = kUnknown;
        Advance(e);
        if (!Accept(e, Tok::Name)) {
            e.failed = true;
            return kUnknown;
        }
    }
    if (e.token.kind == Tok::Open) {
        SkipGroup(e, Tok::Open, Tok::Close);
        value = kUnknown;
    }
    return value;
}

Value ParseFactor(Expression& e) {
    if (++e.depth > kMaxDepth) {
        e.failed = true;
        e.token = {Tok::End, {}};
        return kUnknown;
    }
    Value value = kUnknown;
    switch (e.token.kind) {
        case Tok::Name:
            value = ParseNameFactor(e);
            break;
        case Tok::Integer: {
            std::int64_t number = 0;
            value = ParseInteger(e.token.text, number) ? Integer(number) : kUnknown;
            Advance(e);
            break;
        }
        case Tok::Literal:
            Advance(e);
            break;
        case Tok::Open:
            Advance(e);
            value = ParseComparison(e);
            if (!Accept(e, Tok::Close)) {
                e.failed = true;
            }
            break;
        case Tok::OpenSet:
            SkipGroup(e, Tok::OpenSet, Tok::CloseSet);
            break;
        default:
            e.failed = true;
            break;
    }
    --e.depth;
    return value;
}

bool IsMultiplying(Tok t) {
    return t == Tok::Star || t == Tok::Slash || t == Tok::And || t == Tok::Div || t == Tok::Mod ||
           t == Tok::Shl || t == Tok::Shr;
}
bool IsAdding(Tok t) {
    return t == Tok::Plus || t == Tok::Minus || t == Tok::Or || t == Tok::Xor;
}
bool IsComparing(Tok t) {
    return t == Tok::Eq || t == Tok::Ne || t == Tok::Lt || t == Tok::Le || t == Tok::Gt ||
           t == Tok::Ge || t == Tok::In;
}

Value ParseTerm(Expression& e) {
    Value left = ParseFactor(e);
    while (!e.failed && IsMultiplying(e.token.kind)) {
        const Tok op = e.token.kind;
        Advance(e);
        left = Binary(op, left, ParseFactor(e));
    }
    return left;
}

Value ParseSum(Expression& e) {
    Value left = ParseTerm(e);
    while (!e.failed && IsAdding(e.token.kind)) {
        const Tok op = e.token.kind;
        Advance(e);
        left = Binary(op, left, ParseTerm(e));
    }
    return left;
}

Value ParseComparison(Expression& e) {
    Value left = ParseSum(e);
    while (!e.failed && IsComparing(e.token.kind)) {
        const Tok op = e.token.kind;
        Advance(e);
        left = Binary(op, left, ParseSum(e));
    }
    return left;
}

/// The value of the expression at the start of text; what follows a complete expression
/// is a comment, as the compiler reads it.
Value EvaluateExpression(const ConditionalState& state, std::string_view text) {
    Expression e{state, text};
    Advance(e);
    const Value value = ParseComparison(e);
    return e.failed ? kUnknown : value;
}

// ---------------------------------------------------------------------------------------
// Directives

enum class Truth : std::uint8_t { False, True, Unknown };

Truth TruthOf(Value v) {
    if (IsBooleanLike(v)) {
        return v.number == 1 ? Truth::True : Truth::False;
    }
    return Truth::Unknown;
}

enum class Directive : std::uint8_t {
    None,
    If,
    IfDef,
    IfNDef,
    IfOpt,
    ElseIf,
    Else,
    EndIf,
    Define,
    DefineC,
    SetC,
    Undef,
    Mode,
    ModeSwitch,
};

enum class Modes : std::uint8_t { All, NotMac, MacOnly };

struct DirectiveName {
    std::string_view name;  ///< upper case
    Directive directive;
    Modes modes;
};

constexpr std::array<DirectiveName, 19> kDirectives{{
    {"IF", Directive::If, Modes::All},
    {"IFDEF", Directive::IfDef, Modes::All},
    {"IFNDEF", Directive::IfNDef, Modes::All},
    {"ELSE", Directive::Else, Modes::All},
    {"ELSEIF", Directive::ElseIf, Modes::All},
    {"ENDIF", Directive::EndIf, Modes::All},
    {"IFEND", Directive::EndIf, Modes::NotMac},
    {"IFOPT", Directive::IfOpt, Modes::NotMac},
    {"IFC", Directive::If, Modes::MacOnly},
    {"ELSEC", Directive::Else, Modes::MacOnly},
    {"ELIFC", Directive::ElseIf, Modes::MacOnly},
    {"ENDC", Directive::EndIf, Modes::MacOnly},
    {"DEFINE", Directive::Define, Modes::All},
    {"UNDEF", Directive::Undef, Modes::All},
    {"DEFINEC", Directive::DefineC, Modes::MacOnly},
    {"UNDEFC", Directive::Undef, Modes::MacOnly},
    {"SETC", Directive::SetC, Modes::MacOnly},
    {"MODE", Directive::Mode, Modes::All},
    {"MODESWITCH", Directive::ModeSwitch, Modes::All},
}};

Directive DirectiveNamed(std::string_view name, CompilerMode mode) {
    if (name.size() < 2 || name.size() > 10) {
        return Directive::None;
    }
    const bool mac = mode == CompilerMode::MacPas;
    for (const DirectiveName& entry : kDirectives) {
        if ((entry.modes == Modes::NotMac && mac) || (entry.modes == Modes::MacOnly && !mac)) {
            continue;
        }
        if (IsKeyword(name, entry.name)) {
            return entry.directive;
        }
    }
    return Directive::None;
}

bool IsConditional(Directive d) {
    return d == Directive::If || d == Directive::IfDef || d == Directive::IfNDef ||
           d == Directive::IfOpt || d == Directive::ElseIf || d == Directive::Else ||
           d == Directive::EndIf;
}

/// Passes over one-letter switches before a directive ("R+,IFDEF X"): the directive's
/// name, or none when only switches are there.
std::string_view SkipSwitches(std::string_view name, std::string_view& rest, CompilerMode mode) {
    while (name.size() == 1 && !rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        rest.remove_prefix(1);
        if (rest.empty() || rest[0] != ',') {
            return {};
        }
        rest.remove_prefix(1);
        const bool fpcMode = mode == CompilerMode::Fpc || mode == CompilerMode::ObjFpc;
        if (fpcMode && !rest.empty() && rest[0] == '$') {
            rest.remove_prefix(1);
        }
        name = TakeIdentifier(rest);
    }
    return name;
}

bool ParentActive(const ConditionalState& state) {
    return state.branches.size() < 2 || state.branches[state.branches.size() - 2].active;
}
bool ParentDoubtful(const ConditionalState& state) {
    return state.branches.size() >= 2 && state.branches[state.branches.size() - 2].doubtful;
}

Truth ConditionOf(const ConditionalState& state, Directive directive, std::string_view rest) {
    if (directive == Directive::If || directive == Directive::ElseIf) {
        return TruthOf(EvaluateExpression(state, rest));
    }
    if (directive == Directive::IfOpt) {
        return Truth::Unknown;
    }
    rest = SkipBlanks(rest);
    const std::string_view name = TakeIdentifier(rest);
    if (name.empty()) {
        return Truth::Unknown;
    }
    const bool defined = HasDefine(state, name);
    return defined == (directive == Directive::IfDef) ? Truth::True : Truth::False;
}

void OpenBranch(ConditionalState& state, Directive directive, std::string_view rest) {
    ConditionalState::Branch branch;
    branch.takesElseIf = directive == Directive::If;
    if (!IsActive(state)) {
        branch.active = false;
        branch.taken = true;  // no later branch of this chain opens either
    } else {
        const Truth truth = ConditionOf(state, directive, rest);
        branch.active = truth != Truth::False;
        branch.taken = branch.active;
        branch.doubtful = branch.active && (truth == Truth::Unknown || IsDoubtful(state));
    }
    state.branches.push_back(branch);
}

void ApplyElse(ConditionalState& state) {
    if (state.branches.empty() || state.branches.back().afterElse) {
        return;
    }
    const bool open = ParentActive(state) && !state.branches.back().taken;
    const bool doubtful = ParentDoubtful(state);
    ConditionalState::Branch& branch = state.branches.back();
    branch.afterElse = true;
    branch.active = open;
    branch.taken = true;
    branch.doubtful = open && doubtful;
}

void ApplyElseIf(ConditionalState& state, std::string_view rest) {
    if (state.branches.empty()) {
        return;
    }
    ConditionalState::Branch& branch = state.branches.back();
    if (branch.afterElse || !branch.takesElseIf) {
        return;
    }
    if (branch.taken) {
        branch.active = false;
        branch.doubtful = false;
        return;
    }
    if (!ParentActive(state)) {
        return;
    }
    const Truth truth = ConditionOf(state, Directive::ElseIf, rest);
    branch.active = truth != Truth::False;
    branch.taken = branch.active;
    branch.doubtful = branch.active && (truth == Truth::Unknown || ParentDoubtful(state));
}

/// {$define X}, {$define X:=value}; macStyle ({$definec X value}) needs no ":=".
void ApplyDefine(ConditionalState& state, std::string_view rest, bool macStyle) {
    rest = SkipBlanks(rest);
    const std::string_view name = TakeIdentifier(rest);
    if (name.empty()) {
        return;
    }
    rest = SkipBlanks(rest);
    if (macStyle) {
        Define(state, name, rest);
    } else if (rest.size() >= 2 && rest[0] == ':' && rest[1] == '=') {
        Define(state, name, SkipBlanks(rest.substr(2)));
    } else {
        Define(state, name);
    }
}

/// {$setc X := expression}: the value as the compiler stores it, TRUE, FALSE or a number.
void ApplySetC(ConditionalState& state, std::string_view rest) {
    rest = SkipBlanks(rest);
    const std::string_view name = TakeIdentifier(rest);
    if (name.empty()) {
        return;
    }
    rest = SkipBlanks(rest);
    if (!rest.empty() && rest[0] == ':') {
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest[0] != '=') {
        Define(state, name);
        return;
    }
    const Value value = EvaluateExpression(state, rest.substr(1));
    if (value.kind == Kind::Boolean) {
        Define(state, name, value.number == 1 ? "TRUE" : "FALSE", true);
    } else if (value.kind == Kind::Integer) {
        Define(state, name, std::to_string(value.number), true);
    } else {
        Define(state, name);
    }
}

void ApplyUndef(ConditionalState& state, std::string_view rest) {
    rest = SkipBlanks(rest);
    const std::string_view name = TakeIdentifier(rest);
    if (!name.empty()) {
        Undefine(state, name);
    }
}

void ApplyMode(ConditionalState& state, std::string_view rest) {
    rest = SkipBlanks(rest);
    CompilerMode mode = state.mode;
    if (ParseCompilerMode(TakeIdentifier(rest), mode)) {
        ChangeMode(state, mode);
    }
}

/// {$modeswitch unicodestrings}: the only mode switch that sets defines.
void ApplyModeSwitch(ConditionalState& state, std::string_view rest) {
    rest = SkipBlanks(rest);
    if (!IsKeyword(TakeIdentifier(rest), "UNICODESTRINGS")) {
        return;
    }
    bool on = true;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        on = rest[0] == '+';
    } else {
        std::string_view word = SkipBlanks(rest);
        word = TakeIdentifier(word);
        on = !IsKeyword(word, "OFF");
    }
    SetUnicodeStrings(state, on);
}

}  // namespace

bool ParseCompilerMode(std::string_view name, CompilerMode& mode) {
    for (const ModeName& entry : kModeNames) {
        if (IsKeyword(name, entry.name)) {
            mode = entry.mode;
            return true;
        }
    }
    return false;
}

ConditionalState StartConditionals(const std::vector<std::string>& defines, CompilerMode mode) {
    ConditionalState state;
    state.defines.reserve(defines.size() + 3);
    for (const std::string& define : defines) {
        const std::size_t assign = define.find(":=");
        const std::string_view name = std::string_view(define).substr(0, assign);
        if (name.empty()) {
            continue;
        }
        state.defines.push_back(LowerAscii(name));
        if (assign != std::string::npos && assign + 2 < define.size()) {
            state.values.push_back({LowerAscii(name), define.substr(assign + 2), false});
        }
    }
    std::sort(state.defines.begin(), state.defines.end());
    state.defines.erase(std::unique(state.defines.begin(), state.defines.end()),
                        state.defines.end());
    // The last value given for a name is the one in force.
    std::stable_sort(state.values.begin(), state.values.end(),
                     [](const Macro& a, const Macro& b) { return a.name < b.name; });
    auto last = std::unique(state.values.rbegin(), state.values.rend(),
                            [](const Macro& a, const Macro& b) { return a.name == b.name; });
    state.values.erase(state.values.begin(), last.base());
    state.mode = mode;
    if (!ModeDefine(mode).empty()) {
        Define(state, ModeDefine(mode));
    }
    if (mode == CompilerMode::DelphiUnicode) {
        SetUnicodeStrings(state, true);
    }
    return state;
}

void ApplyDirective(ConditionalState& state, std::string_view directive) {
    std::string_view rest = directive;
    std::string_view name = TakeIdentifier(rest);
    const bool active = IsActive(state);
    if (active) {
        name = SkipSwitches(name, rest, state.mode);
    }
    const Directive kind = DirectiveNamed(name, state.mode);
    if (!active && !IsConditional(kind)) {
        return;
    }
    switch (kind) {
        case Directive::If:
        case Directive::IfDef:
        case Directive::IfNDef:
        case Directive::IfOpt:
            OpenBranch(state, kind, rest);
            break;
        case Directive::ElseIf:
            ApplyElseIf(state, rest);
            break;
        case Directive::Else:
            ApplyElse(state);
            break;
        case Directive::EndIf:
            if (!state.branches.empty()) {
                state.branches.pop_back();
            }
            break;
        case Directive::Define:
            ApplyDefine(state, rest, false);
            break;
        case Directive::DefineC:
            ApplyDefine(state, rest, true);
            break;
        case Directive::SetC:
            ApplySetC(state, rest);
            break;
        case Directive::Undef:
            ApplyUndef(state, rest);
            break;
        case Directive::Mode:
            ApplyMode(state, rest);
            break;
        case Directive::ModeSwitch:
            ApplyModeSwitch(state, rest);
            break;
        case Directive::None:
            break;
    }
}

bool IsActive(const ConditionalState& state) {
    return state.branches.empty() || state.branches.back().active;
}

bool IsDoubtful(const ConditionalState& state) {
    return !state.branches.empty() && state.branches.back().active &&
           state.branches.back().doubtful;
}

bool IsDefined(const ConditionalState& state, std::string_view name) {
    return HasDefine(state, name);
}

std::string_view MacroValue(const ConditionalState& state, std::string_view name) {
    if (!IsDefined(state, name)) {
        return {};
    }
    const Macro* macro = FindMacro(state, name);
    return macro == nullptr ? std::string_view{} : std::string_view(macro->value);
}

}  // namespace codeglow::pascal
