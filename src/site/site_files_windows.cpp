// The site's file operations on Windows. Below the two tops every file and directory is
// opened by NtCreateFile relative to an open directory handle (OBJECT_ATTRIBUTES'
// RootDirectory), one name at a time and with FILE_OPEN_REPARSE_POINT, so that no symbolic
// link or junction is followed and no path is ever too long; files are renamed and removed
// through their handles.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>

#include "common/platform.h"
#include "site/site_files.h"
#include "site/utf16.h"

namespace codeglow::site {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

constexpr std::string_view kLinkStandsThere = "a symbolic link stands there";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kDirectoryAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kWriteAccess = GENERIC_READ | GENERIC_WRITE | DELETE | SYNCHRONIZE;
constexpr ACCESS_MASK kRemoveAccess = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// The NTSTATUS values told apart here; winternl.h does not name them.
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kPathNotFound = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS kNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kFileIsADirectory = static_cast<NTSTATUS>(0xC00000BA);
// wine renames by absolute Unix paths and answers this where one would pass PATH_MAX (4,096
// bytes); Windows renames by handle at any depth.
constexpr NTSTATUS kWineRenameTooDeep = static_cast<NTSTATUS>(0xC0000024);
// FILETIME counts 100 ns from 1601; the manifest counts nanoseconds from 1970.
constexpr long long kUnixEpochInFileTime = 116444736000000000LL;
// The most UTF-16 units a name may have: what a UNICODE_STRING holds, far above the 255
// that file systems take, so that no name is ever cut.
constexpr std::size_t kLongestName = 0x7FFF;
// How long a run waiting for the site's lock sleeps between two tries.
constexpr DWORD kLockRetryMs = 20;

HANDLE HandleOf(DirectoryHandle directory) {
    return reinterpret_cast<HANDLE>(directory.value);
}

HANDLE HandleOf(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

std::intptr_t ValueOf(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::string Utf8Of(const wchar_t* text, std::size_t length) {
    std::string utf8;
    Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length), utf8);
    return utf8;
}

// The system's words for a Win32 error, without the closing period and line end.
std::string ReasonOf(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length == 0 ? "error " + std::to_string(error) : Utf8Of(text, length);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

std::string ReasonOfStatus(NTSTATUS status) {
    const DWORD error = RtlNtStatusToDosError(status);
    SetLastError(error);
    return ReasonOf(error);
}

// What is wrong with name as the name of a file in a directory, or empty when nothing is.
std::string NameProblem(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return "\"" + std::string(name) + "\" is not the name of a file";
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return "its name holds a control character, which Windows does not allow";
        }
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
            return std::string("its name holds ") + c + ", which Windows does not allow in a name";
        }
    }
    return {};
}

// name as the UTF-16 Windows takes; false, with the reason, when it names no file there.
bool WideNameOf(std::string_view name, std::u16string& wide, std::string& reason) {
    if (std::string problem = NameProblem(name); !problem.empty()) {
        reason = std::move(problem);
        return false;
    }
    if (!Utf16FromUtf8(name, wide)) {
        reason = "its name is not valid UTF-8";
        return false;
    }
    if (wide.size() > kLongestName) {
        reason = "its name is longer than Windows allows";
        return false;
    }
    return true;
}

