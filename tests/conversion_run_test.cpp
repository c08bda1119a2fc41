// End-to-end runs of the built program on small sources in a fresh directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace codeglow {
namespace {

namespace fs = std::filesystem;
using test::ListDir;
using test::ReadFile;
using test::RunResult;
using test::WriteFile;

const std::string& kEol = test::kConsoleLineEnd;
const std::string kBanner =
    std::string("CODEGLOW ") + CODEGLOW_VERSION + " - Pascal and Delphi source to HTML converter";

RunResult RunCodeglow(const std::vector<std::string>& arguments, const fs::path& dir) {
    return test::RunCodeglow(arguments, dir);
}

// Skips a test that needs what only a POSIX build reaches: its devices, FIFOs, signals.
#define SKIP_FOR_WINDOWS_PROGRAM(what)                                  \
    if (test::kWindowsProgram) {                                        \
        GTEST_SKIP() << "the Windows build under wine has no " << what; \
    }

// Converts bytes as "source.pas" into "page.htm" and returns the page.
std::string ConvertBytes(const std::string& bytes) {
    test::TempDir dir;
    WriteFile(dir.path / "source.pas", bytes);
    const RunResult run = RunCodeglow({"source.pas", "page.htm"}, dir.path);
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, which a function that
    // returns a string cannot do.
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "");
    return ReadFile(dir.path / "page.htm");
}

TEST(ConversionRun, WritesTheWholePage) {
    test::TempDir dir;
    WriteFile(dir.path / "Small.pas",
              "x := 'a<b'; // set\r\n"
              "{ brace\r\n"
              "  comment } y := z&1;\r\n"
              "(* paren *) s := 'it''s';\r\n");
    const RunResult run = RunCodeglow({"Small.pas"}, dir.path);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"Small.HTM", "Small.pas"}));
    // Compared byte for byte. The doubled quote in 'it''s' gives two string elements, the comment
    // over two lines stays one element, the & before 1 keeps its ";" because &#381 would be
    // another character, and the last source line's end leaves no CR LF before the closing TT.
    EXPECT_EQ(
        ReadFile(dir.path / "Small.HTM"),
        "<HTML>\r\n"
        "<HEAD>\r\n"
        "<TITLE>Pascal source file: small.pas</TITLE>\r\n"
        "</HEAD>\r\n"
        "<BODY BGCOLOR=WHITE>\r\n"
        "<BR>\r\n"
        "<H1>Pascal source: SMALL.PAS</H1>\r\n"
        "<PRE><TT>x := <FONT COLOR=BLUE>'a&ltb'</FONT>; <FONT COLOR=NAVY><I>// set</I></FONT>\r\n"
        "<FONT COLOR=NAVY><I>{ brace\r\n"
        "  comment }</I></FONT> y := z&#38;1;\r\n"
        "<FONT COLOR=NAVY><I>(* paren *)</I></FONT> s := "
        "<FONT COLOR=BLUE>'it'</FONT><FONT COLOR=BLUE>'s'</FONT>;</TT></PRE>\r\n"
        "<HR><FONT SIZE=2>Converted by CODEGLOW " CODEGLOW_VERSION
        " &#169 <A HREF=https://codeglow.example/>https://codeglow.example/</A></FONT>\r\n"
        "</BODY>\r\n"
        "</HTML>\r\n");
}

