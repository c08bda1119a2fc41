#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "codeglow/ascii_case.h"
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

/// What a word is to the converter: an entry of KeywordTable (the three with rules of their
/// own apart), a property directive, or any other word.
enum class WordKind : std::uint8_t { kOther, kKeyword, kAsm, kEnd, kProperty, kPropertyDirective };

namespace keyword_slots {

// Every keyword and property directive has a slot of its own in a table of 512, found from
// its first two and last two bytes (with bit 0x20 set, so letters count in either case) and
// its length; a word is then compared with the one entry in its slot. The factor was chosen
// so that no two entries share a slot, which the table's build checks.
inline constexpr std::uint32_t kHashFactor = 0x117ec22d;
inline constexpr unsigned kSlotBits = 9;
inline constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;

constexpr std::uint32_t FoldedByte(char c) {
    return static_cast<unsigned char>(c) | 0x20u;
}

/// The slot of a word of 2 to kLongestKeyword bytes.
constexpr std::size_t SlotOf(const char* word, std::size_t length) {
    const std::uint32_t key = FoldedByte(word[0]) | FoldedByte(word[1]) << 8 |
                              FoldedByte(word[length - 2]) << 16 |
                              FoldedByte(word[length - 1]) << 24;
    return ((key * kHashFactor) >> (32 - kSlotBits)) ^ length;
}

struct Slot {
    char text[kLongestKeyword];  // upper case; the length says how much is used
    std::uint8_t length;         // 0: an empty slot
    WordKind kind;
    // The text in lower case as two little-endian words, zero after its end: compared with
    // a word eight bytes at a time where sixteen bytes can be read.
    std::uint64_t lower[2];
};

constexpr WordKind KindOfEntry(std::string_view entry) {
    return entry == "ASM"        ? WordKind::kAsm
           : entry == "END"      ? WordKind::kEnd
           : entry == "PROPERTY" ? WordKind::kProperty
                                 : WordKind::kKeyword;
}

// The table; distinct says that no two entries share a slot.
struct Slots {
    std::array<Slot, kSlotCount> slots{};
    bool distinct = true;

    constexpr void Put(std::string_view entry, WordKind kind) {
        Slot& slot = slots[SlotOf(entry.data(), entry.size())];
        distinct = distinct && slot.length == 0;
        for (std::size_t i = 0; i < entry.size(); ++i) {
            slot.text[i] = entry[i];
            slot.lower[i / 8] |= std::uint64_t{static_cast<unsigned char>(LowerAsciiChar(entry[i]))}
                                 << (8 * (i % 8));
        }
        slot.length = static_cast<std::uint8_t>(entry.size());
        slot.kind = kind;
    }
};

inline constexpr Slots kTable = [] {
    Slots table;
    for (std::string_view entry : KeywordTable) {
        table.Put(entry, KindOfEntry(entry));
    }
    for (std::string_view directive : PropertyDirectives) {
        table.Put(directive, WordKind::kPropertyDirective);
    }
    return table;
}();
static_assert(kTable.distinct, "two entries share a slot: choose another kHashFactor");

// The 16 bytes at word, of which the first length form the word, against the slot's text:
// bit 0x20 is set in the word's bytes where the text has a letter (the letters' case bit),
// and every byte after the word is dropped.
inline bool MatchesSixteen(const char* word, std::size_t length, const Slot& slot) {
    constexpr std::uint64_t kLetterBits = 0x4040404040404040;  // set in a-z, clear in "."
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, word, 8);
    std::memcpy(&high, word + 8, 8);
    const std::uint64_t keepLow =
        length >= 8 ? ~std::uint64_t{0} : ~std::uint64_t{0} >> (64 - 8 * length);
    const std::uint64_t keepHigh = length > 8 ? ~std::uint64_t{0} >> (128 - 8 * length) : 0;
    low = (low | (slot.lower[0] & kLetterBits) >> 1) & keepLow;
    high = (high | (slot.lower[1] & kLetterBits) >> 1) & keepHigh;
    return ((low ^ slot.lower[0]) | (high ^ slot.lower[1])) == 0;
}

inline bool MatchesBytes(const char* word, std::size_t length, const Slot& slot) {
    for (std::size_t i = 0; i < length; ++i) {
        if (UpperAsciiChar(word[i]) != slot.text[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace keyword_slots

/// The kind of word, comparing a-z without regard to case. readable: how many bytes from
/// word.data() may be read (at least word.size()); with 16 the compare takes two loads.
inline WordKind WordKindOf(std::string_view word, std::size_t readable) {
    if (word.size() < 2 || word.size() > kLongestKeyword) {
        return WordKind::kOther;
    }
    const keyword_slots::Slot& slot =
        keyword_slots::kTable.slots[keyword_slots::SlotOf(word.data(), word.size())];
    if (slot.length != word.size()) {
        return WordKind::kOther;
    }
    const bool same = std::endian::native == std::endian::little && readable >= 16
                          ? keyword_slots::MatchesSixteen(word.data(), word.size(), slot)
                          : keyword_slots::MatchesBytes(word.data(), word.size(), slot);
    return same ? slot.kind : WordKind::kOther;
}

inline WordKind WordKindOf(std::string_view word) {
    return WordKindOf(word, word.size());
}

/// The index in KeywordTable of the entry that word matches, comparing a-z without regard
/// to case, or -1. Allocates nothing.
int FindKeyword(std::string_view word);

/// The markup of a word of the given kind outside strings, in the texts of markup, and what
/// it does to the state: a keyword is bold; "asm" also opens the green of an assembler block
/// (even when one is open), "end" closes it while one is open, and "property" makes READ,
/// WRITE, DEFAULT and NODEFAULT bold until the next semicolon outside strings and comments.
inline KeywordMarkup MarkWordKind(WordKind kind, HighlightState& state, const Markup& markup) {
    switch (kind) {
        case WordKind::kOther:
            return {};
        case WordKind::kAsm:
            state.inAsm = true;
            return {markup.keywordOpen, markup.keywordCloseAsmOpen};
        case WordKind::kEnd:
            if (state.inAsm) {
                state.inAsm = false;
                return {markup.asmCloseKeywordOpen, markup.keywordClose};
            }
            break;
        case WordKind::kProperty:
            state.inProperty = true;
            break;
        case WordKind::kPropertyDirective:
            if (!state.inProperty) {
                return {};
            }
            break;
        case WordKind::kKeyword:
            break;
    }
    return {markup.keywordOpen, markup.keywordClose};
}

/// Decides the markup of one word, in the texts of markup, and updates the state: in a
/// string nothing, elsewhere as MarkWordKind says.
inline KeywordMarkup MarkKeyword(std::string_view word, HighlightState& state,
                                 const Markup& markup = kClassicMarkup) {
    if (state.inString) {
        return {};
    }
    return MarkWordKind(WordKindOf(word), state, markup);
}

}  // namespace codeglow
