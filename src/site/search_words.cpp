#include "site/search_words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "site/scratch_pool.h"
#include "site/word_masks.h"

namespace codeglow::site {

namespace {

// Beside the 64 final digits, 25 continuation digits: no quote, backslash, "<" or blank, so
// the encoded numbers go into a JavaScript string as they are and " " can end a group.
constexpr std::string_view kMoreDigits = "!#$%&()*,-.:;=?@[]^_`{|}~";

// A part of a source's line lists is cut in two while it is larger than this.
constexpr std::size_t kPartBytes = 16 * 1024;

int DigitValue(char c, bool& final) {
    if (const std::size_t at = kFinalDigits.find(c); at != std::string_view::npos) {
        final = true;
        return static_cast<int>(at);
    }
    final = false;
    const std::size_t at = kMoreDigits.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// WordHead of the word of length bytes at word, from eight bytes read at word whatever the
// length.
std::uint64_t PrefixOf(const char* word, std::size_t length) {
    std::uint64_t prefix = 0;
    std::memcpy(&prefix, word, sizeof prefix);
    if constexpr (std::endian::native == std::endian::little) {
        prefix = __builtin_bswap64(prefix);
    }
    return length >= 8 ? prefix : prefix & ~(~std::uint64_t{0} >> (8 * length));
}

// The words of one source as they are found: a table open-addressed by a hash of eight
// bytes at a time (WordHash, a byte at a time, is taken once a word, for its shard), the
// source lower-cased in one string that the words point into, and each use of a word on a
// line it was not on yet, in the order they stand. Kept by each thread from source to
// source, so a source costs no allocation once the table has grown: the pages' threads take
// the largest sources first, and their tables go when they end.
struct WordTable {
    struct Word {
        std::uint32_t start = 0;  ///< in chars: where it first stands in the source
        std::uint32_t length = 0;
        std::uint32_t hash = 0;   ///< TableHash
        std::uint32_t shard = 0;  ///< WordHash
        std::uint32_t count = 0;  ///< the lines it is on
        /// While the source is read, the last line it is on; then where its lines go in
        /// lines, as they are put there.
        std::uint32_t line = 0;
        std::uint64_t prefix = 0;  ///< PrefixOf the word
    };
    struct Use {
        std::uint32_t word = 0;
        std::uint32_t line = 0;
    };
    std::vector<std::uint32_t> slots;  ///< index + 1 into words; 0: empty
    std::string chars;  ///< the source lower-cased, with room for a last block and 8 bytes more
    std::vector<Word> words;
    std::vector<Use> uses;
    std::vector<std::uint32_t> lines;  ///< the uses' lines, word by word in the words' order
    std::string lists;                 ///< the line lists, before they are cut into parts
};

// The table's hash of a word of length bytes at word, eight bytes at a time (prefix is its
// PrefixOf); as PrefixOf, eight bytes are read at each step.
std::uint32_t TableHash(const char* word, std::size_t length, std::uint64_t prefix) {
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
    std::uint64_t hash = (prefix ^ length) * kMultiplier;
    for (std::size_t at = 8; at < length; at += 8) {
        hash = (hash ^ PrefixOf(word + at, length - at)) * kMultiplier;
    }
    // A short word's prefix ends in zero bytes: its high bits are mixed into the low ones.
    hash = (hash ^ (hash >> 31)) * 0xbf58476d1ce4e5b9ull;
    return static_cast<std::uint32_t>(hash >> 32);
}

// The most room a table keeps for the next source. The pages' threads take the largest
// sources first: every thread's table would otherwise stay as large as the largest source it
// has read, several times that source's size, to the end of the run.
constexpr std::size_t kKeptTableRoom = 4u << 20;

std::size_t RoomOf(const WordTable& table) {
    return table.slots.capacity() * sizeof(table.slots[0]) + table.chars.capacity() +
           table.words.capacity() * sizeof(WordTable::Word) +
           table.uses.capacity() * sizeof(WordTable::Use) +
           table.lines.capacity() * sizeof(table.lines[0]) + table.lists.capacity();
}

// Empties the table for a source of size bytes, with slots for the words such a source
// usually holds: a large source's table is not cleared, nor probed, for each small one.
void Clear(WordTable& table, std::size_t size) {
    table.slots.assign(std::bit_ceil(std::max<std::size_t>(1024, size / 8)), 0);
    table.chars.resize(size + word_masks::kBlock + 8);
    table.words.clear();
    table.uses.clear();
}

void Grow(WordTable& table) {
    table.slots.assign(std::max<std::size_t>(1024, table.slots.size() * 2), 0);
    const std::size_t mask = table.slots.size() - 1;
    for (std::size_t w = 0; w < table.words.size(); ++w) {
        std::size_t slot = table.words[w].hash & mask;
        while (table.slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        table.slots[slot] = static_cast<std::uint32_t>(w + 1);
    }
}

// Counts on line the word of length bytes at start of the source.
void AddWord(WordTable& table, std::uint32_t start, std::uint32_t length, std::uint32_t line) {
    if (table.words.size() * 2 >= table.slots.size()) {
        Grow(table);
    }
    const char* const lower = table.chars.data() + start;
    const std::uint64_t prefix = PrefixOf(lower, length);
    const std::uint32_t hash = TableHash(lower, length, prefix);
    const std::size_t mask = table.slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = table.slots[slot];
        if (held == 0) {
            const auto w = static_cast<std::uint32_t>(table.words.size());
            table.slots[slot] = w + 1;
            table.words.push_back(
                {start, length, hash, WordHash({lower, length}), 1, line, prefix});
            table.uses.push_back({w, line});
            return;
        }
        WordTable::Word& word = table.words[held - 1];
        // Words of up to eight bytes are equal when their prefixes are.
        if (word.hash == hash && word.length == length && word.prefix == prefix &&
            (length <= 8 ||
             std::memcmp(table.chars.data() + word.start + 8, lower + 8, length - 8) == 0)) {
            if (word.line != line) {
                word.line = line;
                ++word.count;
                table.uses.push_back({held - 1, line});
            }
            return;
        }
    }
}

// The words of bytes, line by line as ReadLine splits them: LF, CR and CR LF each end a
// line, and a Ctrl-Z ends the text. A block of 64 bytes at a time: a word starts where its
// bit in the words' mask is set and the one before is not, and stops at the first byte past
// it; starts and stops alternate, and the line ends before a start give its line.
void FindWords(WordTable& table, std::string_view bytes) {
    using word_masks::kBlock;
    bytes = bytes.substr(0, bytes.find('\x1a'));
    Clear(table, bytes.size());
    const std::size_t size = bytes.size();
    char* const lowered = table.chars.data();
    std::uint32_t line = 1;
    std::size_t start = 0;        // of the word being read
    std::uint32_t startLine = 0;  // its line
    std::uint64_t carry = 0;      // 1: the block before ended in a word
    for (std::size_t at = 0; at < size; at += kBlock) {
        word_masks::Block block;
        if (size - at >= kBlock) {
            block = word_masks::BlockOf(bytes.data() + at, lowered + at);
        } else {
            char last[kBlock] = {};  // zeros: neither words nor line ends
            std::memcpy(last, bytes.data() + at, size - at);
            block = word_masks::BlockOf(last, lowered + at);
        }
        // A CR followed by LF ends its line at the LF.
        const bool lineFeedNext = size - at > kBlock && bytes[at + kBlock] == '\n';
        std::uint64_t ends =
            block.lineFeeds |
            (block.returns & ~(block.lineFeeds >> 1 | std::uint64_t{lineFeedNext} << 63));
        const std::uint64_t before = block.words << 1 | carry;
        std::uint64_t starts = block.words & ~before;
        std::uint64_t stops = ~block.words & before;
        const auto stopAt = [&](std::uint64_t& left) {
            const auto i = static_cast<std::size_t>(std::countr_zero(left));
            left &= left - 1;
            AddWord(table, static_cast<std::uint32_t>(start),
                    static_cast<std::uint32_t>(at + i - start), startLine);
        };
        if (carry != 0 && stops != 0) {
            stopAt(stops);
        }
        for (; starts != 0; starts &= starts - 1) {
            const int i = std::countr_zero(starts);
            start = at + static_cast<std::size_t>(i);
            // The line ends before it (a word holds none); a block has few.
            for (; ends != 0 && std::countr_zero(ends) < i; ends &= ends - 1) {
                ++line;
            }
            startLine = line;
            if (stops == 0) {
                break;  // it goes on in the next block
            }
            stopAt(stops);
        }
        for (; ends != 0; ends &= ends - 1) {
            ++line;
        }
        carry = block.words >> 63;
    }
    if (carry != 0) {
        AddWord(table, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size - start),
                startLine);
    }
}

}  // namespace

std::uint32_t WordHash(std::string_view word) {
    std::uint32_t hash = 0x811c9dc5u;
    for (const char c : word) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193u;
    }
    return hash;
}