TEST(ConversionRun, ShowsTheBannerAndCountsLinesOnTheConsole) {
    test::TempDir dir;
    WriteFile(dir.path / "three.pas", "a\r\nb\r\nc\r\n");
    const RunResult run = RunCodeglow({"three.pas"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, "");
    // Each count starts with a carriage return and has no line feed, so on a screen it overwrites
    // the one before; a single line end follows the final count.
    EXPECT_EQ(run.standardError, kBanner + kEol + kEol +
                                     "\rConverting line number: 1\rConverting line number: "
                                     "2\rConverting line number: 3" +
                                     kEol);
}

TEST(ConversionRun, AnEmptySourceGivesAnEmptyListing) {
    test::TempDir dir;
    WriteFile(dir.path / "empty.pas", "");
    const RunResult run = RunCodeglow({"empty.pas"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0);
    // The same three line ends as in a counted run, with no count before the last: one ends the
    // banner, one leaves a blank line and one closes the counter.
    EXPECT_EQ(run.standardError, kBanner + kEol + kEol + kEol);
    const std::string page = ReadFile(dir.path / "empty.HTM");
    EXPECT_NE(page.find("\r\n<PRE><TT></TT></PRE>\r\n<HR>"), std::string::npos) << page;
}

struct ListingCase {
    std::string name;
    std::string source;
    std::string listing;
};

TEST(ConversionRun, ReadsEveryKindOfLineEnd) {
    const std::string longLine(10000, 'w');
    // The page joins lines with CR LF and drops the last line's end: "\n\r\n\r" is an empty line
    // ended by LF, one by CR LF and one by CR, and three empty lines need two CR LFs between them.
    // CR LF must count as one end, or the first case would show an empty line between a and b. The
    // "\x1a" literals stand apart from the text after them because a hex escape takes in further
    // hex digits, and "\x1ac" would be one escape.
    const ListingCase cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\r\nb"},
        {"LF alone", "a\nb\n", "a\r\nb"},
        {"CR alone", "a\rb\r", "a\r\nb"},
        {"mixed", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd"},
        {"empty lines", "\n\r\n\r", "\r\n\r\n"},
        {"no end on the last line", "a\nb", "a\r\nb"},
        {"Ctrl-Z ends the text",
         "a\r\nb\x1a"
         "c\r\nd\r\n",
         "a\r\nb"},
        {"Ctrl-Z first",
         "\x1a"
         "a\r\n",
         ""},
        {"a 10,000-byte line", "x\n" + longLine + "\ny", "x\r\n" + longLine + "\r\ny"},
        {"a line comment that stays open", "// a\n{ b\nc }",
         "<FONT COLOR=NAVY><I>// a</I></FONT>"
         "\r\n<FONT COLOR=NAVY><I>{ b\r\nc }"
         "</I></FONT>"},
    };
    for (const ListingCase& c : cases) {
        EXPECT_EQ(test::ListingOf(ConvertBytes(c.source)), c.listing) << c.name;
    }
}

TEST(ConversionRun, CountsLinesReadWithTheLineFeedAlone) {
    test::TempDir dir;
    WriteFile(dir.path / "lf.pas",
              "a\nb\n\x1a"
              "c\n");
    const RunResult run = RunCodeglow({"lf.pas"}, dir.path);
    // The counter stops at 2, since the third line follows Ctrl-Z. ends_with also checks that
    // nothing but the line end comes after the count.
    EXPECT_TRUE(run.standardError.ends_with("\rConverting line number: 2" + kEol))
        << run.standardError;
}

TEST(ConversionRun, UsesTheSecondArgumentAsThePageAndIgnoresAThird) {
    test::TempDir dir;
    WriteFile(dir.path / "a.pas", "x\n");
    const RunResult run = RunCodeglow({"a.pas", "b.htm", "c"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"a.pas", "b.htm"}));
}

TEST(ConversionRun, NamesThePageAfterTheSourceInItsDirectory) {
    test::TempDir dir;
    fs::create_directories(dir.path / "rtl.unix");
    WriteFile(dir.path / "rtl.unix" / "System.SysUtils.pas", "x\n");
    // Both the folder and the file name hold extra dots: only the last extension, .pas, gives way
    // to .HTM, and the page goes beside the source.
    const RunResult run = RunCodeglow({"rtl.unix/System.SysUtils.pas"}, dir.path);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(ListDir(dir.path / "rtl.unix"),
              (std::vector<std::string>{"System.SysUtils.HTM", "System.SysUtils.pas"}));
    const std::string page = ReadFile(dir.path / "rtl.unix" / "System.SysUtils.HTM");
    EXPECT_NE(page.find("<TITLE>Pascal source file: system.sysutils.pas</TITLE>"),
              std::string::npos);
    EXPECT_NE(page.find("<H1>Pascal source: SYSTEM.SYSUTILS.PAS</H1>"), std::string::npos);
}

struct FileNameCase {
    std::string source;
    std::string title;
    std::string heading;
    bool posixOnly;  // Windows file names cannot hold < and >
};

TEST(ConversionRun, EscapesMarkupInTheFileName) {
    const FileNameCase cases[] = {
        {"R&1;D.pas", "r&#38;1;d.pas", "R&#38;1;D.PAS", false},
        {"<i>&1.pas", "&lti&gt&#38;1.pas", "&ltI&gt&#38;1.PAS", true},
    };
    for (const FileNameCase& c : cases) {
        if (c.posixOnly && test::kWindowsProgram) {
            continue;
        }
        test::TempDir dir;
        WriteFile(dir.path / c.source, "x\n");
        const RunResult run = RunCodeglow({c.source, "page.htm"}, dir.path);
        EXPECT_EQ(run.exitStatus, 0) << c.source;
        const std::string page = ReadFile(dir.path / "page.htm");
        EXPECT_NE(page.find("<TITLE>Pascal source file: " + c.title + "</TITLE>"),
                  std::string::npos)
            << page;
        EXPECT_NE(page.find("<H1>Pascal source: " + c.heading + "</H1>"), std::string::npos)
            << page;
    }
}

struct RefusalCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string message;
};

