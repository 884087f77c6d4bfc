// Linux side of the platform seam: POSIX, dlfcn and stdio.
#include "platform/Platform.h"
#include "platform/Resources.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {
namespace {

int64_t monotonicNanoseconds() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The millisecond tick counts from the moment the module was loaded, as clock() does in a process.
const int64_t gLoadNanoseconds = monotonicNanoseconds();

std::string baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// "Zarn.dll" is looked for as "Zarn.so" here.
std::string linuxFileName(const char* fileName) {
    std::string name = fileName;
    const std::string dll = ".dll";
    if (name.size() > dll.size() && strcasecmp(name.c_str() + name.size() - dll.size(), dll.c_str()) == 0) {
        name.replace(name.size() - dll.size(), dll.size(), ".so");
    }
    return name;
}

struct ModuleSearch {
    std::string wanted;
    std::string foundPath;
};

int findByFileName(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
        return 0;
    }
    if (strcasecmp(baseName(info->dlpi_name).c_str(), search->wanted.c_str()) == 0) {
        search->foundPath = info->dlpi_name;
        return 1;
    }
    return 0;
}

// The handle of an object that is already loaded, without keeping it loaded: like a Windows module
// handle, it holds no reference, so the host's own dlclose still unloads the module (and runs its
// static destructors, which write the state files).
void* handleWithoutReference(const char* path) noexcept {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle;
}

} // namespace

void* findHostSymbol(const char* name) noexcept { return dlsym(RTLD_DEFAULT, name); }

void* findLibrarySymbol(const char* libraryBaseName, const char* name) noexcept {
    std::string file = std::string("lib") + libraryBaseName + ".so";
    // RTLD_NOLOAD first: use it when the host already loaded it; otherwise try to load it.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library == nullptr) {
        library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (library == nullptr) {
        return nullptr;
    }
    return dlsym(library, name);
}

int32_t fallbackClockMs() noexcept {
    return static_cast<int32_t>((monotonicNanoseconds() - gLoadNanoseconds) / 1000000);
}

int64_t fallbackPerformanceCounter() noexcept { return monotonicNanoseconds(); }
int64_t fallbackPerformanceFrequency() noexcept { return 1000000000; }

int32_t fallbackMessageBox(const char16_t* text, const char16_t* caption, uint32_t) noexcept {
    try {
        std::string line = toUtf8(caption ? caption : u"") + ": " + toUtf8(text ? text : u"") + "\n";
        std::fputs(line.c_str(), stderr);
    } catch (...) {
        return 0;
    }
    return 1;
}

ModuleHandle loadedModuleByFileName(const char* fileName) noexcept {
    try {
        ModuleSearch search{linuxFileName(fileName), {}};
        dl_iterate_phdr(findByFileName, &search);
        if (search.foundPath.empty()) {
            return nullptr;
        }
        return handleWithoutReference(search.foundPath.c_str());
    } catch (...) {
        return nullptr;
    }
}

ModuleHandle ownModuleHandle() noexcept {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownModuleHandle), &info) == 0 || info.dli_fname == nullptr) {
        return nullptr;
    }
    if (void* handle = handleWithoutReference(info.dli_fname)) {
        return handle;
    }
    // Linked into the program itself (a test program, say): the program's own handle.
    return dlopen(nullptr, RTLD_NOW);
}

std::u16string moduleFilePath(ModuleHandle module) {
    if (module == nullptr) {
        return {};
    }
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
        return {};
    }
    std::string path = map->l_name;
    if (path.empty()) {
        char buffer[4096];
        ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (length <= 0) {
            return {};
        }
        path.assign(buffer, static_cast<size_t>(length));
    }
    return fromUtf8(path);
}

uint32_t lastErrorCode() noexcept { return static_cast<uint32_t>(errno); }

std::u16string documentsFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return {};
    }
    return fromUtf8(std::string(home) + "/Documents");
}

std::u16string currentDirectory() {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return {};
    }
    return fromUtf8(buffer);
}

char16_t pathSeparator() noexcept { return u'/'; }

std::u16string nativePath(std::u16string path) {
    for (char16_t& c : path) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    return path;
}

bool pathAttributesReadable(const std::u16string& path) noexcept {
    try {
        struct stat info {};
        return stat(toUtf8(nativePath(path)).c_str(), &info) == 0;
    } catch (...) {
        return false;
    }
}

std::FILE* openFile(const std::u16string& path, const char* mode) noexcept {
    try {
        const std::string native = toUtf8(nativePath(path));
        if (mode[0] != 'r') {
            return std::fopen(native.c_str(), mode);
        }
        // An existing file is opened without waiting (a FIFO's open waits for a writer) and taken only
        // when it is a regular file: a FIFO's or a device's read could wait, or never end.
        const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_RDONLY;
        const int opened = ::open(native.c_str(), access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (opened < 0) {
            return nullptr;
        }
        struct stat info {};
        std::FILE* file = nullptr;
        if (::fstat(opened, &info) == 0 && S_ISREG(info.st_mode)) {
            file = ::fdopen(opened, mode);
        }
        if (file == nullptr) {
            ::close(opened);
        }
        return file;
    } catch (...) {
        return nullptr;
    }
}

// A module without embedded resources (a test program, say) has an empty table; a module's resource
// library provides the real one, which takes precedence over this weak default.
__attribute__((weak)) std::span<const ResourceEntry> moduleResources() noexcept { return {}; }

std::span<const uint8_t> findResource(ModuleHandle module, int32_t id, ResourceKind kind) noexcept {
    // Every copy of a module carries the same resources, so the table linked into this object stands
    // for whichever of our modules the handle names; a null handle finds nothing, as on Windows.
    if (module == nullptr) {
        return {};
    }
    for (const ResourceEntry& entry : moduleResources()) {
        if (entry.id == id && entry.kind == kind) {
            return {entry.data, entry.size};
        }
    }
    return {};
}

} // namespace platform
