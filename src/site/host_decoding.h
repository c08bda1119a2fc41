#pragma once

#include <string_view>

#include "site/legacy_encodings.h"

// The host's own table of a legacy encoding (iconv on POSIX hosts, the code pages on
// Windows), asked one character at a time. Only the decoding tables are built from it: the
// rules that make every host decode alike live in legacy_decoding.cpp.
namespace codeglow::site {

/// The host's converter for one encoding, open for questions.
struct HostTable {
    void* converter = nullptr;  ///< the iconv descriptor on POSIX hosts
    unsigned codePage = 0;      ///< the code page on Windows
};

/// Opens the host's table of encoding; false when the host has none.
bool OpenHostTable(const LegacyEncoding& encoding, HostTable& table);

/// The one character the host's table makes of sequence (a byte or a lead byte and its
/// trail), or kNoCharacter when it makes none, several, or needs more bytes.
char32_t HostCharacter(HostTable& table, std::string_view sequence);

/// Closes a table that OpenHostTable opened.
void CloseHostTable(HostTable& table);

}  // namespace codeglow::site
