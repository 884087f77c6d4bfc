// Windows side of the host simulator's system seam: LoadLibraryW, structured exceptions, GDI+.
#include "tools/gaugehost/system/GdiplusSession.h"
#include "tools/gaugehost/system/System.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <io.h>

namespace gaugehost::os {
namespace {

FaultReport gReport = nullptr;
// Changed only through InterlockedExchange, as faults can come from several threads at once.
volatile LONG gReporting = 0;

// UTF-8 to UTF-16 in two calls: the first only measures, the second fills. The size is passed
// explicitly, so no terminating null is counted: "é.dll" is 6 bytes and gives 5 wide characters. A
// failed measurement gives an empty string.
std::wstring wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    }
    return out;
}

// System messages end in a full stop and a line break, which are cut so that the code can follow:
// error 126 reads "The specified module could not be found (error 126)" on an English system. A
// code without a message gives "error (error N)".
std::string systemMessage(DWORD code) {
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                  0, buffer, sizeof buffer, nullptr);
    while (length > 0 &&
           (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' || buffer[length - 1] == '.')) {
        --length;
    }
    std::string text(buffer, length);
    return (text.empty() ? "error" : text) + " (error " + std::to_string(code) + ")";
}

const char* exceptionName(DWORD code) noexcept {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "EXCEPTION_ACCESS_VIOLATION (invalid memory access)";
    case EXCEPTION_IN_PAGE_ERROR:
        return "EXCEPTION_IN_PAGE_ERROR";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "EXCEPTION_INT_DIVIDE_BY_ZERO (arithmetic error)";
    case EXCEPTION_INT_OVERFLOW:
        return "EXCEPTION_INT_OVERFLOW (arithmetic error)";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
        return "a floating-point exception (arithmetic error)";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "EXCEPTION_ILLEGAL_INSTRUCTION (illegal instruction)";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "EXCEPTION_PRIV_INSTRUCTION (illegal instruction)";
    case EXCEPTION_STACK_OVERFLOW:
        return "EXCEPTION_STACK_OVERFLOW";
    default:
        return "an unhandled exception";
    }
}

// The exchange returns the old value, so exactly one caller sees 0 and reports. A fault inside the
// report, or one on another thread, finds 1 and ends the process.
[[noreturn]] void reportOnce(const char* fault) noexcept {
    if (InterlockedExchange(&gReporting, 1) != 0) {
        exitNow(3);
    }
    if (gReport != nullptr) {
        gReport(fault);
    }
    exitNow(3);
}

// Does not return to the system's handling, because reportOnce ends the process. Without a record
// the code is 0, which exceptionName calls an unhandled exception.
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* info) {
    reportOnce(exceptionName(
        info != nullptr && info->ExceptionRecord != nullptr ? info->ExceptionRecord->ExceptionCode : 0));
}

// abort() raises a C signal, not a structured exception, so the filter above would not see it.
void onAbort(int) { reportOnce("SIGABRT (abort)"); }

} // namespace

const char* moduleSuffix() noexcept { return ".dll"; }

void prepareProcess() {
    // A simulator shows no system dialog for a missing file or a crash; neither does a run in CI.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // The result can be dropped here: start() keeps it, and writePng and readPng ask for it again.
    GdiplusSession::start();
    // Lines end as on Linux, in the console and in a log a pipe catches alike.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::string executableFolder() {
    // Room for the longest path Windows allows. A name that does not fit is cut and the buffer's
    // size returned, so a length of 32768 means an incomplete path and is refused below.
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 32768);
    if (length == 0 || length >= 32768) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length)).parent_path().string();
}

bool stderrIsTerminal() noexcept { return _isatty(_fileno(stderr)) != 0; }

std::string makeTemporaryFolder(const char* prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        return {};
    }
    // CreateDirectory fails on a name that exists, so the folder made is this process's alone.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Process id, milliseconds since boot and attempt: prefix "gh-" may give
        // "gh-4120-98765-0". The clock may stand still between two tries, but the attempt number
        // still makes the names differ.
        const std::string name = std::string(prefix) + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount64()) + "-" + std::to_string(attempt);
        const std::filesystem::path folder = base / name;
        // Whatever the reason for a failure, the next name is tried; a folder that cannot be
        // written to costs 100 tries and then gives the empty result.
        if (CreateDirectoryW(folder.wstring().c_str(), nullptr) != 0) {
            return folder.string();
        }
    }
    return {};
}

// An empty value removes the variable here, while setenv on Linux keeps it, set to nothing.
void setEnvironment(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

// Pass an absolute path: Windows leaves the altered search order undefined for a relative one.
void* openModule(const std::string& path, std::string& error) {
    // The module's own dependencies are looked for beside it, as the simulator loads its gauges.
    HMODULE module = LoadLibraryExW(wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        error = systemMessage(GetLastError());
    }
    return reinterpret_cast<void*>(module);
}

void* moduleSymbol(void* module, const char* name) noexcept {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeModule(void* module) noexcept { FreeLibrary(static_cast<HMODULE>(module)); }

bool moduleStillLoaded(const std::string& path) noexcept {
    // Widening the path allocates and may throw, which in a noexcept function would end the
    // process. The handle from GetModuleHandleW holds no reference, so there is nothing to give
    // back.
    try {
        return GetModuleHandleW(wide(path).c_str()) != nullptr;
    } catch (...) {
        return false;
    }
}

bool releaseSelfReference(const std::string&) noexcept { return false; }

void onFatalFault(FaultReport report) noexcept {
    gReport = report;
    // The filter is one per process and sees only exceptions that no handler took. A module that
    // sets its own later replaces it.
    SetUnhandledExceptionFilter(&onUnhandledException);
    std::signal(SIGABRT, &onAbort);
}

void writeError(const char* text) noexcept {
    if (text == nullptr) {
        return;
    }
    DWORD written = 0;
    // Straight to the handle, past the C runtime's buffers and locks, which the faulting thread
    // may have left in any state.
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

void exitNow(int code) noexcept {
    // Nothing of a crashed module runs again: no DLL detach, no static destructors.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    // TerminateProcess is not declared as never returning; this call keeps the [[noreturn]]
    // promise.
    _exit(code);
}

} // namespace gaugehost::os
