#pragma once
// The host simulator's door to the operating system: loading modules, the fatal-fault hook, the
// executable's folder, the terminal and the process set-up a simulator does before any module loads.
// One implementation for Linux (dlfcn, POSIX signals) and one for Windows (LoadLibraryW, structured
// exceptions); the rest of the host is the same on both.
#include <string>

namespace gaugehost::os {

// How a loadable module's file name ends here: ".so" or ".dll".
const char* moduleSuffix() noexcept;

// What the simulator has done before it loads a module (Windows: GDI+ running, no error dialogs).
void prepareProcess();

// The folder of the running executable; empty when it cannot be found.
std::string executableFolder();

bool stderrIsTerminal() noexcept;

// A new folder of the process's own in the system's temporary folder, named `prefix` and a unique
// ending; empty when none could be made.
std::string makeTemporaryFolder(const char* prefix);

// Sets one variable of the process environment (for the modules and the libraries they use).
void setEnvironment(const char* name, const std::string& value);

// Loads a module; null with the system's reason in `error` on failure.
void* openModule(const std::string& path, std::string& error);
void* moduleSymbol(void* module, const char* name) noexcept;
void closeModule(void* module) noexcept;
// True while the module file at `path` is still loaded in the process.
bool moduleStillLoaded(const std::string& path) noexcept;
// Gives back one reference a module took on itself when it asked the system for its own handle;
// false when there is none to give back (always on Windows, where such a handle holds no reference).
bool releaseSelfReference(const std::string& path) noexcept;

// A fault that ends the process (invalid memory access, arithmetic error, illegal instruction,
// abort) calls `report` with the fault's name, once; `report` must only use writeError and exitNow.
using FaultReport = void (*)(const char* fault);
void onFatalFault(FaultReport report) noexcept;
// Async-signal-safe: raw bytes to standard error, and the end of the process without clean-up.
void writeError(const char* text) noexcept;
[[noreturn]] void exitNow(int code) noexcept;

} // namespace gaugehost::os
