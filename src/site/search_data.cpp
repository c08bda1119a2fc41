#include "site/search_data.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "site/append_decimal.h"
#include "site/content_hash.h"
#include "site/parallel_for.h"
#include "site/site_paths.h"
#include "site/utf8.h"

namespace codeglow::site {

namespace {

constexpr std::string_view kDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
constexpr std::string_view kHex = "0123456789abcdef";
// About this many declarations go into one names part.
constexpr std::size_t kDeclarationsPerPart = 16384;

// One name the box finds, with where it is.
struct NameEntry {
    std::string_view name;
    std::uint32_t kind = 0;  ///< index into the part's kinds
    std::uint32_t path = 0;  ///< index into the path table
    std::uint32_t line = 0;  ///< 0: the page's top
};

// The entries of one names part and the kinds they use.
struct NamesPart {
    std::vector<std::string_view> kinds;
    std::vector<NameEntry> entries;
};

void AppendEscape(std::string& out, char kind, std::uint32_t value, int digits) {
    out += '\\';
    out += kind;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += kHex[(value >> shift) & 0xf];
    }
}

void AppendCodePoint(std::string& out, char32_t code) {
    if (code < 0x10000) {
        AppendEscape(out, 'u', code, 4);
        return;
    }
    code -= 0x10000;
    AppendEscape(out, 'u', 0xd800 + (code >> 10), 4);
    AppendEscape(out, 'u', 0xdc00 + (code & 0x3ff), 4);
}

char32_t DecodeUtf8(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    char32_t code = sequence.size() == 2   ? (lead & 0x1f)
                    : sequence.size() == 3 ? (lead & 0x0f)
                                           : (lead & 0x07);
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3f);
    }
    return code;
}

// value in exactly width digits of kDigits, most significant first.
void AppendFixed(std::string& out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out += kDigits[(value >> (6 * i)) & 63];
    }
}

int WidthFor(std::uint64_t largest) {
    int width = 1;
    while (width < 10 && (largest >> (6 * width)) != 0) {
        ++width;
    }
    return width;
}

