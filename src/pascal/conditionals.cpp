#include "pascal/conditionals.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "codeglow/ascii_case.h"

namespace codeglow::pascal {
namespace {

// ---------------------------------------------------------------------------------------
// Characters and names

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

constexpr bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

/// What the compiler's readstring takes: letters, digits and the underscore.
constexpr bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

/// Orders name (any case) against a stored lower-case name as std::string orders two
/// lower-case names: byte by byte as unsigned char, the shorter first on a tie.
int CompareLowered(std::string_view name, std::string_view stored) {
    const std::size_t common = std::min(name.size(), stored.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(LowerAsciiChar(name[i]));
        const auto b = static_cast<unsigned char>(stored[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    if (name.size() == stored.size()) {
        return 0;
    }
    return name.size() < stored.size() ? -1 : 1;
}

std::string_view NameOf(const std::string& entry) {
    return entry;
}

std::string_view NameOf(const ConditionalState::Value& entry) {
    return entry.name;
}

/// The first entry of a vector sorted by lower-case name that is not ordered before name.
template <typename Entry>
typename std::vector<Entry>::iterator LowerBound(std::vector<Entry>& entries,
                                                 std::string_view name) {
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const Entry& entry, std::string_view key) {
                                return CompareLowered(key, NameOf(entry)) > 0;
                            });
}

template <typename Entry>
typename std::vector<Entry>::const_iterator LowerBound(const std::vector<Entry>& entries,
                                                       std::string_view name) {
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const Entry& entry, std::string_view key) {
                                return CompareLowered(key, NameOf(entry)) > 0;
                            });
}

template <typename It>
bool IsAt(It it, It end, std::string_view name) {
    return it != end && CompareLowered(name, NameOf(*it)) == 0;
}

const ConditionalState::Value* FindValue(const ConditionalState& state, std::string_view name) {
    const auto it = LowerBound(state.values, name);
    return IsAt(it, state.values.end(), name) ? &*it : nullptr;
}

/// Records whether the definedness of name is certain: a change in a doubtful branch
/// makes it doubtful, one in a certain branch certain again.
void MarkCertainty(ConditionalState& state, std::string_view name) {
    const bool doubtful = IsDoubtful(state);
    const auto at = LowerBound(state.doubtfulNames, name);
    const bool listed = IsAt(at, state.doubtfulNames.end(), name);
    if (doubtful && !listed) {
        state.doubtfulNames.insert(at, LowerAscii(name));
    } else if (!doubtful && listed) {
        state.doubtfulNames.erase(at);
    }
}

/// Defines name. With a value the value replaces any earlier one; without, an earlier
/// value goes (as {$define X} after {$define X:=3} leaves X without one).
void Define(ConditionalState& state, std::string_view name, const std::string_view* value) {
    if (name.empty()) {
        return;
    }
    MarkCertainty(state, name);
    const auto at = LowerBound(state.defines, name);
    if (!IsAt(at, state.defines.end(), name)) {
        state.defines.insert(at, LowerAscii(name));
    }
    const auto slot = LowerBound(state.values, name);
    const bool present = IsAt(slot, state.values.end(), name);
    if (value == nullptr) {
        if (present) {
            state.values.erase(slot);
        }
    } else if (present) {
        slot->text.assign(value->data(), value->size());
    } else {
        state.values.insert(slot, ConditionalState::Value{LowerAscii(name), std::string(*value)});
    }
}

void Undefine(ConditionalState& state, std::string_view name) {
    MarkCertainty(state, name);
    const auto at = LowerBound(state.defines, name);
    if (IsAt(at, state.defines.end(), name)) {
        state.defines.erase(at);
    }
    const auto slot = LowerBound(state.values, name);
    if (IsAt(slot, state.values.end(), name)) {
        state.values.erase(slot);
    }
}

// ---------------------------------------------------------------------------------------
// Values of compile-time expressions

enum class ValueKind : std::uint8_t { Unknown, Bool, Int };

struct Value {
    ValueKind kind = ValueKind::Unknown;
    std::int64_t number = 0;  ///< Bool: 0 or 1; Int: the number
    bool boolean = false;     ///< Unknown: a boolean for certain (declared(), a comparison)
};

constexpr Value Unknown(bool boolean = false) {
    return Value{ValueKind::Unknown, 0, boolean};
}
constexpr Value Bool(bool b) {
    return Value{ValueKind::Bool, b ? 1 : 0, true};
}
constexpr Value Int(std::int64_t n) {
    return Value{ValueKind::Int, n, false};
}

/// The compiler takes a boolean, or a whole number that is 0 or 1, as a boolean.
bool IsBooleanLike(const Value& v) {
    return v.kind == ValueKind::Bool ||
           (v.kind == ValueKind::Int && (v.number == 0 || v.number == 1));
}

bool IsFalse(const Value& v) {
    return IsBooleanLike(v) && v.number == 0;
}

bool IsTrue(const Value& v) {
    return IsBooleanLike(v) && v.number == 1;
}

bool IsOrdinal(const Value& v) {
    return v.kind == ValueKind::Bool || v.kind == ValueKind::Int;
}

bool IsUnknown(const Value& v) {
    return v.kind == ValueKind::Unknown;
}

/// A number as the compiler's val reads it: decimal, $hex, %binary or &octal (and 0x
/// hex), with an optional sign; false for anything else (reals included) or a number
/// beyond Int64.
bool ParseNumber(std::string_view text, std::int64_t& out) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (!text.empty()) {
        switch (text.front()) {
            case '$':
                base = 16;
                break;
            case '%':
                base = 2;
                break;
            case '&':
                base = 8;
                break;
            default:
                break;
        }
    }
    if (base != 10) {
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    std::uint64_t magnitude = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        if (digit >= base) {
            return false;
        }
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
            return false;
        }
        magnitude = magnitude * base + digit;
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > kMax + 1) {
            return false;
        }
        out = magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > kMax) {
            return false;
        }
        out = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

