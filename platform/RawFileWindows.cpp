#include "platform/RawFile.h"

#include <windows.h>

#include <bcrypt.h>

namespace platform {
namespace {

// A path in the form the wide Win32 calls take: '\' separators, ending in a zero.
class NativePath {
public:
    explicit NativePath(std::u16string_view path) noexcept {
        if (path.size() > RawFile::MAX_PATH_UNITS) {
            return;
        }
        for (size_t i = 0; i < path.size(); ++i) {
            if (path[i] == 0) {
                return; // a zero would end the path early
            }
            units_[i] = path[i] == u'/' ? L'\\' : static_cast<wchar_t>(path[i]);
        }
        units_[path.size()] = L'\0';
        valid_ = true;
    }
    const wchar_t* text() const noexcept { return valid_ ? units_ : nullptr; }

private:
    wchar_t units_[RawFile::MAX_PATH_UNITS + 1] = {};
    bool valid_ = false;
};

HANDLE handleOf(intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

intptr_t valueOf(HANDLE handle) noexcept { return reinterpret_cast<intptr_t>(handle); }

// Reads and writes go in pieces that a DWORD count can carry.
constexpr size_t MAX_PIECE = 1u << 30;

// A named pipe that the path leads to may act on behalf of whoever opens it; anonymous
// impersonation leaves it nothing to act with.
constexpr DWORD NO_IMPERSONATION = SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS;

// Only a file on a disk is read or written: a pipe's or a device's read can wait, or never end.
bool isDiskFile(HANDLE handle) noexcept {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

RawFile RawFile::openForReading(std::u16string_view path) noexcept {
    const NativePath native(path);
    if (native.text() == nullptr) {
        return {};
    }
    const HANDLE opened =
        CreateFileW(native.text(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | NO_IMPERSONATION, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return {};
    }
    if (!isDiskFile(opened)) {
        CloseHandle(opened);
        return {};
    }
    return RawFile(valueOf(opened));
}

RawFile RawFile::createNew(std::u16string_view path, bool& nameTaken) noexcept {
    nameTaken = false;
    const NativePath native(path);
    if (native.text() == nullptr) {
        return {};
    }
    // CREATE_NEW fails on any existing name, and with FILE_FLAG_OPEN_REPARSE_POINT a link at the name is
    // the name itself, never the place it leads to.
    const HANDLE opened =
        CreateFileW(native.text(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | NO_IMPERSONATION, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return {};
    }
    if (!isDiskFile(opened)) {
        // A device name ("NUL", "COM1") opens the device, which no one created here: left as it is.
        CloseHandle(opened);
        return {};
    }
    return RawFile(valueOf(opened));
}

uint64_t RawFile::randomBits() noexcept {
    uint64_t bits = 0;
    if (BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits,
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        return bits;
    }
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    return mixedBits(GetCurrentProcessId(), static_cast<uint64_t>(ticks.QuadPart));
}

bool RawFile::replace(std::u16string_view source, std::u16string_view target) noexcept {
    const NativePath from(source);
    const NativePath to(target);
    return from.text() != nullptr && to.text() != nullptr &&
           MoveFileExW(from.text(), to.text(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RawFile::remove(std::u16string_view path) noexcept {
    const NativePath native(path);
    return native.text() != nullptr && DeleteFileW(native.text()) != 0;
}

long RawFile::read(std::span<std::byte> buffer) noexcept {
    if (!isOpen()) {
        return -1;
    }
    size_t got = 0;
    while (got < buffer.size()) {
        const auto piece =
            static_cast<DWORD>(buffer.size() - got < MAX_PIECE ? buffer.size() - got : MAX_PIECE);
        DWORD n = 0;
        if (ReadFile(handleOf(handle_), buffer.data() + got, piece, &n, nullptr) == 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    return static_cast<long>(got);
}

bool RawFile::write(std::span<const std::byte> bytes) noexcept {
    if (!isOpen()) {
        return false;
    }
    size_t put = 0;
    while (put < bytes.size()) {
        const auto piece =
            static_cast<DWORD>(bytes.size() - put < MAX_PIECE ? bytes.size() - put : MAX_PIECE);
        DWORD n = 0;
        if (WriteFile(handleOf(handle_), bytes.data() + put, piece, &n, nullptr) == 0 || n == 0) {
            return false;
        }
        put += n;
    }
    return true;
}

bool RawFile::flushToDisk() noexcept { return isOpen() && FlushFileBuffers(handleOf(handle_)) != 0; }

bool RawFile::close() noexcept {
    if (!isOpen()) {
        return false;
    }
    const BOOL closed = CloseHandle(handleOf(handle_));
    handle_ = NONE;
    return closed != 0;
}

} // namespace platform