// A name as the names string holds it: "\n" ends each, so no control byte stays in one.
void AppendCleanName(std::string& out, std::string_view name) {
    for (const char c : name) {
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
}

std::uint32_t KindIndex(NamesPart& part, std::string_view kind) {
    const auto found = std::find(part.kinds.begin(), part.kinds.end(), kind);
    if (found != part.kinds.end()) {
        return static_cast<std::uint32_t>(found - part.kinds.begin());
    }
    part.kinds.push_back(kind);
    return static_cast<std::uint32_t>(part.kinds.size() - 1);
}

// "kinds", "wp", "wl", "names" and "entries": the names once each, sorted, and for every
// entry a fixed-width record of its kind (with a flag where a new name starts), its path
// and its line.
void AppendNames(std::string& out, NamesPart& part, std::size_t pathCount) {
    std::sort(part.entries.begin(), part.entries.end(), [](const NameEntry& a, const NameEntry& b) {
        if (a.name != b.name) {
            return a.name < b.name;
        }
        return a.path != b.path ? a.path < b.path : a.line < b.line;
    });
    std::uint32_t longest = 0;
    for (const NameEntry& entry : part.entries) {
        longest = std::max(longest, entry.line);
    }
    const int pathWidth = WidthFor(pathCount == 0 ? 0 : pathCount - 1);
    const int lineWidth = WidthFor(longest);
    std::string names;
    std::string records;
    for (std::size_t i = 0; i < part.entries.size(); ++i) {
        const NameEntry& entry = part.entries[i];
        const bool first = i == 0 || entry.name != part.entries[i - 1].name;
        if (first) {
            AppendCleanName(names, entry.name);
            names += '\n';
        }
        records += kDigits[entry.kind * 2 + (first ? 1 : 0)];
        AppendFixed(records, entry.path, pathWidth);
        AppendFixed(records, entry.line, lineWidth);
    }
    out += "\"kinds\":[";
    for (std::size_t i = 0; i < part.kinds.size(); ++i) {
        out += i == 0 ? "" : ",";
        AppendJsString(out, part.kinds[i]);
    }
    out += "],\"wp\":";
    AppendDecimal(out, static_cast<std::uint64_t>(pathWidth));
    out += ",\"wl\":";
    AppendDecimal(out, static_cast<std::uint64_t>(lineWidth));
    out += ",\"names\":";
    AppendJsString(out, names);
    out += ",\"entries\":";
    AppendJsString(out, records);
}

void OpenPart(std::string& out, std::string_view name) {
    out += "CodeglowSearch.part(";
    AppendJsString(out, name);
    out += ',';
}

bool PageIsPathHtml(std::string_view path, std::string_view page) {
    return page.size() == path.size() + 5 && page.starts_with(path) && page.ends_with(".html");
}

// Part 0: what every query needs first, and where the rest is.
SearchDataFile FirstNamesPart(const SearchSite& site, std::uint32_t parts) {
    std::string out;
    OpenPart(out, "n0");
    out += "{\"format\":1,\"shards\":";
    AppendDecimal(out, site.shards);
    out += ",\"parts\":";
    AppendDecimal(out, parts);
    out += ",\"paths\":[";
    std::string splits;
    std::string others;
    std::string exceptions;
    for (std::size_t i = 0; i < site.files.size(); ++i) {
        const SearchedFile& file = site.files[i];
        out += i == 0 ? "" : ",";
        AppendJsString(out, file.path);
        const std::size_t lineParts = file.search == nullptr ? 1 : file.search->words.parts.size();
        splits += kDigits[static_cast<std::size_t>(std::countr_zero(lineParts))];
        others += file.otherPlatform ? '1' : '0';
        // The script finds the page as path + ".html" and the line lists by the hash of the
        // path's UTF-8; where it cannot, the page and the hash are given.
        if (!IsValidUtf8(file.path) || !PageIsPathHtml(file.path, file.page)) {
            std::string href;
            AppendHref(href, file.page);
            exceptions += exceptions.empty() ? "" : ",";
            exceptions += '"';
            AppendDecimal(exceptions, i);
            exceptions += "\":[";
            AppendJsString(exceptions, href);
            exceptions += ',';
            AppendJsString(exceptions, HexOf(ContentHash(file.path)));
            exceptions += ']';
        }
    }
    out += "],\"splits\":";
    AppendJsString(out, splits);
    out += ",\"others\":";
    AppendJsString(out, others);
    out += ",\"pages\":{";
    out += exceptions;
    out += "},";
    NamesPart units;
    for (const SearchUnit& unit : site.units) {
        units.entries.push_back({unit.name, KindIndex(units, unit.kind), unit.file, 0});
    }
    AppendNames(out, units, site.files.size());
    out += "});\n";
    return {std::string(kSearchDataDir) + "/n0.js", std::move(out)};
}

// The files whose declarations each names part after the first holds, by their paths' hash.
std::vector<std::vector<std::uint32_t>> FilesOfNamesParts(const SearchSite& site,
                                                          std::uint32_t parts) {
    std::vector<std::vector<std::uint32_t>> filesOf(parts);
    for (std::uint32_t i = 0; i < site.files.size(); ++i) {
        filesOf[ContentHash(site.files[i].path) % parts].push_back(i);
    }
    return filesOf;
}

// Names part k + 1: the declarations of files.
SearchDataFile DeclarationPart(const SearchSite& site, std::size_t k,
                               const std::vector<std::uint32_t>& files) {
    NamesPart part;
    for (const std::uint32_t i : files) {
        if (site.files[i].search == nullptr) {
            continue;
        }
        for (const OutlineEntry& entry : site.files[i].search->outline) {
            part.entries.push_back({entry.name, KindIndex(part, entry.kind), i, entry.line});
        }
    }
    const std::string name = "n" + std::to_string(k + 1);
    std::string out;
    OpenPart(out, name);
    out += '{';
    AppendNames(out, part, site.files.size());
    out += "});\n";
    return {std::string(kSearchDataDir) + "/" + name + ".js", std::move(out)};
}

// One word of one file, as a shard lists it.
struct WordInFile {
    std::string_view word;
    std::uint32_t file = 0;
    std::uint32_t count = 0;
    std::uint64_t head = 0;  ///< the word's first eight bytes, big-endian, zero-padded
};

// Byte order of the words, by their heads first: most words differ there, and words of up to
// eight bytes differ nowhere else (no word holds a zero byte).
bool WordBefore(const WordInFile& a, const WordInFile& b) {
    return a.head != b.head ? a.head < b.head : WordTail(a.word) < WordTail(b.word);
}

bool SameWord(const WordInFile& a, const WordInFile& b) {
    return a.head == b.head && WordTail(a.word) == WordTail(b.word);
}

// A hash of a whole word from its head and the bytes past it.
std::uint64_t WordKey(const WordInFile& entry) {
    std::uint64_t hash = entry.head * 0x9e3779b97f4a7c15ull;
    for (const char c : WordTail(entry.word)) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    // The high bits of a product depend on all of its factor's bits.
    return (hash ^ hash >> 31) * 0xbf58476d1ce4e5b9ull >> 32;
}

// A shard's words as its entries give them: each distinct word, with its first entry, and
// each word's files chained in the entries' order.
struct ShardWords {
    struct File {
        std::uint32_t file = 0;
        std::uint32_t count = 0;
        std::uint32_t next = 0;  ///< the next file of the same word
    };
    struct Word {
        WordInFile entry{};  ///< the first
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::uint32_t count = 0;
    };
    std::vector<Word> words;
    std::vector<File> files;
    std::vector<std::uint32_t> slots;  ///< index + 1 into words; 0: empty
};

// Groups entries by word, keeping each word's files in the entries' order.
void GroupWords(const std::vector<WordInFile>& entries, ShardWords& grouped) {
    grouped.words.clear();
    grouped.files.clear();
    grouped.files.reserve(entries.size());
    grouped.slots.assign(std::bit_ceil(std::max<std::size_t>(16, 2 * entries.size())), 0);
    const std::size_t mask = grouped.slots.size() - 1;
    for (const WordInFile& entry : entries) {
        const auto at = static_cast<std::uint32_t>(grouped.files.size());
        grouped.files.push_back({entry.file, entry.count, 0});
        for (std::size_t slot = WordKey(entry) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t held = grouped.slots[slot];
            if (held == 0) {
                grouped.slots[slot] = static_cast<std::uint32_t>(grouped.words.size() + 1);
                grouped.words.push_back({entry, at, at, 1});
                break;
            }
            ShardWords::Word& word = grouped.words[held - 1];
            if (SameWord(word.entry, entry)) {
                grouped.files[word.last].next = at;
                word.last = at;
                ++word.count;
                break;
            }
        }
    }
}

// The text of shard s from its entries, which are in file order: its words once each,
// sorted, and for each word the number of its files, then each file as its distance from
// the one before and its line count, less one each.
SearchDataFile ShardFile(std::size_t s, const std::vector<WordInFile>& entries,
                         ShardWords& grouped) {
    GroupWords(entries, grouped);
    std::sort(grouped.words.begin(), grouped.words.end(),
              [](const ShardWords::Word& a, const ShardWords::Word& b) {
                  return WordBefore(a.entry, b.entry);
              });
    std::string words;
    std::string files;
    for (const ShardWords::Word& word : grouped.words) {
        words += word.entry.word;
        words += '\n';
        AppendNumber(files, word.count - 1);
        std::int64_t previous = -1;
        for (std::uint32_t i = word.first, left = word.count; left > 0; --left) {
            const ShardWords::File& file = grouped.files[i];
            AppendNumber(files, static_cast<std::uint64_t>(file.file - previous - 1));
            AppendNumber(files, file.count - 1);
            previous = file.file;
            i = file.next;
        }
    }
    const std::string name = "w" + std::to_string(s);
    std::string out;
    OpenPart(out, name);
    out += "{\"words\":";
    AppendJsString(out, words);
    out += ",\"files\":";
    AppendJsString(out, files);
    out += "});\n";
    return {std::string(kSearchDataDir) + "/w/" + std::to_string(s) + ".js", std::move(out)};
}

// Shards are made a run of them at a time, so that only a run's entries are held: each
// source lists its words by shard, so a run takes a stretch of each source's words, from
// where the first of its shards begins.
struct ShardRuns {
    std::size_t count = 0;  ///< runs
    std::size_t size = 1;   ///< shards a run
};

ShardRuns ShardRunsFor(const SearchSite& site, unsigned jobs) {
    ShardRuns runs;
    runs.size = std::max<std::size_t>(1, site.shards / (4 * std::max(1u, jobs)));
    runs.count = (site.shards + runs.size - 1) / runs.size;
    return runs;
}

// Makes the shards [first, last), in file order.
void MakeShardRun(const SearchSite& site, std::uint32_t first, std::uint32_t last,
                  const SearchDataTaker& take) {
    std::vector<std::vector<WordInFile>> shards(last - first);
    for (std::size_t i = 0; i < site.files.size(); ++i) {
        if (site.files[i].search == nullptr) {
            continue;
        }
        const SearchWords& words = site.files[i].search->words;
        const auto& starts = words.shardStarts;
        auto group = std::lower_bound(
            starts.begin(), starts.end(), first,
            [](const SearchWords::ShardStart& start, std::uint32_t s) { return start.shard < s; });
        for (; group != starts.end() && group->shard < last; ++group) {
            const std::size_t end = group + 1 == starts.end() ? words.counts.size() : group[1].word;
            std::vector<WordInFile>& into = shards[group->shard - first];
            std::size_t byte = group->byte;
            for (std::size_t w = group->word; w < end; ++w) {
                const std::size_t stop = words.words.find('\n', byte);
                const std::string_view word(words.words.data() + byte, stop - byte);
                into.push_back(
                    {word, static_cast<std::uint32_t>(i), words.counts[w], WordHead(word)});
                byte = stop + 1;
            }
        }
    }
    ShardWords grouped;
    for (std::uint32_t s = first; s < last; ++s) {
        take.take(take.context, ShardFile(s, shards[s - first], grouped));
    }
}

}  // namespace

