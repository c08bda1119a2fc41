#include <uchardet/uchardet.h>

#include <algorithm>
#include <iterator>

#include "site/encoding_guess.h"

namespace codeglow::site {

namespace {

struct DetectorName {
    std::string_view answer;
    std::string_view name;
};

// The detector's answers that the list holds under another name; the rest are looked up
// as they are (WINDOWS-1251, KOI8-R, IBM866, SHIFT_JIS, ...).
constexpr DetectorName kDetectorNames[] = {
    // It answers GB18030 for all Simplified Chinese text; its two-byte part is GBK.
    {"GB18030", "gbk"},
    // Its name for Korean, code page 949.
    {"UHC", "euc-kr"},
};

const LegacyEncoding* ListEncodingOf(std::string_view answer) {
    const auto renamed = std::ranges::find(kDetectorNames, answer, &DetectorName::answer);
    return FindLegacyEncoding(renamed == std::end(kDetectorNames) ? answer : renamed->name);
}

}  // namespace

bool CanGuessEncoding() {
    return true;
}

const LegacyEncoding* GuessEncoding(void*& detector, std::string_view bytes) {
    if (detector == nullptr) {
        detector = uchardet_new();
        if (detector == nullptr) {
            return nullptr;
        }
    }
    const uchardet_t handle = static_cast<uchardet_t>(detector);
    uchardet_reset(handle);
    if (uchardet_handle_data(handle, bytes.data(), bytes.size()) != 0) {
        return nullptr;
    }
    uchardet_data_end(handle);
    const char* charset = uchardet_get_charset(handle);
    return charset == nullptr ? nullptr : ListEncodingOf(charset);
}

void FreeEncodingGuesser(void*& detector) {
    if (detector != nullptr) {
        uchardet_delete(static_cast<uchardet_t>(detector));
        detector = nullptr;
    }
}

}  // namespace codeglow::site
