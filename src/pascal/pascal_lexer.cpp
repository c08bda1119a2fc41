#include "pascal/pascal_lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <optional>

#include "codeglow/ascii_case.h"
#include "highlight/keywords.h"
#include "highlight/scan_rules.h"

namespace codeglow::pascal {

namespace {

// What a byte starts in code.
enum ByteClass : std::uint8_t {
    kBlank,
    kLineEnd,
    kNameStart,
    kDigit,
    kQuote,
    kHash,
    kDollar,
    kPercent,
    kAmpersand,
    kBraceOpen,
    kParenOpen,
    kSlash,
    kColon,
    kDot,
    kLess,
    kGreater,
    kStar,
    kPlus,
    kMinus,
    kAt,
    kSemicolon,
    kSingle,  // a symbol of one byte that never pairs: , = ) [ ] ^
    kOther,
};

constexpr std::array<ByteClass, 256> kClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (auto& c : classes) {
        c = kOther;
    }
    for (int c = 0; c < 0x20; ++c) {
        classes[static_cast<std::size_t>(c)] = kBlank;
    }
    classes[' '] = kBlank;
    classes['\r'] = kLineEnd;
    classes['\n'] = kLineEnd;
    for (int c = 'a'; c <= 'z'; ++c) {
        classes[static_cast<std::size_t>(c)] = kNameStart;
        classes[static_cast<std::size_t>(c - 'a' + 'A')] = kNameStart;
    }
    classes['_'] = kNameStart;
    for (int c = 0x80; c < 0x100; ++c) {
        classes[static_cast<std::size_t>(c)] = kNameStart;
    }
    for (int c = '0'; c <= '9'; ++c) {
        classes[static_cast<std::size_t>(c)] = kDigit;
    }
    classes['\''] = kQuote;
    classes['#'] = kHash;
    classes['$'] = kDollar;
    classes['%'] = kPercent;
    classes['&'] = kAmpersand;
    classes['{'] = kBraceOpen;
    classes['('] = kParenOpen;
    classes['/'] = kSlash;
    classes[':'] = kColon;
    classes['.'] = kDot;
    classes['<'] = kLess;
    classes['>'] = kGreater;
    classes['*'] = kStar;
    classes['+'] = kPlus;
    classes['-'] = kMinus;
    classes['@'] = kAt;
    classes[';'] = kSemicolon;
    for (char c : {',', '=', ')', '[', ']', '^'}) {
        classes[static_cast<unsigned char>(c)] = kSingle;
    }
    return classes;
}();

constexpr std::array<bool, 256> kNameByte = [] {
    std::array<bool, 256> name{};
    for (std::size_t c = 0; c < 256; ++c) {
        name[c] = kClasses[c] == kNameStart || kClasses[c] == kDigit;
    }
    return name;
}();

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when text is lower (lower case), a-z compared without regard to case.
bool SameLetters(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (LowerAsciiChar(text[k]) != lower[k]) {
            return false;
        }
    }
    return true;
}

// The text a scan reads: up to a Ctrl-Z, which ends it, and at most what 32-bit offsets
// reach.
std::string_view ReadableText(std::string_view text) {
    if (const void* ctrlZ = std::memchr(text.data(), '\x1a', text.size())) {
        text =
            text.substr(0, static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - text.data()));
    }
    return text.substr(0, std::min<std::size_t>(text.size(), 0xfffffff0u));
}

// text without the blanks around it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The bytes that end a highlighter word: the delimiters and the line ends (the scan sees
// lines).
constexpr std::array<bool, 256> kEndsWord = [] {
    std::array<bool, 256> ends = scan_rules::kIsDelimiter;
    ends['\n'] = true;
    ends['\r'] = true;
    return ends;
}();

bool EndsHighlighterWord(char c) {
    return kEndsWord[static_cast<unsigned char>(c)];
}

// The scan of one file. The highlighter's flags that matter here are kept as it keeps
// them: inside asm, inside a property declaration; comments and strings are passed over
// whole, so the scan never stands inside one between tokens.
struct Lexer {
    std::string_view text;
    std::uint16_t file = 0;
    int depth = 0;
    LexRun& run;
    ConditionalState& conditions;
    const LexOptions& options;
    std::vector<Token>& tokens;
    std::vector<SourceFile>& files;