// Opens name relative to the directory parent with NtCreateFile, always for synchronous
// I/O and with every sharing allowed.
NTSTATUS OpenRelative(HANDLE parent, const std::u16string& name, ACCESS_MASK access,
                      ULONG disposition, ULONG options, HANDLE& handle) {
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(Wide(name));
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    // Case-insensitive, as Windows' own functions look names up.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io{};
    handle = nullptr;
    return NtCreateFile(&handle, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                        kShareAll, disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

bool IsMissing(NTSTATUS status) {
    return status == kNameNotFound || status == kPathNotFound;
}

// Symbolic links, junctions and the other name surrogates lead elsewhere; wine shows a
// Unix link to a directory with no tag at all. Other reparse points (compressed, cloud or
// deduplicated files) hold their own data and are files like any other.
bool IsLinkAttribute(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (tag == 0 || IsReparseTagNameSurrogate(tag));
}

// What the open handle is; a handle opened with FILE_OPEN_REPARSE_POINT may be a link.
EntryKind KindOfHandle(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
        return EntryKind::Missing;
    }
    if (IsLinkAttribute(info.FileAttributes, info.ReparseTag)) {
        return EntryKind::Link;
    }
    return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory
                                                                 : EntryKind::File;
}

std::int64_t NanosecondsOf(LARGE_INTEGER fileTime) {
    return (fileTime.QuadPart - kUnixEpochInFileTime) * 100;
}

// Marks the open file for removal; it goes when its last handle is closed.
bool MarkForRemoval(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Opens the existing file name of directory itself, a link not followed; refuses a link.
bool OpenExistingFile(HANDLE directory, const std::u16string& name, ACCESS_MASK access,
                      HANDLE& handle, std::string& reason) {
    const NTSTATUS status = OpenRelative(directory, name, access, FILE_OPEN,
                                         FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, handle);
    if (!NT_SUCCESS(status)) {
        reason = ReasonOfStatus(status);
        return false;
    }
    if (KindOfHandle(handle) == EntryKind::Link) {
        CloseHandle(handle);
        reason = kLinkStandsThere;
        return false;
    }
    return true;
}

// Creates the file name of directory, or opens the one there unless it is a link; created
// says which.
bool CreateOrOpenFile(HANDLE directory, const std::u16string& name, ACCESS_MASK access,
                      HANDLE& handle, bool& created, std::string& reason) {
    const NTSTATUS status = OpenRelative(directory, name, access, FILE_CREATE,
                                         FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, handle);
    created = NT_SUCCESS(status);
    if (created) {
        return true;
    }
    if (status != kNameCollision) {
        reason = ReasonOfStatus(status);
        return false;
    }
    return OpenExistingFile(directory, name, access, handle, reason);
}

// Renames the open file to name in directory, replacing what stood there. Straight to
// NtSetInformationFile: kernel32's wrapper makes the name absolute first, which would leave
// RootDirectory unused.
NTSTATUS RenameInto(HANDLE file, HANDLE directory, const std::u16string& name) {
    // FILE_RENAME_INFO ends in the name's units.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = directory;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), rename->FileNameLength);
    IO_STATUS_BLOCK io{};
    return NtSetInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()),
                                FileRenameInformation);
}

// Copies the whole of the open file from into the file name of directory, made or emptied
// first and never through a link.
bool CopyInto(HANDLE from, HANDLE directory, const std::u16string& name, std::string& reason) {
    HANDLE to = nullptr;
    bool created = false;
    if (!CreateOrOpenFile(directory, name, kWriteAccess, to, created, reason)) {
        return false;
    }
    FILE_END_OF_FILE_INFO empty{};
    LARGE_INTEGER start{};
    bool copied = SetFileInformationByHandle(to, FileEndOfFileInfo, &empty, sizeof empty) &&
                  SetFilePointerEx(from, start, nullptr, FILE_BEGIN);
    std::vector<char> chunk(256 * 1024);
    for (DWORD count = 0; copied;) {
        copied = ReadFile(from, chunk.data(), static_cast<DWORD>(chunk.size()), &count, nullptr);
        if (!copied || count == 0) {
            break;
        }
        copied = platform::WriteAll(platform::File{static_cast<long long>(ValueOf(to))},
                                    chunk.data(), count) == platform::IoStatus::Ok;
    }
    if (!copied) {
        reason = ReasonOf(GetLastError());
    }
    return CloseHandle(to) && copied;
}

// Opens the part name of parent as a directory, following no link; with create, makes it
// first when it is missing.
bool OpenPart(HANDLE parent, const std::u16string& name, bool create, HANDLE& directory,
              std::string& reason) {
    const NTSTATUS status =
        OpenRelative(parent, name, kDirectoryAccess, create ? FILE_OPEN_IF : FILE_OPEN,
                     FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, directory);
    if (NT_SUCCESS(status)) {
        if (KindOfHandle(directory) != EntryKind::Link) {
            return true;
        }
        CloseHandle(directory);
        reason = kLinkStandsThere;
        return false;
    }
    HANDLE entry = nullptr;
    if (status == kNotADirectory &&
        NT_SUCCESS(OpenRelative(parent, name, FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_OPEN,
                                FILE_OPEN_REPARSE_POINT, entry))) {
        const bool link = KindOfHandle(entry) == EntryKind::Link;
        CloseHandle(entry);
        if (link) {
            reason = kLinkStandsThere;
            return false;
        }
    }
    reason = ReasonOfStatus(status);
    return false;
}