// Every refusal ends with status 1 and leaves the directory exactly as it was.
TEST(ConversionRun, RefusesWithoutCreatingOrChangingAFile) {
    // The overwrite cases reach the source by different routes: the same name, a path through a
    // folder and back, a symbolic link, a hard link, and X.HTM, whose derived page name is X.HTM
    // again. Comparing the names as text would miss the middle three.
    const RefusalCase cases[] = {
        {"missing source", {"missing.pas"}, "Unable to open input file: missing.pas"},
        {"missing source, named page",
         {"missing.pas", "old.htm"},
         "Unable to open input file: missing.pas"},
        {"source is a directory", {"folder.pas"}, "Unable to open input file: folder.pas"},
        {"page in a missing directory", {"a.pas", "nowhere/a.htm"}, "Unable to open output file!"},
        {"page is a directory", {"a.pas", "folder.pas"}, "Unable to open output file!"},
        {"page is the source", {"a.pas", "a.pas"}, "Output file would overwrite the input file!"},
        {"page is the source, other spelling",
         {"a.pas", "./folder.pas/../a.pas"},
         "Output file would overwrite the input file!"},
        {"page is a symbolic link to the source",
         {"a.pas", "link.htm"},
         "Output file would overwrite the input file!"},
        {"page is a hard link to the source",
         {"a.pas", "hard.htm"},
         "Output file would overwrite the input file!"},
        {"derived page is the source", {"X.HTM"}, "Output file would overwrite the input file!"},
    };
    for (const RefusalCase& c : cases) {
        test::TempDir dir;
        WriteFile(dir.path / "a.pas", "a := 1;\r\n");
        WriteFile(dir.path / "old.htm", "old page");
        WriteFile(dir.path / "X.HTM", "source named like a page");
        fs::create_directory(dir.path / "folder.pas");
        fs::create_symlink("a.pas", dir.path / "link.htm");
        fs::create_hard_link(dir.path / "a.pas", dir.path / "hard.htm");
        const std::vector<std::string> before = ListDir(dir.path);

        const RunResult run = RunCodeglow(c.arguments, dir.path);
        EXPECT_EQ(run.exitStatus, 1) << c.name;
        // This is the whole of standard error, so the banner must not have been printed: a refusal
        // comes before it.
        EXPECT_EQ(run.standardError, kEol + "ERROR: " + c.message + kEol) << c.name;
        EXPECT_EQ(run.standardOutput, "") << c.name;
        EXPECT_EQ(ListDir(dir.path), before) << c.name;
        // The listing shows names, so a page that was opened and emptied before the refusal would
        // still match it; reading the contents catches that.
        EXPECT_EQ(ReadFile(dir.path / "a.pas"), "a := 1;\r\n") << c.name;
        EXPECT_EQ(ReadFile(dir.path / "old.htm"), "old page") << c.name;
        EXPECT_EQ(ReadFile(dir.path / "X.HTM"), "source named like a page") << c.name;
    }
}

TEST(ConversionRun, AFullDiskEndsTheRunWithFailure101) {
    SKIP_FOR_WINDOWS_PROGRAM("it has no /dev/full");
    test::TempDir dir;
    WriteFile(dir.path / "a.pas", "a\r\nb\r\n");
    // On Linux /dev/full opens normally and fails each write for lack of space. The run therefore
    // gets past the open, where a failure would be a refusal with status 1, and fails while
    // writing. The message goes to standard output, unlike those of the refusals.
    const RunResult run = RunCodeglow({"a.pas", "/dev/full"}, dir.path);
    EXPECT_EQ(run.exitStatus, 101);
    EXPECT_EQ(run.standardOutput, "Runtime error 101 at /dev/full." + kEol);
}