/// What a name stands for in an expression: TRUE, FALSE, or the value of a define that
/// has one, followed through defines named by values as the compiler substitutes macros.
Value ValueOfName(const ConditionalState& state, std::string_view name) {
    if (EqualsIgnoringAsciiCase(name, "true")) {
        return Bool(true);
    }
    if (EqualsIgnoringAsciiCase(name, "false")) {
        return Bool(false);
    }
    std::string_view text = name;
    bool substituted = false;
    for (int depth = 0; depth < 16; ++depth) {
        if (IsDoubtfulName(state, text)) {
            return Unknown();
        }
        const ConditionalState::Value* value = FindValue(state, text);
        if (value == nullptr) {
            break;
        }
        text = value->text;
        substituted = true;
    }
    if (!substituted) {
        return Unknown();  // no define with a value: maybe a Pascal constant
    }
    std::int64_t number = 0;
    if (ParseNumber(text, number)) {
        return Int(number);
    }
    if (EqualsIgnoringAsciiCase(text, "true")) {
        return Bool(true);
    }
    if (EqualsIgnoringAsciiCase(text, "false")) {
        return Bool(false);
    }
    return Unknown();
}

// ---------------------------------------------------------------------------------------
// The expression reader of {$if}, {$elseif} and {$setc}

enum class Tok : std::uint8_t {
    End,
    Identifier,
    Integer,
    Real,
    String,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Point,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Plus,
    Minus,
    Star,
    Slash,
    Div,
    Mod,
    Shl,
    Shr,
    In,
    And,
    Or,
    Xor,
    Other,
};

struct Token {
    Tok kind = Tok::End;
    std::string_view text{};
};

/// The operator a word is, or Identifier. Mode ISO has no shl and shr (tokens.pas).
Tok KeywordOperator(std::string_view word, CompilerMode mode) {
    struct Entry {
        std::string_view name;
        Tok kind;
    };
    static constexpr std::array<Entry, 8> kOperators = {{{"and", Tok::And},
                                                         {"or", Tok::Or},
                                                         {"xor", Tok::Xor},
                                                         {"div", Tok::Div},
                                                         {"mod", Tok::Mod},
                                                         {"shl", Tok::Shl},
                                                         {"shr", Tok::Shr},
                                                         {"in", Tok::In}}};
    if (word.size() > 3) {
        return Tok::Identifier;
    }
    for (const Entry& entry : kOperators) {
        if (EqualsIgnoringAsciiCase(word, entry.name)) {
            if (mode == CompilerMode::Iso && (entry.kind == Tok::Shl || entry.kind == Tok::Shr)) {
                return Tok::Identifier;
            }
            return entry.kind;
        }
    }
    return Tok::Identifier;
}

/// Reads the tokens of an expression as the compiler's readpreproc does.
class Lexer {
  public:
    Lexer(std::string_view text, CompilerMode mode) : text_(text), mode_(mode) { Advance(); }

    const Token& Peek() const { return current_; }

    Token Take() {
        Token token = current_;
        Advance();
        return token;
    }

