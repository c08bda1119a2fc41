#pragma once

#include <span>
#include <string>
#include <string_view>

// The legacy encodings codeglow-site reads: one fixed list, the same on every host, each
// name standing for one table whichever converter the host has.
namespace codeglow::site {

/// What stands for no character: a sequence a table leaves undefined.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;

/// A range of byte values, both ends included.
struct ByteRange {
    unsigned char first;
    unsigned char last;
};

/// A character the host tables disagree on, decided here once for all hosts.
struct FixedCharacter {
    unsigned short sequence;  ///< a byte, or a lead byte times 256 plus its trail byte
    char32_t codePoint;
};

/// One encoding of the list.
struct LegacyEncoding {
    std::string_view name;       ///< as the command line, the man page and the pages spell it
    std::string_view iconvName;  ///< the table iconv reads it with
    unsigned codePage;           ///< the Windows code page that is its table
    bool c1Controls;             ///< bytes 0x80-0x9F are the C1 controls (the ISO 8859 sets)
    std::span<const ByteRange> leadBytes;   ///< empty for a single-byte encoding
    std::span<const ByteRange> trailBytes;  ///< what may follow a lead byte
    std::span<const FixedCharacter> fixed;  ///< answers that override both hosts' tables
};

/// Every encoding of the list, in the order the man page gives them.
std::span<const LegacyEncoding> LegacyEncodings();

/// The encoding called name or one of its aliases (cp1252, latin1), in any letter case;
/// nullptr for any other name.
const LegacyEncoding* FindLegacyEncoding(std::string_view name);

/// The names of the list, separated by commas, for a message.
std::string LegacyEncodingNames();

/// The name of the encoding a source that is not UTF-8 is read as unless another is named.
inline constexpr std::string_view kDefaultLegacyEncoding = "windows-1252";

/// The encoding called kDefaultLegacyEncoding.
const LegacyEncoding& DefaultLegacyEncoding();

/// True when encoding has lead bytes that start two-byte characters.
inline bool IsDoubleByte(const LegacyEncoding& encoding) {
    return !encoding.leadBytes.empty();
}

}  // namespace codeglow::site
