#pragma once

#include <string_view>

#include "site/legacy_encodings.h"

// Guessing a source's legacy encoding (--legacy-encoding auto), where the build has a
// detector for it.
namespace codeglow::site {

/// True when this build can guess encodings.
bool CanGuessEncoding();

/// The encoding of the list that the detector takes bytes to be in; nullptr when it has no
/// answer, answers one outside the list, or the build has no detector. detector keeps the
/// detector between calls: nullptr at first, then freed with FreeEncodingGuesser.
const LegacyEncoding* GuessEncoding(void*& detector, std::string_view bytes);

/// Frees the detector that GuessEncoding made, if any.
void FreeEncodingGuesser(void*& detector);

}  // namespace codeglow::site