std::string SearchLinesPath(std::string_view path, std::size_t j) {
    const std::string hash = HexOf(ContentHash(path));
    return std::string(kSearchDataDir) + "/l/" + hash.substr(0, 2) + "/" + hash + "-" +
           std::to_string(j) + ".js";
}

SearchDataFile SearchLinesFile(std::string_view path, std::size_t j, std::string_view lists) {
    std::string out;
    OpenPart(out, "l" + HexOf(ContentHash(path)) + "-" + std::to_string(j));
    AppendJsString(out, lists);
    out += ");\n";
    return {SearchLinesPath(path, j), std::move(out)};
}

// About kDeclarationsPerPart declarations a part, a power of two.
std::uint32_t NamesPartCount(const SearchSite& site) {
    std::size_t declarations = 0;
    for (const SearchedFile& file : site.files) {
        declarations += file.search == nullptr ? 0 : file.search->outline.size();
    }
    return static_cast<std::uint32_t>(
        std::bit_floor(std::clamp<std::size_t>(declarations / kDeclarationsPerPart, 1, 256)));
}

namespace {

// Whether c stands for itself in a string literal of any script.
bool PlainInJs(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\' && c != '<';
}

}  // namespace

void AppendJsString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // Most of a name or a line stands for itself: taken a run at a time.
        std::size_t plain = i;
        while (plain < text.size() && PlainInJs(text[plain])) {
            ++plain;
        }
        if (plain > i) {
            out.append(text.substr(i, plain - i));
            i = plain;
            continue;
        }
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text.substr(i));
            if (length == 0) {
                AppendCodePoint(out, 0xfffd);
                ++i;
            } else {
                AppendCodePoint(out, DecodeUtf8(text.substr(i, length)));
                i += length;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7f || c == '<') {
            AppendEscape(out, 'x', byte, 2);
        } else {
            out += c;
        }
        ++i;
    }
    out += '"';
}

