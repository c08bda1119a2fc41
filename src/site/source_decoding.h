#pragma once

#include <string>
#include <string_view>

#include "site/legacy_encodings.h"

namespace codeglow::site {

inline constexpr std::string_view kUtf8 = "UTF-8";
inline constexpr std::string_view kGuessEncoding = "auto";

/// Turns source bytes into UTF-8 text. One per worker: it keeps its detector and its output
/// buffer from file to file; the decoding tables are the process's.
struct SourceDecoder {
    const LegacyEncoding* legacyEncoding = &DefaultLegacyEncoding();  ///< for sources not UTF-8
    bool guess = false;        ///< ask the encoding detector first, per file
    void* detector = nullptr;  ///< the detector's state, made on first use
    std::string decoded;

    SourceDecoder() = default;
    SourceDecoder(const SourceDecoder&) = delete;
    SourceDecoder& operator=(const SourceDecoder&) = delete;
    ~SourceDecoder();
};

/// Sets up decoder for the encoding called legacyEncoding (a name or alias of the list, in
/// any letter case), or for guessing when it is "auto" (the default encoding then serves
/// where the guess has no answer). False, with the default encoding set up and no guessing,
/// for a name outside the list or "auto" in a build that cannot guess.
bool ConfigureDecoder(SourceDecoder& decoder, std::string_view legacyEncoding);

/// The source as UTF-8: valid UTF-8 as it is, without a byte order mark at its start;
/// anything else decoded from the legacy encoding, with a byte that encoding does not define
/// shown as the character of the same number, so no byte is lost (legacy_decoding.h has the
/// rules, the same on every host). encoding receives the name the text was read as: "UTF-8"
/// or a name of the list. The view lives until the next call.
std::string_view DecodeSource(SourceDecoder& decoder, std::string_view bytes,
                              std::string& encoding);

}  // namespace codeglow::site
