#include "highlight/keywords.h"

#include <cstdint>

#include "text/ascii_case.h"

namespace codeglow {

namespace {

constexpr std::size_t kLongestKeyword = [] {
    std::size_t longest = 0;
    for (std::string_view entry : KeywordTable) {
        longest = entry.size() > longest ? entry.size() : longest;
    }
    return longest;
}();

// An open-addressing table of the entries' indexes, filled at build time.
constexpr std::size_t kSlotCount = 256;
constexpr std::uint8_t kEmptySlot = 0xff;

constexpr std::size_t SlotOf(std::string_view upperWord) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : upperWord) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash % kSlotCount;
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

// Every entry and directive begins with a letter.
bool BeginsWithLetter(std::string_view word) {
    const char first = UpperAsciiChar(word[0]);
    return first >= 'A' && first <= 'Z';
}

// Copies word in upper case into buffer; false when it cannot be any entry or directive.
bool UpperCopy(std::string_view word, std::array<char, kLongestKeyword>& buffer,
               std::string_view& upper) {
    if (word.empty() || word.size() > buffer.size() || !BeginsWithLetter(word)) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        buffer[i] = UpperAsciiChar(word[i]);
    }
    upper = std::string_view(buffer.data(), word.size());
    return true;
}

int FindUpper(std::string_view upper) {
    for (std::size_t slot = SlotOf(upper); kSlots[slot] != kEmptySlot;
         slot = (slot + 1) % kSlotCount) {
        if (KeywordTable[kSlots[slot]] == upper) {
            return kSlots[slot];
        }
    }
    return -1;
}

bool IsPropertyDirective(std::string_view upper) {
    for (std::string_view directive : PropertyDirectives) {
        if (directive == upper) {
            return true;
        }
    }
    return false;
}

constexpr KeywordMarkup kPlain{};
constexpr KeywordMarkup kBold{"<B>", "</B>"};
constexpr KeywordMarkup kOpenAsm{"<B>", "</B><FONT COLOR=GREEN>"};
constexpr KeywordMarkup kCloseAsm{"</FONT><B>", "</B>"};

}  // namespace

int FindKeyword(std::string_view word) {
    std::array<char, kLongestKeyword> buffer;
    std::string_view upper;
    return UpperCopy(word, buffer, upper) ? FindUpper(upper) : -1;
}

KeywordMarkup MarkKeyword(std::string_view word, HighlightState& state) {
    if (state.inString) {
        return kPlain;
    }
    std::array<char, kLongestKeyword> buffer;
    std::string_view upper;
    if (!UpperCopy(word, buffer, upper)) {
        return kPlain;
    }
    const int entry = FindUpper(upper);
    if (entry == kAsm) {
        state.inAsm = true;
        return kOpenAsm;
    }
    if (entry == kEnd && state.inAsm) {
        state.inAsm = false;
        return kCloseAsm;
    }
    if (entry == kProperty) {
        state.inProperty = true;
    }
    if (entry >= 0 || (state.inProperty && IsPropertyDirective(upper))) {
        return kBold;
    }
    return kPlain;
}

}  // namespace codeglow
