// Every file of Debian's Free Pascal sources parsed, with its include files found as the
// site finds them: no model may come apart, and the lexer must agree with the highlighter
// on every file. Prints what was found and how fast; skipped where the tree is missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codeglow/ascii_case.h"
#include "pascal/declaration_parser.h"
#include "pascal/model_check.h"
#include "pascal/scan_agreement.h"

namespace codeglow::pascal {
namespace {

namespace fs = std::filesystem;

// Both tests skip themselves when this directory is absent, so a machine without the sources
// doesn't fail.
constexpr const char* kTree = "/usr/share/fpcsrc/3.2.2";

// The extension is lower-cased first, so Foo.PAS and foo.pas both count as sources.
bool IsSource(const fs::path& path) {
    const std::string ext = LowerAscii(path.extension().string());
    return ext == ".pas" || ext == ".pp" || ext == ".inc" || ext == ".p" || ext == ".lpr" ||
           ext == ".dpr";
}

// A file's text as the site decodes it: without a byte order mark.
std::string ReadAll(const fs::path& path) {
    // Binary mode keeps line endings as they are on disk. A file that can't be opened comes back
    // as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    return text;
}

struct Tree {
    std::vector<fs::path> sources;
    std::map<std::string, std::vector<fs::path>> byName;  ///< lower-case file name
};

Tree ReadTree() {
    Tree tree;
    std::error_code error;
    // With the error code passed, a root that can't be opened gives an empty walk instead of an
    // exception.
    for (const auto& entry : fs::recursive_directory_iterator(kTree, error)) {
        if (entry.is_regular_file() && IsSource(entry.path())) {
            tree.sources.push_back(entry.path());
            tree.byName[LowerAscii(entry.path().filename().string())].push_back(entry.path());
        }
    }
    // Directory order is unspecified. Sorting gives every run the same file order, and so the same
    // first ten failures.
    std::sort(tree.sources.begin(), tree.sources.end());
    return tree;
}

// The include files of one parse: looked for beside the including file, then beside the
// source, then anywhere in the tree, nearest first, with .inc, .pp or .pas added to a name
// without extension.
struct Includes {
    const Tree* tree = nullptr;
    // Entry 0 is the source itself and each include found is appended, so paths[k] belongs to
    // texts[k - 1].
    std::vector<fs::path> paths;  ///< by file index
    // A deque's push_back leaves earlier elements in place, so a view of one include's text stays
    // valid while further includes are added.
    std::deque<std::string> texts;
    // Counts every answer, so a file included twice adds its size twice.
    std::size_t bytes = 0;
};

// Compares characters, not whole directory names: "/a/rtl/unix" and "/a/rtl/univ" share 10.
std::size_t SharedPrefix(const std::string& a, const std::string& b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                    a.begin());
}

IncludeText ReadInclude(void* context, std::string_view name, std::uint16_t from) {
    Includes& includes = *static_cast<Includes*>(context);
    std::string wanted(name);
    // On Unix a backslash is an ordinary file name character, so a name like inc\x.inc would never
    // match without this.
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    // An index beyond the known files falls back to the source. The reference points into the
    // vector and mustn't be used after the push_back below, which may reallocate.
    const fs::path& including = includes.paths[from < includes.paths.size() ? from : 0];
    std::vector<std::string> names{wanted};
    if (fs::path(wanted).extension().empty()) {
        for (const char* ext : {".inc", ".pp", ".pas"}) {
            names.push_back(wanted + ext);
        }
    }
    fs::path found;
    // Names are the outer loop: for "x", plain x is tried in both directories before x.inc is
    // tried in either. The first hit wins.
    for (const std::string& candidate : names) {
        for (const fs::path& dir : {including.parent_path(), includes.paths[0].parent_path()}) {
            std::error_code error;
            if (found.empty() && fs::is_regular_file(dir / candidate, error)) {
                found = dir / candidate;
            }
        }
    }
    // The fallback drops any directory part and ignores case, unlike the lookup above. The first
    // name with an entry in the index decides, and later extensions aren't tried.
    for (std::size_t k = 0; k < names.size() && found.empty(); ++k) {
        const auto same =
            includes.tree->byName.find(LowerAscii(fs::path(names[k]).filename().string()));
        if (same == includes.tree->byName.end()) {
            continue;
        }
        std::size_t best = 0;
        for (const fs::path& path : same->second) {
            const std::size_t shared = SharedPrefix(path.string(), including.string());
            // The first path is taken whatever it shares; a later one replaces it only with a
            // strictly longer common prefix, so ties keep the earlier.
            if (found.empty() || shared > best) {
                found = path;
                best = shared;
            }
        }
    }
    if (found.empty()) {
        return {};
    }
    // A path and its text are added together and only on success, which keeps the file indexes
    // aligned. RecordInclude also relies on the newest text being the last.
    includes.paths.push_back(found);
    includes.texts.push_back(ReadAll(found));
    includes.bytes += includes.texts.back().size();
    return {true, includes.texts.back()};
}

// The options keep a pointer to includes, which must outlive the parse and stay at its address.
ParseOptions TreeOptions(Includes& includes) {
    ParseOptions options;
    // The version number fits the tree's 3.2.2: 3 * 10000 + 2 * 100 + 2 = 30202.
    options.conditions =
        StartConditionals({"fpc", "unix", "linux", "cpux86_64", "cpu64", "fpc_fullversion:=30202"});
    options.lex.readInclude = ReadInclude;
    options.lex.includeContext = &includes;
    return options;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

TEST(ParserFreePascalTree, EveryFileParsesIntoAWholeModelAndScansAsTheHighlighterScansIt) {
    if (!fs::is_directory(kTree)) {
        GTEST_SKIP() << kTree << " is not installed (apt-get install fpc-source)";
    }
    const Tree tree = ReadTree();
    // One model serves all files. The sums below add its sizes after each parse, so they rely on
    // ParseSource replacing the previous contents.
    SourceModel model;
    std::size_t bytes = 0, included = 0, declarations = 0, references = 0, inactive = 0,
                withRecovery = 0, recoveries = 0, problems = 0, disagreements = 0;
    std::chrono::steady_clock::duration parsing{};
    for (const fs::path& path : tree.sources) {
        const std::string text = ReadAll(path);
        // Fresh for each file, so that index 0 is this source and the previous file's include
        // texts are released.
        Includes includes{&tree, {path}, {}, 0};
        const ParseOptions options = TreeOptions(includes);
        const auto start = std::chrono::steady_clock::now();
        ParseSource(text, options, model);
        parsing += std::chrono::steady_clock::now() - start;
        const std::string problem = ModelProblem(model);
        // Every problem is counted but only the first ten are printed: with 12 bad files, ten are
        // named and the check after the loop reports 12.
        if (!problem.empty() && ++problems <= 10) {
            ADD_FAILURE() << path << ": " << problem;
        }
        const std::string disagreement = ScanDisagreement(text);
        if (!disagreement.empty() && ++disagreements <= 10) {
            ADD_FAILURE() << path << ": " << disagreement;
        }
        bytes += text.size();
        included += includes.bytes;
        declarations += model.declarations.size();
        references += model.references.size();
        inactive += static_cast<std::size_t>(
            std::count_if(model.references.begin(), model.references.end(),
                          [](const Reference& ref) { return (ref.flags & kInactiveCode) != 0; }));
        // Counts files, while the next line counts single recoveries. Both are only printed; a
        // recovery doesn't fail the test.
        withRecovery += model.recoveries.empty() ? 0 : 1;
        recoveries += model.recoveries.size();
    }
    EXPECT_EQ(problems, 0u);
    EXPECT_EQ(disagreements, 0u);
    std::printf(
        "%zu files, %.1f MB (+%.1f MB included): %zu declarations, %zu references (%zu in code "
        "not compiled); %zu files with %zu recoveries; parsed in %.2f s (%.0f MB/s, includes "
        "read by the test counted in)\n",
        tree.sources.size(), bytes / 1e6, included / 1e6, declarations, references, inactive,
        withRecovery, recoveries, Seconds(parsing), (bytes + included) / 1e6 / Seconds(parsing));
}

// What a first parse's include reader answered, to answer the same from memory again.
struct Replay {
    Includes* first = nullptr;
    std::vector<int> answers;  ///< the text index in first->texts of each answer, -1: none
    std::size_t next = 0;
};

// Runs the real lookup and notes which text it gave. A found text was just appended, so its index
// is the size less one.
IncludeText RecordInclude(void* context, std::string_view name, std::uint16_t from) {
    Replay& replay = *static_cast<Replay*>(context);
    const IncludeText text = ReadInclude(replay.first, name, from);
    replay.answers.push_back(text.found ? static_cast<int>(replay.first->texts.size()) - 1 : -1);
    return text;
}

// Ignores what is asked for and answers by position, so the parser must request includes in the
// recorded order. Misses advance the position too, or later answers would shift.
IncludeText ReplayInclude(void* context, std::string_view, std::uint16_t) {
    Replay& replay = *static_cast<Replay*>(context);
    if (replay.next >= replay.answers.size() || replay.answers[replay.next] < 0) {
        ++replay.next;
        return {};
    }
    return {true, replay.first->texts[static_cast<std::size_t>(replay.answers[replay.next++])]};
}

// The speed of a few big sources with their includes, read from memory: the best of
// several runs.
TEST(ParserFreePascalTree, PrintsTheParsersSpeedOnBigSources) {
    if (!fs::is_directory(kTree)) {
        GTEST_SKIP() << kTree << " is not installed (apt-get install fpc-source)";
    }
    const Tree tree = ReadTree();
    std::vector<fs::path> compiler;
    for (const fs::path& path : tree.sources) {
        // Takes only files directly in the compiler directory, not those in its subdirectories.
        if (path.parent_path() == fs::path(kTree) / "compiler" && path.extension() == ".pas") {
            compiler.push_back(path);
        }
    }
    const std::vector<std::pair<std::string, std::vector<fs::path>>> sets = {
        {"compiler/*.pas", compiler},
        {"rtl/unix/classes.pp", {fs::path(kTree) / "rtl/unix/classes.pp"}},
        {"rtl/unix/sysutils.pp", {fs::path(kTree) / "rtl/unix/sysutils.pp"}}};
    for (const auto& [label, paths] : sets) {
        std::vector<std::string> texts;
        // Each Replay points to its Includes and the options point to the Replay, so both
        // containers must keep element addresses as they grow.
        std::deque<Includes> includes;
        std::deque<Replay> replays;
        SourceModel model;
        std::size_t bytes = 0;
        // This untimed pass does all disk reading and path searching, and records the answers for
        // the timed runs.
        for (const fs::path& path : paths) {
            texts.push_back(ReadAll(path));
            includes.push_back({&tree, {path}, {}, 0});
            replays.push_back({&includes.back(), {}, 0});
            ParseOptions options = TreeOptions(includes.back());
            options.lex.readInclude = RecordInclude;
            options.lex.includeContext = &replays.back();
            ParseSource(texts.back(), options, model);
            bytes += texts.back().size() + includes.back().bytes;
        }
        double best = 1e9;
        // The shortest of five runs is kept, being the one least disturbed by other work on the
        // machine.
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t k = 0; k < paths.size(); ++k) {
                // Without this reset, the replay would start past its last answer and report every
                // include as missing.
                replays[k].next = 0;
                ParseOptions options = TreeOptions(includes[k]);
                // Reader and context must be replaced together, since ReplayInclude casts the
                // context to a Replay.
                options.lex.readInclude = ReplayInclude;
                options.lex.includeContext = &replays[k];
                ParseSource(texts[k], options, model);
            }
            best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
        }
        std::printf("%s: %.2f MB with includes, %.1f ms, %.0f MB/s\n", label.c_str(), bytes / 1e6,
                    best * 1e3, bytes / 1e6 / best);
    }
}

}  // namespace
}  // namespace codeglow::pascal