    std::size_t i = 0;
    std::uint32_t line = 1;
    std::size_t lineStart = 0;
    bool started = false;  ///< its first conditions taken
    bool inAsm = false;
    bool inProperty = false;
    bool scopedEnums = false;
    bool longStrings = false;     ///< {$H+}
    bool unicodeStrings = false;  ///< "string" is UnicodeString when longStrings
    std::uint8_t flags = kTokenActive;
    CompilerMode mode = CompilerMode::Fpc;
    // The first bytes and lengths of the defines that carry a value: a name that matches
    // neither is no macro, without looking it up.
    std::uint64_t macroFirsts = 0;
    std::uint64_t macroLengths = 0;
    // The highlighter word the scan is in: it starts at wordStart (npos: not yet known),
    // and once a name in it needed it, ends at wordEnd with wordKind.
    std::size_t wordStart = std::string_view::npos;
    std::size_t wordEnd = 0;
    WordKind wordKind = WordKind::kOther;
    /// The include directive whose file is being read: what follows it in the directive's
    /// handling waits until that file's tokens are in.
    std::string_view includeDirective{};
    bool awaitsInclude = false;
};

}  // namespace

// A lex in progress: the file being read and, below it, those that include it, each
// stopped where its include directive stands.
struct LexRun {
    ConditionalState& conditions;
    const LexOptions& options;
    std::vector<Token>& tokens;
    std::vector<SourceFile>& files;
    std::deque<Lexer> frames{};  ///< references to a frame stay valid as others are added
    std::size_t until = 0;       ///< LexMore's goal: this many tokens
    bool reserve = false;        ///< make room for each whole file's tokens as it is read
    bool stopped = false;        ///< stopAtImplementation met its "implementation"
    bool ended = false;          ///< the End token is in
};

void LexRunDeleter::operator()(LexRun* run) const {
    delete run;
}

