// Prints what this host's build decodes every byte of each legacy encoding to, and for the
// two-byte encodings every pair after a lead byte and a few longer sequences, one line each:
//   NAME BYTES: UTF-8
// in hex. tests/wine/compare_decoding.sh diffs the Linux and the Windows build's output.
#include <cstdio>
#include <string>
#include <string_view>

#include "site/legacy_decoding.h"

namespace {

using codeglow::site::LegacyEncoding;
using codeglow::site::LegacyTable;

void AppendHex(std::string& line, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0xF];
    }
}

void PrintDecoded(const LegacyEncoding& encoding, const LegacyTable& table, std::string_view bytes,
                  std::string& decoded, std::string& line) {
    codeglow::site::DecodeLegacy(table, bytes, decoded);
    line.assign(encoding.name);
    line += ' ';
    AppendHex(line, bytes);
    line += ": ";
    AppendHex(line, decoded);
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

// A lead byte before every byte, alone at the end, and before another lead byte, so that
// pairs, invalid trails and cut sequences are all shown.
void PrintSequences(const LegacyEncoding& encoding, const LegacyTable& table, std::string& decoded,
                    std::string& line) {
    for (unsigned lead = 0x80; lead < 256; ++lead) {
        if (table.bytes[lead] != codeglow::site::kLeadByte) {
            continue;
        }
        const char first = static_cast<char>(lead);
        PrintDecoded(encoding, table, std::string_view(&first, 1), decoded, line);
        for (unsigned trail = 0; trail < 256; ++trail) {
            const char pair[2] = {first, static_cast<char>(trail)};
            PrintDecoded(encoding, table, std::string_view(pair, 2), decoded, line);
        }
        const char twice[3] = {first, first, '\x40'};
        PrintDecoded(encoding, table, std::string_view(twice, 3), decoded, line);
    }
}

}  // namespace

int main() {
    std::string decoded;
    std::string line;
    for (const LegacyEncoding& encoding : codeglow::site::LegacyEncodings()) {
        const LegacyTable& table = codeglow::site::LegacyTableFor(encoding);
        std::printf("%.*s host table: %s\n", static_cast<int>(encoding.name.size()),
                    encoding.name.data(), table.fromHost ? "yes" : "no");
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char one = static_cast<char>(byte);
            PrintDecoded(encoding, table, std::string_view(&one, 1), decoded, line);
        }
        if (codeglow::site::IsDoubleByte(encoding)) {
            PrintSequences(encoding, table, decoded, line);
        }
    }
    return 0;
}