// Reads the open file whole into bytes, and closes it; anything but a file on a disk (a
// pipe, a device) is refused without waiting for it.
bool ReadOpenFile(HANDLE file, std::vector<char>& bytes, std::string& reason) {
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        reason = "not a regular file";
        CloseHandle(file);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() + 64 * 1024);  // the file grew since its size was read
        }
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1 << 30));
        DWORD count = 0;
        if (!ReadFile(file, bytes.data() + filled, wanted, &count, nullptr)) {
            reason = ReasonOf(GetLastError());
            CloseHandle(file);
            return false;
        }
        if (count == 0) {
            break;
        }
        filled += count;
    }
    bytes.resize(filled);
    CloseHandle(file);
    return true;
}

// path, a path the user gave, as Windows' long form (\\?\C:\..., \\?\UNC\server\share\...),
// which no MAX_PATH limits; "/" and "\" both separate, a relative path starts from the
// current directory.
bool FullPathOf(const std::string& path, std::u16string& full, std::string& reason) {
    std::u16string given;
    if (!Utf16FromUtf8(path, given)) {
        reason = "the path is not valid UTF-8";
        return false;
    }
    const DWORD length = GetFullPathNameW(Wide(given), 0, nullptr, nullptr);
    std::u16string absolute(length, u'\0');
    const DWORD written =
        length == 0 ? 0
                    : GetFullPathNameW(Wide(given), length,
                                       reinterpret_cast<wchar_t*>(absolute.data()), nullptr);
    if (written == 0 || written >= length) {
        reason = ReasonOf(GetLastError());
        return false;
    }
    absolute.resize(written);
    if (absolute.starts_with(u"\\\\?\\") || absolute.starts_with(u"\\\\.\\")) {
        full = absolute;
    } else if (absolute.starts_with(u"\\\\")) {
        full = u"\\\\?\\UNC\\" + absolute.substr(2);
    } else {
        full = u"\\\\?\\" + absolute;
    }
    return true;
}

// The length of the root of a long-form path: "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t RootLengthOf(const std::u16string& full) {
    if (full.starts_with(u"\\\\?\\UNC\\")) {
        const std::size_t server = full.find(u'\\', 8);
        const std::size_t share =
            server == std::u16string::npos ? server : full.find(u'\\', server + 1);
        return share == std::u16string::npos ? full.size() : share + 1;
    }
    return std::min<std::size_t>(full.size(), 7);
}

bool IsDirectoryWide(const std::u16string& full) {
    const DWORD attributes = GetFileAttributesW(Wide(full));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeDirectoriesWide(const std::u16string& full, std::string& reason) {
    if (CreateDirectoryW(Wide(full), nullptr) || IsDirectoryWide(full)) {
        return true;
    }
    const DWORD error = GetLastError();
    const std::size_t slash = full.find_last_of(u'\\');
    if (error != ERROR_PATH_NOT_FOUND || slash == std::u16string::npos ||
        slash < RootLengthOf(full)) {
        reason = ReasonOf(error);
        return false;
    }
    if (!MakeDirectoriesWide(full.substr(0, slash), reason)) {
        return false;
    }
    if (CreateDirectoryW(Wide(full), nullptr) || IsDirectoryWide(full)) {
        return true;
    }
    reason = ReasonOf(GetLastError());
    return false;
}

// The path the user gave, opened as a directory or a file, links followed.
HANDLE OpenUserPath(const std::string& path, ACCESS_MASK access, std::string& reason) {
    std::u16string full;
    if (!FullPathOf(path, full, reason)) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE handle = CreateFileW(Wide(full), access, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = ReasonOf(GetLastError());
    }
    return handle;
}

// What a link found in a listing leads to, with its file's size and modification time.
void FollowLink(HANDLE directory, const std::u16string& name, DirectoryEntry& entry) {
    HANDLE target = nullptr;
    if (!NT_SUCCESS(OpenRelative(directory, name, FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_OPEN, 0,
                                 target))) {
        return;  // it dangles
    }
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (GetFileInformationByHandleEx(target, FileBasicInfo, &basic, sizeof basic) &&
        GetFileInformationByHandleEx(target, FileStandardInfo, &standard, sizeof standard)) {
        entry.linkTarget = standard.Directory ? EntryKind::Directory : EntryKind::File;
        entry.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
        entry.modifiedNs = NanosecondsOf(basic.LastWriteTime);
    }
    CloseHandle(target);
}

// Adds the entries of one block of a listing to entries.
void AddListed(HANDLE directory, const char* block, std::vector<DirectoryEntry>& entries) {
    for (;;) {
        const auto* found = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(block);
        const std::u16string name(reinterpret_cast<const char16_t*>(found->FileName),
                                  found->FileNameLength / sizeof(wchar_t));
        if (name != u"." && name != u"..") {
            DirectoryEntry entry;
            const bool whole = Utf8FromUtf16(name, entry.name);
            if (!whole) {
                entry.kind = EntryKind::Unnamed;
            } else if (IsLinkAttribute(found->FileAttributes, found->EaSize)) {
                // For a reparse point the listing gives its tag in place of the EA size.
                entry.kind = EntryKind::Link;
                FollowLink(directory, name, entry);
            } else if ((found->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                entry.kind = EntryKind::Directory;
            } else {
                entry.kind = EntryKind::File;
                entry.size = static_cast<std::uint64_t>(found->EndOfFile.QuadPart);
                entry.modifiedNs = NanosecondsOf(found->LastWriteTime);
            }
            entries.push_back(std::move(entry));
        }
        if (found->NextEntryOffset == 0) {
            return;
        }
        block += found->NextEntryOffset;
    }
}

}  // namespace

bool IsOpen(DirectoryHandle directory) {
    return directory.value != -1 && directory.value != 0;
}

void CloseDirectory(DirectoryHandle& directory) {
    if (IsOpen(directory)) {
        CloseHandle(HandleOf(directory));
        directory.value = -1;
    }
}

bool OpenDirectoryAt(const std::string& path, DirectoryHandle& directory, std::string& reason) {
    const HANDLE handle = OpenUserPath(path, kDirectoryAccess, reason);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(handle);
        reason = ReasonOf(ERROR_DIRECTORY);
        return false;
    }
    directory.value = ValueOf(handle);
    return true;
}

