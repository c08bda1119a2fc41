#include "common/source_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace codeglow {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = '\x1a';

constexpr std::size_t kNotSearched = SIZE_MAX;

// The offset of the next byte c in the unused part of the block, or filled when there is
// none. Carriage returns and Ctrl-Z are rare in most files, so their search result is kept
// until the reader has passed it: each block is then searched for them only once.
std::size_t NextOf(const SourceReader& reader, char c, std::size_t& cached) {
    if (cached == kNotSearched || cached < reader.next) {
        const char* begin = reader.bytes + reader.next;
        const void* found = std::memchr(begin, c, reader.filled - reader.next);
        cached = found == nullptr
                     ? reader.filled
                     : static_cast<std::size_t>(static_cast<const char*>(found) - reader.bytes);
    }
    return cached;
}

// The offset of the first line end or Ctrl-Z in the unused part of the block, or filled.
std::size_t FindLineEnd(SourceReader& reader) {
    std::size_t lineFeed = kNotSearched;
    return std::min({NextOf(reader, kLineFeed, lineFeed),
                     NextOf(reader, kCarriageReturn, reader.nextCarriageReturn),
                     NextOf(reader, kCtrlZ, reader.nextCtrlZ)});
}

// Fills the block anew once it is used up. Returns Ok with no new bytes at the end of file.
platform::IoStatus Refill(SourceReader& reader) {
    const platform::ReadResult result =
        platform::Read(reader.file, reader.block.data(), reader.block.size());
    if (result.status != platform::IoStatus::Ok) {
        return result.status;
    }
    reader.bytes = reader.block.data();
    reader.next = 0;
    reader.filled = result.bytes;
    reader.nextCarriageReturn = kNotSearched;
    reader.nextCtrlZ = kNotSearched;
    reader.atEndOfFile = result.bytes == 0;
    return platform::IoStatus::Ok;
}

LineStatus StatusOf(platform::IoStatus status) {
    return status == platform::IoStatus::Interrupted ? LineStatus::Interrupted : LineStatus::Failed;
}

}  // namespace

SourceReader MakeSourceReader(platform::File file, std::size_t blockSize) {
    SourceReader reader;
    reader.file = file;
    reader.block.resize(std::max<std::size_t>(blockSize, 1));
    reader.bytes = reader.block.data();
    return reader;
}

SourceReader MakeTextReader(std::string_view text) {
    SourceReader reader;
    reader.bytes = text.data();
    reader.filled = text.size();
    reader.atEndOfFile = true;
    reader.nextCarriageReturn = kNotSearched;
    reader.nextCtrlZ = kNotSearched;
    return reader;
}

LineStatus ReadLinePiece(SourceReader& reader, std::string_view& piece, bool& lineEnds) {
    while (!reader.atEndOfText) {
        if (reader.next == reader.filled) {
            if (reader.atEndOfFile) {
                break;
            }
            if (const platform::IoStatus status = Refill(reader);
                status != platform::IoStatus::Ok) {
                return StatusOf(status);
            }
            continue;
        }
        const char* begin = reader.bytes + reader.next;
        const char* end = reader.bytes + reader.filled;
        if (reader.skipLineFeed) {
            reader.skipLineFeed = false;
            if (*begin == kLineFeed) {
                ++reader.next;
                continue;
            }
        }
        const char* stop = reader.bytes + FindLineEnd(reader);
        if (stop == end) {
            piece = std::string_view(begin, static_cast<std::size_t>(end - begin));
            reader.next = reader.filled;
            reader.lineStarted = true;
            lineEnds = false;
            return LineStatus::Line;
        }
        reader.next = static_cast<std::size_t>(stop - reader.bytes);
        if (*stop == kCtrlZ) {
            reader.atEndOfText = true;
            if (!reader.lineStarted && stop == begin) {
                return LineStatus::End;
            }
        } else {
            ++reader.next;
            reader.skipLineFeed = *stop == kCarriageReturn;
        }
        piece = std::string_view(begin, static_cast<std::size_t>(stop - begin));
        reader.lineStarted = false;
        lineEnds = true;
        return LineStatus::Line;
    }
    if (reader.lineStarted) {
        piece = {};
        reader.lineStarted = false;
        lineEnds = true;
        return LineStatus::Line;
    }
    return LineStatus::End;
}

LineStatus ReadLine(SourceReader& reader, std::string_view& line) {
    reader.carried.clear();
    std::string_view piece;
    bool lineEnds = false;
    for (bool first = true;; first = false) {
        if (const LineStatus status = ReadLinePiece(reader, piece, lineEnds);
            status != LineStatus::Line) {
            return status;
        }
        if (first && lineEnds) {
            line = piece;
            return LineStatus::Line;
        }
        reader.carried.append(piece);  // the block is read anew before the next piece
        if (lineEnds) {
            line = reader.carried;
            return LineStatus::Line;
        }
    }
}

}  // namespace codeglow
