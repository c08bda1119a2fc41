// A build without an encoding detector: --legacy-encoding auto is refused before the run.
#include "site/encoding_guess.h"

namespace codeglow::site {

bool CanGuessEncoding() {
    return false;
}

const LegacyEncoding* GuessEncoding(void*& /*detector*/, std::string_view /*bytes*/) {
    return nullptr;
}

void FreeEncodingGuesser(void*& detector) {
    detector = nullptr;
}

}  // namespace codeglow::site