bool IsDirectoryPath(const std::string& path) {
    std::u16string full;
    std::string reason;
    return FullPathOf(path, full, reason) && IsDirectoryWide(full);
}

bool MakeDirectories(const std::string& path, std::string& reason) {
    if (path.empty()) {
        return true;
    }
    std::u16string full;
    if (!FullPathOf(path, full, reason)) {
        return false;
    }
    while (full.size() > RootLengthOf(full) && full.back() == u'\\') {
        full.pop_back();
    }
    return MakeDirectoriesWide(full, reason);
}

std::string RealNameOf(const std::string& path) {
    std::string reason;
    const HANDLE handle = OpenUserPath(path, FILE_READ_ATTRIBUTES, reason);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::u16string real(MAX_PATH, u'\0');
    DWORD length = 0;
    for (;;) {
        length = GetFinalPathNameByHandleW(handle, reinterpret_cast<wchar_t*>(real.data()),
                                           static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED);
        if (length < real.size()) {
            break;
        }
        real.resize(length + 1);  // the length needed, its terminator included
    }
    CloseHandle(handle);
    real.resize(length);
    std::string name;
    Utf8FromUtf16(std::u16string_view(real).substr(real.find_last_of(u'\\') + 1), name);
    return name;
}

std::string CaseFolded(std::string_view path) {
    std::u16string wide;
    if (!Utf16FromUtf8(path, wide) || wide.empty()) {
        return std::string(path);
    }
    std::u16string upper(wide.size(), u'\0');
    const int length =
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, Wide(wide),
                      static_cast<int>(wide.size()), reinterpret_cast<wchar_t*>(upper.data()),
                      static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length <= 0) {
        return std::string(path);
    }
    upper.resize(static_cast<std::size_t>(length));
    std::string folded;
    Utf8FromUtf16(upper, folded);
    return folded;
}

bool IdentityOf(DirectoryHandle directory, DirectoryIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(HandleOf(directory), &info)) {
        return false;
    }
    identity = {info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

bool OpenBelow(DirectoryHandle top, std::string_view relative, bool create,
               DirectoryHandle& directory, std::string& reason) {
    HANDLE current = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), HandleOf(top), GetCurrentProcess(), &current, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
        reason = ReasonOf(GetLastError());
        return false;
    }
    std::u16string name;
    // Every part, an empty one after a last "/" too, is a name or the path is refused.
    std::size_t start = 0;
    while (!relative.empty() && start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        HANDLE next = nullptr;
        const bool opened = WideNameOf(relative.substr(start, slash - start), name, reason) &&
                            OpenPart(current, name, create, next, reason);
        CloseHandle(current);
        if (!opened) {
            const std::string shown(relative.substr(0, slash));
            reason = reason == kLinkStandsThere ? shown + " is a symbolic link; not followed"
                                                : shown + ": " + reason;
            return false;
        }
        current = next;
        start = slash + 1;
    }
    directory.value = ValueOf(current);
    return true;
}

