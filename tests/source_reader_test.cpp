/*
 * Checks how ReadLine splits a file into lines when the file is read in blocks. LinesOf writes the
 * bytes to a temporary file, reads it to the end and returns the lines. The tables run with tiny
 * and full-sized blocks, so line ends and long lines fall across block borders.
 */
#include "common/source_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace codeglow {
namespace {

// All lines of a file holding bytes, read with blocks of blockSize bytes.
std::vector<std::string> LinesOf(const std::string& bytes, std::size_t blockSize) {
    test::TempDir dir;
    const std::string path = (dir.path / "source.pas").string();
    test::WriteFile(path, bytes);
    platform::File file;
    EXPECT_EQ(platform::OpenSource(path, file), platform::IoStatus::Ok);
    SourceReader reader = MakeSourceReader(file, blockSize);
    std::vector<std::string> lines;
    std::string_view line;
    LineStatus status;
    while ((status = ReadLine(reader, line)) == LineStatus::Line) {
        // Copied, because the next ReadLine call gives the view a new value.
        lines.emplace_back(line);
    }
    // The loop stops at whatever is not a line, so this tells the normal end from another status.
    EXPECT_EQ(status, LineStatus::End);
    EXPECT_EQ(ReadLine(reader, line), LineStatus::End) << "the end stays the end";
    platform::Close(reader.file);
    return lines;
}

struct ReadCase {
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(ReadLine, EndsLinesAtCarriageReturnsLineFeedsAndCtrlZ) {
    // With blocks of 2 bytes, "a\r\nb" splits between CR and LF, and the LF must still not yield
    // an empty line. LF before CR is no pair, so "\n\r" is two empty lines. Some literals are
    // broken after \x1a because the escape would otherwise take in the hex digits that follow.
    const ReadCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\n\n", {"a", ""}},
        {"\r\n", {""}},
        {"\n", {""}},
        {"\r", {""}},
        {"\n\r", {"", ""}},
        {"\x1a", {}},
        {"\x1a"
         "abc\r\n",
         {}},
        {"a\x1a"
         "b\r\nc",
         {"a"}},
        {"a\r\n\x1a junk\r\n", {"a"}},
        {"a\r\x1a", {"a"}},
        {"\r\x1a", {""}},
        {std::string("x\0y\xff\x80\t", 6), {std::string("x\0y\xff\x80\t", 6)}},
    };
    for (std::size_t blockSize :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, kSourceBlockSize}) {
        for (const ReadCase& c : cases) {
            EXPECT_EQ(LinesOf(c.bytes, blockSize), c.lines)
                << "block size " << blockSize << ", bytes: " << testing::PrintToString(c.bytes);
        }
    }
}

TEST(ReadLine, KeepsLinesLongerThanABlockWhole) {
    const std::string longLine(10000, 'x');
    // At 4096 bytes a block, 10000 letters need parts of at least three blocks. The last line is
    // ended by Ctrl-Z instead of a line break.
    const std::string bytes = "a\r\n" + longLine + "\r\n" + longLine + "\x1a";
    const std::vector<std::string> expected = {"a", longLine, longLine};
    for (std::size_t blockSize : {std::size_t{7}, std::size_t{4096}, kSourceBlockSize}) {
        EXPECT_EQ(LinesOf(bytes, blockSize), expected) << "block size " << blockSize;
    }
}

}  // namespace
}  // namespace codeglow