namespace {

// Whether lx is the file being read: an include directive it met has its file read first.
bool Innermost(const Lexer& lx) {
    return &lx == &lx.run.frames.back();
}

std::uint64_t FirstBit(char c) {
    return std::uint64_t{1} << (static_cast<unsigned char>(LowerAsciiChar(c)) & 63u);
}

std::uint64_t LengthBit(std::size_t length) {
    return std::uint64_t{1} << (length < 63 ? length : 63);
}

void TakeConditions(Lexer& lx) {
    if (lx.conditions.mode != lx.mode) {
        // A mode sets {$H} and unicode strings as it defines them.
        lx.longStrings = IsDelphiMode(lx.conditions.mode);
        lx.unicodeStrings = lx.conditions.mode == CompilerMode::DelphiUnicode;
    }
    const bool ansiStrings = lx.longStrings && !lx.unicodeStrings;
    lx.flags = static_cast<std::uint8_t>((IsActive(lx.conditions) ? kTokenActive : 0) |
                                         (IsDoubtful(lx.conditions) ? kTokenDoubtful : 0) |
                                         (lx.scopedEnums ? kTokenScopedEnums : 0) |
                                         (ansiStrings ? kTokenAnsiStrings : 0));
    lx.mode = lx.conditions.mode;
    lx.macroFirsts = 0;
    lx.macroLengths = 0;
    for (const ConditionalState::Value& macro : lx.conditions.values) {
        if (!macro.name.empty()) {
            lx.macroFirsts |= FirstBit(macro.name[0]);
            lx.macroLengths |= LengthBit(macro.name.size());
        }
    }
}

bool MayBeMacro(const Lexer& lx, std::string_view name) {
    return (lx.macroFirsts & FirstBit(name[0])) != 0 &&
           (lx.macroLengths & LengthBit(name.size())) != 0;
}

// Appends a token, its fields written in place (a Token built aside and copied in makes
// the copy wait on the small stores that built it).
Token& AddToken(Lexer& lx, std::size_t start, std::size_t length, TokenKind kind) {
    Token& token = lx.tokens.emplace_back();
    token.offset = static_cast<std::uint32_t>(start);
    token.length = static_cast<std::uint32_t>(length);
    token.file = lx.file;
    token.kind = kind;
    token.flags = lx.flags;
    token.mode = lx.mode;
    return token;
}

inline void Emit(Lexer& lx, std::size_t start, std::size_t length, TokenKind kind,
                 std::uint8_t code, std::uint8_t extraFlags = 0) {
    Token& token = AddToken(lx, start, length, kind);
    token.code = code;
    token.flags = static_cast<std::uint8_t>(token.flags | extraFlags);
}

// Passes a line end at i (CR LF counts once).
void PassLineEnd(Lexer& lx) {
    if (lx.text[lx.i] == '\r' && lx.i + 1 < lx.text.size() && lx.text[lx.i + 1] == '\n') {
        ++lx.i;
    }
    ++lx.i;
    ++lx.line;
    lx.lineStart = lx.i;
    lx.files[lx.file].lineStarts.push_back(static_cast<std::uint32_t>(lx.i));
}

// Moves i to the next byte of stop (a 256-entry table) at or after i, passing line ends;
// returns false at the end of the text.
template <class Stop>
bool SeekInComment(Lexer& lx, Stop isStop) {
    const std::string_view text = lx.text;
    while (lx.i < text.size()) {
        const char c = text[lx.i];
        if (c == '\n' || c == '\r') {
            PassLineEnd(lx);
            continue;
        }
        if (isStop(c)) {
            return true;
        }
        ++lx.i;
    }
    return false;
}

// Makes room for the tokens of text before it is lexed, so that the tokens are not copied
// as they grow: a large unit has millions. Dense tables have a token every two or three
// bytes; the room a file with fewer leaves unused is never touched, so it takes no memory.
void ReserveTokensFor(std::vector<Token>& tokens, std::string_view text) {
    const std::size_t wanted = tokens.size() + text.size() / 2 + 16;
    if (tokens.capacity() < wanted) {
        tokens.reserve(std::max(wanted, 2 * tokens.capacity()));
    }
}

// Starts reading the file an include directive names, when there is one to read: its
// tokens come before any more of lx's.
bool FollowInclude(Lexer& lx, std::string_view name, std::uint32_t line) {
    const LexOptions& options = lx.options;
    if (options.readInclude == nullptr || lx.depth >= options.maxIncludeDepth ||
        lx.files.size() >= options.maxFiles || lx.files.size() >= 0xffff) {
        return false;
    }
    const IncludeText included = options.readInclude(options.includeContext, name, lx.file);
    if (!included.found) {
        return false;
    }
    const std::string_view text = ReadableText(included.text);
    if (lx.run.reserve) {
        ReserveTokensFor(lx.tokens, text);
    }
    lx.files.push_back({name, text, lx.file, line});
    Lexer& inner = lx.run.frames.emplace_back(Lexer{
        .text = text,
        .file = static_cast<std::uint16_t>(lx.files.size() - 1),
        .depth = lx.depth + 1,
        .run = lx.run,
        .conditions = lx.conditions,
        .options = lx.options,
        .tokens = lx.tokens,
        .files = lx.files,
    });
    inner.inAsm = lx.inAsm;
    inner.scopedEnums = lx.scopedEnums;
    inner.longStrings = lx.longStrings;
    inner.unicodeStrings = lx.unicodeStrings;
    inner.mode = lx.mode;
    return true;
}

// What follows word (lower case) at the start of a directive, any case, past blanks; none
// when the directive does not start with it.
std::optional<std::string_view> AfterWord(std::string_view directive, std::string_view word) {
    if (directive.size() < word.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (LowerAsciiChar(directive[k]) != word[k]) {
            return std::nullopt;
        }
    }
    std::size_t k = word.size();
    if (k < directive.size() && kNameByte[static_cast<unsigned char>(directive[k])]) {
        return std::nullopt;  // a longer name
    }
    while (k < directive.size() && directive[k] == ' ') {
        ++k;
    }
    return directive.substr(k);
}

// Whether a switch's value turns it on (+, on) or off (-, off); unset when it is neither.
std::optional<bool> SwitchValue(std::string_view value) {
    if (value.starts_with("+") ||
        (value.size() >= 2 && LowerAsciiChar(value[0]) == 'o' && LowerAsciiChar(value[1]) == 'n')) {
        return true;
    }
    if (value.starts_with("-") ||
        (value.size() >= 2 && LowerAsciiChar(value[0]) == 'o' && LowerAsciiChar(value[1]) == 'f')) {
        return false;
    }
    return std::nullopt;
}

// {$scopedenums on|off} (or +/-), any case.
void FollowScopedEnums(Lexer& lx, std::string_view directive) {
    if (const auto value = AfterWord(directive, "scopedenums")) {
        lx.scopedEnums = SwitchValue(*value).value_or(lx.scopedEnums);
    }
}

// {$H+} and {$H-}, also in a list of switches ({$R-,H+}), {$longstrings on|off}, and
// {$modeswitch unicodestrings}: what "string" means from here on.
void FollowStringSwitches(Lexer& lx, std::string_view directive) {
    if (const auto value = AfterWord(directive, "longstrings")) {
        lx.longStrings = SwitchValue(*value).value_or(lx.longStrings);
        return;
    }
    if (const auto value = AfterWord(directive, "modeswitch")) {
        if (const auto rest = AfterWord(*value, "unicodestrings")) {
            // Unicode strings on turn {$H+} on; off, {$H} is what the mode makes it.
            lx.unicodeStrings = SwitchValue(*rest).value_or(true);
            lx.longStrings = lx.unicodeStrings || IsDelphiMode(lx.mode);
        }
        return;
    }
    // Single-letter switches: "H+", "R-,H+", each a letter and its sign.
    for (std::size_t k = 0; k + 1 < directive.size(); k += 3) {
        const char letter = LowerAsciiChar(directive[k]);
        const char sign = directive[k + 1];
        if ((sign != '+' && sign != '-') || (k + 2 < directive.size() && directive[k + 2] != ',')) {
            return;
        }
        if (letter == 'h') {
            lx.longStrings = sign == '+';
        }
    }
}

// What a directive does once any file it includes has been read.
void FinishDirective(Lexer& lx, std::string_view directive, bool active) {
    if (active) {
        FollowScopedEnums(lx, directive);
        FollowStringSwitches(lx, directive);
    }
    ApplyDirective(lx.conditions, directive);
    TakeConditions(lx);
}

void TakeDirective(Lexer& lx, std::uint32_t line, std::size_t textStart, std::size_t textEnd) {
    const std::string_view directive = lx.text.substr(textStart, textEnd - textStart);
    AddToken(lx, textStart, textEnd - textStart, TokenKind::Directive);
    const bool active = IsActive(lx.conditions);
    if (active) {
        const std::string_view name = IncludeName(directive);
        if (!name.empty() && FollowInclude(lx, name, line)) {
            lx.includeDirective = directive;
            lx.awaitsInclude = true;
            return;
        }
    }
    FinishDirective(lx, directive, active);
}

// Takes back what the file inner, which lx included, leaves set, and ends the directive
// that included it.
void ReturnFromInclude(Lexer& lx, const Lexer& inner) {
    lx.scopedEnums = inner.scopedEnums;
    lx.longStrings = inner.longStrings;
    lx.unicodeStrings = inner.unicodeStrings;
    lx.mode = inner.mode;  // a mode the file set has set {$H} already
    TakeConditions(lx);
    if (lx.awaitsInclude) {
        lx.awaitsInclude = false;
        FinishDirective(lx, lx.includeDirective, true);
    }
}

// A "{" comment opening at i: up to its first "}", or the end of the text.
void PassBraceComment(Lexer& lx) {
    const std::size_t open = lx.i;
    const std::uint32_t line = lx.line;
    ++lx.i;
    const bool directive = lx.i < lx.text.size() && lx.text[lx.i] == '$';
    const bool closed = SeekInComment(lx, [](char c) { return c == '}'; });
    const std::size_t close = lx.i;
    if (closed) {
        ++lx.i;
    }
    if (directive) {
        TakeDirective(lx, line, open + 2, close);
    }
}

// A "(*" comment opening at i: up to a ")" that follows a "*" on the same line (so "(*)"
// is a whole comment, and a "*" at a line's end and ")" at the next line's start are not
// a close), or the end of the text.
void PassParenComment(Lexer& lx) {
    const std::size_t open = lx.i;
    const std::uint32_t line = lx.line;
    lx.i += 2;
    const bool directive = lx.i < lx.text.size() && lx.text[lx.i] == '$';
    std::size_t close = lx.text.size();
    while (SeekInComment(lx, [](char c) { return c == ')'; })) {
        if (lx.i > lx.lineStart && lx.text[lx.i - 1] == '*') {
            close = lx.i - 1;
            ++lx.i;
            break;
        }
        ++lx.i;
    }
    if (directive) {
        TakeDirective(lx, line, open + 3, close < open + 3 ? open + 3 : close);
    }
}

void PassLineComment(Lexer& lx) {
    while (lx.i < lx.text.size() && lx.text[lx.i] != '\n' && lx.text[lx.i] != '\r') {
        ++lx.i;
    }
}

// A string from the quote at i: up to its closing quote, taking '' pairs (and strings
// that follow with no gap) in; as the highlighter does, a string left open goes on over
// the line ends.
void LexString(Lexer& lx, bool emit) {
    const std::size_t start = lx.i;
    do {
        ++lx.i;
        if (!SeekInComment(lx, [](char c) { return c == '\''; })) {
            break;
        }
        ++lx.i;
    } while (lx.i < lx.text.size() && lx.text[lx.i] == '\'');
    if (emit) {
        AddToken(lx, start, lx.i - start, TokenKind::String);
    }
}

// The end and kind of the highlighter word that starts at start, whose bytes up to from
// are known to belong to it.
void MeasureHighlighterWord(Lexer& lx, std::size_t start, std::size_t from) {
    std::size_t end = from;
    while (end < lx.text.size() && !EndsHighlighterWord(lx.text[end])) {
        ++end;
    }
    lx.wordStart = std::string_view::npos;
    lx.wordEnd = end;
    lx.wordKind = WordKindOf(lx.text.substr(start, end - start), lx.text.size() - start);
    if (lx.wordKind == WordKind::kProperty) {
        lx.inProperty = true;
    }
}

bool Bold(const Lexer& lx) {
    switch (lx.wordKind) {
        case WordKind::kOther:
            return false;
        case WordKind::kPropertyDirective:
            return lx.inProperty;
        default:
            return true;
    }
}

// Inside an asm block: nothing is a token up to the highlighter word "end", which is; the
// comments and strings in it are what they are in code, directives too.
void PassAsmBody(Lexer& lx) {
    const std::string_view text = lx.text;
    while (lx.i < text.size() && Innermost(lx)) {
        const char c = text[lx.i];
        if (c == '\n' || c == '\r') {
            PassLineEnd(lx);
        } else if (c == '{') {
            PassBraceComment(lx);
        } else if (scan_rules::PairAt(text, lx.i, '(', '*')) {
            PassParenComment(lx);
        } else if (scan_rules::PairAt(text, lx.i, '/', '/')) {
            PassLineComment(lx);
        } else if (c == '\'') {
            LexString(lx, false);
        } else if (c == ';') {
            lx.inProperty = false;
            ++lx.i;
        } else if (scan_rules::kIsDelimiter[static_cast<unsigned char>(c)]) {
            ++lx.i;
        } else {
            const std::size_t start = lx.i;
            MeasureHighlighterWord(lx, start, start);
            lx.i = lx.wordEnd;
            if (lx.wordKind == WordKind::kEnd) {
                Emit(lx, start, 3, TokenKind::Keyword, static_cast<std::uint8_t>(Word::End));
                lx.inAsm = false;
                return;
            }
        }
    }
}

void LexName(Lexer& lx, std::size_t start, bool escaped) {
    const std::string_view text = lx.text;
    std::size_t end = start;
    while (end < text.size() && kNameByte[static_cast<unsigned char>(text[end])]) {
        ++end;
    }
    const std::string_view name = text.substr(start, end - start);
    Word word = escaped ? Word::None : LookupWord(name);
    // Every keyword of the highlighter is a known word, so a highlighter word holding only
    // other names is none: it is measured only when a known word is in it.
    if (word != Word::None && lx.wordStart != std::string_view::npos) {
        MeasureHighlighterWord(lx, lx.wordStart, end);
    }
    std::uint8_t extra = escaped ? kTokenEscaped : 0;
    if (!escaped && MayBeMacro(lx, name)) {
        const std::string_view value = Trimmed(MacroValue(lx.conditions, name));
        if (!value.empty()) {
            extra |= kTokenMacro;
            word = LookupWord(value);
        }
    }
    const bool bold = !escaped && start < lx.wordEnd && Bold(lx);
    Emit(lx, start, end - start, bold ? TokenKind::Keyword : TokenKind::Identifier,
         static_cast<std::uint8_t>(word), extra);
    lx.i = end;
    if (bold && word == Word::Implementation && lx.options.stopAtImplementation &&
        (lx.flags & kTokenActive) != 0) {
        lx.run.stopped = true;
    }
    if (!escaped && end == lx.wordEnd && lx.wordKind == WordKind::kAsm) {
        lx.inAsm = true;
        PassAsmBody(lx);
    }
}

void LexNumber(Lexer& lx) {
    const std::string_view text = lx.text;
    const std::size_t start = lx.i;
    std::size_t end = start;
    while (end < text.size() && IsDigit(text[end])) {
        ++end;
    }
    if (end + 1 < text.size() && text[end] == '.' && IsDigit(text[end + 1])) {
        end += 2;
        while (end < text.size() && IsDigit(text[end])) {
            ++end;
        }
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        if (exponent < text.size() && IsDigit(text[exponent])) {
            end = exponent;
            while (end < text.size() && IsDigit(text[end])) {
                ++end;
            }
        }
    }
    Emit(lx, start, end - start, TokenKind::Number, 0);
    lx.i = end;
}

// A number written with a base prefix ($ % &), a character code (#), or the prefix alone.
template <class DigitTest>
void LexPrefixed(Lexer& lx, TokenKind kind, DigitTest isDigit) {
    const std::string_view text = lx.text;
    const std::size_t start = lx.i;
    std::size_t end = start + 1;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    if (end == start + 1) {
        Emit(lx, start, 1, TokenKind::Symbol, static_cast<std::uint8_t>(Symbol::Other));
    } else {
        Emit(lx, start, end - start, kind, 0);
    }
    lx.i = end;
}

void LexCharCode(Lexer& lx) {
    const std::string_view text = lx.text;
    if (lx.i + 1 < text.size() && text[lx.i + 1] == '$') {
        const std::size_t start = lx.i;
        std::size_t end = start + 2;
        while (end < text.size() && IsHexDigit(text[end])) {
            ++end;
        }
        Emit(lx, start, end - start, TokenKind::String, 0);
        lx.i = end;
        return;
    }
    LexPrefixed(lx, TokenKind::String, IsDigit);
}

void EmitSymbol(Lexer& lx, Symbol symbol, std::size_t length) {
    Emit(lx, lx.i, length, TokenKind::Symbol, static_cast<std::uint8_t>(symbol));
    lx.i += length;
}

Symbol SingleSymbol(char c) {
    switch (c) {
        case ',':
            return Symbol::Comma;
        case '=':
            return Symbol::Equal;
        case ')':
            return Symbol::RParen;
        case '[':
            return Symbol::LBracket;
        case ']':
            return Symbol::RBracket;
        default:
            return Symbol::Caret;
    }
}

// A symbol at i, given its first byte's class, and whether the next byte pairs with it.
void LexSymbol(Lexer& lx, ByteClass cls) {
    const std::string_view text = lx.text;
    const char next = lx.i + 1 < text.size() ? text[lx.i + 1] : '\0';
    switch (cls) {
        case kColon:
            return next == '=' ? EmitSymbol(lx, Symbol::Assign, 2)
                               : EmitSymbol(lx, Symbol::Colon, 1);
        case kDot:
            if (next == '.') {
                if (lx.i + 2 < text.size() && text[lx.i + 2] == '.') {
                    EmitSymbol(lx, Symbol::DotDot, 2);  // C's "...": no ".)" after it
                    return EmitSymbol(lx, Symbol::Dot, 1);
                }
                return EmitSymbol(lx, Symbol::DotDot, 2);
            }
            if (next == ')') {
                // The ")" ends the highlighter word the "." is in.
                EmitSymbol(lx, Symbol::RBracket, 2);
                lx.wordStart = std::string_view::npos;
                return;
            }
            return EmitSymbol(lx, Symbol::Dot, 1);
        case kLess:
            if (next == '=') {
                return EmitSymbol(lx, Symbol::LessEqual, 2);
            }
            if (next == '>') {
                return EmitSymbol(lx, Symbol::NotEqual, 2);
            }
            return next == '<' ? EmitSymbol(lx, Symbol::ShiftLeft, 2)
                               : EmitSymbol(lx, Symbol::Less, 1);
        case kGreater:
            return next == '<' ? EmitSymbol(lx, Symbol::SymmetricDifference, 2)
                               : EmitSymbol(lx, Symbol::Greater, 1);
        case kStar:
            if (next == '*') {
                return EmitSymbol(lx, Symbol::Power, 2);
            }
            return next == '=' ? EmitSymbol(lx, Symbol::StarAssign, 2)
                               : EmitSymbol(lx, Symbol::Star, 1);
        case kPlus:
            return next == '=' ? EmitSymbol(lx, Symbol::PlusAssign, 2)
                               : EmitSymbol(lx, Symbol::Plus, 1);
        case kMinus:
            return next == '=' ? EmitSymbol(lx, Symbol::MinusAssign, 2)
                               : EmitSymbol(lx, Symbol::Minus, 1);
        case kSlash:
            return next == '=' ? EmitSymbol(lx, Symbol::SlashAssign, 2)
                               : EmitSymbol(lx, Symbol::Slash, 1);
        case kAt:
            return next == '@' ? EmitSymbol(lx, Symbol::AtAt, 2) : EmitSymbol(lx, Symbol::At, 1);
        case kParenOpen:
            if (next == '.') {
                // The "." starts a highlighter word, as a delimiter is before it.
                EmitSymbol(lx, Symbol::LBracket, 2);
                lx.wordStart = lx.i - 1;
                return;
            }
            return EmitSymbol(lx, Symbol::LParen, 1);
        case kSemicolon:
            lx.inProperty = false;
            return EmitSymbol(lx, Symbol::Semicolon, 1);
        case kSingle:
            return EmitSymbol(lx, SingleSymbol(text[lx.i]), 1);
        default:
            return EmitSymbol(lx, Symbol::Other, 1);
    }
}

// Reads lx on until its text ends, the lex stops, an include directive's file is to be
// read first, or the run has the tokens it wants.
void LexSome(Lexer& lx) {
    const std::string_view text = lx.text;
    const std::size_t until = lx.run.until;
    while (lx.i < text.size() && !lx.run.stopped && Innermost(lx) && lx.tokens.size() < until) {
        const char c = text[lx.i];
        const ByteClass cls = kClasses[static_cast<unsigned char>(c)];
        if (EndsHighlighterWord(c)) {
            lx.wordStart = std::string_view::npos;
            if (c == ' ') {
                std::size_t k = lx.i + 1;
                while (k < text.size() && text[k] == ' ') {
                    ++k;
                }
                lx.i = k;
                continue;
            }
            if (cls == kLineEnd) {
                PassLineEnd(lx);
                continue;
            }
        } else if (lx.i >= lx.wordEnd && lx.wordStart == std::string_view::npos) {
            lx.wordStart = lx.i;  // measured when a name in it needs it
        }
        switch (cls) {
            case kBlank:
                ++lx.i;
                break;
            case kNameStart:
                LexName(lx, lx.i, false);
                break;
            case kDigit:
                LexNumber(lx);
                break;
            case kQuote:
                LexString(lx, true);
                break;
            case kHash:
                LexCharCode(lx);
                break;
            case kDollar:
                LexPrefixed(lx, TokenKind::Number, IsHexDigit);
                break;
            case kPercent:
                LexPrefixed(lx, TokenKind::Number, [](char d) { return d == '0' || d == '1'; });
                break;
            case kAmpersand:
                if (lx.i + 1 < text.size() &&
                    kClasses[static_cast<unsigned char>(text[lx.i + 1])] == kNameStart) {
                    LexName(lx, lx.i + 1, true);
                } else {
                    LexPrefixed(lx, TokenKind::Number, [](char d) { return d >= '0' && d <= '7'; });
                }
                break;
            case kBraceOpen:
                PassBraceComment(lx);
                break;
            case kParenOpen:
                if (scan_rules::PairAt(text, lx.i, '(', '*')) {
                    PassParenComment(lx);
                } else {
                    LexSymbol(lx, cls);
                }
                break;
            case kSlash:
                if (scan_rules::PairAt(text, lx.i, '/', '/')) {
                    PassLineComment(lx);
                } else {
                    LexSymbol(lx, cls);
                }
                break;
            default:
                LexSymbol(lx, cls);
                break;
        }
    }
}

}  // namespace

