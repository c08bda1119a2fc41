// The screen a start without arguments shows, checked on the built program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace codeglow {
namespace {

// Expected lines without their line ends. The empty first entry is the blank line above the frame.
// The padding after the banner text is fixed, so a CODEGLOW_VERSION of another length shifts the
// right border and fails the width test.
const std::vector<std::string> kScreen = {
    "",
    "┌─────────────────────────────────────────────────────────────────────────────┐",
    "│ CODEGLOW " CODEGLOW_VERSION
    " - Pascal and Delphi source to HTML converter                 │",
    "├─────────────────────────────────────────────────────────────────────────────┤",
    "│ Use CODEGLOW to generate perfectly formatted HTML files which shows the     │",
    "│ source code with Borland Delphi compatible syntax hightlighting!            │",
    "│                                                                             │",
    "│    Syntax: CODEGLOW <Input file> [<Output file>]                            │",
    "│                                                                             │",
    "│ When no output file is specified, it will be written to the same name as    │",
    "│ the Pascal input file, except with the extension .HTM.                      │",
    "│                                                                             │",
    "│ e.g. CODEGLOW TEST.PAS           - Creates HTML file TEST.HTM               │",
    "│ e.g. CODEGLOW TEST.PAS PAS.HTM   - Creates HTML file PAS.HTM                │",
    "└─────────────────────────────────────────────────────────────────────────────┘",
};

// The number of characters in UTF-8 text: every byte that does not continue a character.
std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char byte : text) {
        // Continuation bytes have the top bits 10, so masking with 0xC0 gives 0x80 and adds
        // nothing. The frame character "│" is E2 94 82: only E2 counts, which makes one character
        // out of three bytes.
        count += (byte & 0xC0) != 0x80;
    }
    return count;
}

// No arguments, --help and -h show the same screen and touch no file.
TEST(UsageScreen, AStartWithoutArgumentsOrWithHelpShowsTheScreenAndTouchesNoFile) {
    std::string expected;
    for (const std::string& line : kScreen) {
        // The line end is added to the last line too, because the output is compared as one exact
        // string.
        expected += line + test::kConsoleLineEnd;
    }
    // The last start shows that an argument after -h is ignored: x.htm must not appear in the
    // directory.
    const std::vector<std::vector<std::string>> starts = {{}, {"--help"}, {"-h"}, {"-h", "x.htm"}};
    for (const std::vector<std::string>& arguments : starts) {
        // A new directory for each start, so a file left by one cannot affect the check of the
        // next.
        test::TempDir dir;
        const test::RunResult run = test::RunCodeglow(arguments, dir.path);
        EXPECT_EQ(run.exitStatus, 0) << testing::PrintToString(arguments);
        EXPECT_EQ(run.standardOutput, "");
        // The screen goes to standard error even though the exit status is 0.
        EXPECT_EQ(run.standardError, expected);
        EXPECT_TRUE(test::ListDir(dir.path).empty());
    }
}

TEST(UsageScreen, VersionPrintsTheBannerOnStandardOutput) {
    test::TempDir dir;
    const test::RunResult run = test::RunCodeglow({"--version"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0);
    // Unlike the screen, the version goes to standard output, without a blank line before it. The
    // adjacent literals are joined first, so + only appends the line end.
    EXPECT_EQ(run.standardOutput, "CODEGLOW " CODEGLOW_VERSION
                                  " - Pascal and Delphi source to HTML converter" +
                                      test::kConsoleLineEnd);
    EXPECT_EQ(run.standardError, "");
    EXPECT_TRUE(test::ListDir(dir.path).empty());
}

// Only the first argument is an option: a file named --help is still converted as ./--help,
// and --help as the page name names a page.
TEST(UsageScreen, AFileNamedLikeAnOptionIsReachedWithItsDirectory) {
    test::TempDir dir;
    test::WriteFile(dir.path / "--help", "begin end.\r\n");
    // The leading ./ makes the argument differ from the option text while still naming the same
    // file.
    const test::RunResult run = test::RunCodeglow({"./--help", "page.htm"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0);
    // The source holds no tags, so finding the bold keyword proves that the file was converted.
    EXPECT_NE(test::ReadFile(dir.path / "page.htm").find("<B>begin</B>"), std::string::npos);
    test::WriteFile(dir.path / "a.pas", "x\r\n");
    // This has to come after the first run, because the page replaces the file --help that was the
    // input there. Finding the x of a.pas in it below shows that the old source is gone.
    EXPECT_EQ(test::RunCodeglow({"a.pas", "--help"}, dir.path).exitStatus, 0);
    EXPECT_NE(test::ReadFile(dir.path / "--help").find("<PRE><TT>x"), std::string::npos);
}

TEST(UsageScreen, EveryFramedLineIs79CharactersWide) {
    // Starts at 1 to skip the blank line, which has no frame. The message adds 1 so that lines are
    // numbered from 1.
    for (std::size_t i = 1; i < kScreen.size(); ++i) {
        EXPECT_EQ(CharacterCount(kScreen[i]), 79u) << "line " << i + 1;
    }
}

TEST(UsageScreen, AnArgumentNeverShowsTheScreen) {
    test::TempDir dir;
    const test::RunResult run = test::RunCodeglow({"missing.pas"}, dir.path);
    // The comparison is exact, so a file that cannot be opened gives a blank line and the error,
    // with no part of the screen around them.
    EXPECT_EQ(run.standardError, test::kConsoleLineEnd +
                                     "ERROR: Unable to open input file: missing.pas" +
                                     test::kConsoleLineEnd);
}

}  // namespace
}  // namespace codeglow
