/*
 * Gathers from Pascal source its heading, used units, include names, types and routines, and
 * writes links into the highlighted text. ConvertLineWith drives a LinkFinder over each line;
 * words reach FollowWord, which settles the heading first, then uses clauses, and hands the rest
 * to FollowOutline. One object serves both jobs: with links null it gathers only, otherwise it
 * also opens anchors. Uses and includes are matched to their hrefs by position in facts, and
 * identifiers by line and column through an index that moves only forward, so the text must be
 * followed in order. OutlineOf then joins declarations with their implementations.
 */
#include "site/link_finder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "codeglow/ascii_case.h"
#include "codeglow/markup.h"
#include "common/source_reader.h"
#include "highlight/convert_line_with.h"

namespace codeglow::site {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The bytes an identifier may start with: letters, "_", "&" (Delphi's escape of reserved
// words), and every byte of a UTF-8 letter.
bool IsNameStart(char c) {
    // The cast is needed where char is signed: a UTF-8 byte such as 0xC3 would be negative there
    // and fail the comparison with 0x80.
    return IsLetter(c) || c == '_' || c == '&' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameByte(char c) {
    // The dot counts, so a qualified name such as "TList.Add" or "System.Classes" is read as one
    // name.
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.';
}

// True when word is lower, a-z compared without regard to case.
bool Is(std::string_view word, std::string_view lower) {
    if (word.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Only word is folded, so lower must be given in lower case or nothing matches it.
        if (LowerAsciiChar(word[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

// The name of the directive whose comment opens at text[at] ("{$" or "(*$"): the letters
// after the "$", up to where, past them; empty when the comment is no directive.
std::string_view DirectiveWord(std::string_view text, std::size_t at, std::size_t& past) {
    std::size_t i = at + (text[at] == '{' ? 1 : 2);
    if (i >= text.size() || text[i] != '$') {
        return {};
    }
    const std::size_t wordStart = ++i;
    while (i < text.size() && IsLetter(text[i])) {
        ++i;
    }
    past = i;
    return text.substr(wordStart, i - wordStart);
}

// Whether the comment that opens at text[at] is an {$else} or {$elseif ...} directive.
bool OpensElse(std::string_view text, std::size_t at) {
    std::size_t past = 0;
    const std::string_view word = DirectiveWord(text, at, past);
    return Is(word, "else") || Is(word, "elseif");
}

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return i;
}

// Whether what follows the word that ends at end of a line is what follows a unit's name in a
// uses clause: a comma, a semicolon, "in", a comment or the line's end.
bool EndsAUnitName(std::string_view text, std::size_t end) {
    const std::size_t at = SkipBlanks(text, end);
    if (at >= text.size()) {
        return true;
    }
    const std::string_view rest = text.substr(at);
    // "in" has to end there too, at the line's end, a blank or a quote; otherwise a word that
    // merely begins with it, such as "Index", would pass.
    return rest[0] == ',' || rest[0] == ';' || rest[0] == '{' || rest.starts_with("(*") ||
           rest.starts_with("//") ||
           (rest.size() >= 2 && Is(rest.substr(0, 2), "in") &&
            (rest.size() == 2 || IsBlank(rest[2]) || rest[2] == '\''));
}

// The byte before start on its line, blanks skipped, and where it stands; 0 and kNone when
// there is none.
char ByteBefore(std::string_view text, std::size_t start, std::size_t& at) {
    std::size_t i = start;
    while (i > 0 && IsBlank(text[i - 1])) {
        --i;
    }
    at = i > 0 ? i - 1 : kNone;
    return i > 0 ? text[i - 1] : '\0';
}

// From the "=" at equals back to the name of the type it declares: "TList" in
// "TList = class", "TList<T>" in "TList<T> = class".
std::string TypeNameBefore(std::string_view text, std::size_t equals) {
    std::size_t end = equals;
    while (end > 0 && IsBlank(text[end - 1])) {
        --end;
    }
    std::size_t start = end;
    // Type parameters are stepped over backwards by counting brackets, so nested ones stay whole:
    // in "TList<TPair<K, V>> = class" the depth goes 1, 2, 1, 0 and the walk stops at the "<"
    // after "TList". The name bytes before that are added next.
    if (start > 0 && text[start - 1] == '>') {
        int depth = 0;
        while (start > 0) {
            const char c = text[--start];
            depth += c == '>' ? 1 : (c == '<' ? -1 : 0);
            if (depth == 0) {
                break;
            }
        }
    }
    while (start > 0 && IsNameByte(text[start - 1])) {
        --start;
    }
    return std::string(text.substr(start, end - start));
}

// Past a "(...)" that starts at i, on the same line; i itself when none starts there.
std::size_t SkipParenthesis(std::string_view text, std::size_t i) {
    if (i >= text.size() || text[i] != '(') {
        return i;
    }
    const std::size_t close = text.find(')', i);
    // A parenthesis left open on this line, as when a list of ancestors goes on below, counts as
    // reaching the line's end. ShapeAfter then finds no semicolon and takes the type to have a
    // body.
    return close == kNone ? text.size() : close + 1;
}

// Whether the word at i is word, whole.
bool WordAt(std::string_view text, std::size_t i, std::string_view word) {
    // i may equal text.size() but not exceed it, as the unsigned subtraction would wrap round. The
    // byte after the word is checked so that "name" is not found at the start of "names".
    return text.size() - i >= word.size() && Is(text.substr(i, word.size()), word) &&
           (i + word.size() == text.size() || !IsNameByte(text[i + word.size()]));
}

// Past a quoted string that starts at i, on the same line; i itself when none starts there.
std::size_t SkipQuoted(std::string_view text, std::size_t i) {
    if (i >= text.size() || text[i] != '\'') {
        return i;
    }
    const std::size_t close = text.find('\'', i + 1);
    return close == kNone ? text.size() : close + 1;
}

// Past "external 'java.io' name 'File'" after a class's keyword, as an external class of
// the JVM target is declared; i itself when none starts there.
std::size_t SkipExternalName(std::string_view text, std::size_t i) {
    if (!WordAt(text, i, "external")) {
        return i;
    }
    // 8 and, below, 4 are the lengths of "external" and "name". SkipQuoted stays put where no
    // quote starts, so "external name 'File'" without the first string is passed as well.
    i = SkipBlanks(text, SkipQuoted(text, SkipBlanks(text, i + 8)));
    if (WordAt(text, i, "name")) {
        i = SkipBlanks(text, SkipQuoted(text, SkipBlanks(text, i + 4)));
    }
    return i;
}

enum class TypeShape { Body, NoBody, NotAType };

// What follows a type's keyword at end: a body up to its "end", or a declaration that has
// none ("class;" forward, "class(Exception);"), or no type at all ("class of TObject").
TypeShape ShapeAfter(std::string_view text, std::size_t end, std::string_view keyword) {
    std::size_t i = SkipBlanks(text, end);
    if (i < text.size() && text[i] == ';') {
        // "TFoo = class;" is answered with NotAType, which keeps a forward declaration out of the
        // outline; the full declaration is listed when it comes.
        return Is(keyword, "record") ? TypeShape::Body : TypeShape::NotAType;
    }
    if (Is(keyword, "class") && WordAt(text, i, "of")) {
        return TypeShape::NotAType;
    }
    if (Is(keyword, "record")) {
        return TypeShape::Body;
    }
    // An external name comes before the ancestors, so it is skipped first. Only a semicolon
    // straight after both means there is no body: "class(Exception);" has none, while
    // "class(TObject)" at the line's end opens one.
    i = SkipExternalName(text, i);
    i = SkipBlanks(text, SkipParenthesis(text, i));
    return i < text.size() && text[i] == ';' ? TypeShape::NoBody : TypeShape::Body;
}

// The name after a routine's keyword on the same line: "TList.Add" in "procedure
// TList.Add(x)", "+" in "operator + (a, b: T) r: T". False where none follows, as in
// the procedural type "procedure(Sender: TObject)".
bool RoutineNameAfter(std::string_view text, std::size_t end, bool isOperator, std::string& name) {
    const std::size_t start = SkipBlanks(text, end);
    // Something other than a blank directly after the keyword, as in "procedure(Sender: TObject)",
    // means a type without a name.
    if (start == end && start < text.size()) {
        return false;
    }
    std::size_t i = start;
    if (isOperator) {
        // An operator's name may be a symbol such as "+" or ":=", which the name bytes do not
        // cover, so everything up to the "(" is taken, less the blanks before it.
        const std::size_t open = text.find('(', start);
        if (open == kNone) {
            return false;
        }
        i = open;
        while (i > start && IsBlank(text[i - 1])) {
            --i;
        }
    } else {
        if (i >= text.size() || !IsNameStart(text[i])) {
            return false;
        }
        while (i < text.size()) {
            // Type parameters inside the name are taken whole, blanks and commas included:
            // "TMap<K, V>.Add(x)" gives "TMap<K, V>.Add". Without a ">" on the line the name ends
            // before the "<".
            if (text[i] == '<') {
                const std::size_t close = text.find('>', i);
                if (close == kNone) {
                    break;
                }
                i = close + 1;
            } else if (IsNameByte(text[i])) {
                ++i;
            } else {
                break;
            }
        }
    }
    name.assign(text.substr(start, i - start));
    // "procedure of object" would otherwise declare a routine named "of".
    return !name.empty() && !Is(name, "of");
}

HeadingKind HeadingOf(std::string_view word) {
    if (Is(word, "unit")) {
        return HeadingKind::Unit;
    }
    if (Is(word, "program")) {
        return HeadingKind::Program;
    }
    if (Is(word, "library")) {
        return HeadingKind::Library;
    }
    return Is(word, "package") ? HeadingKind::Package : HeadingKind::None;
}

constexpr std::string_view kRoutineWords[] = {"procedure", "function", "constructor", "destructor",
                                              "operator"};
constexpr std::string_view kTypeWords[] = {"class", "record", "object", "interface",
                                           "dispinterface"};

// Answers with the table's own entry, not with word: it is in lower case however the source spells
// it, and it outlives the line, so it can serve as the kind of an outline entry.
std::string_view OneOf(std::string_view word, const auto& table) {
    for (std::string_view entry : table) {
        if (Is(word, entry)) {
            return entry;
        }
    }
    return {};
}

// k is the link's position among the hrefs; one that is missing or empty means no link. After true
// the anchor is open, and the caller writes the text and the "</a>".
bool OpenLink(const std::vector<std::string>* hrefs, std::size_t k, std::string& out) {
    if (hrefs == nullptr || k >= hrefs->size() || (*hrefs)[k].empty()) {
        return false;
    }
    out += "<a href=\"";
    out += (*hrefs)[k];
    out += "\">";
    return true;
}

std::string QualifiedName(const std::vector<std::string>& openTypes, std::string_view name) {
    std::string qualified;
    for (const std::string& type : openTypes) {
        // Empty entries stand for bodies without a name and add nothing: "TOuter", "", "TInner"
        // and the name "Run" give "TOuter.TInner.Run".
        if (!type.empty()) {
            qualified += type;
            qualified += '.';
        }
    }
    return qualified + std::string(name);
}

// The outline's part of a code word: sections, types and their bodies, routine headings.
void FollowOutline(LinkFinder& finder, std::string_view text, std::size_t start, std::size_t end) {
    // openTypes is a stack with an entry for each body still waiting for its "end". section is 1
    // from the word "interface" and 2 from "implementation"; together they decide whether a
    // routine's heading is a declaration or a body.
    const std::string_view word = text.substr(start, end - start);
    std::size_t equalsAt = kNone;
    const char before = ByteBefore(text, start, equalsAt);
    // In "TRec = packed record" the "=" stands before "packed", not before "record". The name is
    // therefore saved at "packed", and the flag makes the next word followed here count as
    // standing after the "="; it is dropped at once so that it serves no later word.
    const bool afterEquals = before == '=' || finder.packedAfterEquals;
    finder.packedAfterEquals = false;
    if (const std::string_view typeWord = OneOf(word, kTypeWords); !typeWord.empty()) {
        if (afterEquals) {
            const TypeShape shape = ShapeAfter(text, end, word);
            if (shape == TypeShape::NotAType) {
                return;
            }
            std::string name = before == '=' ? TypeNameBefore(text, equalsAt) : finder.typeName;
            // A type whose name is not on this line is not listed, but its body is still pushed
            // below, or its "end" would close the type around it.
            if (!name.empty()) {
                finder.types.push_back(
                    {QualifiedName(finder.openTypes, name), typeWord, finder.line, true});
            }
            if (shape == TypeShape::Body) {
                finder.openTypes.push_back(std::move(name));
            }
        } else if (Is(word, "interface")) {
            finder.section = 1;
        } else if (Is(word, "record") && !finder.openTypes.empty()) {
            finder.openTypes.emplace_back();  // a field's record, closed by its own end
        }
        // Any other type word opens nothing here, such as the "class" of "class function"; the
        // routine's keyword follows as a word of its own.
        return;
    }
    if (Is(word, "packed") && before == '=') {
        finder.packedAfterEquals = true;
        finder.typeName = TypeNameBefore(text, equalsAt);
        return;
    }
    if (Is(word, "implementation")) {
        finder.section = 2;
        // An entry left open would qualify the names of the routine bodies that follow and mark
        // them as members, hence as declarations.
        finder.openTypes.clear();
        return;
    }
    if (Is(word, "end")) {
        // The ends of routine bodies come here too; with no type open they are ignored.
        if (!finder.openTypes.empty()) {
            finder.openTypes.pop_back();
        }
        return;
    }
    if (Is(word, "forward")) {
        // "forward" belongs to the heading just read. Marked as a declaration, that heading is
        // paired by OutlineOf with the body that comes later.
        if (!finder.routines.empty() && !finder.routines.back().member) {
            finder.routines.back().declaration = true;
        }
        return;
    }
    const std::string_view routineWord = OneOf(word, kRoutineWords);
    // After "=" or ":" the keyword starts a procedural type, as in "TProc = procedure" or "OnDone:
    // function", and declares no routine.
    if (routineWord.empty() || before == '=' || before == ':') {
        return;
    }
    std::string name;
    if (!RoutineNameAfter(text, end, routineWord == "operator", name)) {
        return;
    }
    const bool member = !finder.openTypes.empty();
    // Inside a type's body or in the interface section a heading only declares. Elsewhere, as in a
    // program, which has no sections, it is taken as the routine itself unless "forward" follows.
    finder.routines.push_back({QualifiedName(finder.openTypes, name), routineWord, finder.line,
                               member || finder.section == 1, member});
}

}  // namespace

bool FindIncludeName(std::string_view text, std::size_t at, std::size_t& start, std::size_t& end) {
    const bool brace = text[at] == '{';
    std::size_t i = 0;
    const std::string_view word = DirectiveWord(text, at, i);
    // The blank after the word tells an include from the switch "{$I+}". start and end have a
    // meaning for the caller only when the answer is true.
    if (!(Is(word, "i") || Is(word, "include")) || i >= text.size() || !IsBlank(text[i])) {
        return false;
    }
    i = SkipBlanks(text, i);
    const std::string_view close = brace ? "}" : "*)";
    if (i < text.size() && text[i] == '\'') {
        // The comment ends at its first close, quotes or not, so the name ends before it.
        start = i + 1;
        end = text.find('\'', start);
        if (end == kNone || text.substr(start, end - start).find(close) != kNone) {
            return false;
        }
    } else {
        start = i;
        end = i;
        while (end < text.size() && !IsBlank(text[end]) &&
               text.compare(end, close.size(), close) != 0) {
            ++end;
        }
    }
    // "{$I %DATE%}" and its like insert a value in Free Pascal and name no file, so a leading "%"
    // is refused.
    return end > start && text[start] != '%';
}

void LinkFinder::FollowQuote(std::string_view text, std::size_t at, bool opens) {
    // Only a string after "in" within a uses clause is a path. In "Foo in 'src/foo.pas'" the quote
    // opens at 7, so quoteStart is 8, and the closing quote at 19 ends the path. quoteStart is an
    // offset into the line, so both calls must be given the same text.
    if (opens && inUses && inPathNext && !facts.uses.empty()) {
        quoteStart = at + 1;
        readingPath = true;
    } else if (!opens && readingPath) {
        // The path belongs to the unit named last, which FollowWord added before it met "in".
        facts.uses.back().inPath.assign(text.substr(quoteStart, at - quoteStart));
        readingPath = false;
        inPathNext = false;
    }
}

void LinkFinder::CommentOpens(std::string_view text, std::size_t at) {
    if (usesMayGoOn && OpensElse(text, at)) {
        // This is a guess that the next word confirms or takes back: usesReopened makes FollowWord
        // check that it looks like a unit's name.
        inUses = true;  // the clause's other branch, if a unit's name comes first
        usesReopened = true;
        usesMayGoOn = false;
        return;
    }
    std::size_t start = 0;
    std::size_t end = 0;
    if (!FindIncludeName(text, at, start, end)) {
        return;
    }
    facts.includes.push_back({std::string(text.substr(start, end - start)), line});
    // The include's position is also its index into links->includes, so every include is recorded,
    // linked or not, or later ones would get the wrong href.
    const std::size_t k = facts.includes.size() - 1;
    if (links != nullptr && k < links->includes.size() && !links->includes[k].empty()) {
        // Nothing is written yet; cut and cutEnd say where the output has to be interrupted for
        // CutInto to open and close the anchor.
        cut = start;
        cutEnd = end;
        cutHref = links->includes[k];
    }
}

namespace {

void AppendOpening(const IdentifierLink& name, const LinkTexts& texts, std::string& out) {
    out += "<a";
    if (name.idSize != 0) {
        out += " id=\"";
        out += texts.IdOf(name);
        out += '"';
    }
    out += " href=\"";
    out += texts.HrefOf(name);
    out += "\">";
}

}  // namespace

// Passes the links before the line and column.
static void SkipIdentifiersBefore(const std::vector<IdentifierLink>& names, std::size_t& next,
                                  std::uint32_t line, std::size_t column) {
    // names must be sorted by line and then column. next only moves forward, which keeps the whole
    // scan linear, but a link once passed is not found again, so callers have to ask in text
    // order.
    while (next < names.size() &&
           (names[next].line < line || (names[next].line == line && names[next].column < column))) {
        ++next;
    }
}

// Links a word only when the next link covers exactly that word, and then uses the link up. The
// caller writes the word and closes the anchor. A link to just a part of the word stays in place
// for WriteLinkedParts.
bool LinkFinder::OpenIdentifier(std::size_t start, std::size_t end, std::string& out) {
    if (links == nullptr) {
        return false;
    }
    const std::vector<IdentifierLink>& names = links->identifiers;
    SkipIdentifiersBefore(names, nextIdentifier, line, start);
    if (nextIdentifier == names.size() || names[nextIdentifier].line != line ||
        names[nextIdentifier].column != start || names[nextIdentifier].length != end - start) {
        return false;
    }
    AppendOpening(names[nextIdentifier++], links->identifierTexts, out);
    return true;
}

// Tells whether the word has to be written in parts because a link covers only some of it, as one
// for "Add" at column 16, length 3, in a "TList.Add" that spans 10 to 19.
bool LinkFinder::LinksInside(std::string_view text, std::size_t start, std::size_t end,
                             const HighlightState& state) {
    if (links == nullptr || links->identifiers.empty()) {
        return false;
    }
    const std::vector<IdentifierLink>& names = links->identifiers;
    SkipIdentifiersBefore(names, nextIdentifier, line, start);
    if (nextIdentifier == names.size() || names[nextIdentifier].line != line ||
        names[nextIdentifier].column >= end) {
        return false;
    }
    const IdentifierLink& first = names[nextIdentifier];
    if (first.column == start && first.length == end - start) {
        return false;  // the whole word: WordOpens links it
    }
    const std::string_view word = text.substr(start, end - start);
    // MarkKeyword gets a copy, so that asking does not advance the caller's state.
    // WriteLinkedParts copies the bytes as they are, without a keyword's markup or an escape for
    // "&", so words that need either are turned down.
    HighlightState after = state;
    return word.find('&') == std::string_view::npos &&
           MarkKeyword(word, after, kClassMarkup).before.empty();
}

void LinkFinder::WriteLinkedParts(std::string_view text, std::size_t start, std::size_t end,
                                  std::string& out) {
    // links must not be null, and nextIdentifier must already be past the links before start.
    const std::vector<IdentifierLink>& names = links->identifiers;
    std::size_t at = start;
    while (nextIdentifier < names.size() && names[nextIdentifier].line == line &&
           names[nextIdentifier].column < end) {
        const IdentifierLink& name = names[nextIdentifier++];
        // A link that overlaps the one just written or runs past the word is used up but not
        // written; anchors would otherwise nest or text would appear twice.
        if (name.column < at || name.column + name.length > end) {
            continue;
        }
        out.append(text.substr(at, name.column - at));
        AppendOpening(name, links->identifierTexts, out);
        out.append(text.substr(name.column, name.length));
        out += "</a>";
        at = name.column + name.length;
    }
    out.append(text.substr(at, end - at));
}

namespace {

// A byte the scan does not end a word at but Pascal counts as space between names.
bool IsBlankInWord(char c) {
    return c == '\t' || c == '\v' || c == '\f';
}

// Calls piece(s, e) for each run of other bytes in text[start, end), blank(s, e) for each
// run of blanks, in order.
template <class Piece, class Blank>
void ForEachBlankSeparated(std::string_view text, std::size_t start, std::size_t end, Piece piece,
                           Blank blank) {
    std::size_t at = start;
    while (at < end) {
        // text[at] itself belongs to the run, so each turn takes at least one byte and the loop
        // ends. "a\tb" gives a piece, a blank and a piece.
        const bool blanks = IsBlankInWord(text[at]);
        std::size_t stop = at;
        while (stop < end && IsBlankInWord(text[stop]) == blanks) {
            ++stop;
        }
        if (blanks) {
            blank(at, stop);
        } else {
            piece(at, stop);
        }
        at = stop;
    }
}

}  // namespace

bool LinkFinder::HoldsBlank(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return IsBlankInWord(c); });
}

bool LinkFinder::LineHoldsBlank(std::string_view line) {
    const auto holds = [line](char c) {
        return std::memchr(line.data(), c, line.size()) != nullptr;
    };
    return holds('\t') || holds('\v') || holds('\f');
}

bool LinkFinder::WritesBlankSeparated(std::string_view text, std::size_t start, std::size_t end,
                                      const HighlightState& state) {
    const std::string_view word = text.substr(start, end - start);
    if (!std::all_of(word.begin(), word.end(),
                     [](char c) { return IsNameByte(c) || c == '.' || IsBlankInWord(c); })) {
        return false;
    }
    // The word is tested whole, on a copy of the state: one that opens markup as a keyword cannot
    // be written piece by piece.
    HighlightState after = state;
    return MarkKeyword(word, after, kClassMarkup).before.empty();
}

void LinkFinder::WriteBlankSeparated(std::string_view text, std::size_t start, std::size_t end,
                                     std::string& out) {
    ForEachBlankSeparated(
        text, start, end,
        [&](std::size_t s, std::size_t e) {
            const std::string_view piece = text.substr(s, e - s);
            // Until the heading is settled, and within a uses clause, any piece can count;
            // otherwise MayMatter spares the call. The pieces must go in order: in "uses\tFoo" the
            // first sets inUses, and only then is "Foo" recorded as a unit and perhaps linked.
            if ((!headingSeen || inUses || MayMatter(piece)) && FollowWord(text, s, e, &out)) {
                out.append(piece);
                out += "</a>";
            } else if (links != nullptr && !links->identifiers.empty()) {
                SkipIdentifiersBefore(links->identifiers, nextIdentifier, line, s);
                WriteLinkedParts(text, s, e, out);
            } else {
                out.append(piece);
            }
        },
        [&](std::size_t s, std::size_t e) { out.append(text.substr(s, e - s)); });
}

void LinkFinder::FollowBlankSeparated(std::string_view text, std::size_t start, std::size_t end) {
    ForEachBlankSeparated(
        text, start, end,
        [&](std::size_t s, std::size_t e) {
            // The same test as in WriteBlankSeparated, so that both find the same units in the
            // same order and their positions agree with the hrefs.
            if (!headingSeen || inUses || MayMatter(text.substr(s, e - s))) {
                FollowWord(text, s, e, nullptr);
            }
        },
        [](std::size_t, std::size_t) {});
}

void LinkFinder::CutInto(std::string& out) {
    if (!anchorOpen) {
        out += "<a href=\"";
        out += cutHref;
        out += "\">";
        anchorOpen = true;
        cut = cutEnd;
        return;
    }
    out += "</a>";
    anchorOpen = false;
    cut = kNone;
}

bool LinkFinder::MayMatter(std::string_view word) {
    // For each first letter, the lengths of the words the finder looks for outside a
    // uses clause (bit n: n letters long).
    static constexpr auto kLengths = [] {
        std::array<std::uint16_t, 26> lengths{};
        // A word that FollowWord or FollowOutline looks for outside a uses clause must also be
        // here, or it may be filtered out unseen. "unit", "in" and the like can be absent, as
        // callers skip this test before the heading is settled and inside a clause.
        const std::string_view words[] = {
            "class",      "record",   "object",         "interface", "dispinterface", "packed",
            "end",        "forward",  "implementation", "procedure", "function",      "constructor",
            "destructor", "operator", "uses",           "contains",  "requires"};
        for (std::string_view word : words) {
            // "class", "contains" and "constructor" set bits 5, 8 and 11 for "c". Another word of
            // the same letter and length, such as "count", passes too, which costs only a needless
            // look.
            lengths[static_cast<std::size_t>(word[0] - 'a')] |=
                static_cast<std::uint16_t>(1u << word.size());
        }
        return lengths;
    }();
    // The masks have 16 bits, so 15 letters is the longest length they can hold; the bound also
    // keeps the shift below in range. word must not be empty, since its first byte is read.
    if (word.size() > 15) {
        return false;
    }
    const char first = LowerAsciiChar(word[0]);
    return first >= 'a' && first <= 'z' &&
           (kLengths[static_cast<std::size_t>(first - 'a')] >> word.size() & 1u) != 0;
}

bool LinkFinder::FollowWord(std::string_view text, std::size_t start, std::size_t end,
                            std::string* out) {
    const std::string_view word = text.substr(start, end - start);
    if (!headingSeen) {
        if (headingNameNext) {
            facts.name.assign(word);
            headingNameNext = false;
            headingSeen = true;
            return false;
        }
        // The first word decides. In "unit Foo;" it is a heading, and the next word becomes the
        // name. Any other first word settles that there is no heading and goes on below, so a
        // source that begins with "procedure" or "uses" loses nothing.
        facts.heading = HeadingOf(word);
        headingNameNext = facts.heading != HeadingKind::None;
        headingSeen = !headingNameNext;
        if (headingNameNext) {
            return false;
        }
    }
    if (inUses && usesReopened) {
        // "{$else} Constructor T.Create(...)" or "{$else} uses Other;": no unit name.
        usesReopened = false;
        inUses = EndsAUnitName(text, end);
    }
    if (inUses) {
        if (Is(word, "in")) {
            // From here FollowQuote takes the next string as the unit's path.
            inPathNext = true;
            return false;
        }
        if (Is(word, "asm") || Is(word, "end")) {
            return false;
        }
        facts.uses.push_back({std::string(word), line, {}});
        inPathNext = false;
        // The unit was added whether or not there is output, so its index is the same in a scan
        // that gathers and in one that writes. True means an anchor was opened in out, for the
        // caller to close after the word.
        return out != nullptr &&
               OpenLink(links == nullptr ? nullptr : &links->uses, facts.uses.size() - 1, *out);
    }
    // "contains" and "requires" list units only in a package; in other sources they are ordinary
    // names.
    if (Is(word, "uses") ||
        (facts.heading == HeadingKind::Package && (Is(word, "contains") || Is(word, "requires")))) {
        inUses = true;
        return false;
    }
    FollowOutline(*this, text, start, end);
    return false;
}

LinkFinder ScanSource(std::string_view text) {
    LinkFinder finder;
    SourceReader reader = MakeTextReader(text);
    // One state serves all lines, as a comment may open on one line and close on a later one.
    HighlightState state;
    NullOutput nothing;
    std::string_view line;
    while (ReadLine(reader, line) == LineStatus::Line) {
        ConvertLineWith(line, state, nothing, kClassMarkup, finder);
    }
    return finder;
}

SourceFacts FindFacts(std::string_view text) {
    LinkFinder finder = ScanSource(text);
    // Kept for the whole run, for every source of the tree: no room to spare.
    finder.facts.uses.shrink_to_fit();
    finder.facts.includes.shrink_to_fit();
    // A member of a local is not moved by a plain return; without std::move the lists would be
    // copied.
    return std::move(finder.facts);
}

std::string NameKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    int depth = 0;
    for (char c : name) {
        // "<" is counted before the test and ">" after it, so both brackets are dropped with what
        // they hold: "TList<T>.Add" becomes "tlist.add". A ">" with no "<" before it is kept, as
        // in the name of an operator.
        depth += c == '<' ? 1 : 0;
        if (depth == 0) {
            key += LowerAsciiChar(c);
        }
        depth -= c == '>' && depth > 0 ? 1 : 0;
    }
    return key;
}

std::vector<OutlineEntry> OutlineOf(const LinkFinder& finder) {
    std::vector<OutlineEntry> outline = finder.types;
    // Each declaration takes the first implementation of its name not yet taken.
    std::unordered_map<std::string, std::vector<std::size_t>> implementations;
    // Going backwards puts the earliest body last in each list, where pop_back takes it cheaply.
    // With bodies of one name at 5 and 8 the list is 8, 5: the first overload declared gets 5, the
    // second 8.
    for (std::size_t i = finder.routines.size(); i-- > 0;) {
        if (!finder.routines[i].declaration) {
            implementations[NameKey(finder.routines[i].name)].push_back(i);
        }
    }
    std::vector<bool> taken(finder.routines.size(), false);
    std::vector<OutlineEntry> routines;
    for (const RoutineHeading& routine : finder.routines) {
        if (!routine.declaration) {
            continue;
        }
        auto found = implementations.find(NameKey(routine.name));
        if (found != implementations.end() && !found->second.empty()) {
            const std::size_t i = found->second.back();
            found->second.pop_back();
            taken[i] = true;
            const RoutineHeading& body = finder.routines[i];
            // The entry leads to the body, not to the declaration, and bears the body's name and
            // line.
            routines.push_back({body.name, body.kind, body.line, false});
        } else if (!routine.member) {
            // A routine declared without a body here, such as an external one, is listed where it
            // is declared. A member without one, such as an abstract method, is left out.
            routines.push_back({routine.name, routine.kind, routine.line, false});
        }
    }
    for (std::size_t i = 0; i < finder.routines.size(); ++i) {
        const RoutineHeading& routine = finder.routines[i];
        // What remains are bodies that no declaration claimed, such as routines private to the
        // implementation section.
        if (!routine.declaration && !taken[i]) {
            routines.push_back({routine.name, routine.kind, routine.line, false});
        }
    }
    // The entries stand in the order of declarations, with the unclaimed bodies last; sorting by
    // line restores the order of the source. It is stable, so routines on one line keep their
    // order. The types stay in front, outside the sort.
    std::stable_sort(routines.begin(), routines.end(),
                     [](const OutlineEntry& a, const OutlineEntry& b) { return a.line < b.line; });
    outline.insert(outline.end(), routines.begin(), routines.end());
    return outline;
}

}  // namespace codeglow::site
