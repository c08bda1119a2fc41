#pragma once

#include <array>
#include <string_view>

#include "codeglow/highlight_state.h"
#include "codeglow/markup.h"

namespace codeglow {

/// The reserved words and directives of Pascal and Delphi, upper case. "END." is an entry of
/// its own because the full stop is a word character.
// clang-format off
inline constexpr std::array<std::string_view, 85> KeywordTable = {
    "ABSTRACT", "ABSOLUTE", "AND", "ARRAY", "AS", "ASM", "ASSEMBLER", "AUTOMATED", "BEGIN",
    "CASE", "CLASS", "CONST", "CONSTRUCTOR", "CDECL", "DESTRUCTOR", "DIV", "DO", "DOWNTO",
    "DYNAMIC", "ELSE", "END", "END.", "EXCEPT", "EXPORT", "EXPORTS", "EXTERNAL", "FILE",
    "FINALLY", "FOR", "FORWARD", "FUNCTION", "GOTO", "IF", "IMPLEMENTATION", "IMPORT", "IN",
    "INHERITED", "INITIALIZATION", "INLINE", "INTERFACE", "IS", "LABEL", "LIBRARY", "MESSAGE",
    "MOD", "NAME", "NIL", "NOT", "OBJECT", "OF", "ON", "OR", "OVERRIDE", "PACKED", "PASCAL",
    "PRIVATE", "PROCEDURE", "PROGRAM", "PROPERTY", "PROTECTED", "PUBLIC", "PUBLISHED", "RAISE",
    "RECORD", "REGISTER", "REPEAT", "SET", "SHL", "SHR", "STDCALL", "STORED", "STRING", "THEN",
    "THREADVAR", "TO", "TYPE", "TRY", "UNIT", "UNTIL", "USES", "VAR", "VIRTUAL", "WHILE",
    "WITH", "XOR",
};
// clang-format on

/// The length of the longest entry: a longer word is never a keyword.
inline constexpr std::size_t kLongestKeyword = [] {
    std::size_t longest = 0;
    for (std::string_view entry : KeywordTable) {
        longest = entry.size() > longest ? entry.size() : longest;
    }
    return longest;
}();

/// Words that count as keywords only inside a property declaration.
inline constexpr std::array<std::string_view, 4> PropertyDirectives = {"READ", "WRITE", "DEFAULT",
                                                                       "NODEFAULT"};

/// The markup that goes around one word: the word becomes before + word + after.
struct KeywordMarkup {
    std::string_view before;
    std::string_view after;
};

/// The index in KeywordTable of the entry that word matches, comparing a-z without regard
/// to case, or -1. Allocates nothing.
int FindKeyword(std::string_view word);

/// Decides the markup of one word, in the texts of markup, and updates the state. Outside
/// strings a keyword is bold;
/// "asm" also opens the green of an assembler block (even when one is open), "end" closes
/// it while one is open, and "property" makes READ, WRITE, DEFAULT and NODEFAULT bold until
/// the next semicolon outside strings and comments.
KeywordMarkup MarkKeyword(std::string_view word, HighlightState& state,
                          const Markup& markup = kClassicMarkup);

}  // namespace codeglow