EntryKind KindOf(DirectoryHandle directory, std::string_view name) {
    std::u16string wide;
    std::string reason;
    HANDLE entry = nullptr;
    if (!WideNameOf(name, wide, reason) ||
        !NT_SUCCESS(OpenRelative(HandleOf(directory), wide, FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_OPEN, FILE_OPEN_REPARSE_POINT, entry))) {
        return EntryKind::Missing;
    }
    const EntryKind kind = KindOfHandle(entry);
    CloseHandle(entry);
    return kind;
}

bool ListDirectory(DirectoryHandle directory, bool details, std::vector<DirectoryEntry>& entries,
                   std::string& reason) {
    (void)details;  // the listing itself gives each file's size and time
    entries.clear();
    // In 64-bit words, as the entries' fields are aligned.
    std::vector<std::uint64_t> block(8 * 1024);
    const DWORD size = static_cast<DWORD>(block.size() * sizeof block[0]);
    const char* start = reinterpret_cast<const char*>(block.data());
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(HandleOf(directory), kind, block.data(), size)) {
        AddListed(HandleOf(directory), start, entries);
        kind = FileIdBothDirectoryInfo;
    }
    const DWORD error = GetLastError();
    // A directory without even "." and ".." (a drive's root) lists nothing at all.
    const bool empty = error == ERROR_FILE_NOT_FOUND && kind == FileIdBothDirectoryRestartInfo;
    if (error != ERROR_NO_MORE_FILES && !empty) {
        reason = ReasonOf(error);
        return false;
    }
    return true;
}

bool ReadWholeFile(DirectoryHandle directory, std::string_view name, std::vector<char>& bytes,
                   std::string& reason) {
    std::u16string wide;
    if (!WideNameOf(name, wide, reason)) {
        return false;
    }
    HANDLE file = nullptr;
    const NTSTATUS status = OpenRelative(HandleOf(directory), wide, GENERIC_READ | SYNCHRONIZE,
                                         FILE_OPEN, FILE_NON_DIRECTORY_FILE, file);
    if (!NT_SUCCESS(status)) {
        reason = status == kFileIsADirectory ? "is a directory" : ReasonOfStatus(status);
        return false;
    }
    return ReadOpenFile(file, bytes, reason);
}

bool ReadFileBelow(DirectoryHandle top, std::string_view relative, std::vector<char>& bytes,
                   std::string& reason) {
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos) {
        return ReadWholeFile(top, relative, bytes, reason);
    }
    DirectoryHandle directory;
    const bool read = OpenBelow(top, relative.substr(0, slash), false, directory, reason) &&
                      ReadWholeFile(directory, relative.substr(slash + 1), bytes, reason);
    CloseDirectory(directory);
    return read;
}

bool BeginFile(DirectoryHandle directory, std::string_view name, PendingFile& file,
               std::string& reason) {
    file.directory = directory;
    file.finalName.assign(name);
    file.temporaryName = TemporaryNameFor(name);
    std::u16string wide;
    HANDLE handle = nullptr;
    bool created = false;
    if (!WideNameOf(file.temporaryName, wide, reason) ||
        !CreateOrOpenFile(HandleOf(directory), wide, kWriteAccess, handle, created, reason)) {
        return false;
    }
    FILE_END_OF_FILE_INFO empty{};
    if (!created && !SetFileInformationByHandle(handle, FileEndOfFileInfo, &empty, sizeof empty)) {
        reason = ReasonOf(GetLastError());
        CloseHandle(handle);
        return false;
    }
    file.file = ValueOf(handle);
    return true;
}

