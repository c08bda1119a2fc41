#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"

namespace codeglow {

/// Reads a source file as lines, in large blocks, or a text already in memory. A line ends
/// at a carriage return (a line feed right after it belongs to that line end), at a line
/// feed alone, or before a Ctrl-Z, which ends the text. An empty file has no lines, and a
/// line end at the end of the file starts no further line.
struct SourceReader {
    platform::File file;
    std::vector<char> block;      ///< where a file's bytes are read to
    const char* bytes = nullptr;  ///< the block, or the text; [next, filled) are not yet used
    std::size_t next = 0;
    std::size_t filled = 0;
    std::string carried;                 ///< the start of a line that runs past the end of a block
    bool atEndOfFile = false;            ///< the file delivered no more bytes
    bool atEndOfText = false;            ///< a Ctrl-Z was met
    bool skipLineFeed = false;           ///< the last line ended in a carriage return
    bool lineStarted = false;            ///< a piece of the current line has been delivered
    std::size_t nextCarriageReturn = 0;  ///< where the block's next CR was found
    std::size_t nextCtrlZ = 0;           ///< where the block's next Ctrl-Z was found
};

inline constexpr std::size_t kSourceBlockSize = 256 * 1024;

/// A reader over file with blocks of blockSize bytes.
SourceReader MakeSourceReader(platform::File file, std::size_t blockSize = kSourceBlockSize);

/// A reader over text, which must outlive it; it reads no file.
SourceReader MakeTextReader(std::string_view text);

enum class LineStatus { Line, End, Failed, Interrupted };

/// Reads the next line, without its line end, into line. The view stays valid until the next
/// call; it points into the block when the line lies inside one.
LineStatus ReadLine(SourceReader& reader, std::string_view& line);

/// Reads the next piece of the current line into piece: the rest of the line, or as much of
/// it as the block holds. lineEnds tells whether the line ends after this piece. A line
/// inside a block comes as one piece; a line of any length takes no more memory than the
/// block. The view stays valid until the next call.
LineStatus ReadLinePiece(SourceReader& reader, std::string_view& piece, bool& lineEnds);

}  // namespace codeglow
