#include "pascal/scan_agreement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "highlight/convert_line_with.h"
#include "pascal/pascal_lexer.h"

namespace codeglow::pascal {

namespace {

// A word of the highlighter's scan, by offsets in the whole text.
struct ScannedWord {
    std::size_t start;
    std::size_t end;
    bool inString;
    bool inAsmBody;  // inside an asm block and not the "end" that closes it
    bool bold;
};

struct ScannedQuote {
    std::size_t at;
    bool opens;
};

// Rides on the converter's scan and notes its words and quotes.
struct ScanRecorder {
    static constexpr bool kActive = true;
    std::vector<ScannedWord>& words;
    std::vector<ScannedQuote>& quotes;
    std::size_t lineStart = 0;

    void CodeSemicolon() {}
    void CodeQuote(std::string_view, std::size_t at, bool opens) {
        quotes.push_back({lineStart + at, opens});
    }
    void CommentOpens(std::string_view, std::size_t) {}
    std::size_t NextCut() const { return std::string_view::npos; }
    template <class Out>
    void Cut(Out&) {}
    template <class Out>
    bool WordWrites(std::string_view, std::size_t, std::size_t, const HighlightState&, Out&) {
        return false;
    }
    template <class Out>
    bool WordOpens(std::string_view line, std::size_t start, std::size_t end,
                   const HighlightState& state, Out&) {
        const std::string_view word = line.substr(start, end - start);
        HighlightState after = state;
        const KeywordMarkup markup = MarkKeyword(word, after, kClassicMarkup);
        const bool closesAsm = state.inAsm && WordKindOf(word) == WordKind::kEnd;
        words.push_back({lineStart + start, lineStart + end, state.inString,
                         state.inAsm && !closesAsm, !markup.before.empty()});
        return false;
    }
    template <class Out>
    void WordCloses(Out&) {}
    template <class Out>
    void LineEnds(Out&) {}
};

// Scans text line by line as a conversion does: lines end at CR LF, CR or LF, and a line
// end at the end of the text starts no further line.
void ScanAsHighlighter(std::string_view text, std::vector<ScannedWord>& words,
                       std::vector<ScannedQuote>& quotes) {
    ScanRecorder recorder{words, quotes};
    HighlightState state;
    NullOutput nothing;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        recorder.lineStart = start;
        ConvertLineWith(text.substr(start, end - start), state, nothing, kClassicMarkup, recorder);
        if (end >= text.size()) {
            break;
        }
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

// Where offset stands, for a message.
std::string Where(std::string_view text, std::size_t offset, std::string_view what) {
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < offset && k < text.size(); ++k) {
        if (text[k] == '\n' || (text[k] == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n'))) {
            ++line;
            lineStart = k + 1;
        }
    }
    return "line " + std::to_string(line) + " col " + std::to_string(offset - lineStart) + ": " +
           std::string(what);
}

bool IsName(const Token& token) {
    return token.kind == TokenKind::Identifier || token.kind == TokenKind::Keyword;
}

// The word that holds offset, or nullptr.
const ScannedWord* WordAt(const std::vector<ScannedWord>& words, std::size_t offset) {
    auto after =
        std::upper_bound(words.begin(), words.end(), offset,
                         [](std::size_t at, const ScannedWord& w) { return at < w.start; });
    if (after == words.begin()) {
        return nullptr;
    }
    const ScannedWord& word = *(after - 1);
    return offset < word.end ? &word : nullptr;
}

// A string token: it starts at a quote that opens a string, the quotes inside it open and
// close in turn, and it ends after a closing one, or at the end of the text.
std::string StringProblem(std::string_view text, const Token& token,
                          const std::vector<ScannedQuote>& quotes) {
    auto quote = std::lower_bound(quotes.begin(), quotes.end(), token.offset,
                                  [](const ScannedQuote& q, std::size_t at) { return q.at < at; });
    if (quote == quotes.end() || quote->at != token.offset || !quote->opens) {
        return Where(text, token.offset, "a string starts where the highlighter opens none");
    }
    const std::size_t end = token.offset + token.length;
    bool open = false;
    std::size_t lastAt = token.offset;
    for (; quote != quotes.end() && quote->at < end; ++quote) {
        if (quote->opens == open) {
            return Where(text, quote->at, "a string's quotes do not open and close in turn");
        }
        open = quote->opens;
        lastAt = quote->at;
    }
    const bool closedAtEnd = !open && lastAt == end - 1;
    const bool openToTheEnd = open && end == text.size();
    const bool goesOn = quote != quotes.end() && quote->at == end && quote->opens;
    if (!(closedAtEnd || openToTheEnd) || goesOn) {
        return Where(text, token.offset, "a string ends where the highlighter does not end it");
    }
    return {};
}

}  // namespace

std::string ScanDisagreement(std::string_view text) {
    // As the site decodes a file for its page and its parse.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (const void* ctrlZ = std::memchr(text.data(), '\x1a', text.size())) {
        text =
            text.substr(0, static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - text.data()));
    }
    std::vector<Token> tokens;
    std::vector<SourceFile> files;
    ConditionalState conditions;
    LexSource(text, conditions, {}, tokens, files);
    std::vector<ScannedWord> words;
    std::vector<ScannedQuote> quotes;
    ScanAsHighlighter(text, words, quotes);

    for (const Token& token : tokens) {
        if (token.kind == TokenKind::End || token.kind == TokenKind::Directive) {
            continue;
        }
        if (token.kind == TokenKind::String && text[token.offset] == '\'') {
            std::string problem = StringProblem(text, token, quotes);
            if (!problem.empty()) {
                return problem;
            }
            continue;
        }
        const ScannedWord* word = WordAt(words, token.offset);
        if (word != nullptr && (word->inString || word->inAsmBody)) {
            return Where(text, token.offset,
                         word->inString ? "a token inside a string" : "a token inside asm");
        }
        if (!IsName(token)) {
            continue;
        }
        if (word == nullptr || token.offset + token.length > word->end) {
            return Where(text, token.offset, "a name outside the highlighter's words");
        }
        if ((token.kind == TokenKind::Keyword) != word->bold) {
            return Where(text, token.offset,
                         word->bold ? "the highlighter bolds a name the lexer does not"
                                    : "the lexer bolds a name the highlighter does not");
        }
    }
    // Every word of code holds a token (a name, a number, a symbol), so none was taken for
    // a comment: a word of code with no token at all is a disagreement.
    std::size_t next = 0;
    for (const ScannedWord& word : words) {
        if (word.inString || word.inAsmBody) {
            continue;
        }
        while (next < tokens.size() && (tokens[next].kind == TokenKind::Directive ||
                                        tokens[next].offset + tokens[next].length <= word.start)) {
            ++next;
        }
        const bool blankOnly =
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(word.start),
                        text.begin() + static_cast<std::ptrdiff_t>(word.end),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        if (!blankOnly && (next >= tokens.size() || tokens[next].offset >= word.end)) {
            return Where(text, word.start, "a word of code with no token in it");
        }
    }
    return {};
}

}  // namespace codeglow::pascal
