// The search data writer: string escapes, numbers, a source's words and lines, and the data
// files of a site whose names hold markup, non-ASCII text and duplicates; the word scan
// against a model, and its masks against the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "site/search_data.h"
#include "site/search_words.h"
#include "site/word_masks.h"

namespace codeglow::site {
namespace {

TEST(AppendJsString, EscapesWhatCouldEndTheStringOrTheScript) {
    struct Case {
        // A std::string rather than a char pointer, so a text can hold a NUL: with its length of 3
        // given, "a\0b" keeps the two bytes that a bare literal would lose.
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"TList.Add", R"("TList.Add")"},
        {"a\"b\\c'd", R"("a\"b\\c'd")"},
        {"</script><!--", R"("\x3c/script>\x3c!--")"},
        {"<img src=x onerror=alert(1)>", R"("\x3cimg src=x onerror=alert(1)>")"},
        {std::string("\n\r\t\x01\x7f", 5), R"("\n\x0d\x09\x01\x7f")"},
        {std::string("a\0b", 3), R"("a\x00b")"},
        {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
        {"Stra\xC3\x9F"
         "e",
         R"("Stra\u00dfe")"},
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
        {"bad\xFF\xC3(\xED\xA0\x80", R"("bad\ufffd\ufffd(\ufffd\ufffd\ufffd")"},
        {"", R"("")"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendJsString(out, c.text);
        EXPECT_EQ(out, c.literal) << c.text;
    }
}

TEST(SearchNumbers, RoundTripInDigitsThatNeedNoEscape) {
    std::string text;
    const std::uint64_t values[] = {0,    1,    63,    64,    65,     1663,
                                    1664, 1665, 41663, 41664, 999999, 4294967296ull};
    for (const std::uint64_t value : values) {
        // The numbers follow one another with nothing between them, so each has to show by its own
        // digits where it ends.
        AppendNumber(text, value);
    }
    // The space matters as much as the quote and the backslash: LinesOf finds the end of a group
    // of numbers by searching for one.
    EXPECT_EQ(text.find_first_of("\"\\< \n"), std::string::npos) << text;
    std::size_t at = 0;
    for (const std::uint64_t value : values) {
        std::uint64_t read = 0;
        ASSERT_TRUE(ReadNumber(text, at, read));
        EXPECT_EQ(read, value);
    }
    // Reading stops exactly at the end, so no number took a digit too many or left one behind.
    EXPECT_EQ(at, text.size());
    std::string one;
    AppendNumber(one, 63);
    EXPECT_EQ(one.size(), 1u);
    std::size_t none = 0;
    std::uint64_t read = 0;
    EXPECT_FALSE(ReadNumber(" 1", none, read));
    EXPECT_FALSE(ReadNumber("!", none, read));  // a continuation digit with no final one
}

// The line lists of word in words, read back from its parts.
std::vector<std::uint32_t> LinesOf(const SearchWords& words, std::string_view word,
                                   std::uint32_t shards) {
    // The mask picks a shard only if shards is a power of two: with 64 shards it keeps the low six
    // bits of the hash.
    const std::uint32_t shard = WordHash(word) & (shards - 1);
    // Each part covers an equal run of shards, so there must be no more parts than shards. With 64
    // shards in 4 parts, a part covers 16, and shard 37 is in part 37 / 16 = 2, which covers
    // shards 32 to 47.
    const std::uint32_t perPart = shards / static_cast<std::uint32_t>(words.parts.size());
    const std::string& part = words.parts[shard / perPart];
    // The words of the shard before this one, and their counts, give where its list starts.
    std::uint64_t skip = 0;
    std::size_t start = 0;
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < words.counts.size(); ++i) {
        // Each word, the last one too, ends with a line feed, and counts holds one entry per word
        // in the same order, so start and i move on together.
        const std::size_t end = words.words.find('\n', start);
        const std::string_view w(words.words.data() + start, end - start);
        start = end + 1;
        // Words of other shards add nothing to skip, because their lists stand in other groups.
        if ((WordHash(w) & (shards - 1)) != shard) {
            continue;
        }
        if (w == word) {
            count = words.counts[i];
            break;
        }
        skip += words.counts[i];
    }
    std::size_t at = 0;
    // Starts one before the part's first shard, so that a distance of 0 means that first shard. It
    // is signed because part 0 starts at -1. In the part for shards 32 to 47 it starts at 31, and
    // a distance of 5 gives 31 + 5 + 1 = 37.
    std::int64_t group = static_cast<std::int64_t>(shard / perPart * perPart) - 1;
    while (at < part.size()) {
        std::uint64_t distance = 0;
        EXPECT_TRUE(ReadNumber(part, at, distance));
        // The distance counts the shards left out since the last group, so a shard without words
        // takes no room in the part.
        group += static_cast<std::int64_t>(distance) + 1;
        const std::size_t end = part.find(' ', at);
        if (group == shard) {
            // Each list counts its lines from 0.
            std::vector<std::uint32_t> lines;
            std::uint64_t line = 0;
            for (std::uint64_t k = 0; k < skip + count; ++k) {
                std::uint64_t delta = 0;
                EXPECT_TRUE(ReadNumber(part, at, delta));
                line = k == skip ? delta + 1 : line + delta + 1;
                if (k >= skip) {
                    lines.push_back(static_cast<std::uint32_t>(line));
                }
            }
            EXPECT_LE(at, end) << "a list runs past its group";
            return lines;
        }
        // No number contains a space, so the first one found ends the group. This step relies on
        // the last group ending with a space too: from npos, end + 1 would wrap to 0 and start the
        // part again.
        at = end + 1;
    }
    // Reached when the shard has no group in its part, which means that no word fell into it.
    return {};
}

// Each word of words stands in the shard its shardStarts entry says, and those entries give
// the first word of each shard that has any, where it starts.
void ExpectShardStarts(const SearchWords& words, std::uint32_t shards) {
    // Index of the next entry expected. It moves on only when the walk reaches that entry's word,
    // so an entry that is out of order or names no word holds it back, and the final count shows
    // it.
    std::size_t group = 0;
    std::size_t start = 0;
    for (std::uint32_t w = 0; w < words.counts.size(); ++w) {
        const std::size_t end = words.words.find('\n', start);
        const std::uint32_t shard = WordHash(words.words.substr(start, end - start)) & (shards - 1);
        if (group < words.shardStarts.size() && words.shardStarts[group].word == w) {
            EXPECT_EQ(words.shardStarts[group].shard, shard) << "word " << w;
            EXPECT_EQ(words.shardStarts[group].byte, start) << "word " << w;
            ++group;
        } else {
            // Fatal, because with group at 0 the next line would index shardStarts with a
            // wrapped-around number.
            ASSERT_GT(group, 0u) << "word " << w << " comes before every shard's start";
            // A word without an entry of its own belongs to the shard of the entry before it, so
            // the words of a shard must stand together.
            EXPECT_EQ(words.shardStarts[group - 1].shard, shard) << "word " << w;
        }
        start = end + 1;
    }
    EXPECT_EQ(group, words.shardStarts.size());
}

TEST(CollectWords, FindsEachWordOnTheLinesAPageShows) {
    // CR LF, CR and LF end lines; case folds for A-Z only; a Ctrl-Z ends the text.
    const std::string source =
        "Begin\r\nbegin END;\rend_x 0x1F Stra\xC3\x9F"
        "e\n"
        "{ begin } 'begin' x:=BEGIN2+begin;\n\n\nlast begin\x1a hidden begin\n";
    for (const std::uint32_t shards : {1u, 4u, 256u}) {
        const SearchWords words = CollectWords(source, shards);
        std::vector<std::string> found;
        for (std::size_t start = 0; start < words.words.size();) {
            const std::size_t end = words.words.find('\n', start);
            found.push_back(words.words.substr(start, end - start));
            start = end + 1;
        }
        // The order of the words depends on their shards and so changes with the shard count;
        // sorting makes one expected list serve all three counts.
        std::vector<std::string> sorted = found;
        std::sort(sorted.begin(), sorted.end());
        // The two bytes of the sharp s are not word characters, so that name gives "stra" and "e".
        EXPECT_EQ(sorted, (std::vector<std::string>{"0x1f", "begin", "begin2", "e", "end", "end_x",
                                                    "last", "stra", "x"}));
        EXPECT_EQ(LinesOf(words, "begin", shards), (std::vector<std::uint32_t>{1, 2, 4, 7}));
        EXPECT_EQ(LinesOf(words, "end", shards), (std::vector<std::uint32_t>{2}));
        EXPECT_EQ(LinesOf(words, "stra", shards), (std::vector<std::uint32_t>{3}));
        EXPECT_EQ(LinesOf(words, "begin2", shards), (std::vector<std::uint32_t>{4}));
        EXPECT_EQ(LinesOf(words, "last", shards), (std::vector<std::uint32_t>{7}));
        // A small source stays in one part even with 256 shards.
        EXPECT_EQ(words.parts.size(), 1u);
    }
}

TEST(CollectWords, CutsALargeSourceIntoPartsByShard) {
    std::string source;
    for (int i = 0; i < 40000; ++i) {
        source += "word" + std::to_string(i) + " shared\n";
    }
    const SearchWords words = CollectWords(source, 64);
    ExpectShardStarts(words, 64);
    // With a single part the checks below would show nothing about the cutting.
    ASSERT_GT(words.parts.size(), 1u);
    // A power of two has one bit set, so ANDing it with itself less one gives 0. LinesOf needs the
    // count to divide the shards evenly.
    EXPECT_EQ(words.parts.size() & (words.parts.size() - 1), 0u);
    for (const std::string& part : words.parts) {
        // The limit is 49152 bytes. A list is not split between parts, and "shared" alone needs
        // 40000 numbers of at least one character, so its part cannot be much smaller than this.
        EXPECT_LT(part.size(), 3 * 16 * 1024u);
    }
    EXPECT_EQ(LinesOf(words, "word12345", 64), (std::vector<std::uint32_t>{12346}));
    EXPECT_EQ(LinesOf(words, "shared", 64).size(), 40000u);
}

// The words of source and their lines as a person would find them: the text up to a Ctrl-Z,
// split into lines at CR LF, LF and CR, each line into runs of ASCII letters, digits and
// "_", folded to lower case.
std::map<std::string, std::vector<std::uint32_t>> WordsByModel(std::string_view source) {
    // Without a Ctrl-Z, find gives npos and substr keeps the whole text.
    source = source.substr(0, source.find('\x1a'));
    std::map<std::string, std::vector<std::uint32_t>> words;
    std::uint32_t line = 1;
    std::string word;
    const auto endWord = [&] {
        if (!word.empty()) {
            std::vector<std::uint32_t>& lines = words[word];
            // Lines are visited in rising order, so comparing with the last one is enough to list
            // a line once per word.
            if (lines.empty() || lines.back() != line) {
                lines.push_back(line);
            }
            word.clear();
        }
    };
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        // The cast is needed because isalnum is undefined for negative values, which bytes above
        // 0x7F have where char is signed.
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        // The word ends before the line is counted, so a word right before a line end keeps its
        // own line number.
        endWord();
        // A CR before an LF is left for the LF to count: "\r\r\n" ends two lines, one at the first
        // CR and one at the LF.
        if (c == '\n' || (c == '\r' && (i + 1 == source.size() || source[i + 1] != '\n'))) {
            ++line;
        }
    }
    // A text can end inside a word, with no separator after it to end it.
    endWord();
    return words;
}

TEST(CollectWords, FindsWhatAPersonFindsWhereverWordsAndLineEndsFallInTheScan) {
    // The scan reads 64 bytes at a time: words, CR LF pairs and the text's end on each side of
    // those boundaries, in sources of every length around them.
    const std::string pieces[] = {"Begin", "x", "_a1", " ",        "\r\n", "\r",   "\n",
                                  "\t",    "{", "END", "\xC3\x9F", "'s'",  "1e10", "\r\r\n"};
    // A fixed seed makes the same sources in each run, so a failing round number is enough to find
    // its source again.
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the upper half is used.
        return seed >> 16;
    };
    for (int round = 0; round < 400; ++round) {
        std::string source;
        const std::size_t length = 50 + next() % 160;
        while (source.size() < length) {
            source += pieces[next() % std::size(pieces)];
        }
        // Cuts the last piece wherever the length falls, which can leave a CR without its LF or
        // half of a two-byte character at the end.
        source.resize(length);
        if (round % 7 == 0) {
            source.insert(next() % source.size(), "\x1a");
        }
        const SearchWords words = CollectWords(source, 4);
        ExpectShardStarts(words, 4);
        const std::map<std::string, std::vector<std::uint32_t>> expected = WordsByModel(source);
        std::map<std::string, std::vector<std::uint32_t>> found;
        for (std::size_t start = 0; start < words.words.size();) {
            const std::size_t end = words.words.find('\n', start);
            const std::string word = words.words.substr(start, end - start);
            found[word] = LinesOf(words, word, 4);
            start = end + 1;
        }
        ASSERT_EQ(found, expected) << "round " << round;
    }
}

TEST(WordHead, OrdersWordsAsTheirBytesDo) {
    // Words of one to twenty bytes sharing starts: by heads, then tails, as by their bytes.
    std::vector<std::string> words;
    for (const std::string stem : {"a", "ab", "abcdefg", "abcdefgh", "abcdefghi", "z0_9", "_"}) {
        for (const std::string end : {"", "a", "0", "zzzzzzzzzzz", "_x"}) {
            words.push_back(stem + end);
        }
    }
    std::vector<std::string> byBytes = words;
    std::sort(byBytes.begin(), byBytes.end());
    byBytes.erase(std::unique(byBytes.begin(), byBytes.end()), byBytes.end());
    std::vector<std::string> byHeads = byBytes;
    // Reversed first, so that the sort has work to do and cannot pass by leaving its input alone.
    std::reverse(byHeads.begin(), byHeads.end());
    std::sort(byHeads.begin(), byHeads.end(), [](const std::string& a, const std::string& b) {
        // Tails decide only between equal heads. Words of up to eight bytes have an empty tail, so
        // their heads alone must put "a" before "a0".
        return WordHead(a) != WordHead(b) ? WordHead(a) < WordHead(b) : WordTail(a) < WordTail(b);
    });
    EXPECT_EQ(byHeads, byBytes);
    EXPECT_EQ(WordTail("abcdefghij"), "ij");
    EXPECT_EQ(WordTail("abc"), "");
}

TEST(WordMasks, CompareAsTheTableDoes) {
    // Every byte value at every place of a block, among neighbours of every kind.
    for (int value = 0; value < 256; ++value) {
        char in[word_masks::kBlock];
        for (std::size_t i = 0; i < word_masks::kBlock; ++i) {
            // As value runs from 0 to 255, each place i also takes each byte value once, shifted
            // by 37 * i: with value 28, place 0 holds 28 and place 1 holds 65, an "A".
            in[i] = static_cast<char>((value + 37 * static_cast<int>(i)) & 0xff);
        }
        char scalarLowered[word_masks::kBlock];
        char lowered[word_masks::kBlock];
        const word_masks::Block scalar = word_masks::ScalarBlock(in, scalarLowered);
        const word_masks::Block block = word_masks::BlockOf(in, lowered);
        EXPECT_EQ(block.words, scalar.words) << value;
        EXPECT_EQ(block.lineFeeds, scalar.lineFeeds) << value;
        EXPECT_EQ(block.returns, scalar.returns) << value;
        for (std::size_t i = 0; i < word_masks::kBlock; ++i) {
            // Lowered bytes are compared only where a word has them; elsewhere the two functions
            // may leave different bytes.
            if ((scalar.words >> i & 1) != 0) {
                EXPECT_EQ(lowered[i], scalarLowered[i]) << value << " at " << i;
            }
        }
    }
    // The loop above only compares the two functions with each other; this checks ScalarBlock
    // against masks worked out by hand. Bit i stands for byte i, so the CR at index 5 gives
    // 0b100000. The rest of the array is zero and sets no bit.
    char in[word_masks::kBlock] = "aZ_9 \r\n";
    char lowered[word_masks::kBlock];
    const word_masks::Block block = word_masks::ScalarBlock(in, lowered);
    EXPECT_EQ(block.words, 0b1111u);
    EXPECT_EQ(block.returns, 0b100000u);
    EXPECT_EQ(block.lineFeeds, 0b1000000u);
    EXPECT_EQ(std::string_view(lowered, 4), "az_9");
}

// The part of the search data named path.
std::string DataFile(const std::vector<SearchDataFile>& data, std::string_view path) {
    for (const SearchDataFile& file : data) {
        if (file.path == path) {
            return file.text;
        }
    }
    // Not fatal: the caller goes on with an empty text, and its own checks then fail as well.
    ADD_FAILURE() << path << " not written";
    return {};
}

std::size_t Occurrences(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    // Moves on by one character, not by the length of what, so matches that share a separator are
    // both counted.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(BuildSearchData, WritesSafeScriptsWithEachNameOnce) {
    const std::vector<std::string> paths = {"\"><script>alert(1)</script>/a.pas",
                                            "<img src=x onerror=alert(1)>.pas",
                                            "bad\xFF.pas",
                                            "dir/one.pas",
                                            "dir/two.pas",
                                            "dir/three.pas",
                                            "dir/four.pas",
                                            "\xC3\xBCnic\xC3\xB6"
                                            "de/Stra\xC3\x9F"
                                            "e.pas"};
    // Sized once and not grown afterwards, because site.files keeps pointers to its elements.
    std::vector<SearchSource> sources(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // All eight sources declare the same three names, and only the line of the first differs,
        // so a name written once per source would show up as eight occurrences.
        sources[i].outline = {{"TList.Add", "procedure", static_cast<std::uint32_t>(i + 10), false},
                              {"&begin", "function", 3, false},
                              {"T\xC3\x84rger</script>", "class", 1, true}};
        // Gives four words, "begin", "end", "script" and "word". The shard count must match that
        // of the site below.
        sources[i].words = CollectWords("begin end\n</script> \xE2\x80\xA8 word\n", 2);
    }
    SearchSite site{.shards = 2};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        site.files.push_back({paths[i], i == 2 ? "bad~0123.pas.html" : "", &sources[i]});
    }
    // All the names are built before the next loop hands them out, so pages no longer grows once a
    // file may refer to one of its strings.
    std::vector<std::string> pages;
    for (const SearchedFile& file : site.files) {
        pages.push_back(file.page.empty() ? std::string(file.path) + ".html"
                                          : std::string(file.page));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        site.files[i].page = pages[i];
    }
    site.units = {{"One", "unit", 3}, {"One", "unit", 4}, {"Tool", "program", 7}};
    const std::vector<SearchDataFile> data = BuildSearchData(site, 3);

