#pragma once

// Classifies 64 bytes of a source at once for the search's word scan: which are word bytes
// (ASCII letters, digits and "_"), which are line feeds and which carriage returns, bit i
// for the byte at offset i; and the bytes with A-Z lower-cased. SSE2 compares where the
// target has them, a table lookup a byte elsewhere (and in the tests, as the model the
// compares must match).

#include <array>
#include <cstdint>

#include "highlight/byte_windows.h"

namespace codeglow::site::word_masks {

inline constexpr std::size_t kBlock = 64;

struct Block {
    std::uint64_t words = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;
};

constexpr bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr char LowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

/// The portable way: a byte at a time.
inline Block ScalarBlock(const char* in, char* lowered) {
    Block block;
    for (std::size_t i = 0; i < kBlock; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        lowered[i] = LowerByte(in[i]);
        block.words |= std::uint64_t{IsWordByte(c)} << i;
        block.lineFeeds |= std::uint64_t{c == '\n'} << i;
        block.returns |= std::uint64_t{c == '\r'} << i;
    }
    return block;
}

#if CODEGLOW_HAVE_SSE2
/// SSE2: 16 bytes at a time.
inline Block Sse2Block(const char* in, char* lowered) {
    using byte_windows::Sse2Bytes;
    Block block;
    for (std::size_t at = 0; at < kBlock; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i upper = Sse2Bytes::InRange(bytes, 'A', 'Z');
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lowered + at),
                         _mm_add_epi8(bytes, _mm_and_si128(upper, _mm_set1_epi8(0x20))));
        // Setting bit 0x20 turns A-Z into a-z and moves nothing else into a-z.
        const __m128i words = _mm_or_si128(
            _mm_or_si128(Sse2Bytes::InRange(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z'),
                         Sse2Bytes::InRange(bytes, '0', '9')),
            Sse2Bytes::Is(bytes, '_'));
        block.words |= std::uint64_t{Sse2Bytes::Bits(words)} << at;
        block.lineFeeds |= std::uint64_t{Sse2Bytes::Bits(Sse2Bytes::Is(bytes, '\n'))} << at;
        block.returns |= std::uint64_t{Sse2Bytes::Bits(Sse2Bytes::Is(bytes, '\r'))} << at;
    }
    return block;
}
#endif

/// The block of in[0..64), its bytes lower-cased to lowered[0..64).
inline Block BlockOf(const char* in, char* lowered) {
#if CODEGLOW_HAVE_SSE2
    return Sse2Block(in, lowered);
#else
    return ScalarBlock(in, lowered);
#endif
}

}  // namespace codeglow::site::word_masks