  private:
    void Advance() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            ++pos_;
        }
        current_ = Token{};
        if (pos_ >= text_.size()) {
            return;
        }
        const std::size_t start = pos_;
        const char c = text_[pos_];
        if (IsIdentifierStart(c)) {
            while (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) {
                ++pos_;
            }
            current_.text = text_.substr(start, pos_ - start);
            current_.kind = KeywordOperator(current_.text, mode_);
            return;
        }
        if (IsDigit(c)) {
            ReadDecimal(start);
            return;
        }
        if (c == '$' || c == '%' || c == '&') {
            ++pos_;
            while (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) {
                ++pos_;
            }
            current_.text = text_.substr(start, pos_ - start);
            // "&name" is an escaped identifier, "&17" an octal number.
            if (c == '&' && current_.text.size() > 1 && !IsDigit(current_.text[1])) {
                current_.kind = Tok::Identifier;
                current_.text.remove_prefix(1);
            } else {
                current_.kind = Tok::Integer;
            }
            return;
        }
        if (c == '\'') {
            ReadString();
            return;
        }
        ++pos_;
        current_.kind = Punctuation(c);
        current_.text = text_.substr(start, pos_ - start);
    }

    void ReadDecimal(std::size_t start) {
        while (pos_ < text_.size() && IsDigit(text_[pos_])) {
            ++pos_;
        }
        bool real = false;
        if (pos_ + 1 < text_.size() && text_[pos_] == '.' && IsDigit(text_[pos_ + 1])) {
            real = true;
            ++pos_;
            while (pos_ < text_.size() && IsDigit(text_[pos_])) {
                ++pos_;
            }
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            real = true;
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
                ++pos_;
            }
            while (pos_ < text_.size() && IsDigit(text_[pos_])) {
                ++pos_;
            }
        }
        current_.kind = real ? Tok::Real : Tok::Integer;
        current_.text = text_.substr(start, pos_ - start);
    }

    void ReadString() {
        ++pos_;
        const std::size_t body = pos_;
        while (true) {
            if (pos_ >= text_.size()) {
                current_.kind = Tok::Other;  // an unclosed string
                return;
            }
            if (text_[pos_] == '\'') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    pos_ += 2;  // a doubled quote stands for one
                    continue;
                }
                break;
            }
            ++pos_;
        }
        current_.kind = Tok::String;
        current_.text = text_.substr(body, pos_ - body);
        ++pos_;
    }

    /// The token of c, which pos_ has passed; two-character operators take the next one.
    Tok Punctuation(char c) {
        const char next = pos_ < text_.size() ? text_[pos_] : '\0';
        switch (c) {
            case '(':
                return Tok::LParen;
            case ')':
                return Tok::RParen;
            case '[':
                return Tok::LBracket;
            case ']':
                return Tok::RBracket;
            case ',':
                return Tok::Comma;
            case '.':
                return Tok::Point;
            case '=':
                return Tok::Eq;
            case '<':
                if (next == '>' || next == '=') {
                    ++pos_;
                    return next == '>' ? Tok::Ne : Tok::Le;
                }
                return Tok::Lt;
            case '>':
                if (next == '=') {
                    ++pos_;
                    return Tok::Ge;
                }
                return Tok::Gt;
            case '+':
                return Tok::Plus;
            case '-':
                return Tok::Minus;
            case '*':
                return Tok::Star;
            case '/':
                return Tok::Slash;
            default:
                return Tok::Other;
        }
    }

    std::string_view text_;
    CompilerMode mode_;
    std::size_t pos_ = 0;
    Token current_{};
};

/// Whole numbers are 64-bit; the compiler keeps some signed and some unsigned (a product
/// or quotient that is not negative is a QWord), which only bitwise operations show: their
/// results with the top bit set, and "not" of a number, are not evaluated.
Value BitwiseResult(std::int64_t n) {
    return n < 0 ? Unknown() : Int(n);
}

Value Not(const Value& v) {
    if (IsBooleanLike(v)) {
        return Bool(v.number == 0);
    }
    return Unknown(IsUnknown(v) && v.boolean);  // "not 18" is -19 or 2^64-19
}

Value Compare(Tok op, const Value& a, const Value& b) {
    int order = 0;
    if (IsOrdinal(a) && IsOrdinal(b)) {
        order = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    } else {
        return Unknown(true);  // a comparison is a boolean, or an error
    }
    switch (op) {
        case Tok::Eq:
            return Bool(order == 0);
        case Tok::Ne:
            return Bool(order != 0);
        case Tok::Lt:
            return Bool(order < 0);
        case Tok::Gt:
            return Bool(order > 0);
        case Tok::Le:
            return Bool(order <= 0);
        default:
            return Bool(order >= 0);
    }
}

Value Arithmetic(Tok op, const Value& a, const Value& b) {
    if (!IsOrdinal(a) || !IsOrdinal(b)) {
        return Unknown();
    }
    const std::int64_t x = a.number;
    const std::int64_t y = b.number;
    std::int64_t result = 0;
    switch (op) {
        case Tok::Plus:
            return __builtin_add_overflow(x, y, &result) ? Unknown() : Int(result);
        case Tok::Minus:
            return __builtin_sub_overflow(x, y, &result) ? Unknown() : Int(result);
        case Tok::Star:
            return __builtin_mul_overflow(x, y, &result) ? Unknown() : Int(result);
        case Tok::Div:
        case Tok::Mod:
            if (y == 0 || (x == std::numeric_limits<std::int64_t>::min() && y == -1)) {
                return Unknown();
            }
            return Int(op == Tok::Div ? x / y : x % y);
        case Tok::Shl:
            if (x < 0 || y < 0 || y > 62 || x > (std::numeric_limits<std::int64_t>::max() >> y)) {
                return Unknown();
            }
            return Int(x << y);
        default:  // Shr
            if (x < 0 || y < 0 || y > 63) {
                return Unknown();
            }
            return Int(x >> y);
    }
}

/// "a and b", "a or b", "a xor b" as texprvalue.evaluate computes them: boolean when the
/// left side is a boolean (then the right one must be one too), bitwise on whole numbers;
/// "false and ..." and "true or ..." are decided by the left side alone. An unknown side
/// still decides nothing, except that "x and false" is false whatever x (a boolean, or a
/// number: n and 0 is 0), and "x or true" true when x is known to be a boolean.
Value Logical(Tok op, const Value& a, const Value& b) {
    const bool isAnd = op == Tok::And;
    const bool isOr = op == Tok::Or;
    if ((isAnd && IsFalse(a)) || (isOr && IsTrue(a))) {
        return Bool(isOr);
    }
    if (IsUnknown(a)) {
        if (isAnd && IsFalse(b)) {
            return Bool(false);
        }
        if (isOr && IsTrue(b) && a.boolean) {
            return Bool(true);
        }
        return Unknown(a.boolean && (IsBooleanLike(b) || (IsUnknown(b) && b.boolean)));
    }
    if (IsBooleanLike(a)) {
        if (IsBooleanLike(b)) {
            const bool x = a.number != 0;
            const bool y = b.number != 0;
            return Bool(isAnd ? (x && y) : isOr ? (x || y) : (x != y));
        }
        return Unknown(IsUnknown(b) && b.boolean);  // else the compiler reports an error
    }
    if (a.kind == ValueKind::Int && IsOrdinal(b)) {
        return BitwiseResult(isAnd  ? (a.number & b.number)
                             : isOr ? (a.number | b.number)
                                    : (a.number ^ b.number));
    }
    return Unknown();
}

