// The DLL entry point stores the instance handle when the process attaches and reports success for every
// reason. Declared here with its plain types, so the module needs no OS header.
#include "illumination/ModuleInstance.h"

namespace illumination {
namespace {

constexpr unsigned long DLL_PROCESS_ATTACH_REASON = 1;

platform::ModuleHandle gInstance = nullptr;

} // namespace

platform::ModuleHandle moduleInstanceHandle() noexcept { return gInstance; }

} // namespace illumination

extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* /*reserved*/) {
    if (reason == illumination::DLL_PROCESS_ATTACH_REASON) {
        illumination::gInstance = instance;
    }
    return 1;
}
