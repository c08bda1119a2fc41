/*
 * Finds a word's KeywordTable index, letting the hashed WordKindOf turn away other words before
 * the linear scan.
 */
#include "highlight/keywords.h"

#include <algorithm>

namespace codeglow {

int FindKeyword(std::string_view word) {
    if (WordKindOf(word) == WordKind::kOther) {
        return -1;
    }
    // Folds only the word's side, as the entries are already upper case.
    const auto sameLetters = [](char letter, char entryLetter) {
        return UpperAsciiChar(letter) == entryLetter;
    };
    for (std::size_t index = 0; index < KeywordTable.size(); ++index) {
        // Given both ends, std::equal also requires equal lengths, so "end" passes over "END." and
        // "endx" never matches "END".
        if (std::equal(word.begin(), word.end(), KeywordTable[index].begin(),
                       KeywordTable[index].end(), sameLetters)) {
            return static_cast<int>(index);
        }
    }
    return -1;  // a property directive
}

}  // namespace codeglow