std::string_view IncludeName(std::string_view directive) {
    std::size_t i = 0;
    while (i < directive.size() && ((directive[i] >= 'a' && directive[i] <= 'z') ||
                                    (directive[i] >= 'A' && directive[i] <= 'Z'))) {
        ++i;
    }
    const bool include = (i == 1 && LowerAsciiChar(directive[0]) == 'i') ||
                         (i == 7 && SameLetters(directive.substr(0, i), "include"));
    if (!include || i >= directive.size() || (directive[i] != ' ' && directive[i] != '\t')) {
        return {};
    }
    while (i < directive.size() && (directive[i] == ' ' || directive[i] == '\t')) {
        ++i;
    }
    std::string_view name;
    if (i < directive.size() && directive[i] == '\'') {
        const std::size_t close = directive.find('\'', i + 1);
        if (close == std::string_view::npos) {
            return {};
        }
        name = directive.substr(i + 1, close - i - 1);
    } else {
        std::size_t end = i;
        while (end < directive.size() && directive[end] != ' ' && directive[end] != '\t') {
            ++end;
        }
        name = directive.substr(i, end - i);
    }
    return name.empty() || name[0] == '%' ? std::string_view() : name;
}

std::string_view TokenText(const std::vector<SourceFile>& files, const Token& token) {
    if (token.file >= files.size()) {
        return {};
    }
    const std::string_view text = files[token.file].text;
    if (token.offset > text.size()) {
        return {};
    }
    return text.substr(token.offset, token.length);
}

