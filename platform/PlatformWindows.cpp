// Windows side of the platform seam: Win32 kernel, user and shell services.
#include "platform/Platform.h"
#include "platform/Resources.h"

#include <shlobj.h>
#include <windows.h>

#include <ctime>
#include <io.h>
#include <string>

namespace platform {
namespace {

// wchar_t has 16 bits on Windows, so the units are the same. The pointer belongs to `text` and
// lasts only as long as that string.
const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

} // namespace

// A null name asks for the executable that started the process, not for the DLL holding this code.
void* findHostSymbol(const char* name) noexcept {
    HMODULE process = GetModuleHandleW(nullptr);
    return process ? reinterpret_cast<void*>(GetProcAddress(process, name)) : nullptr;
}

void* findLibrarySymbol(const char* libraryBaseName, const char* name) noexcept {
    std::string file = std::string(libraryBaseName) + ".dll";
    // A library that is already loaded is used without adding a reference. One loaded here is
    // never released, so the functions found in it stay valid.
    HMODULE library = GetModuleHandleA(file.c_str());
    if (library == nullptr) {
        library = LoadLibraryA(file.c_str());
    }
    return library ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
}

int32_t fallbackClockMs() noexcept {
    // The Windows C run time counts clock() in milliseconds.
    return static_cast<int32_t>(std::clock() * (1000 / CLOCKS_PER_SEC));
}

// The tick unit is not fixed: a difference of two counts becomes seconds only when divided by
// fallbackPerformanceFrequency().
int64_t fallbackPerformanceCounter() noexcept {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

int64_t fallbackPerformanceFrequency() noexcept {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// Blocks the calling thread until the user answers, and returns the pressed button's id, or 0 when
// the box could not be shown.
int32_t fallbackMessageBox(const char16_t* text, const char16_t* caption, uint32_t type) noexcept {
    return MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text),
                       reinterpret_cast<const wchar_t*>(caption), type);
}

// The handle carries no reference, so it goes stale once the module is unloaded.
ModuleHandle loadedModuleByFileName(const char* fileName) noexcept { return GetModuleHandleA(fileName); }

ModuleHandle ownModuleHandle() noexcept {
    HMODULE module = nullptr;
    // The function's own address picks the module, so no file name is needed. The unchanged
    // reference count leaves the host able to unload the module; on failure `module` is null.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModuleHandle), &module);
    return module;
}

std::u16string moduleFilePath(ModuleHandle module) {
    if (module == nullptr) {
        return {};
    }
    constexpr DWORD capacity = 2048;
    wchar_t buffer[capacity];
    DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), buffer, capacity);
    // A path that does not fit is cut off and reported with length 2048, the capacity, so the
    // longest accepted path has 2047 units.
    if (length == 0 || length >= capacity) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

// Read it right after the failing call, since a later system call may overwrite it.
uint32_t lastErrorCode() noexcept { return GetLastError(); }

std::u16string documentsFolder() {
    wchar_t buffer[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, buffer) != S_OK) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

std::u16string currentDirectory() {
    wchar_t buffer[MAX_PATH * 4];
    DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
    // When the buffer is too small, the call returns the size it needs instead of a written
    // length, so a value of 1040 or more means there is no path to read.
    if (length == 0 || length >= MAX_PATH * 4) {
        return {};
    }
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

char16_t pathSeparator() noexcept { return u'\\'; }

std::u16string nativePath(std::u16string path) {
    for (char16_t& c : path) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    return path;
}

bool pathAttributesReadable(const std::u16string& path) noexcept {
    try {
        // The temporary native path lives until the end of the full expression, so the pointer is
        // valid throughout the call. A folder counts as readable too.
        return GetFileAttributesW(wide(nativePath(path))) != INVALID_FILE_ATTRIBUTES;
    } catch (...) {
        return false;
    }
}

std::FILE* openFile(const std::u16string& path, const char* mode) noexcept {
    try {
        // Mode letters are plain ASCII, so widening them one by one is enough.
        std::u16string wideMode(mode, mode + std::char_traits<char>::length(mode));
        std::FILE* file = _wfopen(wide(nativePath(path)), wide(wideMode));
        // An existing file is taken only when it is on a disk: a pipe's or a device's read could wait,
        // or never end.
        if (file != nullptr && mode[0] == 'r' &&
            GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
            // Closing the stream also closes the descriptor and the system handle under it.
            std::fclose(file);
            return nullptr;
        }
        return file;
    } catch (...) {
        return nullptr;
    }
}

std::span<const uint8_t> findResource(ModuleHandle module, int32_t id, ResourceKind kind) noexcept {
    if (module == nullptr) {
        return {};
    }
    auto* handle = static_cast<HMODULE>(module);
    HRSRC info = kind == ResourceKind::Binary
                     ? FindResourceW(handle, MAKEINTRESOURCEW(id), L"BINARY")
                     : FindResourceW(handle, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
    if (info == nullptr) {
        return {};
    }
    // The bytes lie in the module's mapped image: nothing has to be freed, and the span is valid
    // only while the module stays loaded.
    HGLOBAL loaded = LoadResource(handle, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return {};
    }
    return {static_cast<const uint8_t*>(data), static_cast<size_t>(SizeofResource(handle, info))};
}

// Empty here because findResource asks the module's own resource section.
std::span<const ResourceEntry> moduleResources() noexcept { return {}; }

} // namespace platform
