// The services the host process exports by name for the modules (they find them with
// dlsym(RTLD_DEFAULT, name)): the SimConnect client functions, the sound library and the virtual
// time and message box of the host contract. Each forwards to the current Host.
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/host/HostCallTimer.h"
#include "tools/gaugehost/host/SimConnectMessages.h"

#include <cstdint>

using gaugehost::callCurrentHost;
using gaugehost::Host;

namespace {

constexpr int32_t failed = gaugehost::simconnect::E_FAIL;

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t SimConnect_Open(void** handle, const char* name, void* window,
                                                               uint32_t userEvent, void* event,
                                                               uint32_t configIndex) {
    (void)window;
    (void)userEvent;
    (void)event;
    (void)configIndex;
    return callCurrentHost(failed, [&](Host& h) { return h.simConnect().open(handle, name); });
}

__attribute__((visibility("default"))) int32_t SimConnect_Close(void* handle) {
    return callCurrentHost(failed, [&](Host& h) { return h.simConnect().close(handle); });
}

__attribute__((visibility("default"))) int32_t
SimConnect_CallDispatch(void* handle, gaugehost::SimConnectDispatch dispatch, void* context) {
    return callCurrentHost(failed,
                           [&](Host& h) { return h.simConnect().callDispatch(handle, dispatch, context); });
}

__attribute__((visibility("default"))) int32_t
SimConnect_SubscribeToFacilities(void* handle, uint32_t listType, uint32_t requestId) {
    return callCurrentHost(
        failed, [&](Host& h) { return h.simConnect().subscribeToFacilities(handle, listType, requestId); });
}

__attribute__((visibility("default"))) int32_t
SimConnect_MapClientEventToSimEvent(void* handle, uint32_t eventId, const char* eventName) {
    return callCurrentHost(
        failed, [&](Host& h) { return h.simConnect().mapClientEventToSimEvent(handle, eventId, eventName); });
}

__attribute__((visibility("default"))) int32_t
SimConnect_AddClientEventToNotificationGroup(void* handle, uint32_t group, uint32_t eventId,
                                             int32_t maskable) {
    return callCurrentHost(failed, [&](Host& h) {
        return h.simConnect().addClientEventToNotificationGroup(handle, group, eventId, maskable);
    });
}

__attribute__((visibility("default"))) int32_t
SimConnect_SetNotificationGroupPriority(void* handle, uint32_t group, uint32_t priority) {
    return callCurrentHost(failed, [&](Host& h) {
        return h.simConnect().setNotificationGroupPriority(handle, group, priority);
    });
}

__attribute__((visibility("default"))) int32_t SimConnect_TransmitClientEvent(void* handle, uint32_t object,
                                                                              uint32_t eventId, uint32_t data,
                                                                              uint32_t group,
                                                                              uint32_t flags) {
    return callCurrentHost(failed, [&](Host& h) {
        return h.simConnect().transmitClientEvent(handle, object, eventId, data, group, flags);
    });
}

__attribute__((visibility("default"))) int32_t S_CreateSoundOgg(int32_t soundId, int32_t loop) {
    return callCurrentHost(0, [&](Host& h) { return h.createSound(soundId, loop); });
}

__attribute__((visibility("default"))) void S_Play(int32_t handle) {
    callCurrentHost(0, [&](Host& h) {
        h.playSound(handle);
        return 0;
    });
}

__attribute__((visibility("default"))) void S_Stop(int32_t handle) {
    callCurrentHost(0, [&](Host& h) {
        h.stopSound(handle);
        return 0;
    });
}

__attribute__((visibility("default"))) int32_t GaugeHost_clockMs(void) {
    return callCurrentHost(0, [](Host& h) { return h.clock().clockMs(); });
}

__attribute__((visibility("default"))) int64_t GaugeHost_performanceCounter(void) {
    return callCurrentHost<int64_t>(0, [](Host& h) { return h.clock().performanceCounter(); });
}

__attribute__((visibility("default"))) int64_t GaugeHost_performanceFrequency(void) {
    return callCurrentHost<int64_t>(gaugehost::VirtualClock::counterFrequency,
                                    [](Host&) { return gaugehost::VirtualClock::counterFrequency; });
}

__attribute__((visibility("default"))) int32_t GaugeHost_messageBox(const char16_t* text,
                                                                    const char16_t* caption, uint32_t type) {
    return callCurrentHost(1, [&](Host& h) { return h.messageBox(text, caption, type); });
}

} // extern "C"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps a small part of its parsed configuration for the life of the process, which
// LeakSanitizer cannot follow; the modules use it through cairo. Weak, as other layers of a
// sanitizer build may define the same.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