TEST(ConversionRun, AReadFailureEndsTheRunWithFailure100) {
    SKIP_FOR_WINDOWS_PROGRAM("it has no /proc/self/mem");
    // Reading a process's own memory at address 0 fails with an I/O error.
    test::TempDir dir;
    // The page is named because a derived one would go beside the source, under /proc/self. The
    // source itself opens, so this is a failure of the read and not a refusal.
    const RunResult run = RunCodeglow({"/proc/self/mem", "page.htm"}, dir.path);
    EXPECT_EQ(run.exitStatus, 100);
    EXPECT_EQ(run.standardOutput, "Runtime error 100 at /proc/self/mem." + kEol);
    // The banner shows that the run had got past the checks that refuse, which print none.
    EXPECT_TRUE(run.standardError.starts_with(kBanner)) << run.standardError;
}

TEST(ConversionRun, ABreakEndsAWaitingRunPromptly) {
    SKIP_FOR_WINDOWS_PROGRAM(
        "wine gives a program without a console window no Ctrl-C event to act on");
    for (const bool writerAttached : {false, true}) {
        test::TempDir dir;
        const fs::path fifo = dir.path / "source.pas";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        test::Process process =
            test::Start(test::CodeglowCommand({"source.pas", "page.htm"}), dir.path, dir.path);
        int writer = -1;
        if (writerAttached) {
            // The program then waits in its first read instead of in the open.
            writer = open(fifo.c_str(), O_WRONLY);
            // The open for writing returns once the program has opened the other end, so from here
            // the program is known to be past its own open.
            ASSERT_GE(writer, 0);
        }
        // Gives the program time to reach its wait. In the round without a writer nothing else
        // tells how far it has come.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto interrupted = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(process.pid, SIGINT), 0);
        RunResult run;
        const bool ended = test::WaitFor(process, 1000, run);
        // A program that did not end on the break is killed and waited for, so no child outlives
        // the test.
        if (!ended) {
            kill(process.pid, SIGKILL);
            test::WaitFor(process, -1, run);
        }
        EXPECT_TRUE(ended) << "still running a second after the break";
        EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(1));
        EXPECT_EQ(run.exitStatus, 255);
        EXPECT_TRUE(run.standardError.ends_with("^C" + kEol)) << run.standardError;
        // Closed after the run has ended: closing the writer sooner would give the program an end
        // of file, and it could finish without the break.
        if (writer >= 0) {
            close(writer);
        }
    }
}

// A person sees the counter, not its bytes: on a terminal it is shown a few times a second,
// and the screen ends on the last line's number as if every one had been shown.
TEST(ConversionRun, OnATerminalTheCounterIsShownAFewTimesASecond) {
    if (test::kWindowsProgram) {
        GTEST_SKIP() << "no POSIX pseudo-terminal for the Windows build";
    }
    test::TempDir dir;
    std::string source;
    for (int line = 0; line < 300000; ++line) {
        source += "  x := y + 1; { counter }\r\n";
    }
    WriteFile(dir.path / "big.pas", source);
    const RunResult run =
        test::RunOnTerminal(test::CodeglowCommand({"big.pas", "terminal.htm"}), dir.path);
    EXPECT_EQ(run.exitStatus, 0);
    const std::string& screen = run.standardError;
    EXPECT_TRUE(screen.ends_with("\rConverting line number: 300000\r\n")) << screen.substr(0, 300);
    std::size_t shown = 0;
    for (std::size_t at = screen.find("Converting"); at != std::string::npos;
         at = screen.find("Converting", at + 1)) {
        ++shown;
    }
    EXPECT_GE(shown, 1u);
    // 3000 is one in a hundred of the 300,000 lines. At ten showings a second, say, it would take
    // 300 seconds to reach, so a slow machine does not fail the test.
    EXPECT_LT(shown, 3000u) << "the counter went out for nearly every line";
    // Not on a terminal, every count goes out; the page is the same either way.
    const RunResult piped = RunCodeglow({"big.pas", "piped.htm"}, dir.path);
    // The count before the last is looked for together with the carriage return that starts count
    // 300000, which shows that the two went out back to back.
    EXPECT_NE(piped.standardError.find("\rConverting line number: 299999\r"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.path / "terminal.htm"), ReadFile(dir.path / "piped.htm"));
}

}  // namespace
}  // namespace codeglow
