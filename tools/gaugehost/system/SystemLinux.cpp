// Linux side of the host simulator's system seam: dlfcn, POSIX signals, /proc.
#include "tools/gaugehost/system/System.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <unistd.h>

namespace gaugehost::os {
namespace {

FaultReport gReport = nullptr;
volatile sig_atomic_t gReporting = 0;

const char* signalName(int signal) noexcept {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (abort)";
    default:
        return "a fatal signal";
    }
}

void onFatalSignal(int signal) {
    // The same signal does not come back here (see SA_RESETHAND below), but another one can: an
    // abort inside the report of a SIGSEGV ends the process at once instead of reporting again.
    if (gReporting != 0) {
        exitNow(3); // a second fault while reporting the first
    }
    gReporting = 1;
    if (gReport != nullptr) {
        gReport(signalName(signal));
    }
    exitNow(3);
}

} // namespace

const char* moduleSuffix() noexcept { return ".so"; }

void prepareProcess() {}

std::string executableFolder() {
    std::error_code ec;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : executable.parent_path().string();
}

bool stderrIsTerminal() noexcept { return isatty(STDERR_FILENO) == 1; }

std::string makeTemporaryFolder(const char* prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        base = "/tmp";
    }
    // mkdtemp overwrites the six X's in place, so the string must be writable, and it holds the
    // real name afterwards. The folder is new and open to this user only.
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void setEnvironment(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void* openModule(const std::string& path, std::string& error) {
    // RTLD_NOW makes a missing symbol fail here, with a reason, rather than at the first call into
    // the module. RTLD_LOCAL keeps one module's symbols from satisfying another's.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown reason";
    }
    return module;
}

void* moduleSymbol(void* module, const char* name) noexcept { return dlsym(module, name); }

void closeModule(void* module) noexcept { dlclose(module); }

bool moduleStillLoaded(const std::string& path) noexcept {
    // RTLD_NOLOAD loads nothing, but a handle it finds counts as a new reference, which has to be
    // closed again or the check itself would keep the module loaded.
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still == nullptr) {
        return false;
    }
    dlclose(still);
    return true;
}

// Call this after the host has closed its own handle. A module held only by itself has a count of
// 1: the dlopen makes it 2, and the two dlclose calls bring it to 0. With the host's handle still
// open, the second dlclose could use up the host's reference.
bool releaseSelfReference(const std::string& path) noexcept {
    // A handle the module got from dlopen(RTLD_NOLOAD) holds a reference, unlike a Windows one.
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still == nullptr) {
        return false;
    }
    dlclose(still); // the reference this check took
    dlclose(still); // one the module held on itself
    return true;
}

void onFatalFault(FaultReport report) noexcept {
    gReport = report;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        // The signal goes back to its default action on delivery, so the handler cannot be entered
        // again and again by the same fault.
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
}

void writeError(const char* text) noexcept {
    if (text != nullptr) {
        // Plain write, since stdio may take locks or allocate, which a signal handler must not do.
        const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
        (void)ignored;
    }
}

void exitNow(int code) noexcept { _exit(code); }

} // namespace gaugehost::os
