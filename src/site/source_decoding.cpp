/*
 * Valid UTF-8 passes through uncopied, and anything else is translated by a legacy table into the
 * decoder's own buffer. The table is the detector's guess when guessing is on and finds a readable
 * encoding, otherwise the one ConfigureDecoder stored.
 */
#include "site/source_decoding.h"

#include "site/encoding_guess.h"
#include "site/legacy_decoding.h"
#include "site/utf8.h"

namespace codeglow::site {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The encoding the detector takes bytes to be in, where it has an answer the host can read.
const LegacyEncoding* Guess(SourceDecoder& decoder, std::string_view bytes) {
    const LegacyEncoding* guess = GuessEncoding(decoder.detector, bytes);
    return guess != nullptr && LegacyTableFor(*guess).fromHost ? guess : nullptr;
}

}  // namespace

SourceDecoder::~SourceDecoder() {
    FreeEncodingGuesser(detector);
}

bool ConfigureDecoder(SourceDecoder& decoder, std::string_view legacyEncoding) {
    decoder.guess = legacyEncoding == kGuessEncoding && CanGuessEncoding();
    const LegacyEncoding* named = FindLegacyEncoding(legacyEncoding);
    // A name that is not found still stores the default, so DecodeSource can dereference
    // legacyEncoding without a check.
    decoder.legacyEncoding = named != nullptr ? named : &DefaultLegacyEncoding();
    return named != nullptr || decoder.guess;
}

std::string_view DecodeSource(SourceDecoder& decoder, std::string_view bytes,
                              std::string& encoding) {
    if (IsValidUtf8(bytes)) {
        encoding = kUtf8;
        // This view points into the caller's bytes and ends with them, unlike the buffer returned
        // below.
        return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
    }
    const LegacyEncoding* legacy = decoder.guess ? Guess(decoder, bytes) : nullptr;
    if (legacy == nullptr) {
        legacy = decoder.legacyEncoding;
    }
    encoding = legacy->name;
    DecodeLegacy(LegacyTableFor(*legacy), bytes, decoder.decoded);
    return decoder.decoded;
}

}  // namespace codeglow::site
