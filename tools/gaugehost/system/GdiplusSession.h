#pragma once
// GDI+ in the Windows host: started once before any module loads (a simulator has it running for
// its gauges) and left running to the end of the process, when the modules are long gone.
#include <windows.h>

namespace gaugehost::os {

class GdiplusSession {
public:
    // Starts GDI+ once; false when it cannot start (then no module can draw either).
    static bool start() noexcept;
    // GDI+'s own PNG encoder.
    static const CLSID& pngEncoder() noexcept;
};

} // namespace gaugehost::os
