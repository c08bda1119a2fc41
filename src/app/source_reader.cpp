/*
 * Cuts a source file into lines while reading it block by block. LF, CR and CR LF each end a line,
 * and Ctrl-Z ends the whole text. A line lying within one block is returned as a view into it; one
 * that crosses blocks is put together in carried. Either way the view holds only until the next
 * ReadLine, which may overwrite both.
 */
#include "app/source_reader.h"

#include <algorithm>

namespace codeglow {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = '\x1a';

bool EndsLine(char c) {
    return c == kCarriageReturn || c == kLineFeed || c == kCtrlZ;
}

// Fills the block anew once it is used up. Returns Ok with no new bytes at the end of file.
platform::IoStatus Refill(SourceReader& reader) {
    const platform::ReadResult result =
        platform::Read(reader.file, reader.block.data(), reader.block.size());
    if (result.status != platform::IoStatus::Ok) {
        return result.status;
    }
    reader.next = 0;
    reader.filled = result.bytes;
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
    // A block of zero bytes would make every read look like the end of the file.
    reader.block.resize(std::max<std::size_t>(blockSize, 1));
    return reader;
}

LineStatus ReadLine(SourceReader& reader, std::string_view& line) {
    reader.carried.clear();
    bool lineStarted = false;  // bytes of this line were carried from an earlier block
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
        const char* begin = reader.block.data() + reader.next;
        const char* end = reader.block.data() + reader.filled;
        // The LF of a CR LF pair is dropped on the next pass, not when the CR is found, because it
        // may be the first byte of the next block.
        if (reader.skipLineFeed) {
            reader.skipLineFeed = false;
            if (*begin == kLineFeed) {
                ++reader.next;
                continue;
            }
        }
        const char* stop = std::find_if(begin, end, EndsLine);
        if (stop == end) {
            reader.carried.append(begin, end);
            reader.next = reader.filled;
            lineStarted = true;
            continue;
        }
        reader.next = static_cast<std::size_t>(stop - reader.block.data());
        if (*stop == kCtrlZ) {
            reader.atEndOfText = true;
            // Ctrl-Z right after a line end adds no empty line: "a", LF, Ctrl-Z gives just "a".
            if (!lineStarted && stop == begin) {
                return LineStatus::End;
            }
        } else {
            ++reader.next;
            reader.skipLineFeed = *stop == kCarriageReturn;
        }
        if (lineStarted) {
            reader.carried.append(begin, stop);
            line = reader.carried;
        } else {
            line = std::string_view(begin, static_cast<std::size_t>(stop - begin));
        }
        return LineStatus::Line;
    }
    // Reached at the end of the file: a last line without a line end still counts.
    if (lineStarted) {
        line = reader.carried;
        return LineStatus::Line;
    }
    return LineStatus::End;
}

}  // namespace codeglow