TokenPlace PlaceOf(const std::vector<SourceFile>& files, const Token& token) {
    if (token.file >= files.size()) {
        return {};
    }
    const std::vector<std::uint32_t>& starts = files[token.file].lineStarts;
    const auto after = std::upper_bound(starts.begin(), starts.end(), token.offset);
    const std::uint32_t lineStart = after == starts.begin() ? 0 : *(after - 1);
    return {static_cast<std::uint32_t>(after - starts.begin()) + 1, token.offset - lineStart};
}

LexStream StartLex(std::string_view text, ConditionalState& conditions, const LexOptions& options,
                   std::vector<Token>& tokens, std::vector<SourceFile>& files) {
    tokens.clear();
    files.clear();
    text = ReadableText(text);
    files.push_back({options.mainName, text, 0xffff, 0});
    LexStream run(new LexRun{conditions, options, tokens, files});
    run->frames.emplace_back(Lexer{.text = text,
                                   .file = 0,
                                   .depth = 0,
                                   .run = *run,
                                   .conditions = conditions,
                                   .options = options,
                                   .tokens = tokens,
                                   .files = files});
    return run;
}

bool LexMore(LexRun& run, std::size_t until) {
    run.until = until;
    while (!run.ended && run.tokens.size() < until) {
        Lexer& lx = run.frames.back();
        if (!lx.started) {
            lx.started = true;
            TakeConditions(lx);
        }
        // An asm body goes on after a file it includes, and a file included inside one
        // starts inside it.
        if (lx.inAsm) {
            PassAsmBody(lx);
        }
        if (Innermost(lx)) {
            LexSome(lx);
        }
        if (!Innermost(lx) || (lx.i < lx.text.size() && !run.stopped)) {
            continue;  // an included file is read first, or the run has what it wants
        }
        if (run.frames.size() == 1) {
            Token end;
            end.offset = static_cast<std::uint32_t>(run.stopped ? lx.i : lx.text.size());
            end.kind = TokenKind::End;
            end.flags = kTokenActive;
            run.tokens.push_back(end);
            run.ended = true;
            break;
        }
        Lexer& outer = run.frames[run.frames.size() - 2];
        ReturnFromInclude(outer, lx);
        run.frames.pop_back();
    }
    return !run.ended;
}

void LexSource(std::string_view text, ConditionalState& conditions, const LexOptions& options,
               std::vector<Token>& tokens, std::vector<SourceFile>& files) {
    LexStream run = StartLex(text, conditions, options, tokens, files);
    run->reserve = true;
    ReserveTokensFor(tokens, files[0].text);
    LexMore(*run, static_cast<std::size_t>(-1));
}

}  // namespace codeglow::pascal
