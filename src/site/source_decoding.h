#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace codeglow::site {

inline constexpr std::string_view kUtf8 = "UTF-8";
inline constexpr std::string_view kDefaultLegacyEncoding = "windows-1252";
inline constexpr std::string_view kGuessEncoding = "auto";

/// Turns source bytes into UTF-8 text. One per worker: it keeps its converters and its
/// output buffer from file to file.
struct SourceDecoder {
    std::string legacyEncoding;  ///< what a source that is not UTF-8 is read as
    bool guess = false;          ///< ask the encoding detector first, per file
    std::vector<std::pair<std::string, void*>> converters;  ///< iconv descriptors by name
    void* detector = nullptr;                               ///< the uchardet handle
    std::string decoded;

    SourceDecoder() = default;
    SourceDecoder(const SourceDecoder&) = delete;
    SourceDecoder& operator=(const SourceDecoder&) = delete;
    ~SourceDecoder();
};

/// True when iconv can read text in the encoding called name.
bool IsKnownEncoding(const std::string& name);

/// Sets up decoder for legacyEncoding, or for guessing when it is "auto" (the default
/// encoding then serves where the guess has no answer).
void ConfigureDecoder(SourceDecoder& decoder, std::string_view legacyEncoding);

/// The source as UTF-8: valid UTF-8 as it is, without a byte order mark at its start;
/// anything else converted from the legacy encoding, with a byte that encoding does not
/// define shown as the character of the same number, so no byte is lost. encoding receives
/// the name the text was read as. The view lives until the next call.
std::string_view DecodeSource(SourceDecoder& decoder, std::string_view bytes,
                              std::string& encoding);

}  // namespace codeglow::site
