/*
 * Finds optional host functions by name and forwards each service call to the one found, or else
 * to a platform fallback or a neutral answer. The pointers live in one shared Resolved record,
 * grouped by service, with a flag for each group that marks its search as done. Each service
 * function settles its own group before reading a pointer, so there is no start-up call to make.
 * simConnect() hands out its table as it is and leaves the check of complete() to the caller.
 */
#include "host/HostServices.h"

#include "platform/Platform.h"

#include <cstring>

namespace host {
namespace {

// The host process is asked first, so a function it exports wins over the library's. A null
// libraryBaseName limits the search to the host. The result is null when nothing is found, and the
// type named by the caller must match the real signature, as nothing here checks it.
template <typename Function> Function lookup(const char* name, const char* libraryBaseName) noexcept {
    void* address = platform::findHostSymbol(name);
    if (address == nullptr && libraryBaseName != nullptr) {
        address = platform::findLibrarySymbol(libraryBaseName, name);
    }
    Function function = nullptr;
    // Standard C++ does not promise a cast from an object pointer to a function pointer, so the
    // bytes are copied; this relies on both kinds of pointer having the same size.
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// The done flags tell "not searched yet" from "searched and absent"; a null pointer alone would
// start a new search at each call.
struct Resolved {
    bool simConnectDone = false;
    SimConnectApi simConnect;

    bool soundDone = false;
    int32_t (*createSound)(int32_t, int32_t) = nullptr;
    void (*play)(int32_t) = nullptr;
    void (*stop)(int32_t) = nullptr;

    bool timeDone = false;
    int32_t (*clockMs)() = nullptr;
    int64_t (*counter)() = nullptr;
    int64_t (*frequency)() = nullptr;

    bool documentsDone = false;
    uint32_t (*documentsFolder)(char16_t* buffer, uint32_t capacity) = nullptr;

    bool writesSurfacesDone = false;
    int32_t (*writesSurfaces)() = nullptr;

    bool messageBoxDone = false;
    int32_t (*messageBox)(const char16_t*, const char16_t*, uint32_t) = nullptr;
};

// Created on the first call, so a service can be used even while static objects of other files are
// being constructed.
Resolved& resolved() noexcept {
    static Resolved instance;
    return instance;
}

void resolveSound() noexcept {
    Resolved& r = resolved();
    if (r.soundDone) {
        return;
    }
    r.soundDone = true;
    r.createSound = lookup<decltype(r.createSound)>("S_CreateSoundOgg", "Brelk_Fluxa");
    r.play = lookup<decltype(r.play)>("S_Play", "Brelk_Fluxa");
    r.stop = lookup<decltype(r.stop)>("S_Stop", "Brelk_Fluxa");
}

void resolveTime() noexcept {
    Resolved& r = resolved();
    if (r.timeDone) {
        return;
    }
    r.timeDone = true;
    // No library is named, so only the host can supply these. Each pointer falls back by itself: a
    // host with a clock but no counter gives its own milliseconds beside the platform's counter.
    r.clockMs = lookup<decltype(r.clockMs)>("GaugeHost_clockMs", nullptr);
    r.counter = lookup<decltype(r.counter)>("GaugeHost_performanceCounter", nullptr);
    r.frequency = lookup<decltype(r.frequency)>("GaugeHost_performanceFrequency", nullptr);
}

} // namespace

bool SimConnectApi::complete() const noexcept {
    return open && close && callDispatch && subscribeToFacilities && mapClientEventToSimEvent &&
           addClientEventToNotificationGroup && setNotificationGroupPriority && transmitClientEvent;
}

const SimConnectApi& simConnect() noexcept {
    Resolved& r = resolved();
    if (!r.simConnectDone) {
        r.simConnectDone = true;
        SimConnectApi& api = r.simConnect;
        const char* lib = "SimConnect";
        api.open = lookup<decltype(api.open)>("SimConnect_Open", lib);
        api.close = lookup<decltype(api.close)>("SimConnect_Close", lib);
        api.callDispatch = lookup<decltype(api.callDispatch)>("SimConnect_CallDispatch", lib);
        api.subscribeToFacilities =
            lookup<decltype(api.subscribeToFacilities)>("SimConnect_SubscribeToFacilities", lib);
        api.mapClientEventToSimEvent =
            lookup<decltype(api.mapClientEventToSimEvent)>("SimConnect_MapClientEventToSimEvent", lib);
        api.addClientEventToNotificationGroup = lookup<decltype(api.addClientEventToNotificationGroup)>(
            "SimConnect_AddClientEventToNotificationGroup", lib);
        api.setNotificationGroupPriority = lookup<decltype(api.setNotificationGroupPriority)>(
            "SimConnect_SetNotificationGroupPriority", lib);
        api.transmitClientEvent =
            lookup<decltype(api.transmitClientEvent)>("SimConnect_TransmitClientEvent", lib);
    }
    return r.simConnect;
}

int32_t S_CreateSoundOgg(int32_t soundId, int32_t loop) noexcept {
    resolveSound();
    return resolved().createSound ? resolved().createSound(soundId, loop) : 0;
}

void S_Play(int32_t handle) noexcept {
    resolveSound();
    if (resolved().play) {
        resolved().play(handle);
    }
}

void S_Stop(int32_t handle) noexcept {
    resolveSound();
    if (resolved().stop) {
        resolved().stop(handle);
    }
}

int32_t clockMs() noexcept {
    resolveTime();
    return resolved().clockMs ? resolved().clockMs() : platform::fallbackClockMs();
}

int64_t performanceCounter() noexcept {
    resolveTime();
    return resolved().counter ? resolved().counter() : platform::fallbackPerformanceCounter();
}

int64_t performanceFrequency() noexcept {
    resolveTime();
    return resolved().frequency ? resolved().frequency() : platform::fallbackPerformanceFrequency();
}

int32_t messageBox(const char16_t* text, const char16_t* caption, uint32_t type) noexcept {
    Resolved& r = resolved();
    if (!r.messageBoxDone) {
        r.messageBoxDone = true;
        r.messageBox = lookup<decltype(r.messageBox)>("GaugeHost_messageBox", nullptr);
    }
    return r.messageBox ? r.messageBox(text, caption, type)
                        : platform::fallbackMessageBox(text, caption, type);
}

std::u16string documentsFolder() {
    Resolved& r = resolved();
    if (!r.documentsDone) {
        r.documentsDone = true;
        r.documentsFolder = lookup<decltype(r.documentsFolder)>("GaugeHost_documentsFolder", nullptr);
    }
    // The host gives the folder's length first, then the text; a folder longer than any path the
    // system can open, or one that changed between the two calls, is not taken.
    constexpr uint32_t longestPath = 32767;
    if (r.documentsFolder != nullptr) {
        // The reported length leaves out the terminator, so the second call offers one unit more:
        // 8 units for a folder of 7.
        const uint32_t length = r.documentsFolder(nullptr, 0);
        if (length > 0 && length <= longestPath) {
            std::u16string folder(length + 1, u'\0');
            // Any other length, or a last unit that is no longer zero, drops the host's text and
            // leads to the platform's folder.
            if (r.documentsFolder(folder.data(), length + 1) == length && folder[length] == u'\0') {
                folder.resize(length);
                return folder;
            }
        }
    }
    return platform::documentsFolder();
}

bool hostWritesSurfaces() noexcept {
    Resolved& r = resolved();
    if (!r.writesSurfacesDone) {
        r.writesSurfacesDone = true;
        r.writesSurfaces = lookup<decltype(r.writesSurfaces)>("GaugeHost_writesSurfaces", nullptr);
    }
    // Only the address is kept; the host is asked afresh on each call, so its answer may change
    // while it runs.
    return r.writesSurfaces != nullptr && r.writesSurfaces() != 0;
}

// Clears flags and pointers together. A reference obtained earlier from simConnect() stays valid
// but shows null functions until simConnect() runs again.
void resetHostServicesForTesting() noexcept { resolved() = Resolved{}; }

} // namespace host
