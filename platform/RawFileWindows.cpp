#include "platform/RawFile.h"

#include <windows.h>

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

} // namespace

RawFile RawFile::openForReading(std::u16string_view path) noexcept {
    const NativePath native(path);
    if (native.text() == nullptr) {
        return {};
    }
    const HANDLE opened = CreateFileW(native.text(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return opened == INVALID_HANDLE_VALUE ? RawFile() : RawFile(valueOf(opened));
}

RawFile RawFile::createForWriting(std::u16string_view path) noexcept {
    const NativePath native(path);
    if (native.text() == nullptr) {
        return {};
    }
    const HANDLE opened = CreateFileW(native.text(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return opened == INVALID_HANDLE_VALUE ? RawFile() : RawFile(valueOf(opened));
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

RawFile::~RawFile() { close(); }

RawFile::RawFile(RawFile&& other) noexcept : handle_(other.handle_) { other.handle_ = NONE; }

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = NONE;
    }
    return *this;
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
