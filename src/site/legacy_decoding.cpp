/*
 * Fills one table per legacy encoding from its fixed characters and the host's converter, then
 * decodes whole texts from that table alone. BuildLegacyTable opens the host's table, has
 * FillTable settle the single bytes first and then the pairs under those found to be lead bytes,
 * and closes it again. LegacyTableFor keeps the result in a slot per encoding that threads share.
 * DecodeLegacy asks neither the host nor the encoding, so its output depends only on the table and
 * the bytes.
 */
#include "site/legacy_decoding.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "site/host_decoding.h"
#include "site/utf8.h"

namespace codeglow::site {

namespace {

// A row has a place for every trail byte value, valid or not, so that decoding can index it
// without a range check.
constexpr std::size_t kPairRow = 256;

bool IsPrivateUse(char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0x10FFFF);
}

// The host's answer, or kNoCharacter where it has none worth showing.
char32_t Defined(char32_t c) {
    return IsPrivateUse(c) ? kNoCharacter : c;
}

bool InRanges(std::span<const ByteRange> ranges, unsigned byte) {
    return std::ranges::any_of(
        ranges, [&](const ByteRange& r) { return byte >= r.first && byte <= r.last; });
}

char32_t FixedAnswer(const LegacyEncoding& encoding, unsigned sequence) {
    const auto found = std::ranges::find_if(
        encoding.fixed, [&](const FixedCharacter& f) { return f.sequence == sequence; });
    return found == encoding.fixed.end() ? kNoCharacter : found->codePoint;
}

char32_t HostAnswer(HostTable* host, std::string_view sequence) {
    return host == nullptr ? kNoCharacter : Defined(HostCharacter(*host, sequence));
}

// The order of the tests is the order of precedence: ASCII and C1 controls, lead bytes, fixed
// characters, the host, and last the byte's own number.
char32_t ByteCharacter(const LegacyEncoding& encoding, HostTable* host, unsigned byte) {
    if (byte < 0x80 || (encoding.c1Controls && byte <= 0x9F)) {
        return byte;
    }
    if (InRanges(encoding.leadBytes, byte)) {
        return kLeadByte;
    }
    char32_t c = FixedAnswer(encoding, byte);
    if (c == kNoCharacter) {
        const char one = static_cast<char>(byte);
        c = HostAnswer(host, std::string_view(&one, 1));
    }
    return c == kNoCharacter ? byte : c;
}

char32_t PairCharacter(const LegacyEncoding& encoding, HostTable* host, unsigned lead,
                       unsigned trail) {
    // Checked before the host is asked, so a looser converter adds no pairs: in Shift JIS the
    // trail 0x7F falls between 0x40-0x7E and 0x80-0xFC and is refused.
    if (!InRanges(encoding.trailBytes, trail)) {
        return kNoCharacter;
    }
    const char32_t fixed = FixedAnswer(encoding, lead << 8 | trail);
    if (fixed != kNoCharacter) {
        return fixed;
    }
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    return HostAnswer(host, std::string_view(pair, 2));
}

void FillTable(const LegacyEncoding& encoding, HostTable* host, LegacyTable& table) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        table.bytes[byte] = ByteCharacter(encoding, host, byte);
    }
    if (!IsDoubleByte(encoding)) {
        return;
    }
    // 128 rows, for leads 0x80 to 0xFF. Rows of bytes that do not lead keep kNoCharacter.
    table.pairs.assign(128 * kPairRow, kNoCharacter);
    for (unsigned lead = 0x80; lead < 256; ++lead) {
        if (table.bytes[lead] != kLeadByte) {
            continue;
        }
        for (unsigned trail = 0; trail < 256; ++trail) {
            // Lead 0x81 has row 1, so its pair with trail 0x40 is at 256 + 64 = 320.
            table.pairs[(lead - 0x80) * kPairRow + trail] =
                PairCharacter(encoding, host, lead, trail);
        }
    }
}

// Once per encoding of the list, whichever thread asks first.
struct TableSlot {
    std::once_flag built;
    LegacyTable table;
};

}  // namespace

bool HostHasTable(const LegacyEncoding& encoding) {
    HostTable host;
    if (!OpenHostTable(encoding, host)) {
        return false;
    }
    CloseHostTable(host);
    return true;
}

LegacyTable BuildLegacyTable(const LegacyEncoding& encoding) {
    LegacyTable table;
    HostTable host;
    table.fromHost = OpenHostTable(encoding, host);
    FillTable(encoding, table.fromHost ? &host : nullptr, table);
    if (table.fromHost) {
        CloseHostTable(host);
    }
    return table;
}

const LegacyTable& LegacyTableFor(const LegacyEncoding& encoding) {
    // A plain array, since a once_flag can be neither copied nor moved, as a growing vector would
    // require.
    static const std::unique_ptr<TableSlot[]> slots(new TableSlot[LegacyEncodings().size()]);
    // The slot is found by address, so encoding must be an element of LegacyEncodings() itself; a
    // copy of one would give a meaningless index.
    TableSlot& slot = slots[static_cast<std::size_t>(&encoding - LegacyEncodings().data())];
    // If building throws, the flag stays unset and the next caller tries again.
    std::call_once(slot.built, [&] { slot.table = BuildLegacyTable(encoding); });
    return slot.table;
}

void DecodeLegacy(const LegacyTable& table, std::string_view bytes, std::string& out) {
    out.clear();
    // Enough for CJK text (two bytes, three in UTF-8); text of a single-byte script grows it
    // once at most.
    out.reserve(bytes.size() + bytes.size() / 2);
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Sources are mostly ASCII: copy runs of it whole.
        const std::size_t ascii = i;
        while (i < bytes.size() && at(i) < 0x80) {
            ++i;
        }
        out.append(bytes.substr(ascii, i - ascii));
        if (i == bytes.size()) {
            break;
        }
        const unsigned char byte = at(i);
        char32_t c = table.bytes[byte];
        ++i;
        if (c == kLeadByte) {
            c = byte;
            if (i < bytes.size()) {
                // Only bytes from 0x80 up are ever marked kLeadByte, so the subtraction cannot
                // wrap.
                const char32_t pair = table.pairs[(byte - 0x80u) * kPairRow + at(i)];
                if (pair != kNoCharacter) {
                    c = pair;
                    ++i;
                }
            }
        }
        AppendUtf8(out, c);
    }
}

}  // namespace codeglow::site