std::uint64_t WordHead(std::string_view word) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head = head << 8 | (i < word.size() ? static_cast<unsigned char>(word[i]) : 0u);
    }
    return head;
}

std::string_view WordTail(std::string_view word) {
    return word.substr(std::min<std::size_t>(8, word.size()));
}

std::uint32_t ShardCountFor(std::uint64_t totalBytes) {
    constexpr std::uint64_t kBytesPerShard = 400 * 1024;
    const std::uint64_t wanted = std::clamp<std::uint64_t>(totalBytes / kBytesPerShard, 1, 4096);
    return static_cast<std::uint32_t>(std::bit_floor(wanted));
}

void AppendLongNumber(std::string& out, std::uint64_t number) {
    char digits[24];
    std::size_t used = 0;
    digits[used++] = kFinalDigits[number % kFinalDigits.size()];
    number /= kFinalDigits.size();
    while (number > 0) {
        --number;
        digits[used++] = kMoreDigits[number % kMoreDigits.size()];
        number /= kMoreDigits.size();
    }
    std::reverse(digits, digits + used);
    out.append(digits, used);
}

bool ReadNumber(std::string_view text, std::size_t& at, std::uint64_t& number) {
    number = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        bool final = false;
        const int value = DigitValue(text[i], final);
        if (value < 0) {
            return false;
        }
        if (final) {
            number = number * kFinalDigits.size() + static_cast<std::uint64_t>(value);
            at = i + 1;
            return true;
        }
        number = number * kMoreDigits.size() + static_cast<std::uint64_t>(value) + 1;
    }
    return false;
}

