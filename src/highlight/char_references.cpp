/*
 * Copies text while replacing <, > and & with the references the markup supplies. AppendEscaped
 * splits the text into plain runs and special bytes, and hands each special byte to
 * AppendCharReference together with the source text after it. Unless the markup's references are
 * already complete, that following text decides whether a semicolon must be added.
 */
#include "codeglow/char_references.h"

#include <array>

namespace codeglow {

namespace {

// Entity names a browser would read when a tail follows "&lt" or "&gt" directly.
constexpr std::string_view kLessThanTails[] = {"cc;",    "cir;",  "dot;", "hree;", "imes;", "larr;",
                                               "quest;", "rPar;", "ri;",  "rie;",  "rif;"};
constexpr std::string_view kGreaterThanTails[] = {"cc;",      "cir;",      "dot;",   "lPar;",
                                                  "quest;",   "rapprox;",  "rarr;",  "rdot;",
                                                  "reqless;", "reqqless;", "rless;", "rsim;"};

constexpr std::array<bool, 256> kNeedsReference = [] {
    std::array<bool, 256> table{};
    table['<'] = table['>'] = table['&'] = true;
    return table;
}();

// With "&lt" written for "<", the source "<cir;" would come out as "&ltcir;", a different entity;
// the added semicolon gives "&lt;cir;". A source ";" right after would otherwise be swallowed as
// the reference's end.
template <std::size_t N>
bool ContinuesNamedReference(std::string_view rest, const std::string_view (&tails)[N]) {
    if (rest.starts_with(';')) {
        return true;
    }
    for (std::string_view tail : tails) {
        if (rest.starts_with(tail)) {
            return true;
        }
    }
    return false;
}

// A digit would lengthen an unfinished decimal reference: "&#38" before "5" reads as "&#385". A
// ";" would be taken as its end.
bool ContinuesNumericReference(std::string_view rest) {
    return !rest.empty() && ((rest[0] >= '0' && rest[0] <= '9') || rest[0] == ';');
}

}  // namespace

bool NeedsReference(char c) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    return kNeedsReference[static_cast<unsigned char>(c)];
}

void AppendCharReference(std::string& out, char c, std::string_view rest, const Markup& markup) {
    switch (c) {
        case '<':
            out += markup.lessThan;
            if (!markup.completeReferences && ContinuesNamedReference(rest, kLessThanTails)) {
                out += ';';
            }
            break;
        case '>':
            out += markup.greaterThan;
            if (!markup.completeReferences && ContinuesNamedReference(rest, kGreaterThanTails)) {
                out += ';';
            }
            break;
        case '&':
            out += markup.ampersand;
            if (!markup.completeReferences && ContinuesNumericReference(rest)) {
                out += ';';
            }
            break;
        default:
            out += c;
    }
}

void AppendEscaped(std::string& out, std::string_view text, std::size_t from, std::size_t to,
                   const Markup& markup) {
    std::size_t runStart = from;
    for (std::size_t i = from; i < to; ++i) {
        if (NeedsReference(text[i])) {
            out.append(text, runStart, i - runStart);
            // The rest runs to the end of text, not to `to`, so a special byte that ends the range
            // is still judged by what follows it in the line.
            AppendCharReference(out, text[i], text.substr(i + 1), markup);
            runStart = i + 1;
        }
    }
    // Appends what follows the last special byte: for "a<b" the loop leaves runStart at 2, and "b"
    // is added here.
    out.append(text, runStart, to - runStart);
}

}  // namespace codeglow
