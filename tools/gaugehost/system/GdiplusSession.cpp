#include "tools/gaugehost/system/GdiplusSession.h"

#include "platform/graphics/GdiplusFlat.h"

namespace gaugehost::os {

bool GdiplusSession::start() noexcept {
    static const bool started = [] {
        gfx::gdiplus::GdiplusStartupInput input{};
        ULONG_PTR token = 0;
        return gfx::gdiplus::GdiplusStartup(&token, &input, nullptr) == 0;
    }();
    return started;
}

const CLSID& GdiplusSession::pngEncoder() noexcept {
    // The class id GDI+ registers its built-in PNG encoder under.
    static const CLSID png = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    return png;
}

} // namespace gaugehost::os
