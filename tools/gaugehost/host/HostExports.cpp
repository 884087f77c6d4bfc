// The services the host process exports by name for the modules (they find them with
// dlsym(RTLD_DEFAULT, name) on Linux, GetProcAddress on the main module on Windows): the SimConnect
// client functions, the sound library, the virtual time, the message box and the documents folder
// of the host contract. Each forwards to the current Host or to the run's sandbox.
#include "platform/Platform.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/host/HostCallTimer.h"
#include "tools/gaugehost/host/SimConnectMessages.h"
#include "tools/gaugehost/outputs/Sandbox.h"
#include "tools/gaugehost/system/ServiceExport.h"

#include <algorithm>
#include <cstdint>
#include <string>

using gaugehost::callCurrentHost;
using gaugehost::Host;

namespace {

constexpr int32_t failed = gaugehost::simconnect::E_FAIL;

} // namespace

GAUGEHOST_SERVICE int32_t SimConnect_Open(void** handle, const char* name, void* window, uint32_t userEvent,
                                          void* event, uint32_t configIndex) {
    (void)window;
    (void)userEvent;
    (void)event;
    (void)configIndex;
    return callCurrentHost(failed, [&](Host& h) { return h.simConnect().open(handle, name); });
}

GAUGEHOST_SERVICE int32_t SimConnect_Close(void* handle) {
    return callCurrentHost(failed, [&](Host& h) { return h.simConnect().close(handle); });
}

GAUGEHOST_SERVICE int32_t SimConnect_CallDispatch(void* handle, gaugehost::SimConnectDispatch dispatch,
                                                  void* context) {
    return callCurrentHost(failed,
                           [&](Host& h) { return h.simConnect().callDispatch(handle, dispatch, context); });
}

GAUGEHOST_SERVICE int32_t SimConnect_SubscribeToFacilities(void* handle, uint32_t listType,
                                                           uint32_t requestId) {
    return callCurrentHost(
        failed, [&](Host& h) { return h.simConnect().subscribeToFacilities(handle, listType, requestId); });
}

GAUGEHOST_SERVICE int32_t SimConnect_MapClientEventToSimEvent(void* handle, uint32_t eventId,
                                                              const char* eventName) {
    return callCurrentHost(
        failed, [&](Host& h) { return h.simConnect().mapClientEventToSimEvent(handle, eventId, eventName); });
}

GAUGEHOST_SERVICE int32_t SimConnect_AddClientEventToNotificationGroup(void* handle, uint32_t group,
                                                                       uint32_t eventId, int32_t maskable) {
    return callCurrentHost(failed, [&](Host& h) {
        return h.simConnect().addClientEventToNotificationGroup(handle, group, eventId, maskable);
    });
}

GAUGEHOST_SERVICE int32_t SimConnect_SetNotificationGroupPriority(void* handle, uint32_t group,
                                                                  uint32_t priority) {
    return callCurrentHost(failed, [&](Host& h) {
        return h.simConnect().setNotificationGroupPriority(handle, group, priority);
    });
}

GAUGEHOST_SERVICE int32_t SimConnect_TransmitClientEvent(void* handle, uint32_t object, uint32_t eventId,
                                                         uint32_t data, uint32_t group, uint32_t flags) {
    return callCurrentHost(failed, [&](Host& h) {
        return h.simConnect().transmitClientEvent(handle, object, eventId, data, group, flags);
    });
}

GAUGEHOST_SERVICE int32_t S_CreateSoundOgg(int32_t soundId, int32_t loop) {
    return callCurrentHost(0, [&](Host& h) { return h.createSound(soundId, loop); });
}

GAUGEHOST_SERVICE void S_Play(int32_t handle) {
    callCurrentHost(0, [&](Host& h) {
        h.playSound(handle);
        return 0;
    });
}

GAUGEHOST_SERVICE void S_Stop(int32_t handle) {
    callCurrentHost(0, [&](Host& h) {
        h.stopSound(handle);
        return 0;
    });
}

GAUGEHOST_SERVICE int32_t GaugeHost_clockMs(void) {
    return callCurrentHost(0, [](Host& h) { return h.clock().clockMs(); });
}

GAUGEHOST_SERVICE int64_t GaugeHost_performanceCounter(void) {
    return callCurrentHost<int64_t>(0, [](Host& h) { return h.clock().performanceCounter(); });
}

GAUGEHOST_SERVICE int64_t GaugeHost_performanceFrequency(void) {
    return callCurrentHost<int64_t>(gaugehost::VirtualClock::counterFrequency,
                                    [](Host&) { return gaugehost::VirtualClock::counterFrequency; });
}

GAUGEHOST_SERVICE int32_t GaugeHost_messageBox(const char16_t* text, const char16_t* caption, uint32_t type) {
    return callCurrentHost(1, [&](Host& h) { return h.messageBox(text, caption, type); });
}

// The run's documents folder (<out>/home/Documents) in UTF-16 with the system's separators, so that
// the modules' state files stay in the run's sandbox; 0 (the module falls back to the system's
// folder) when no run prepared one. Returns the folder's length; the text and its terminator are
// written only when `capacity` holds them both.
GAUGEHOST_SERVICE uint32_t GaugeHost_documentsFolder(char16_t* buffer, uint32_t capacity) {
    if (!gaugehost::Sandbox::documentsPrepared()) {
        return 0;
    }
    try {
        const std::u16string folder =
            platform::nativePath(platform::fromUtf8(gaugehost::Sandbox::documentsFolder()));
        const auto length = static_cast<uint32_t>(folder.size());
        if (buffer != nullptr && capacity > length) {
            std::copy(folder.begin(), folder.end(), buffer);
            buffer[length] = u'\0';
        }
        return length;
    } catch (...) {
        return 0;
    }
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps a small part of its parsed configuration for the life of the process, which
// LeakSanitizer cannot follow; the modules use it through cairo. Weak, as other layers of a
// sanitizer build may define the same.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
