#include "highlight/keywords.h"

namespace codeglow {

int FindKeyword(std::string_view word) {
    if (WordKindOf(word) == WordKind::kOther) {
        return -1;
    }
    for (std::size_t index = 0; index < KeywordTable.size(); ++index) {
        if (KeywordTable[index].size() == word.size() && UpperAscii(word) == KeywordTable[index]) {
            return static_cast<int>(index);
        }
    }
    return -1;  // a property directive
}

}  // namespace codeglow
