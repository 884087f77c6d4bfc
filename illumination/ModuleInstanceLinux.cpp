// Linux has no DLL entry point: the handle of the shared object holding this code is taken while it
// loads, before the host calls anything.
#include "illumination/ModuleInstance.h"

namespace illumination {
namespace {

const platform::ModuleHandle gInstance = platform::ownModuleHandle();

} // namespace

platform::ModuleHandle moduleInstanceHandle() noexcept { return gInstance; }

} // namespace illumination
