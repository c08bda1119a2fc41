#pragma once

// Classifies 16 bytes of a line at once into bitmasks, bit i for the byte at offset i: which
// are delimiters, and which are the bytes a scan in each mode must stop at. The span
// converter finds token ends by counting the zero bits of these masks instead of testing
// byte by byte. Two ways to build the masks, with the same results: SSE2 compares (every
// x86-64 has them) and a portable table lookup (for other targets, and for the tests and
// the fuzzer as the model the compares must match).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CODEGLOW_HAVE_SSE2 1
#else
#define CODEGLOW_HAVE_SSE2 0
#endif

#include "highlight/scan_rules.h"

namespace codeglow::byte_windows {

inline constexpr std::size_t kWindow = 16;
using Mask = std::uint32_t;  // the low kWindow bits are used

/// The masks of a window in code: delimiters, and the bytes code stops at (a quote, "{",
/// ";", "<", ">", "&", and "(" and "/", which may open a comment).
struct CodeMasks {
    Mask delimiters;
    Mask stops;
};

inline constexpr std::string_view kCodeStops = "'{;<>(/&";

// The byte that ends each mode other than code: its stops are that byte and < > &.
inline constexpr char kStringEnd = '\'';
inline constexpr char kBraceCommentEnd = '}';
inline constexpr char kParenCommentEnd = ')';

namespace detail {

enum : std::uint8_t {
    kDelimiterBit = 1,
    kCodeStopBit = 2,
    kReferenceBit = 4,
    kStringEndBit = 8,
    kBraceEndBit = 16,
    kParenEndBit = 32,
};

inline constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> table{};
    for (char c : scan_rules::kDelimiters) {
        table[static_cast<unsigned char>(c)] |= kDelimiterBit;
    }
    for (char c : kCodeStops) {
        table[static_cast<unsigned char>(c)] |= kCodeStopBit;
    }
    for (char c : std::string_view("<>&")) {
        table[static_cast<unsigned char>(c)] |= kReferenceBit;
    }
    table[static_cast<unsigned char>(kStringEnd)] |= kStringEndBit;
    table[static_cast<unsigned char>(kBraceCommentEnd)] |= kBraceEndBit;
    table[static_cast<unsigned char>(kParenCommentEnd)] |= kParenEndBit;
    return table;
}();

constexpr std::uint8_t EndBitOf(char end) {
    return end == kStringEnd         ? kStringEndBit
           : end == kBraceCommentEnd ? kBraceEndBit
                                     : kParenEndBit;
}

}  // namespace detail

/// The portable way: a table lookup a byte, eight bytes' classes gathered in a 64-bit word
/// and one bit of each collected by a multiply.
struct ScalarBytes {
    static constexpr std::uint64_t kLowBits = 0x0101010101010101;

    // The classes of p[0..8), byte i of the result for p[i].
    static std::uint64_t ClassesOf(const char* p) {
        std::uint64_t classes = 0;
        for (unsigned i = 0; i < 8; ++i) {
            classes |= std::uint64_t{detail::kClasses[static_cast<unsigned char>(p[i])]} << (8 * i);
        }
        return classes;
    }

    // Bit i set where bit 0 of byte i is: every other bit must be clear.
    static Mask Gather(std::uint64_t lowBits) {
        return static_cast<Mask>((lowBits * 0x0102040810204080) >> 56);
    }

    // Bit i set where byte i has any of the class bits in wanted.
    static Mask Having(std::uint64_t classes, std::uint8_t wanted) {
        const std::uint64_t some = classes & (kLowBits * wanted);  // each byte below 0x40
        return Gather(((some + kLowBits * 0x7f) >> 7) & kLowBits);
    }

    static CodeMasks Code(const char* p) {
        const std::uint64_t low = ClassesOf(p);
        const std::uint64_t high = ClassesOf(p + 8);
        return {Gather(low & kLowBits) | Gather(high & kLowBits) << 8,
                Having(low, detail::kCodeStopBit) | Having(high, detail::kCodeStopBit) << 8};
    }

    /// The bytes a string or comment stops at: end (its closing byte) and < > &.
    static Mask Stops(const char* p, char end) {
        const std::uint8_t wanted = detail::kReferenceBit | detail::EndBitOf(end);
        return Having(ClassesOf(p), wanted) | Having(ClassesOf(p + 8), wanted) << 8;
    }
};

#if CODEGLOW_HAVE_SSE2
/// SSE2: a compare for each byte or range of bytes of the set, 16 bytes at once.
struct Sse2Bytes {
    static __m128i Is(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }

    // Bytes from first to last inclusive: unsigned (byte - first) <= last - first.
    static __m128i InRange(__m128i bytes, char first, char last) {
        const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(first));
        const __m128i limit = _mm_set1_epi8(static_cast<char>(last - first));
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, limit), offset);
    }

    static Mask Bits(__m128i set) { return static_cast<Mask>(_mm_movemask_epi8(set)); }

    static CodeMasks Code(const char* p) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The delimiters " ,;:()[]{}*/-+<>=|\'" as ranges: ' to -, : to >, and [ to ] and
        // { to } at once (setting bit 0x20 turns [\] into {|} and leaves {|} as they are).
        const __m128i delimiters =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(Is(bytes, ' '), Is(bytes, '"')),
                                      _mm_or_si128(Is(bytes, '/'), InRange(bytes, '\'', '-'))),
                         _mm_or_si128(InRange(bytes, ':', '>'),
                                      InRange(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), '{', '}')));
        // The stops ' { ; < > ( / &: & ' ( in one range, ; < in another.
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(InRange(bytes, '&', '('), InRange(bytes, ';', '<')),
            _mm_or_si128(_mm_or_si128(Is(bytes, '>'), Is(bytes, '/')), Is(bytes, '{')));
        return {Bits(delimiters), Bits(stops)};
    }

    static Mask Stops(const char* p, char end) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(_mm_or_si128(Is(bytes, end), Is(bytes, '&')),
                                           _mm_or_si128(Is(bytes, '<'), Is(bytes, '>')));
        return Bits(stops);
    }
};
using FastBytes = Sse2Bytes;
#else
using FastBytes = Sse2Bytes;
#endif

/// The bits of the first `left` bytes of a window (all of them when left >= kWindow).
inline Mask BitsBefore(std::size_t left) {
    return left >= kWindow ? (Mask{1} << kWindow) - 1 : (Mask{1} << left) - 1;
}

/// Where the 16 bytes of a window are read, and how far its masks are shifted down so
/// that bit 0 stands for the window's first byte.
struct WindowRead {
    const char* bytes;
    unsigned shift;
};

/// The window of line from at, never read past the line: in place where 16 bytes are left;
/// near the end, the line's last 16 bytes, shifted; in a line shorter than that, a copy in
/// spare with blanks after the line's end. Bits past the line's end are the caller's to
/// mask.
inline WindowRead ReadWindow(std::string_view line, std::size_t at, char (&spare)[kWindow]) {
    const std::size_t left = line.size() - at;
    if (left >= kWindow) {
        return {line.data() + at, 0};
    }
    if (line.size() >= kWindow) {
        return {line.data() + line.size() - kWindow, static_cast<unsigned>(kWindow - left)};
    }
    std::memset(spare, ' ', kWindow);
    std::memcpy(spare, line.data() + at, left);
    return {spare, 0};
}

}  // namespace codeglow::byte_windows
