#pragma once
// The illumination module's own instance handle: stored by the DLL entry point on Windows, taken at
// load on Linux. The gauges ask the system for the module's file path with it.
#include "platform/Platform.h"

namespace illumination {

platform::ModuleHandle moduleInstanceHandle() noexcept;

} // namespace illumination