Value Apply(Tok op, const Value& a, const Value& b) {
    switch (op) {
        case Tok::And:
        case Tok::Or:
        case Tok::Xor:
            return Logical(op, a, b);
        case Tok::Eq:
        case Tok::Ne:
        case Tok::Lt:
        case Tok::Gt:
        case Tok::Le:
        case Tok::Ge:
            return Compare(op, a, b);
        case Tok::Plus:
        case Tok::Minus:
        case Tok::Star:
        case Tok::Div:
        case Tok::Mod:
        case Tok::Shl:
        case Tok::Shr:
            return Arithmetic(op, a, b);
        case Tok::In:
            return Unknown(true);  // sets are not evaluated; "in" makes a boolean
        default:                   // "/" makes a real number
            return Unknown();
    }
}

/// The level of a binary operator in the compiler's preproc_sub_expr: comparisons (0),
/// + - or xor (1), * / div mod and shl shr (2); -1 for a token that is none.
int LevelOf(Tok op) {
    switch (op) {
        case Tok::Eq:
        case Tok::Ne:
        case Tok::Lt:
        case Tok::Gt:
        case Tok::Le:
        case Tok::Ge:
        case Tok::In:
            return 0;
        case Tok::Plus:
        case Tok::Minus:
        case Tok::Or:
        case Tok::Xor:
            return 1;
        case Tok::Star:
        case Tok::Slash:
        case Tok::Div:
        case Tok::Mod:
        case Tok::And:
        case Tok::Shl:
        case Tok::Shr:
            return 2;
        default:
            return -1;
    }
}

/// Evaluates a compile-time expression as the compiler's preproc_comp_expr reads it; what
/// follows the expression is ignored, as there. Malformed input is Unknown: a compiler
/// would stop there, and nothing is hidden.
class Evaluator {
  public:
    Evaluator(const ConditionalState& state, std::string_view text)
        : state_(state), lexer_(text, state.mode) {}

    Value Evaluate() {
        const Value value = Expression(0);
        return failed_ ? Unknown() : value;
    }

  private:
    Value Expression(int level) {
        if (++depth_ > kMaxDepth) {
            failed_ = true;
            return Unknown();
        }
        Value left = level == 2 ? Factor() : Expression(level + 1);
        while (!failed_ && LevelOf(lexer_.Peek().kind) == level) {
            const Tok op = lexer_.Take().kind;
            const Value right = level == 2 ? Factor() : Expression(level + 1);
            left = Apply(op, left, right);
        }
        --depth_;
        return left;
    }

    /// Skips a balanced (...) or [...] group: its opening token next, or, with open 1, the
    /// rest of one whose opening token was taken.
    void SkipGroup(int open = 0) {
        do {
            const Tok kind = lexer_.Take().kind;
            if (kind == Tok::LParen || kind == Tok::LBracket) {
                ++open;
            } else if (kind == Tok::RParen || kind == Tok::RBracket) {
                --open;
            } else if (kind == Tok::End) {
                failed_ = true;
                return;
            }
        } while (open > 0);
    }

    /// defined(X), defined X, undefined(X), undefined X.
    Value DefinedTest(bool wantDefined) {
        const bool parenthesised = lexer_.Peek().kind == Tok::LParen;
        if (parenthesised) {
            lexer_.Take();
        }
        if (lexer_.Peek().kind != Tok::Identifier) {
            failed_ = true;
            return Unknown();
        }
        const std::string_view name = lexer_.Take().text;
        if (parenthesised) {
            if (lexer_.Peek().kind != Tok::RParen) {
                failed_ = true;
                return Unknown();
            }
            lexer_.Take();
        }
        if (IsDoubtfulName(state_, name)) {
            return Unknown(true);
        }
        return Bool(IsDefined(state_, name) == wantDefined);
    }

    /// Whether the target defines name, or -1 where a doubtful branch may have changed it.
    int Defines(std::string_view name) const {
        return IsDoubtfulName(state_, name) ? -1 : IsDefined(state_, name) ? 1 : 0;
    }

