#pragma once
// Services the host process provides by name: the SimConnect client, the sound library, virtual time
// and the message box. Each is looked up at first use in the host process, then in its library;
// without either, the documented fallback applies.
#include <cstdint>
#include <string>

namespace host {

using SimConnectDispatch = void (*)(const void* message, uint32_t size, void* context);

struct SimConnectApi {
    int32_t (*open)(void** handle, const char* name, void* window, uint32_t userEvent, void* event,
                    uint32_t configIndex) = nullptr;
    int32_t (*close)(void* handle) = nullptr;
    int32_t (*callDispatch)(void* handle, SimConnectDispatch dispatch, void* context) = nullptr;
    int32_t (*subscribeToFacilities)(void* handle, uint32_t listType, uint32_t requestId) = nullptr;
    int32_t (*mapClientEventToSimEvent)(void* handle, uint32_t eventId, const char* eventName) = nullptr;
    int32_t (*addClientEventToNotificationGroup)(void* handle, uint32_t group, uint32_t eventId,
                                                 int32_t maskable) = nullptr;
    int32_t (*setNotificationGroupPriority)(void* handle, uint32_t group, uint32_t priority) = nullptr;
    int32_t (*transmitClientEvent)(void* handle, uint32_t object, uint32_t eventId, uint32_t data,
                                   uint32_t group, uint32_t flags) = nullptr;

    // True when every function was found (in the host or in the client library).
    bool complete() const noexcept;
};

// The SimConnect functions, resolved once. Incomplete when neither the host nor the library has them;
// then opening counts as failed.
const SimConnectApi& simConnect() noexcept;

// Sound library. Without it, createSoundOgg gives 0 (no sound) and the others do nothing.
int32_t S_CreateSoundOgg(int32_t soundId, int32_t loop) noexcept;
void S_Play(int32_t handle) noexcept;
void S_Stop(int32_t handle) noexcept;

// Time: the host's virtual time when it provides it, else the platform's.
int32_t clockMs() noexcept;
int64_t performanceCounter() noexcept;
int64_t performanceFrequency() noexcept;

// Message box; the answer of the box (1 = OK; -1 or 0 when it could not be shown).
int32_t messageBox(const char16_t* text, const char16_t* caption, uint32_t type) noexcept;

// The documents folder the state files live under: the host's own when it provides one
// (GaugeHost_documentsFolder), else the system's (platform::documentsFolder). Empty when unknown.
std::u16string documentsFolder();

// Whether the host says it may write the gauges' surfaces between draws (GaugeHost_writesSurfaces
// answering non-zero); without the service it only reads them, as the Linux host contract asks.
bool hostWritesSurfaces() noexcept;

// Forgets every resolved function so that the next call looks them up again (tests only).
void resetHostServicesForTesting() noexcept;

} // namespace host
