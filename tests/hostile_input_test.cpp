// The built program on input nobody would write by hand: random bytes, one enormous line,
// and a disk that fills up while the page is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "listing_decoder.h"
#include "test_support.h"

namespace codeglow {
namespace {

namespace fs = std::filesystem;

// Bytes weighted towards those that change how a line is read or converted.
std::string RandomSource(std::mt19937& random, std::size_t size) {
    static constexpr std::string_view kFragments[] = {
        "{",        "}",    "(*",  "*)",  "//", "'",    ";",    "<",   ">",
        "&",        "&1",   "\r",  "\n",  " ",  "\t",   "asm",  "end", "end.",
        "property", "read", "cc;", "ri;", "\0", "\xff", "\x80",
    };
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> fragment(0, std::size(kFragments) - 1);
    std::string bytes;
    while (bytes.size() < size) {
        const int roll = pick(random);
        if (roll < 40) {
            const std::string_view f = kFragments[fragment(random)];
            bytes.append(f.empty() ? std::string_view("\0", 1) : f);
        } else if (roll == 40 && random() % 50 == 0) {
            bytes += '\x1a';  // rare: ends the text
        } else {
            bytes += static_cast<char>(anyByte(random));
        }
    }
    return bytes;
}

TEST(HostileInput, RandomBinarySourcesConvertAndReadBack) {
    std::mt19937 random(20261220);
    test::TempDir dir;
    for (int round = 0; round < 60; ++round) {
        const std::string source = RandomSource(random, 1 + random() % 20000);
        test::WriteFile(dir.path / "random.pas", source);
        const test::RunResult run = test::RunCodeglow({"random.pas", "page.htm"}, dir.path);
        ASSERT_EQ(run.exitStatus, 0) << "round " << round << ": " << run.standardOutput;
        const std::string page = test::ReadFile(dir.path / "page.htm");
        std::string shown;
        std::string problem;
        ASSERT_TRUE(test::DecodeListing(test::ListingOf(page), shown, problem))
            << "round " << round << ": " << problem;
        EXPECT_EQ(shown, test::JoinedByCrLf(test::SourceLines(source))) << "round " << round;
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

struct HugeLineCase {
    std::string_view name;
    std::string pattern;    // leaves every state as it found it, so each copy converts alike
    std::string converted;  // one copy's markup
};

// A line of 200 MiB without a line end converts whole, in memory that does not grow with
// the line: plain letters (one word), a markup-heavy pattern, and one of every kind.
TEST(HostileInput, A200MiBLineWithoutLineEndConvertsWholeInBoundedMemory) {
    const HugeLineCase cases[] = {
        {"letters", "abcdefghij", "abcdefghij"},
        {"markup-heavy", "a<b;", "a&ltb;"},
        {"mixed", "x := a<b; { c&d } 'e>f' ",
         "x := a&ltb; <FONT COLOR=NAVY><I>{ c&#38d }</I></FONT> <FONT COLOR=BLUE>'e&gtf'</FONT> "},
    };
    for (const HugeLineCase& c : cases) {
        const std::size_t copies = (200u << 20) / c.pattern.size();
        test::TempDir dir;
        {
            std::string source;
            source.reserve(copies * c.pattern.size());
            for (std::size_t i = 0; i < copies; ++i) {
                source += c.pattern;
            }
            test::WriteFile(dir.path / "huge.pas", source);
        }
        const test::RunResult run = test::RunCodeglow({"huge.pas", "huge.htm"}, dir.path);
        ASSERT_EQ(run.exitStatus, 0) << c.name << ": " << run.standardOutput;
        EXPECT_TRUE(
            run.standardError.ends_with("\rConverting line number: 1" + test::kConsoleLineEnd))
            << c.name;
        RecordProperty(std::string("peak_memory_KiB_") + std::string(c.name),
                       std::to_string(run.peakMemoryKiB));
        std::printf("peak memory converting a %zu-byte line (%s): %ld KiB\n",
                    copies * c.pattern.size(), std::string(c.name).c_str(), run.peakMemoryKiB);
        // Bounded, not a speed figure: the line is 200 MiB, its markup more. Sanitizers and
        // wine bring memory of their own.
        if (!kSanitized && !test::kWindowsProgram) {
            EXPECT_LT(run.peakMemoryKiB, 32 * 1024) << c.name;
        }
        const std::string page = test::ReadFile(dir.path / "huge.htm");
        const std::string_view listing = test::ListingOf(page);
        ASSERT_EQ(listing.size(), copies * c.converted.size()) << c.name;
        for (std::size_t at = 0; at < listing.size(); at += c.converted.size()) {
            ASSERT_EQ(std::memcmp(listing.data() + at, c.converted.data(), c.converted.size()), 0)
                << c.name << ": copy " << at / c.converted.size();
        }
    }
}

TEST(HostileInput, AFullDiskEndsTheRunWithFailure101MidPage) {
    if (test::kWindowsProgram) {
        GTEST_SKIP() << "the Windows build under wine writes its page through wine's own files";
    }
    test::TempDir dir;
    CODEGLOW_REQUIRE_PRIVATE_TMPFS(dir.path);
    std::string source;
    for (int i = 0; i < 20000; ++i) {
        source += "begin x := 'a<b'; { note } end;\r\n";
    }
    test::WriteFile(dir.path / "big.pas", source);
    const test::RunResult whole = test::RunCodeglow({"big.pas", "whole.htm"}, dir.path);
    ASSERT_EQ(whole.exitStatus, 0);
    const std::string wholePage = test::ReadFile(dir.path / "whole.htm");

    // A 256 KiB file system holds only part of the page; what was written is copied out
    // before the private mount goes away.
    fs::create_directory(dir.path / "small");
    const std::string script =
        "mount -t tmpfs -o size=256k none small && \"$0\" \"$@\" big.pas small/page.htm; "
        "status=$?; "
        "cp small/page.htm kept.htm; exit $status";
    std::vector<std::string> command = {"/usr/bin/unshare", "-rm", "sh", "-c", script};
    for (const std::string& part : test::CodeglowCommand({})) {
        command.push_back(part);  // "$0" and "$@" of the script
    }
    const test::RunResult run = test::Run(command, dir.path);
    EXPECT_EQ(run.exitStatus, 101);
    EXPECT_EQ(run.standardOutput, "Runtime error 101 at small/page.htm.\n");
    const std::string kept = test::ReadFile(dir.path / "kept.htm");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), wholePage.size());
    EXPECT_TRUE(wholePage.starts_with(kept)) << "the page keeps exactly what was written";
}

}  // namespace
}  // namespace codeglow