    /// The size of one of the compiler's own types on the target, by the defines it gives
    /// (a pointer by CPU32 or CPU64, Extended by FPC_HAS_TYPE_EXTENDED) and, for Integer,
    /// the mode; 0 where that is not known (any other name may be the program's).
    std::uint64_t SizeOfCompilerType(std::string_view name) const {
        struct Fixed {
            std::string_view name;
            std::uint64_t size;
        };
        static constexpr Fixed kFixed[] = {
            {"byte", 1},     {"shortint", 1}, {"char", 1},     {"ansichar", 1}, {"boolean", 1},
            {"bytebool", 1}, {"word", 2},     {"smallint", 2}, {"widechar", 2}, {"wordbool", 2},
            {"longint", 4},  {"longword", 4}, {"dword", 4},    {"cardinal", 4}, {"longbool", 4},
            {"single", 4},   {"int64", 8},    {"qword", 8},    {"double", 8},   {"comp", 8},
            {"currency", 8},
        };
        for (const Fixed& fixed : kFixed) {
            if (EqualsIgnoringAsciiCase(name, fixed.name)) {
                return fixed.size;
            }
        }
        static constexpr std::string_view kPointerSized[] = {
            "pointer", "ptrint", "ptruint", "sizeint", "sizeuint", "nativeint", "nativeuint"};
        for (const std::string_view pointerSized : kPointerSized) {
            if (EqualsIgnoringAsciiCase(name, pointerSized)) {
                const int cpu64 = Defines("cpu64");
                const int cpu32 = Defines("cpu32");
                return cpu64 == 1 ? 8 : cpu32 == 1 && cpu64 == 0 ? 4 : 0;  // 16 bits: models
            }
        }
        if (EqualsIgnoringAsciiCase(name, "extended")) {
            const int extended = Defines("fpc_has_type_extended");
            return extended == 1                                          ? 10
                   : extended == 0 && Defines("fpc_has_type_double") == 1 ? 8
                                                                          : 0;
        }
        static constexpr std::string_view kModeNames[] = {"fpc_objfpc", "fpc_delphi", "fpc_tp",
                                                          "fpc_macpas", "fpc_iso"};
        const bool modeKnown =
            std::none_of(std::begin(kModeNames), std::end(kModeNames),
                         [&](std::string_view mode) { return Defines(mode) < 0; });
        if (EqualsIgnoringAsciiCase(name, "integer") && modeKnown) {
            const bool wide = state_.mode == CompilerMode::ObjFpc || IsDelphiMode(state_.mode);
            return wide ? 4 : 2;
        }
        return 0;
    }

    /// sizeof(T) for one of the compiler's own types T; Unknown for anything else.
    Value SizeOfTest() {
        lexer_.Take();  // "("
        if (lexer_.Peek().kind == Tok::Identifier) {
            const std::string_view name = lexer_.Take().text;
            if (lexer_.Peek().kind == Tok::RParen) {
                lexer_.Take();
                const std::uint64_t size = SizeOfCompilerType(name);
                return size == 0 ? Unknown() : Int(static_cast<std::int64_t>(size));
            }
        }
        // Something else between the parentheses: the rest of the group is passed over.
        SkipGroup(1);
        return Unknown();
    }

    Value Factor() {
        if (++depth_ > kMaxDepth) {
            failed_ = true;
            return Unknown();
        }
        const Value result = FactorBody();
        --depth_;
        return result;
    }

    Value NameFactor(std::string_view name) {
        if (EqualsIgnoringAsciiCase(name, "defined")) {
            return DefinedTest(true);
        }
        if (EqualsIgnoringAsciiCase(name, "undefined")) {
            return DefinedTest(false);
        }
        if (EqualsIgnoringAsciiCase(name, "not")) {
            return Not(Factor());
        }
        if (EqualsIgnoringAsciiCase(name, "sizeof") && lexer_.Peek().kind == Tok::LParen) {
            return SizeOfTest();
        }
        // declared(), high(), ord(), option(), sizeof() of the program's own types and the
        // rest: the compiler looks into the program's symbols and switches, which are not
        // known here.
        if (lexer_.Peek().kind == Tok::LParen) {
            SkipGroup();
            return Unknown(EqualsIgnoringAsciiCase(name, "declared") ||
                           EqualsIgnoringAsciiCase(name, "option"));
        }
        Value value = ValueOfName(state_, name);
        // Unit.Constant, Type.Member: symbols again.
        while (lexer_.Peek().kind == Tok::Point) {
            lexer_.Take();
            if (lexer_.Take().kind != Tok::Identifier) {
                failed_ = true;
            }
            value = Unknown();
        }
        return value;
    }

    Value FactorBody() {
        const Token token = lexer_.Take();
        switch (token.kind) {
            case Tok::Identifier:
                return NameFactor(token.text);
            case Tok::Integer: {
                std::int64_t number = 0;
                return ParseNumber(token.text, number) ? Int(number) : Unknown();
            }
            case Tok::Real:
                return Unknown();
            case Tok::String:
                // fpc 3.2.2 reads every string literal here as '' ('a' = 'b' holds): a
                // comparison with one is not evaluated.
                return Unknown();
            case Tok::LParen: {
                const Value inner = Expression(0);
                if (lexer_.Peek().kind != Tok::RParen) {
                    failed_ = true;
                    return Unknown();
                }
                lexer_.Take();
                return inner;
            }
            case Tok::LBracket: {
                // A set, for "in": sets are not evaluated.
                int open = 1;
                while (open > 0 && !failed_) {
                    const Tok kind = lexer_.Take().kind;
                    if (kind == Tok::LBracket || kind == Tok::LParen) {
                        ++open;
                    } else if (kind == Tok::RBracket || kind == Tok::RParen) {
                        --open;
                    } else if (kind == Tok::End) {
                        failed_ = true;
                    }
                }
                return Unknown();
            }
            default:
                failed_ = true;
                return Unknown();
        }
    }

    static constexpr int kMaxDepth = 256;

    const ConditionalState& state_;
    Lexer lexer_;
    bool failed_ = false;
    int depth_ = 0;
};

// ---------------------------------------------------------------------------------------
// Directives

