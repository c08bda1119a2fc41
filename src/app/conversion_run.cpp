#include "app/conversion_run.h"

#include <cstdint>
#include <string>

#include "app/console.h"
#include "app/page_frame.h"
#include "app/page_names.h"
#include "codeglow/highlight_state.h"
#include "codeglow/line_converter.h"
#include "common/page_writer.h"
#include "common/platform.h"
#include "common/source_reader.h"

namespace codeglow {

namespace {

constexpr int kRefused = 1;
constexpr int kReadFailure = 100;
constexpr int kWriteFailure = 101;
constexpr int kUserBreak = 255;

using platform::IoStatus;

int EndWithError(std::string_view message) {
    ConsoleWrite(platform::kConsoleLineEnd);
    ConsoleWrite("ERROR: ");
    ConsoleWrite(message);
    ConsoleWrite(platform::kConsoleLineEnd);
    ConsoleFlush();
    return kRefused;
}

int EndByBreak() {
    ConsoleWrite("^C");
    ConsoleWrite(platform::kConsoleLineEnd);
    ConsoleFlush();
    return kUserBreak;
}

// "Runtime error NNN at NAME." on standard output, after all console text so far.
int EndWithRuntimeError(int number, std::string_view location) {
    ConsoleFlush();
    std::string message = "Runtime error ";
    message += std::to_string(number);
    message += " at ";
    message += location;
    message += '.';
    message += platform::kConsoleLineEnd;
    platform::WriteStandardOutput(message);
    return number;
}

// Ends the run after a failed operation on the named file: a break that made a waiting call
// return, or the numbered failure.
int EndAfterFailure(IoStatus status, int number, std::string_view location) {
    return status == IoStatus::Interrupted ? EndByBreak() : EndWithRuntimeError(number, location);
}

// The counter line, "\rConverting line number: N", its digits raised in place at the end of
// the text: cheaper than formatting the number anew for each of millions of lines.
struct CounterLine {
    static constexpr std::string_view kLabel = "\rConverting line number: ";
    char text[kLabel.size() + 20];
    std::size_t start = sizeof text - kLabel.size() - 1;  ///< where the label begins

    CounterLine() {
        kLabel.copy(text + start, kLabel.size());
        text[sizeof text - 1] = '1';
    }

    std::string_view View() const { return {text + start, sizeof text - start}; }

    void Raise() {
        std::size_t digit = sizeof text - 1;
        while (text[digit] == '9') {
            text[digit--] = '0';
        }
        if (digit == start + kLabel.size() - 1) {  // 99 became 100: one digit more
            --start;
            kLabel.copy(text + start, kLabel.size());
            text[digit] = '1';
        } else {
            ++text[digit];
        }
    }
};

// The open files of a run and the names they were given.
struct RunFiles {
    std::string_view sourceName;
    std::string pageName;
    SourceReader source;
    PageWriter page;
};

int ConvertLines(RunFiles& files) {
    ConsoleWrite(Banner());
    ConsoleWrite(platform::kConsoleLineEnd);
    ConsoleWrite(platform::kConsoleLineEnd);
    AppendPageHead(files.page.text, DisplayNameOf(files.sourceName));

    HighlightState state;
    LinePieces pieces;  // a line longer than the reader's block is converted piece by piece
    std::uint64_t lineNumber = 1;
    CounterLine counter;
    bool lineStarts = true;
    std::string_view piece;
    bool lineEnds = false;
    for (;;) {
        const LineStatus status = ReadLinePiece(files.source, piece, lineEnds);
        if (status == LineStatus::End) {
            break;
        }
        if (status == LineStatus::Interrupted) {
            return EndByBreak();
        }
        if (status == LineStatus::Failed) {
            return EndWithRuntimeError(kReadFailure, files.sourceName);
        }
        if (lineStarts) {
            ConsoleWriteStatus(counter.View());
            if (platform::BreakRequested()) {
                return EndByBreak();
            }
            if (lineNumber > 1) {
                files.page.text += kPageLineEnd;
            }
        }
        if (lineStarts && lineEnds) {
            ConvertLine(piece, state, files.page.text);
        } else {
            ConvertLinePiece(piece, lineEnds, state, pieces, files.page.text);
        }
        if (const IoStatus written = WriteFullChunk(files.page); written != IoStatus::Ok) {
            return EndAfterFailure(written, kWriteFailure, files.pageName);
        }
        lineStarts = lineEnds;
        if (lineEnds) {
            ++lineNumber;
            counter.Raise();
        }
    }
    ConsoleWrite(platform::kConsoleLineEnd);
    AppendPageFoot(files.page.text);

    if (!platform::Close(files.source.file)) {
        return EndWithRuntimeError(kReadFailure, files.sourceName);
    }
    if (const IoStatus written = FlushPage(files.page); written != IoStatus::Ok) {
        return EndAfterFailure(written, kWriteFailure, files.pageName);
    }
    if (!platform::Close(files.page.file)) {
        return EndWithRuntimeError(kWriteFailure, files.pageName);
    }
    ConsoleFlush();
    return platform::BreakRequested() ? EndByBreak() : 0;
}

}  // namespace

int RunConversion(std::span<const std::string_view> arguments) {
    const std::string_view sourceName = arguments[0];
    std::string pageName =
        arguments.size() >= 2 ? std::string(arguments[1]) : OutputNameFor(sourceName);

    // The source is opened first, so a source that cannot be read leaves every page alone.
    platform::File source;
    switch (platform::OpenSource(std::string(sourceName), source)) {
        case IoStatus::Ok:
            break;
        case IoStatus::Interrupted:
            return EndByBreak();
        case IoStatus::Failed:
            return EndWithError(std::string("Unable to open input file: ") +
                                std::string(sourceName));
    }
    platform::File page;
    switch (platform::CreatePage(pageName, source, page)) {
        case platform::PageOpen::Opened:
            break;
        case platform::PageOpen::Interrupted:
            return EndByBreak();
        case platform::PageOpen::SameAsSource:
            return EndWithError("Output file would overwrite the input file!");
        case platform::PageOpen::Failed:
            return EndWithError("Unable to open output file!");
    }
    RunFiles files{sourceName, std::move(pageName), MakeSourceReader(source), MakePageWriter(page)};
    return ConvertLines(files);
}

}  // namespace codeglow
