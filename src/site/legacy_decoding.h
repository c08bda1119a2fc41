#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "site/legacy_encodings.h"

// Decoding a legacy encoding by table. The tables come from the host's converter once per
// process, with the rules that make every host give the same text for the same bytes:
// - a byte below 0x80 is ASCII, in every encoding of the list;
// - in the ISO 8859 sets 0x80-0x9F are the C1 controls of those numbers;
// - an encoding's fixed characters win over both hosts' tables;
// - an answer the host lacks, or one in the private use areas (where the hosts' best-fit
//   and user-defined mappings go), counts as undefined;
// - an undefined byte is the character of its number, so no byte is lost;
// - a lead byte whose pair is undefined, or that ends the text, is the character of its
//   number, and decoding goes on at the byte after it.
namespace codeglow::site {

/// What the table holds for a lead byte of a two-byte encoding.
inline constexpr char32_t kLeadByte = 0xFFFFFFFE;

/// What one legacy encoding decodes each byte and byte pair to.
struct LegacyTable {
    std::array<char32_t, 256> bytes{};  ///< a character, or kLeadByte
    std::vector<char32_t> pairs;        ///< at (lead - 0x80) * 256 + trail: a character or
                                        ///< kNoCharacter; empty for a single-byte encoding
    bool fromHost = false;              ///< the host had a table; without it every byte
                                        ///< above 0x7F is the character of its number
};

/// True when the host has a table for encoding; without one its bytes above 0x7F would all
/// be the characters of their numbers.
bool HostHasTable(const LegacyEncoding& encoding);

/// Builds the table of encoding from the host's, by the rules above.
LegacyTable BuildLegacyTable(const LegacyEncoding& encoding);

/// The table of encoding (one of LegacyEncodings()), built on first use and kept for the
/// process; safe to call from any thread.
const LegacyTable& LegacyTableFor(const LegacyEncoding& encoding);

/// Replaces out with bytes decoded by table, as UTF-8.
void DecodeLegacy(const LegacyTable& table, std::string_view bytes, std::string& out);

}  // namespace codeglow::site