enum class Directive : std::uint8_t {
    None,
    If,
    IfDef,
    IfNDef,
    IfOpt,
    Else,
    ElseIf,
    EndIf,
    Define,
    DefineMac,  // {$definec X value}: the value without ":="
    SetC,
    Undef,
    Mode,
};

/// The directive sets of the compiler: all modes, all but MacPas (turbo), MacPas only.
enum class Modes : std::uint8_t { All, Turbo, Mac };

struct DirectiveName {
    std::string_view name;  // upper case
    Directive directive;
    Modes modes;
};

// The conditional directives of scanner.pas's InitScanner and the ones of scandir.pas
// that change defines or the mode, with the directive sets they belong to.
constexpr std::array<DirectiveName, 18> kDirectives = {{
    {"IF", Directive::If, Modes::All},
    {"IFDEF", Directive::IfDef, Modes::All},
    {"IFNDEF", Directive::IfNDef, Modes::All},
    {"ELSE", Directive::Else, Modes::All},
    {"ELSEIF", Directive::ElseIf, Modes::All},
    {"ENDIF", Directive::EndIf, Modes::All},
    {"DEFINE", Directive::Define, Modes::All},
    {"UNDEF", Directive::Undef, Modes::All},
    {"MODE", Directive::Mode, Modes::All},
    {"IFEND", Directive::EndIf, Modes::Turbo},
    {"IFOPT", Directive::IfOpt, Modes::Turbo},
    {"IFC", Directive::If, Modes::Mac},
    {"ELSEC", Directive::Else, Modes::Mac},
    {"ELIFC", Directive::ElseIf, Modes::Mac},
    {"ENDC", Directive::EndIf, Modes::Mac},
    {"SETC", Directive::SetC, Modes::Mac},
    {"DEFINEC", Directive::DefineMac, Modes::Mac},
    {"UNDEFC", Directive::Undef, Modes::Mac},
}};

constexpr std::size_t kLongestDirective = 7;

/// The directive a name is in the given mode, or None.
Directive Classify(std::string_view name, CompilerMode mode) {
    if (name.size() < 2 || name.size() > kLongestDirective) {
        return Directive::None;
    }
    const char first = UpperAsciiChar(name[0]);
    if (first != 'I' && first != 'E' && first != 'D' && first != 'U' && first != 'M' &&
        first != 'S') {
        return Directive::None;
    }
    std::array<char, kLongestDirective> upper{};
    for (std::size_t i = 0; i < name.size(); ++i) {
        upper[i] = UpperAsciiChar(name[i]);
    }
    const std::string_view key(upper.data(), name.size());
    const bool mac = mode == CompilerMode::MacPas;
    for (const DirectiveName& entry : kDirectives) {
        if (entry.name == key) {
            if ((entry.modes == Modes::Mac && !mac) || (entry.modes == Modes::Turbo && mac)) {
                return Directive::None;
            }
            return entry.directive;
        }
    }
    return Directive::None;
}

std::size_t IdentifierEnd(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsIdentifierChar(text[pos])) {
        ++pos;
    }
    return pos;
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    return pos;
}

/// The name that follows a directive's name: blanks, then letters, digits and "_".
std::string_view ArgumentName(std::string_view rest) {
    const std::size_t start = SkipBlanks(rest, 0);
    return rest.substr(start, IdentifierEnd(rest, start) - start);
}

/// The branch that encloses the innermost one: is it on, and only in doubt?
bool ParentActive(const ConditionalState& state) {
    return state.branches.size() < 2 || state.branches[state.branches.size() - 2].active;
}

bool ParentDoubtful(const ConditionalState& state) {
    return state.branches.size() >= 2 && state.branches[state.branches.size() - 2].doubtful;
}

enum class Truth : std::uint8_t { False, True, Unknown };

Truth TruthOf(const Value& v) {
    if (IsBooleanLike(v)) {
        return v.number != 0 ? Truth::True : Truth::False;
    }
    return Truth::Unknown;  // the compiler wants a boolean; an error is not hidden code
}

Truth ExpressionTruth(const ConditionalState& state, std::string_view rest) {
    return TruthOf(Evaluator(state, rest).Evaluate());
}

/// The truth of the condition of a new branch, evaluated only when its enclosing code is
/// compiled: {$if}, {$ifdef}, {$ifndef}, {$ifopt}.
Truth ConditionOf(Directive kind, const ConditionalState& state, std::string_view rest) {
    switch (kind) {
        case Directive::IfDef:
        case Directive::IfNDef: {
            const std::string_view name = ArgumentName(rest);
            if (IsDoubtfulName(state, name)) {
                return Truth::Unknown;
            }
            return IsDefined(state, name) == (kind == Directive::IfDef) ? Truth::True
                                                                        : Truth::False;
        }
        case Directive::IfOpt:
            return Truth::Unknown;  // the switches in force are not followed
        default:
            return ExpressionTruth(state, rest);
    }
}

/// Sets branch, one of a chain whose earlier branches were not on for certain, by the
/// truth of its condition.
void Decide(ConditionalState::Branch& branch, Truth truth, bool parentDoubt) {
    switch (truth) {
        case Truth::True:
            branch.active = true;
            branch.taken = true;
            branch.doubtful = parentDoubt || branch.maybeTaken;
            break;
        case Truth::False:
            branch.active = false;
            break;
        case Truth::Unknown:
            branch.active = true;
            branch.maybeTaken = true;
            branch.doubtful = true;
            break;
    }
}

