#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The words of one source for the site's search: each word a maximal run of ASCII letters,
// digits and "_", letter case folded, and the lines that hold it.
namespace codeglow::site {

/// A source's words and their lines, ready for the site's data files.
struct SearchWords {
    /// The distinct words, lower case, each ended by "\n", in the order of their shard and
    /// then byte by byte: the order the word shards list them in.
    std::string words{};
    std::vector<std::uint32_t> counts{};  ///< the number of lines holding each word
    /// Where the words of each shard that has any begin, in shard order: the shard, the
    /// index of its first word, and that word's first byte in words.
    struct ShardStart {
        std::uint32_t shard = 0;
        std::uint32_t word = 0;
        std::uint32_t byte = 0;
    };
    std::vector<ShardStart> shardStarts{};
    /// The line lists, cut by shard range into parts.size() pieces (a power of two): part j
    /// holds shards [j * shards / parts.size(), (j + 1) * shards / parts.size()).
    std::vector<std::string> parts{};
};

/// The 32-bit FNV-1a hash of a lower-case word; its low bits pick the word's shard.
std::uint32_t WordHash(std::string_view word);

/// The first eight bytes of a word, the first the most significant, zeros past its end: no
/// word holds a zero byte, so comparing two heads compares the words' starts byte by byte,
/// and words of up to eight bytes are equal when their heads are.
std::uint64_t WordHead(std::string_view word);

/// The bytes of a word past its head.
std::string_view WordTail(std::string_view word);

/// How many word shards a tree of totalBytes of sources gets: a power of two, so that a
/// shard stays small enough to load for one query.
std::uint32_t ShardCountFor(std::uint64_t totalBytes);

/// The 64 digits that end a number in the data files; a number below 64 is its digit alone.
inline constexpr std::string_view kFinalDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

/// AppendNumber of a number of 64 or more.
void AppendLongNumber(std::string& out, std::uint64_t number);

/// Appends number in the data files' digits: a run of continuation digits ends with one of
/// 64 final digits, none of them a quote, a backslash, "<" or a blank.
inline void AppendNumber(std::string& out, std::uint64_t number) {
    if (number < kFinalDigits.size()) {
        out += kFinalDigits[number];  // most numbers: lines' distances are small
        return;
    }
    AppendLongNumber(out, number);
}

/// Reads a number that AppendNumber wrote at text[at], moving at past it. False when no
/// number stands there.
bool ReadNumber(std::string_view text, std::size_t& at, std::uint64_t& number);

/// The words of a source's bytes, its lines split as the site's pages split them (CR LF,
/// LF or CR; a Ctrl-Z ends the text), and their line lists encoded for shards shards.
SearchWords CollectWords(std::string_view bytes, std::uint32_t shards);

/// Frees the room CollectWords keeps for the next source; call when no thread collects.
void LetGoOfWordTables();

}  // namespace codeglow::site
