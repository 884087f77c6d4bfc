// What a repaint costs in the drawing layer: one LCD text field, one label, the background blit,
// a clock face composed through a colour matrix, a small arrow.
#include "avionics/display/NamedFont.h"
#include "avionics/display/ResourceFont.h"
#include "avionics/display/Surface.h"
#include "avionics/display/TextGauge.h"
#include "platform/GaugeHostDC.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr gfx::Argb PANEL = 0xFF040000;
constexpr gfx::Argb LIT = 0xFFDB1200;

// The handle is the address of a function-local static, so every call returns the same non-null
// pointer; the value of marker is never read.
platform::ModuleHandle programHandle() {
    static int marker = 0;
    return &marker;
}

// Members are destroyed in reverse order: surface_ goes before the dc_ and pixels_ it was created
// over, so keep this declaration order.
class HostSurface {
public:
    HostSurface() : pixels_(1024 * 447) {
        // The stride is in bytes: 1024 pixels of 4 bytes make 4096 per row, and 447 rows fill
        // pixels_ exactly.
        dc_ = {platform::GAUGE_HOST_DC_MAGIC, 1024, 447, 1024 * 4, pixels_.data()};
        avionics::createSurface(surface_, &dc_);
    }
    gfx::Graphics& graphics() { return *surface_; }

private:
    std::vector<uint32_t> pixels_;
    platform::GaugeHostDC dc_{};
    std::unique_ptr<gfx::Graphics> surface_;
};

void lcdText(benchmark::State& state) {
    HostSurface surface;
    // Declared before field, so the face outlives the font built from its family.
    const avionics::ResourceFont face(programHandle(), 4105);
    avionics::TextGauge field;
    field.setup(LIT, gfx::PointF{100.0f, 10.0f}, std::make_unique<gfx::Font>(face.family(), 46.0f));
    field.setText(std::u16string_view(u"121.500"));
    for (auto _ : state) {
        field.draw(surface.graphics());
    }
}
BENCHMARK(lcdText);

void labelText(benchmark::State& state) {
    HostSurface surface;
    avionics::TextGauge field;
    field.setup(LIT, gfx::PointF{100.0f, 10.0f}, avionics::namedFont(u"Arial", 16.0f));
    field.setText(std::u16string_view(u"T\nR"));
    for (auto _ : state) {
        field.draw(surface.graphics());
    }
}
BENCHMARK(labelText);

void backgroundBlit(benchmark::State& state) {
    HostSurface surface;
    gfx::Bitmap background(programHandle(), 4104);
    {
        // The inner scope ends render before the bitmap it draws on is turned into a cached copy.
        gfx::Graphics render(background);
        render.clear(PANEL);
    }
    const gfx::CachedBitmap cached(background, surface.graphics());
    for (auto _ : state) {
        // The clear is inside the loop, so the figure is clear plus blit.
        surface.graphics().clear(PANEL);
        surface.graphics().drawCachedBitmap(cached, 0, 0);
    }
}
BENCHMARK(backgroundBlit);

void clockFaceComposition(benchmark::State& state) {
    const gfx::Bitmap face(programHandle(), 4111);
    const gfx::Bitmap glow(programHandle(), 4112);
    // Drawing goes to a clone, which leaves face unchanged as the source of every iteration.
    std::unique_ptr<gfx::Bitmap> work = face.clone();
    gfx::Graphics graphics(*work);
    avionics::applyStandardSettings(graphics);
    gfx::ImageAttributes backlight;
    backlight.setColourMatrix(gfx::ColourMatrix::alphaScale(0.45f));
    const gfx::RectF area{0.0f, 0.0f, 280.0f, 184.0f};
    for (auto _ : state) {
        // The face goes down first and without the matrix; only the glow drawn over it takes
        // backlight.
        graphics.drawImage(face, area);
        graphics.drawImage(glow, area, 0.0f, 0.0f, 280.0f, 184.0f, &backlight);
    }
}
BENCHMARK(clockFaceComposition);

void arrow(benchmark::State& state) {
    HostSurface surface;
    const gfx::SolidBrush brush(LIT);
    // An upward arrow 24 wide and 6 high: apex at x 754, midway between 742 and 766.
    const gfx::PointF triangle[] = {{754.0f, 125.0f}, {766.0f, 131.0f}, {742.0f, 131.0f}};
    for (auto _ : state) {
        surface.graphics().fillPolygon(brush, triangle, 3);
    }
}
BENCHMARK(arrow);

} // namespace

BENCHMARK_MAIN();
