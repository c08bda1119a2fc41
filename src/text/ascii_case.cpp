/*
 * Copies the text and maps the copy in place, one char at a time, so the result has the input's
 * length and order.
 */
#include "codeglow/ascii_case.h"

#include <algorithm>

namespace codeglow {

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), UpperAsciiChar);
    return result;
}

std::string LowerAscii(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), LowerAsciiChar);
    return result;
}

}  // namespace codeglow