namespace {

// The tables keep their room from one source to the next, until LetGoOfWordTables.
ScratchPool<WordTable> wordTables;

}  // namespace

void LetGoOfWordTables() {
    FreeSpares(wordTables);
}

SearchWords CollectWords(std::string_view bytes, std::uint32_t shards) {
    const Borrowed<WordTable> borrowed(wordTables);
    WordTable& table = *borrowed;
    FindWords(table, bytes);
    const std::string_view chars = table.chars;
    const auto wordOf = [&](const WordTable::Word& w) { return chars.substr(w.start, w.length); };
    // In shard order, then byte by byte: by heads, then tails.
    struct Sorted {
        std::uint64_t prefix;
        std::uint32_t shard;
        std::uint32_t word;
    };
    // By shard first, counted into place (a shard holds few of a source's words), then each
    // shard's words sorted.
    std::vector<std::uint32_t> shardEnds(shards + 1, 0);
    for (const WordTable::Word& word : table.words) {
        ++shardEnds[(word.shard & (shards - 1)) + 1];
    }
    for (std::uint32_t s = 0; s < shards; ++s) {
        shardEnds[s + 1] += shardEnds[s];
    }
    std::vector<Sorted> order(table.words.size());
    for (std::uint32_t w = 0; w < order.size(); ++w) {
        const std::uint32_t shard = table.words[w].shard & (shards - 1);
        order[shardEnds[shard]++] = {table.words[w].prefix, shard, w};
    }
    const auto before = [&](const Sorted& a, const Sorted& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        return WordTail(wordOf(table.words[a.word])) < WordTail(wordOf(table.words[b.word]));
    };
    for (std::uint32_t s = 0, begin = 0; s < shards; begin = shardEnds[s++]) {
        if (shardEnds[s] - begin > 1) {
            std::sort(order.begin() + begin, order.begin() + shardEnds[s], before);
        }
    }
    // Each word's lines, in the words' order: its uses are in the order of the text, and so
    // of its lines. A word's line field ends up where its lines end.
    std::uint32_t filled = 0;
    for (const Sorted& sorted : order) {
        WordTable::Word& word = table.words[sorted.word];
        word.line = filled;
        filled += word.count;
    }
    table.lines.resize(filled);
    for (const WordTable::Use& use : table.uses) {
        table.lines[table.words[use.word].line++] = use.line;
    }
    SearchWords result;
    std::size_t wordBytes = 0;
    for (const WordTable::Word& word : table.words) {
        wordBytes += word.length + 1;
    }
    result.words.reserve(wordBytes);
    result.counts.reserve(order.size());
    // One group a shard: the shard's distance from the one before in its part, the lists
    // of the shard's words, each line as its distance from the line before, then " ".
    // The lists are made in one string first, each group's end kept, and then copied to the
    // part of its shard.
    struct Group {
        std::uint32_t shard;
        std::size_t end;
    };
    std::string& lists = table.lists;
    lists.clear();
    std::vector<Group> groups;
    for (const Sorted& sorted : order) {
        const WordTable::Word& word = table.words[sorted.word];
        if (groups.empty() || groups.back().shard != sorted.shard) {
            groups.push_back({sorted.shard, lists.size()});
            result.shardStarts.push_back({sorted.shard,
                                          static_cast<std::uint32_t>(result.counts.size()),
                                          static_cast<std::uint32_t>(result.words.size())});
        }
        result.words += wordOf(word);
        result.words += '\n';
        result.counts.push_back(word.count);
        std::uint32_t previous = 0;
        for (std::uint32_t k = word.line - word.count; k < word.line; ++k) {
            AppendNumber(lists, table.lines[k] - previous - 1);
            previous = table.lines[k];
        }
        groups.back().end = lists.size();
    }
    // Each group costs its lists, its shard's number and the " " that ends it: about 2 more.
    const std::size_t total = lists.size() + 2 * groups.size();
    std::uint32_t parts = 1;
    while (total > parts * kPartBytes && parts < shards) {
        parts *= 2;
    }
    result.parts.resize(parts);
    const std::uint32_t shardsPerPart = shards / parts;
    std::vector<std::int64_t> previous(parts);
    for (std::uint32_t j = 0; j < parts; ++j) {
        previous[j] = static_cast<std::int64_t>(j) * shardsPerPart - 1;
    }
    std::size_t begin = 0;
    for (const Group& group : groups) {
        const std::uint32_t part = group.shard / shardsPerPart;
        std::string& out = result.parts[part];
        AppendNumber(out, static_cast<std::uint64_t>(group.shard - previous[part] - 1));
        previous[part] = group.shard;
        out.append(lists, begin, group.end - begin);
        out += ' ';
        begin = group.end;
    }
    if (RoomOf(table) > kKeptTableRoom) {
        table = WordTable{};
    }
    return result;
}

}  // namespace codeglow::site
