#include "site/legacy_encodings.h"

#include <algorithm>
#include <iterator>

#include "codeglow/ascii_case.h"

namespace codeglow::site {

namespace {

// The two-byte code pages as Windows defines their structure: which bytes lead, and which
// may follow. A host whose converter is stricter or looser does not change it.
constexpr ByteRange kShiftJisLeads[] = {{0x81, 0x9F}, {0xE0, 0xFC}};
constexpr ByteRange kShiftJisTrails[] = {{0x40, 0x7E}, {0x80, 0xFC}};
constexpr ByteRange kGbkLeads[] = {{0x81, 0xFE}};
constexpr ByteRange kGbkTrails[] = {{0x40, 0x7E}, {0x80, 0xFE}};
constexpr ByteRange kBig5Leads[] = {{0x81, 0xFE}};
constexpr ByteRange kBig5Trails[] = {{0x40, 0x7E}, {0xA1, 0xFE}};
constexpr ByteRange kEucKrLeads[] = {{0x81, 0xFE}};
constexpr ByteRange kEucKrTrails[] = {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}};

// Where the hosts' tables part, the meaning browsers and the current standards give:
// Windows' U+05BA, which glibc lacks; ISO 8859-7:2003 and 8859-8:1999, which glibc has and
// Windows' older tables have not; and koi8-u's short u as Windows and browsers read it, where
// glibc has box drawing.
constexpr FixedCharacter kWindows1255Fixed[] = {{0xCA, U'\u05BA'}};
constexpr FixedCharacter kIso8859_7Fixed[] = {
    {0xA1, U'\u2018'}, {0xA2, U'\u2019'}, {0xA4, U'\u20AC'}, {0xA5, U'\u20AF'}, {0xAA, U'\u037A'}};
constexpr FixedCharacter kIso8859_8Fixed[] = {
    {0xAF, U'\u00AF'}, {0xFD, U'\u200E'}, {0xFE, U'\u200F'}};
constexpr FixedCharacter kKoi8UFixed[] = {{0xAE, U'\u045E'}, {0xBE, U'\u040E'}};

constexpr LegacyEncoding SingleByte(std::string_view name, std::string_view iconvName,
                                    unsigned codePage, std::span<const FixedCharacter> fixed = {}) {
    return {name, iconvName, codePage, false, {}, {}, fixed};
}

constexpr LegacyEncoding Iso8859(std::string_view name, std::string_view iconvName,
                                 unsigned codePage, std::span<const FixedCharacter> fixed = {}) {
    return {name, iconvName, codePage, true, {}, {}, fixed};
}

constexpr LegacyEncoding DoubleByte(std::string_view name, std::string_view iconvName,
                                    unsigned codePage, std::span<const ByteRange> leads,
                                    std::span<const ByteRange> trails,
                                    std::span<const FixedCharacter> fixed = {}) {
    return {name, iconvName, codePage, false, leads, trails, fixed};
}

// The ISO 8859 parts that Windows has a code page for (28591-28599, 28603, 28605): parts
// 10, 11, 14 and 16 it has not, and part 12 was never published.
constexpr LegacyEncoding kEncodings[] = {
    SingleByte("windows-1250", "WINDOWS-1250", 1250),
    SingleByte("windows-1251", "WINDOWS-1251", 1251),
    SingleByte("windows-1252", "WINDOWS-1252", 1252),
    SingleByte("windows-1253", "WINDOWS-1253", 1253),
    SingleByte("windows-1254", "WINDOWS-1254", 1254),
    SingleByte("windows-1255", "WINDOWS-1255", 1255, kWindows1255Fixed),
    SingleByte("windows-1256", "WINDOWS-1256", 1256),
    SingleByte("windows-1257", "WINDOWS-1257", 1257),
    SingleByte("windows-1258", "WINDOWS-1258", 1258),
    Iso8859("iso-8859-1", "ISO-8859-1", 28591),
    Iso8859("iso-8859-2", "ISO-8859-2", 28592),
    Iso8859("iso-8859-3", "ISO-8859-3", 28593),
    Iso8859("iso-8859-4", "ISO-8859-4", 28594),
    Iso8859("iso-8859-5", "ISO-8859-5", 28595),
    Iso8859("iso-8859-6", "ISO-8859-6", 28596),
    Iso8859("iso-8859-7", "ISO-8859-7", 28597, kIso8859_7Fixed),
    Iso8859("iso-8859-8", "ISO-8859-8", 28598, kIso8859_8Fixed),
    Iso8859("iso-8859-9", "ISO-8859-9", 28599),
    Iso8859("iso-8859-13", "ISO-8859-13", 28603),
    Iso8859("iso-8859-15", "ISO-8859-15", 28605),
    SingleByte("koi8-r", "KOI8-R", 20866),
    SingleByte("koi8-u", "KOI8-U", 21866, kKoi8UFixed),
    SingleByte("cp437", "CP437", 437),
    SingleByte("cp850", "CP850", 850),
    SingleByte("cp852", "CP852", 852),
    SingleByte("cp866", "CP866", 866),
    // glibc's SHIFT_JIS reads 0x5C as a yen sign; CP932 is Windows' table.
    DoubleByte("shift_jis", "CP932", 932, kShiftJisLeads, kShiftJisTrails),
    DoubleByte("gbk", "CP936", 936, kGbkLeads, kGbkTrails),
    DoubleByte("big5", "CP950", 950, kBig5Leads, kBig5Trails),
    // Windows reads EUC-KR as code page 949, which extends it.
    DoubleByte("euc-kr", "CP949", 949, kEucKrLeads, kEucKrTrails),
};

struct Alias {
    std::string_view alias;
    std::string_view name;
};

// Other names that mean one table of the list and nothing else.
constexpr Alias kAliases[] = {
    {"cp1250", "windows-1250"}, {"cp1251", "windows-1251"}, {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"}, {"cp1254", "windows-1254"}, {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"}, {"cp1257", "windows-1257"}, {"cp1258", "windows-1258"},
    {"latin1", "iso-8859-1"},   {"latin2", "iso-8859-2"},   {"latin3", "iso-8859-3"},
    {"latin4", "iso-8859-4"},   {"latin5", "iso-8859-9"},   {"latin7", "iso-8859-13"},
    {"latin9", "iso-8859-15"},  {"ibm437", "cp437"},        {"ibm850", "cp850"},
    {"ibm852", "cp852"},        {"ibm866", "cp866"},        {"cp932", "shift_jis"},
    {"cp936", "gbk"},           {"cp950", "big5"},          {"cp949", "euc-kr"},
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](char x, char y) { return LowerAsciiChar(x) == LowerAsciiChar(y); });
}

const LegacyEncoding* FindByName(std::string_view name) {
    const auto found = std::ranges::find_if(
        kEncodings, [&](const LegacyEncoding& e) { return SameNameIgnoringCase(e.name, name); });
    return found == std::end(kEncodings) ? nullptr : &*found;
}

}  // namespace

std::span<const LegacyEncoding> LegacyEncodings() {
    return kEncodings;
}

const LegacyEncoding* FindLegacyEncoding(std::string_view name) {
    if (const LegacyEncoding* encoding = FindByName(name)) {
        return encoding;
    }
    const auto alias = std::ranges::find_if(
        kAliases, [&](const Alias& a) { return SameNameIgnoringCase(a.alias, name); });
    return alias == std::end(kAliases) ? nullptr : FindByName(alias->name);
}

std::string LegacyEncodingNames() {
    std::string names;
    for (const LegacyEncoding& encoding : kEncodings) {
        if (!names.empty()) {
            names += ", ";
        }
        names += encoding.name;
    }
    return names;
}

const LegacyEncoding& DefaultLegacyEncoding() {
    return *FindByName(kDefaultLegacyEncoding);
}

}  // namespace codeglow::site