    std::map<std::string, int> kinds;
    for (const SearchDataFile& file : data) {
        ASSERT_TRUE(file.path.starts_with("codeglow-search/")) << file.path;
        EXPECT_TRUE(file.path.ends_with(".js")) << file.path;
        EXPECT_TRUE(file.text.starts_with("CodeglowSearch.part(\"")) << file.path;
        EXPECT_TRUE(file.text.ends_with(");\n")) << file.path;
        // Pure printable ASCII: nothing can end a string, a script or a line.
        EXPECT_TRUE(std::all_of(file.text.begin(), file.text.end() - 1, [](char c) {
            return c >= 0x20 && c < 0x7f && c != '<';
        })) << file.path;
        // 16 is the length of "codeglow-search/", which the ASSERT above has found at the start.
        // What comes before the first slash, dot or digit is the kind: "n0.js" gives "n" and
        // "w/0.js" gives "w".
        const std::string_view rest = std::string_view(file.path).substr(16);
        ++kinds[std::string(rest.substr(0, rest.find_first_of("/.0123456789")))];
    }
    // One line list file for each of the eight paths, two name files, and one word file for each
    // of the two shards.
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"l", 8}, {"n", 2}, {"w", 2}}));
    // Every file is known before any is made: the manifest lists them first.
    std::vector<std::string> made;
    for (const SearchDataFile& file : data) {
        made.push_back(file.path);
    }
    EXPECT_EQ(made, SearchDataPaths(site));

    const std::string first = DataFile(data, "codeglow-search/n0.js");
    EXPECT_NE(first.find(R"("\">\x3cscript>alert(1)\x3c/script>/a.pas")"), std::string::npos)
        << first;
    EXPECT_NE(first.find(R"("\u00fcnic\u00f6de/Stra\u00dfe.pas")"), std::string::npos);
    // The page and line lists of a path the script cannot spell are given.
    EXPECT_NE(first.find(R"("2":["bad~0123.pas.html",")"), std::string::npos) << first;
    EXPECT_NE(first.find(R"("names":"One\nTool\n")"), std::string::npos) << first;
    EXPECT_NE(first.find(R"("kinds":["unit","program"])"), std::string::npos) << first;

    const std::string names = DataFile(data, "codeglow-search/n1.js");
    EXPECT_EQ(Occurrences(names, "TList.Add"), 1u) << names;
    EXPECT_EQ(Occurrences(names, "&begin"), 1u);
    EXPECT_EQ(Occurrences(names, R"(T\u00c4rger\x3c/script>)"), 1u) << names;
    const std::size_t entries = names.find("\"entries\":\"");
    ASSERT_NE(entries, std::string::npos);
    // The key with its quotes, colon and opening quote is 11 characters long, so the value starts
    // at entries + 11 and runs to the next quote.
    const std::size_t length = names.find('"', entries + 11) - entries - 11;
    // Three declarations in each of 8 files, at 3 characters each, make 72. This holds because the
    // kinds, paths and lines here are all below 64 and take one digit each.
    EXPECT_EQ(length, 3 * paths.size() * (1 + 1 + 1)) << names;  // kind, path, line: 1 each

    std::size_t shardWords = 0;
    for (const char* shard : {"codeglow-search/w/0.js", "codeglow-search/w/1.js"}) {
        const std::string text = DataFile(data, shard);
        for (const char* word : {"begin", "end", "script", "word"}) {
            // A word is found between two escaped line feeds or, if it is the first of its shard,
            // right after the opening quote. The sum over both shards is 4 when each word is
            // written once.
            shardWords +=
                Occurrences(text, std::string("\\n") + word + "\\n") +
                (text.find(std::string("\"words\":\"") + word + "\\n") != std::string::npos);
        }
    }
    EXPECT_EQ(shardWords, 4u);
}

}  // namespace
}  // namespace codeglow::site