void OpenBranch(ConditionalState& state, Directive kind, std::string_view rest) {
    ConditionalState::Branch branch;
    branch.isIf = kind == Directive::If;
    if (!IsActive(state)) {
        branch.active = false;
        branch.taken = true;  // not evaluated: no later branch of the chain is on either
    } else {
        Decide(branch, ConditionOf(kind, state, rest), IsDoubtful(state));
    }
    state.branches.push_back(branch);
}

void ElseBranch(ConditionalState& state) {
    if (state.branches.empty() || state.branches.back().inElse) {
        return;  // an {$else} without {$if}, or a second one: the compiler ignores it
    }
    const bool parentOn = ParentActive(state);
    const bool parentDoubt = ParentDoubtful(state);
    ConditionalState::Branch& branch = state.branches.back();
    branch.inElse = true;
    if (!parentOn || branch.taken) {
        branch.active = false;
        branch.taken = true;
        return;
    }
    Decide(branch, Truth::True, parentDoubt);
}

void ElseIfBranch(ConditionalState& state, std::string_view rest) {
    if (state.branches.empty() || !state.branches.back().isIf || state.branches.back().inElse) {
        return;  // the compiler reports it and ignores it
    }
    const bool parentOn = ParentActive(state);
    const bool parentDoubt = ParentDoubtful(state);
    if (!parentOn || state.branches.back().taken) {
        ConditionalState::Branch& branch = state.branches.back();
        branch.active = false;
        branch.taken = true;
        return;
    }
    const Truth truth = ExpressionTruth(state, rest);
    Decide(state.branches.back(), truth, parentDoubt);
}

constexpr std::string_view ModeDefine(CompilerMode mode) {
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

/// What SetCompileMode and HandleModeSwitches do to the defines.
void ChangeMode(ConditionalState& state, CompilerMode mode, bool extendedPascal) {
    const std::string_view old = ModeDefine(state.mode);
    if (!old.empty()) {
        Undefine(state, old);
    }
    if (state.mode == CompilerMode::Iso) {
        Undefine(state, "FPC_EXTENDEDPASCAL");
    }
    const std::string_view now = extendedPascal ? "FPC_EXTENDEDPASCAL" : ModeDefine(mode);
    if (!now.empty()) {
        Define(state, now, nullptr);
    }
    if (mode == CompilerMode::DelphiUnicode) {
        Define(state, "FPC_UNICODESTRINGS", nullptr);
        Define(state, "UNICODE", nullptr);
    } else if (mode != CompilerMode::Delphi) {
        // No ansistrings by default: the compiler turns {$H+} and these off.
        Undefine(state, "FPC_UNICODESTRINGS");
        Undefine(state, "UNICODE");
    }
    state.mode = mode;
}

/// "X := value" or "X value" (macStyle) after {$define} or {$definec}.
void ApplyDefine(ConditionalState& state, std::string_view rest, bool macStyle) {
    std::size_t pos = SkipBlanks(rest, 0);
    const std::size_t nameEnd = IdentifierEnd(rest, pos);
    const std::string_view name = rest.substr(pos, nameEnd - pos);
    if (name.empty()) {
        return;
    }
    pos = SkipBlanks(rest, nameEnd);
    if (!macStyle) {
        if (pos + 1 < rest.size() && rest[pos] == ':' && rest[pos + 1] == '=') {
            pos += 2;
        } else {
            Define(state, name, nullptr);
            return;
        }
    }
    const std::string_view value = TrimBlanks(rest.substr(pos));
    if (macStyle && value.empty()) {
        Define(state, name, nullptr);
        return;
    }
    Define(state, name, &value);
}

/// {$setc X := expr} or {$setc X = expr}: X takes the value of expr, TRUE or FALSE or a
/// number; when that cannot be evaluated X is defined without a value.
void ApplySetC(ConditionalState& state, std::string_view rest) {
    std::size_t pos = SkipBlanks(rest, 0);
    const std::size_t nameEnd = IdentifierEnd(rest, pos);
    const std::string_view name = rest.substr(pos, nameEnd - pos);
    if (name.empty()) {
        return;
    }
    pos = SkipBlanks(rest, nameEnd);
    if (pos < rest.size() && rest[pos] == ':') {
        ++pos;
    }
    if (pos >= rest.size() || rest[pos] != '=') {
        Define(state, name, nullptr);  // the compiler defines it, then reports the error
        return;
    }
    const Value value = Evaluator(state, rest.substr(pos + 1)).Evaluate();
    if (value.kind == ValueKind::Bool) {
        const std::string_view text = value.number != 0 ? "TRUE" : "FALSE";
        Define(state, name, &text);
    } else if (value.kind == ValueKind::Int) {
        const std::string digits = std::to_string(value.number);
        const std::string_view text = digits;
        Define(state, name, &text);
    } else {
        Define(state, name, nullptr);
    }
}

void ApplyMode(ConditionalState& state, std::string_view rest) {
    const std::string_view name = ArgumentName(rest);
    CompilerMode mode = CompilerMode::Fpc;
    if (ParseCompilerMode(name, mode)) {
        ChangeMode(state, mode, EqualsIgnoringAsciiCase(name, "extendedpascal"));
    }
}

}  // namespace

