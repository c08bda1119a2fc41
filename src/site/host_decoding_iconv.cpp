/*
 * Answers each question by converting the sequence to UTF-32LE with iconv and counting the bytes
 * that come out. The open descriptor lives in the table and keeps conversion state between calls,
 * so a table must be opened before use, closed afterwards and not shared by threads at the same
 * time.
 */
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "site/host_decoding.h"

namespace codeglow::site {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

iconv_t ConverterOf(const HostTable& table) {
    return static_cast<iconv_t>(table.converter);
}

char32_t LittleEndianAt(const unsigned char* bytes) {
    return static_cast<char32_t>(bytes[0]) | static_cast<char32_t>(bytes[1]) << 8 |
           static_cast<char32_t>(bytes[2]) << 16 | static_cast<char32_t>(bytes[3]) << 24;
}

}  // namespace

bool OpenHostTable(const LegacyEncoding& encoding, HostTable& table) {
    const iconv_t converter = iconv_open("UTF-32LE", std::string(encoding.iconvName).c_str());
    if (converter == kNoConverter) {
        return false;
    }
    table.converter = converter;
    return true;
}

char32_t HostCharacter(HostTable& table, std::string_view sequence) {
    const iconv_t converter = ConverterOf(table);
    // Returns the descriptor to its initial state, so that a sequence that failed or stopped
    // halfway cannot affect this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {};
    sequence.copy(in, sizeof in);
    char* from = in;
    std::size_t inLeft = std::min(sequence.size(), sizeof in);
    unsigned char out[16];
    char* to = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    if (iconv(converter, &from, &inLeft, &to, &outLeft) == kFailed || inLeft != 0) {
        return kNoCharacter;
    }
    // A converter that holds a letter back for a combining mark to follow gives it up here.
    if (iconv(converter, nullptr, nullptr, &to, &outLeft) == kFailed) {
        return kNoCharacter;
    }
    // Four bytes are exactly one character: E9 00 00 00 gives 0xE9, while none or eight give
    // kNoCharacter.
    return sizeof out - outLeft == 4 ? LittleEndianAt(out) : kNoCharacter;
}

void CloseHostTable(HostTable& table) {
    if (table.converter != nullptr) {
        iconv_close(ConverterOf(table));
        table.converter = nullptr;
    }
}

}  // namespace codeglow::site
