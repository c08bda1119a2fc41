#include "highlight/keywords.h"

#include <cstdint>

#include "codeglow/ascii_case.h"

namespace codeglow {

namespace {

// An open-addressing table of the entries' indexes, filled at build time.
constexpr std::size_t kSlotCount = 256;
constexpr std::uint8_t kEmptySlot = 0xff;

// Every entry has at least two letters; words are hashed by their first two and last
// letters and their length, which spreads the entries with at most two in one chain.
constexpr std::size_t kShortestKeyword = 2;
static_assert([] {
    for (std::string_view entry : KeywordTable) {
        if (entry.size() < kShortestKeyword) {
            return false;
        }
    }
    return true;
}());

constexpr std::size_t SlotOf(std::string_view word) {
    const auto letter = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(UpperAsciiChar(word[i])));
    };
    return (letter(0) + 2 * letter(1) + letter(word.size() - 1) + 31 * word.size()) % kSlotCount;
}

constexpr std::array<std::uint8_t, kSlotCount> kSlots = [] {
    std::array<std::uint8_t, kSlotCount> slots{};
    for (std::uint8_t& slot : slots) {
        slot = kEmptySlot;
    }
    for (std::size_t index = 0; index < KeywordTable.size(); ++index) {
        std::size_t slot = SlotOf(KeywordTable[index]);
        while (slots[slot] != kEmptySlot) {
            slot = (slot + 1) % kSlotCount;
        }
        slots[slot] = static_cast<std::uint8_t>(index);
    }
    return slots;
}();

constexpr int IndexOf(std::string_view entry) {
    for (std::size_t index = 0; index < KeywordTable.size(); ++index) {
        if (KeywordTable[index] == entry) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

constexpr int kAsm = IndexOf("ASM");
constexpr int kEnd = IndexOf("END");
constexpr int kProperty = IndexOf("PROPERTY");

// True when word equals the upper-case text entry once its letters a-z are upper case.
bool EqualsIgnoringCase(std::string_view word, std::string_view entry) {
    if (word.size() != entry.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (UpperAsciiChar(word[i]) != entry[i]) {
            return false;
        }
    }
    return true;
}

bool IsPropertyDirective(std::string_view word) {
    for (std::string_view directive : PropertyDirectives) {
        if (EqualsIgnoringCase(word, directive)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int FindKeyword(std::string_view word) {
    if (word.size() < kShortestKeyword || word.size() > kLongestKeyword) {
        return -1;
    }
    for (std::size_t slot = SlotOf(word); kSlots[slot] != kEmptySlot;
         slot = (slot + 1) % kSlotCount) {
        if (EqualsIgnoringCase(word, KeywordTable[kSlots[slot]])) {
            return kSlots[slot];
        }
    }
    return -1;
}

KeywordMarkup MarkKeyword(std::string_view word, HighlightState& state, const Markup& markup) {
    if (state.inString) {
        return {};
    }
    const int entry = FindKeyword(word);
    if (entry == kAsm) {
        state.inAsm = true;
        return {markup.keywordOpen, markup.keywordCloseAsmOpen};
    }
    if (entry == kEnd && state.inAsm) {
        state.inAsm = false;
        return {markup.asmCloseKeywordOpen, markup.keywordClose};
    }
    if (entry == kProperty) {
        state.inProperty = true;
    }
    if (entry >= 0 || (state.inProperty && IsPropertyDirective(word))) {
        return {markup.keywordOpen, markup.keywordClose};
    }
    return {};
}

}  // namespace codeglow
