#include <windows.h>

#include <cstdint>

#include "common/platform.h"

namespace codeglow::platform {

const std::string_view kConsoleLineEnd = "\r\n";

namespace {

volatile LONG breakRequested = 0;
HANDLE mainThread = nullptr;

HANDLE HandleOf(const File& file) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(file.handle));
}

long long HandleValue(HANDLE handle) {
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(handle));
}

void WriteIgnoringFailure(DWORD stream, std::string_view text) {
    const HANDLE handle = GetStdHandle(stream);
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0) {
            return;
        }
        text.remove_prefix(written);
    }
}

// Ctrl-C and Ctrl-Break arrive on a thread of their own: the first sets the flag and ends a
// read or write the main thread waits in; a second ends the process at once.
BOOL WINAPI OnBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    if (InterlockedExchange(&breakRequested, 1) != 0) {
        WriteIgnoringFailure(STD_ERROR_HANDLE, "^C\r\n");
        ExitProcess(255);
    }
    if (mainThread != nullptr) {
        CancelSynchronousIo(mainThread);
    }
    return TRUE;
}

// Two handles name one file when its volume and index agree, also through a link.
bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

IoStatus OpenSource(const std::string& name, File& file) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened.
    const HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return BreakRequested() ? IoStatus::Interrupted : IoStatus::Failed;
    }
    file.handle = HandleValue(handle);
    return IoStatus::Ok;
}

PageOpen CreatePage(const std::string& name, const File& source, File& page) {
    // Checked before the open too, so a read-only source is refused as the source.
    const HANDLE existing = CreateFileA(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        const bool same = SameFile(existing, HandleOf(source));
        CloseHandle(existing);
        if (same) {
            return PageOpen::SameAsSource;
        }
    }
    // Opened without truncating, so the check after the open can still refuse the source.
    const HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return BreakRequested() ? PageOpen::Interrupted : PageOpen::Failed;
    }
    if (SameFile(handle, HandleOf(source))) {
        CloseHandle(handle);
        return PageOpen::SameAsSource;
    }
    // Devices such as NUL cannot be truncated and need not be.
    if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
        CloseHandle(handle);
        return PageOpen::Failed;
    }
    page.handle = HandleValue(handle);
    return PageOpen::Opened;
}

ReadResult Read(const File& file, char* buffer, std::size_t size) {
    DWORD count = 0;
    if (ReadFile(HandleOf(file), buffer, static_cast<DWORD>(size), &count, nullptr)) {
        return {count, IoStatus::Ok};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
        return {0, IoStatus::Ok};  // the writing end of a pipe closed: the end of the text
    }
    return {0, BreakRequested() ? IoStatus::Interrupted : IoStatus::Failed};
}

IoStatus WriteAll(const File& file, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(HandleOf(file), data, static_cast<DWORD>(size), &written, nullptr)) {
            return BreakRequested() ? IoStatus::Interrupted : IoStatus::Failed;
        }
        if (written == 0) {
            return IoStatus::Failed;
        }
        data += written;
        size -= written;
    }
    return IoStatus::Ok;
}

bool Close(File& file) {
    const HANDLE handle = HandleOf(file);
    file.handle = -1;
    return CloseHandle(handle) != 0;
}

bool ConsoleIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void WriteToConsole(std::string_view text) {
    WriteIgnoringFailure(STD_ERROR_HANDLE, text);
}

void WriteStandardOutput(std::string_view text) {
    WriteIgnoringFailure(STD_OUTPUT_HANDLE, text);
}

void InstallBreakHandling() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(OnBreak, TRUE);
    // The usage screen's frame is UTF-8; the console shows it as such. codeglow-site's
    // progress line clears itself with ESC [K, which the console then reads as asked.
    if (ConsoleIsTerminal()) {
        SetConsoleOutputCP(CP_UTF8);
        const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        if (GetConsoleMode(console, &mode)) {
            SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
    }
}

void ReleaseFreeMemory() {}

bool BreakRequested() {
    return breakRequested != 0;
}

}  // namespace codeglow::platform