ConditionalState StartConditionals(const std::vector<std::string>& defines, CompilerMode mode) {
    ConditionalState state;
    state.mode = mode;
    // Sorted once rather than inserted one by one: a target brings some eighty defines.
    state.defines.reserve(defines.size() + 3);
    for (const std::string& define : defines) {
        const std::string_view text = define;
        const std::size_t assign = text.find(":=");
        const std::string_view name = TrimBlanks(text.substr(0, assign));
        if (name.empty()) {
            continue;
        }
        state.defines.push_back(LowerAscii(name));
        if (assign != std::string_view::npos) {
            state.values.push_back(
                {state.defines.back(), std::string(TrimBlanks(text.substr(assign + 2)))});
        }
    }
    if (const std::string_view modeDefine = ModeDefine(mode); !modeDefine.empty()) {
        state.defines.push_back(LowerAscii(modeDefine));
    }
    if (mode == CompilerMode::DelphiUnicode) {
        state.defines.emplace_back("fpc_unicodestrings");
        state.defines.emplace_back("unicode");
    }
    std::sort(state.defines.begin(), state.defines.end());
    state.defines.erase(std::unique(state.defines.begin(), state.defines.end()),
                        state.defines.end());
    // The last value given for a name counts, as with fpc's -d.
    std::stable_sort(state.values.begin(), state.values.end(),
                     [](const ConditionalState::Value& a, const ConditionalState::Value& b) {
                         return a.name < b.name;
                     });
    std::vector<ConditionalState::Value> values;
    values.reserve(state.values.size());
    for (ConditionalState::Value& value : state.values) {
        if (!values.empty() && values.back().name == value.name) {
            values.back() = std::move(value);
        } else {
            values.push_back(std::move(value));
        }
    }
    state.values = std::move(values);
    return state;
}

void ApplyDirective(ConditionalState& state, std::string_view directive) {
    // The name starts the text. Switches such as "R+" may come first, separated by
    // commas, and a directive may follow them ("R+,DEFINE X"), as handledirectives reads
    // them; in modes FPC and ObjFPC the next one may repeat the "$" ("R+,$I-").
    std::size_t nameStart = 0;
    std::size_t nameEnd = IdentifierEnd(directive, 0);
    while (nameEnd - nameStart == 1 && nameEnd < directive.size() &&
           (directive[nameEnd] == '+' || directive[nameEnd] == '-')) {
        if (nameEnd + 1 >= directive.size() || directive[nameEnd + 1] != ',') {
            return;  // switches only
        }
        nameStart = nameEnd + 2;
        if (nameStart < directive.size() && directive[nameStart] == '$' &&
            (state.mode == CompilerMode::Fpc || state.mode == CompilerMode::ObjFpc)) {
            ++nameStart;
        }
        nameEnd = IdentifierEnd(directive, nameStart);
    }
    const Directive kind = Classify(directive.substr(nameStart, nameEnd - nameStart), state.mode);
    if (kind == Directive::None) {
        return;
    }
    const std::string_view rest = directive.substr(nameEnd);
    switch (kind) {
        case Directive::If:
        case Directive::IfDef:
        case Directive::IfNDef:
        case Directive::IfOpt:
            OpenBranch(state, kind, rest);
            return;
        case Directive::Else:
            ElseBranch(state);
            return;
        case Directive::ElseIf:
            ElseIfBranch(state, rest);
            return;
        case Directive::EndIf:
            if (!state.branches.empty()) {
                state.branches.pop_back();
            }
            return;
        default:
            break;
    }
    if (!IsActive(state)) {
        return;
    }
    switch (kind) {
        case Directive::Define:
            ApplyDefine(state, rest, false);
            break;
        case Directive::DefineMac:
            ApplyDefine(state, rest, true);
            break;
        case Directive::SetC:
            ApplySetC(state, rest);
            break;
        case Directive::Undef:
            if (const std::string_view name = ArgumentName(rest); !name.empty()) {
                Undefine(state, name);
            }
            break;
        case Directive::Mode:
            ApplyMode(state, rest);
            break;
        default:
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
    return !name.empty() && IsAt(LowerBound(state.defines, name), state.defines.end(), name);
}

bool IsDoubtfulName(const ConditionalState& state, std::string_view name) {
    return !state.doubtfulNames.empty() && !name.empty() &&
           IsAt(LowerBound(state.doubtfulNames, name), state.doubtfulNames.end(), name);
}

std::string_view MacroValue(const ConditionalState& state, std::string_view name) {
    const ConditionalState::Value* value = FindValue(state, name);
    return value != nullptr ? std::string_view(value->text) : std::string_view();
}

bool ParseCompilerMode(std::string_view name, CompilerMode& mode) {
    struct Entry {
        std::string_view name;
        CompilerMode mode;
    };
    static constexpr std::array<Entry, 9> kModes = {{
        {"fpc", CompilerMode::Fpc},
        {"default", CompilerMode::Fpc},
        {"objfpc", CompilerMode::ObjFpc},
        {"delphi", CompilerMode::Delphi},
        {"delphiunicode", CompilerMode::DelphiUnicode},
        {"tp", CompilerMode::Tp},
        {"macpas", CompilerMode::MacPas},
        {"iso", CompilerMode::Iso},
        {"extendedpascal", CompilerMode::Iso},
    }};
    for (const Entry& entry : kModes) {
        if (EqualsIgnoringAsciiCase(name, entry.name)) {
            mode = entry.mode;
            return true;
        }
    }
    return false;
}

}  // namespace codeglow::pascal
