#include "site/source_decoding.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <cerrno>

#include "site/utf8.h"

namespace codeglow::site {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

iconv_t ConverterFor(SourceDecoder& decoder, const std::string& encoding) {
    for (const auto& [name, converter] : decoder.converters) {
        if (name == encoding) {
            return static_cast<iconv_t>(converter);
        }
    }
    const iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    decoder.converters.emplace_back(encoding, converter);
    return converter;
}

// The detector's guess for bytes, or empty when it has none or guesses something iconv
// cannot read.
std::string Guess(SourceDecoder& decoder, std::string_view bytes) {
    if (decoder.detector == nullptr) {
        decoder.detector = uchardet_new();
    }
    const uchardet_t detector = static_cast<uchardet_t>(decoder.detector);
    uchardet_reset(detector);
    if (uchardet_handle_data(detector, bytes.data(), bytes.size()) != 0) {
        return {};
    }
    uchardet_data_end(detector);
    const char* charset = uchardet_get_charset(detector);
    std::string guess = charset == nullptr ? "" : charset;
    // Valid UTF-8 and plain ASCII never reach the detector, so those answers are wrong here.
    if (guess.empty() || guess == "ASCII" || guess == "UTF-8" ||
        ConverterFor(decoder, guess) == kNoConverter) {
        return {};
    }
    return guess;
}

// Converts bytes from the legacy encoding into out. A byte the encoding does not define (or
// a sequence cut short at the end) becomes the character of the same number.
void Convert(iconv_t converter, std::string_view bytes, std::string& out) {
    out.clear();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    out.resize(bytes.size() * 3 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t filled = 0;
    while (inLeft > 0) {
        char* to = out.data() + filled;
        std::size_t outLeft = out.size() - filled;
        const std::size_t result = iconv(converter, &in, &inLeft, &to, &outLeft);
        filled = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: keep the byte as the character of its number and go on.
        std::string kept;
        AppendUtf8(kept, static_cast<unsigned char>(*in));
        if (out.size() - filled < kept.size()) {
            out.resize(out.size() * 2);
        }
        out.replace(filled, kept.size(), kept);
        filled += kept.size();
        ++in;
        --inLeft;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(filled);
}

}  // namespace

SourceDecoder::~SourceDecoder() {
    for (const auto& [name, converter] : converters) {
        if (static_cast<iconv_t>(converter) != kNoConverter) {
            iconv_close(static_cast<iconv_t>(converter));
        }
    }
    if (detector != nullptr) {
        uchardet_delete(static_cast<uchardet_t>(detector));
    }
}

bool IsKnownEncoding(const std::string& name) {
    const iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == kNoConverter) {
        return false;
    }
    iconv_close(converter);
    return true;
}

void ConfigureDecoder(SourceDecoder& decoder, std::string_view legacyEncoding) {
    decoder.guess = legacyEncoding == kGuessEncoding;
    decoder.legacyEncoding = decoder.guess ? kDefaultLegacyEncoding : legacyEncoding;
}

std::string_view DecodeSource(SourceDecoder& decoder, std::string_view bytes,
                              std::string& encoding) {
    if (IsValidUtf8(bytes)) {
        encoding = kUtf8;
        return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
    }
    encoding = decoder.guess ? Guess(decoder, bytes) : std::string();
    if (encoding.empty()) {
        encoding = decoder.legacyEncoding;
    }
    Convert(ConverterFor(decoder, encoding), bytes, decoder.decoded);
    return decoder.decoded;
}

}  // namespace codeglow::site
