#include "site/search_words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

#include "common/source_reader.h"

namespace codeglow::site {

namespace {

// 64 final digits and 25 continuation digits: no quote, backslash, "<" or blank, so the
// encoded numbers go into a JavaScript string as they are and " " can end a group.
constexpr std::string_view kFinalDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
constexpr std::string_view kMoreDigits = "!#$%&()*,-.:;=?@[]^_`{|}~";

// A part of a source's line lists is cut in two while it is larger than this.
constexpr std::size_t kPartBytes = 16 * 1024;

constexpr bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr char LowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

int DigitValue(char c, bool& final) {
    if (const std::size_t at = kFinalDigits.find(c); at != std::string_view::npos) {
        final = true;
        return static_cast<int>(at);
    }
    final = false;
    const std::size_t at = kMoreDigits.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The words of one source as they are found: a table open-addressed by hash, the words'
// bytes in one string, each word's lines chained through one array. Kept by each thread
// from source to source, so a source costs no allocation once the table has grown.
struct WordTable {
    struct Word {
        std::uint32_t start = 0;  ///< in chars
        std::uint32_t length = 0;
        std::uint32_t hash = 0;
        std::uint32_t first = 0;  ///< the first of its lines in lines
        std::uint32_t last = 0;   ///< the last of them
        std::uint32_t count = 0;
    };
    std::vector<std::uint32_t> slots;  ///< index + 1 into words; 0: empty
    std::string chars;
    std::vector<Word> words;
    std::vector<std::uint32_t> lines;  ///< line numbers
    std::vector<std::uint32_t> next;   ///< the next line of the same word; 0 ends
};

constexpr std::array<char, 256> kWordLower = [] {
    std::array<char, 256> lower{};
    for (int c = 0; c < 256; ++c) {
        if (IsWordByte(static_cast<unsigned char>(c))) {
            lower[static_cast<std::size_t>(c)] = LowerByte(static_cast<char>(c));
        }
    }
    return lower;
}();

void Clear(WordTable& table) {
    std::fill(table.slots.begin(), table.slots.end(), 0);
    table.chars.clear();
    table.words.clear();
    table.lines.assign(1, 0);  // index 0 ends a chain
    table.next.assign(1, 0);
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

void AddLine(WordTable& table, WordTable::Word& word, std::uint32_t line) {
    if (word.count > 0 && table.lines[word.last] == line) {
        return;
    }
    const auto at = static_cast<std::uint32_t>(table.lines.size());
    table.lines.push_back(line);
    table.next.push_back(0);
    if (word.count == 0) {
        word.first = at;
    } else {
        table.next[word.last] = at;
    }
    word.last = at;
    ++word.count;
}

// Counts the word lower (its bytes, lower case) on line.
void AddWord(WordTable& table, std::string_view lower, std::uint32_t hash, std::uint32_t line) {
    if (table.words.size() * 2 >= table.slots.size()) {
        Grow(table);
    }
    const std::size_t mask = table.slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = table.slots[slot];
        if (held == 0) {
            table.slots[slot] = static_cast<std::uint32_t>(table.words.size() + 1);
            table.words.push_back({static_cast<std::uint32_t>(table.chars.size()),
                                   static_cast<std::uint32_t>(lower.size()), hash, 0, 0, 0});
            table.chars += lower;
            AddLine(table, table.words.back(), line);
            return;
        }
        WordTable::Word& word = table.words[held - 1];
        if (word.hash == hash && word.length == lower.size() &&
            std::string_view(table.chars).substr(word.start, word.length) == lower) {
            AddLine(table, word, line);
            return;
        }
    }
}

void FindWords(WordTable& table, std::string_view bytes) {
    Clear(table);
    if (table.slots.empty()) {
        Grow(table);
    }
    SourceReader reader = MakeTextReader(bytes);
    std::string_view line;
    std::string word;
    for (std::uint32_t number = 1; ReadLine(reader, line) == LineStatus::Line; ++number) {
        for (std::size_t i = 0; i < line.size();) {
            char c = kWordLower[static_cast<unsigned char>(line[i])];
            if (c == 0) {
                ++i;
                continue;
            }
            word.clear();
            std::uint32_t hash = 0x811c9dc5u;
            for (; i < line.size() && (c = kWordLower[static_cast<unsigned char>(line[i])]) != 0;
                 ++i) {
                word += c;
                hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193u;
            }
            AddWord(table, word, hash, number);
        }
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

std::uint32_t ShardCountFor(std::uint64_t totalBytes) {
    constexpr std::uint64_t kBytesPerShard = 400 * 1024;
    const std::uint64_t wanted = std::clamp<std::uint64_t>(totalBytes / kBytesPerShard, 1, 4096);
    return static_cast<std::uint32_t>(std::bit_floor(wanted));
}

void AppendNumber(std::string& out, std::uint64_t number) {
    char digits[24];
    std::size_t used = 0;
    digits[used++] = kFinalDigits[number % kFinalDigits.size()];
    number /= kFinalDigits.size();
    while (number > 0) {
        --number;
        digits[used++] = kMoreDigits[number % kMoreDigits.size()];
        number /= kMoreDigits.size();
    }
    while (used > 0) {
        out += digits[--used];
    }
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

SearchWords CollectWords(std::string_view bytes, std::uint32_t shards) {
    thread_local WordTable table;
    FindWords(table, bytes);
    const std::string_view chars = table.chars;
    const auto wordOf = [&](const WordTable::Word& w) { return chars.substr(w.start, w.length); };
    std::vector<std::uint32_t> order(table.words.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t shardA = table.words[a].hash & (shards - 1);
        const std::uint32_t shardB = table.words[b].hash & (shards - 1);
        return shardA != shardB ? shardA < shardB : wordOf(table.words[a]) < wordOf(table.words[b]);
    });
    SearchWords result;
    result.words.reserve(chars.size() + order.size());
    result.counts.reserve(order.size());
    // One group a shard: the shard's distance from the one before in its part, the lists
    // of the shard's words, each line as its distance from the line before, then " ".
    std::vector<std::uint32_t> groupShards;
    std::vector<std::string> groups;
    std::size_t total = 0;
    for (const std::uint32_t w : order) {
        const WordTable::Word& word = table.words[w];
        result.words += wordOf(word);
        result.words += '\n';
        result.counts.push_back(word.count);
        const std::uint32_t shard = word.hash & (shards - 1);
        if (groupShards.empty() || groupShards.back() != shard) {
            total += groups.empty() ? 0 : groups.back().size() + 2;
            groupShards.push_back(shard);
            groups.emplace_back();
        }
        std::uint32_t previous = 0;
        for (std::uint32_t at = word.first; at != 0; at = table.next[at]) {
            AppendNumber(groups.back(), table.lines[at] - previous - 1);
            previous = table.lines[at];
        }
    }
    total += groups.empty() ? 0 : groups.back().size() + 2;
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
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::uint32_t part = groupShards[g] / shardsPerPart;
        std::string& out = result.parts[part];
        AppendNumber(out, static_cast<std::uint64_t>(groupShards[g] - previous[part] - 1));
        previous[part] = groupShards[g];
        out += groups[g];
        out += ' ';
    }
    return result;
}

}  // namespace codeglow::site
