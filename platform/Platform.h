#pragma once
// The only door to the operating system. Module code (host/, avionics/, illumination/) calls these and
// never an OS function; there is one implementation for Linux and one for Windows.
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

using ModuleHandle = void*;

// A function exported by the host process (Linux: the executable's dynamic symbols; Windows: the main
// module's exports), or null.
void* findHostSymbol(const char* name) noexcept;

// A function of a library loaded by its base name ("SimConnect" -> libSimConnect.so / SimConnect.dll).
// The library is loaded at most once per process attempt; null when it or the function is absent.
void* findLibrarySymbol(const char* libraryBaseName, const char* name) noexcept;

// Fallback time sources, used when the host does not provide its own.
int32_t fallbackClockMs() noexcept; // C run-time clock() tick in milliseconds
int64_t fallbackPerformanceCounter() noexcept;
int64_t fallbackPerformanceFrequency() noexcept;

// Fallback message box: Windows MessageBoxW; Linux one line "caption: text" on stderr, answering 1.
int32_t fallbackMessageBox(const char16_t* text, const char16_t* caption, uint32_t type) noexcept;

// The handle of a loaded module whose file name is `fileName` ("Zarn.dll"), compared without regard
// to case. On Linux the ".dll" of the name is read as ".so". Null when no such module is loaded.
ModuleHandle loadedModuleByFileName(const char* fileName) noexcept;

// The module that contains the calling code.
ModuleHandle ownModuleHandle() noexcept;

// Full path of a loaded module's file; empty on failure.
std::u16string moduleFilePath(ModuleHandle module);

// The calling thread's last OS error code (Windows GetLastError, Linux errno), for messages that quote it.
uint32_t lastErrorCode() noexcept;

// The user's documents folder without a trailing separator; empty when unknown.
std::u16string documentsFolder();

// The process's current directory; empty on failure.
std::u16string currentDirectory();

// The native path separator ('\\' on Windows, '/' on Linux).
char16_t pathSeparator() noexcept;

// Turns a path written with either separator into the native form.
std::u16string nativePath(std::u16string path);

// True when the attributes of a file or folder can be read (it exists and is reachable).
bool pathAttributesReadable(const std::u16string& path) noexcept;

// Files with wide paths. A mode that opens an existing file ("r", "rb", "r+b") takes only a regular
// file, without waiting: a folder, a FIFO or a device at the name gives nullptr at once.
std::FILE* openFile(const std::u16string& path, const char* mode) noexcept;
// State files are read and written through RawFile (platform/RawFile.h), which allocates nothing.

// UTF-16 <-> UTF-8 for paths and messages.
std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const std::string& text);

} // namespace platform