bool CommitFile(PendingFile& file, std::string& reason) {
    const HANDLE handle = HandleOf(file.file);
    file.file = -1;
    std::u16string wide;
    if (!WideNameOf(file.finalName, wide, reason)) {
        MarkForRemoval(handle);
        CloseHandle(handle);
        return false;
    }
    const NTSTATUS status = RenameInto(handle, HandleOf(file.directory), wide);
    if (status == kWineRenameTooDeep) {
        // Where wine cannot rename, the file is copied into place. A copy cut short leaves
        // a half page, as a rename never does, but the journal still lists it as pending,
        // so the next run writes it again.
        const bool copied = CopyInto(handle, HandleOf(file.directory), wide, reason);
        MarkForRemoval(handle);
        CloseHandle(handle);
        return copied;
    }
    if (!NT_SUCCESS(status)) {
        reason = ReasonOfStatus(status);
        MarkForRemoval(handle);
        CloseHandle(handle);
        return false;
    }
    if (!CloseHandle(handle)) {
        reason = ReasonOf(GetLastError());
        return false;
    }
    return true;
}

void AbandonFile(PendingFile& file) {
    if (file.file != -1) {
        const HANDLE handle = HandleOf(file.file);
        file.file = -1;
        MarkForRemoval(handle);
        CloseHandle(handle);
        return;
    }
    std::string reason;
    RemoveFile(file.directory, file.temporaryName, reason);
}

bool RemoveFile(DirectoryHandle directory, std::string_view name, std::string& reason) {
    std::u16string wide;
    if (!WideNameOf(name, wide, reason)) {
        return false;
    }
    HANDLE handle = nullptr;
    const NTSTATUS status = OpenRelative(HandleOf(directory), wide, kRemoveAccess, FILE_OPEN,
                                         FILE_OPEN_REPARSE_POINT, handle);
    if (IsMissing(status)) {
        return true;
    }
    if (!NT_SUCCESS(status)) {
        reason = ReasonOfStatus(status);
        return false;
    }
    // A link goes itself; a directory is not a file to remove.
    const bool directoryThere = KindOfHandle(handle) == EntryKind::Directory;
    const bool removed = !directoryThere && MarkForRemoval(handle);
    if (!removed) {
        reason = directoryThere ? "is a directory" : ReasonOf(GetLastError());
    }
    CloseHandle(handle);
    return removed;
}

bool RemoveEmptyDirectory(DirectoryHandle directory, std::string_view name) {
    std::u16string wide;
    std::string reason;
    HANDLE handle = nullptr;
    if (!WideNameOf(name, wide, reason) ||
        !NT_SUCCESS(OpenRelative(HandleOf(directory), wide, kRemoveAccess, FILE_OPEN,
                                 FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, handle))) {
        return false;
    }
    // Windows refuses to mark a directory that still holds something.
    const bool removed = KindOfHandle(handle) == EntryKind::Directory && MarkForRemoval(handle);
    CloseHandle(handle);
    return removed;
}

LockResult TryLock(DirectoryHandle directory, std::string_view name, FileLock& lock,
                   std::string& reason) {
    std::u16string wide;
    HANDLE handle = nullptr;
    if (!WideNameOf(name, wide, reason) ||
        !CreateOrOpenFile(HandleOf(directory), wide, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE,
                          handle, lock.created, reason)) {
        return LockResult::Failed;
    }
    lock.file = ValueOf(handle);
    OVERLAPPED first{};  // the range's start: the first byte
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) {
        return LockResult::Taken;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION) {
        return LockResult::Busy;
    }
    reason = ReasonOf(error);
    Unlock(lock);
    return LockResult::Failed;
}

bool WaitForLock(FileLock& lock, std::string& reason) {
    // Tried again and again rather than waited for in one call, which Ctrl-C could not end
    // (and which wine does not finish for a lock another process holds).
    for (;;) {
        OVERLAPPED first{};
        if (LockFileEx(HandleOf(lock.file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                       1, 0, &first)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION) {
            reason = ReasonOf(error);
            return false;
        }
        if (platform::BreakRequested()) {
            reason = "stopped";
            return false;
        }
        Sleep(kLockRetryMs);
    }
}

void Unlock(FileLock& lock) {
    if (lock.file != -1) {
        CloseHandle(HandleOf(lock.file));  // which lets go of the lock
        lock.file = -1;
    }
}

void UseOwnFileTable() {}

void ClearHostError() {
    SetLastError(ERROR_SUCCESS);
}

std::string HostErrorReason(std::string_view otherwise) {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? std::string(otherwise) : ReasonOf(error);
}

}  // namespace codeglow::site