std::vector<std::string> SearchDataPaths(const SearchSite& site) {
    std::vector<std::string> paths;
    const std::uint32_t parts = NamesPartCount(site);
    for (std::uint32_t k = 0; k <= parts; ++k) {
        paths.push_back(std::string(kSearchDataDir) + "/n" + std::to_string(k) + ".js");
    }
    for (std::uint32_t s = 0; s < site.shards; ++s) {
        paths.push_back(std::string(kSearchDataDir) + "/w/" + std::to_string(s) + ".js");
    }
    for (const SearchedFile& file : site.files) {
        if (file.search != nullptr) {
            for (std::size_t j = 0; j < file.search->words.parts.size(); ++j) {
                paths.push_back(SearchLinesPath(file.path, j));
            }
        }
    }
    return paths;
}

void MakeSearchData(const SearchSite& site, unsigned jobs, const SearchDataTaker& take) {
    const std::uint32_t parts = NamesPartCount(site);
    const std::vector<std::vector<std::uint32_t>> filesOf = FilesOfNamesParts(site, parts);
    const ShardRuns runs = ShardRunsFor(site, jobs);
    std::vector<std::uint32_t> linesLeft;  // sources whose line lists no page wrote
    for (std::uint32_t i = 0; i < site.files.size(); ++i) {
        const SearchSource* search = site.files[i].search;
        if (search != nullptr && !search->linesWritten) {
            linesLeft.push_back(i);
        }
    }
    // One list of tasks for every thread, those that take longest first: the names parts,
    // the runs of word shards, the line lists left, and the first names part.
    const std::size_t tasks = parts + runs.count + linesLeft.size() + 1;
    ParallelFor(tasks, jobs, [&](std::size_t task) {
        if (task < parts) {
            take.take(take.context, DeclarationPart(site, task, filesOf[task]));
            return;
        }
        task -= parts;
        if (task < runs.count) {
            const auto first = static_cast<std::uint32_t>(task * runs.size);
            MakeShardRun(
                site, first,
                static_cast<std::uint32_t>(std::min<std::size_t>(site.shards, first + runs.size)),
                take);
            return;
        }
        task -= runs.count;
        if (task < linesLeft.size()) {
            const SearchedFile& file = site.files[linesLeft[task]];
            const std::vector<std::string>& lists = file.search->words.parts;
            for (std::size_t j = 0; j < lists.size(); ++j) {
                take.take(take.context, SearchLinesFile(file.path, j, lists[j]));
            }
            return;
        }
        take.take(take.context, FirstNamesPart(site, parts));
    });
}

std::vector<SearchDataFile> BuildSearchData(const SearchSite& site, unsigned jobs) {
    struct Collected {
        std::mutex lock{};
        std::vector<SearchDataFile> files{};
    } collected;
    MakeSearchData(site, jobs,
                   {[](void* context, SearchDataFile&& file) {
                        auto& into = *static_cast<Collected*>(context);
                        const std::lock_guard<std::mutex> hold(into.lock);
                        into.files.push_back(std::move(file));
                    },
                    &collected});
    // In the order SearchDataPaths lists them.
    const std::vector<std::string> paths = SearchDataPaths(site);
    std::unordered_map<std::string_view, std::size_t> order;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        order.emplace(paths[i], i);
    }
    std::sort(collected.files.begin(), collected.files.end(),
              [&](const SearchDataFile& a, const SearchDataFile& b) {
                  return order.at(a.path) < order.at(b.path);
              });
    return std::move(collected.files);
}

}  // namespace codeglow::site
