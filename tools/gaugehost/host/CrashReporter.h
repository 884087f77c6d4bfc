#pragma once
// When a module crashes inside one of the host's calls, the host cannot go on; it reports which
// module, gauge and call it was in (and the frame) on standard error and ends with exit code 3,
// instead of leaving a bare "Segmentation fault".
#include "tools/gaugehost/host/CallContext.h"

#include <cstdint>

namespace gaugehost {

class CrashReporter {
public:
    static void install() noexcept;
    // The call the host is about to make into a module; texts must stay valid while inside.
    static void enter(const char* module, const char* gauge, const char* call, int service) noexcept;
    static void leave() noexcept;
    static void setFrame(int64_t frame) noexcept;
    // The module (file name) the host is calling into now, or null between calls. Inline: the host
    // asks at every named-variable call from a module.
    static const char* currentModule() noexcept { return CallContext::module(); }
};

// Marks one call into a module for the crash report.
class ModuleCall {
public:
    ModuleCall(const char* module, const char* gauge, const char* call, int service = -1) noexcept {
        CrashReporter::enter(module, gauge, call, service);
    }
    ~ModuleCall() { CrashReporter::leave(); }
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;
};

} // namespace gaugehost
