#include "avionics/autopilot/ClockDisplay.h"

#include "avionics/display/NamedFont.h"
#include "host/Numeric.h"

#include <algorithm>
#include <iterator>

namespace avionics {
namespace {

// "FSXBusVoltage" above this powers the clock.
constexpr double MAIN_BUS_ON_ABOVE = 8.0;
// The knobs count in 32 steps; the backlight never reaches full strength.
constexpr double KNOB_STEP = 0.03125;
constexpr double BACKLIGHT_SHARE = 0.9;
// The lightmap grey is formed for glareshield readings up to this (a grey of 254 at the top).
constexpr int32_t GREY_KNOB_MAX = 127;
constexpr gfx::Argb TRANSPARENT_BLACK = 0x00000000;
constexpr gfx::Argb OPAQUE_BLACK = 0xFF000000;

// The separator line's height: half the face, truncated.
constexpr int32_t SEPARATOR_Y = ClockDisplay::HEIGHT / 2;

int32_t truncatedKnob(const host::NamedVariable& knob) noexcept { return host::truncToInt32(knob.get()); }

} // namespace

ClockDisplay::ClockDisplay() = default;
ClockDisplay::~ClockDisplay() = default;

void ClockDisplay::build(float originX, float originY, const gfx::FontFamily& clockFamily, float fontSize) {
    clock_.bind();

    const float x = originX;
    const float y = originY;
    auto lcdFont = [&] {
        return std::make_unique<gfx::Font>(clockFamily, fontSize, gfx::FontStyle::Bold, gfx::Unit::Pixel);
    };
    fields_[TopField].setup(TEXT_COLOUR, {x + 240.0f, y + 15.0f}, lcdFont());
    fields_[BottomField].setup(TEXT_COLOUR, {x + 275.0f, y + 96.0f}, lcdFont());
    fields_[TopField].format.setAlignment(gfx::StringAlignment::Far);
    fields_[BottomField].format.setAlignment(gfx::StringAlignment::Far);
    fields_[BottomField].format.setTrimming(gfx::StringTrimming::None);
    fields_[UtField].setup(TEXT_COLOUR, {x + 30.0f, y + 100.0f}, namedFont(u"Tahoma", 20.0f));
    fields_[LtField].setup(TEXT_COLOUR, {x + 65.0f, y + 100.0f}, namedFont(u"Tahoma", 20.0f));
    fields_[FtField].setup(TEXT_COLOUR, {x + 30.0f, y + 140.0f}, namedFont(u"Tahoma", 20.0f));
    fields_[EtField].setup(TEXT_COLOUR, {x + 65.0f, y + 140.0f}, namedFont(u"Tahoma", 20.0f));
    fields_[UtField].setText(u"UT");
    fields_[LtField].setText(u"LT");
    fields_[FtField].setText(u"FT");
    fields_[EtField].setText(u"ET");

    // Each arrow points up at the label above it.
    auto arrow = [&](float tipX, float tipY) {
        return Arrow{gfx::PointF{x + tipX, y + tipY}, gfx::PointF{x + tipX + 12.0f, y + tipY + 6.0f},
                     gfx::PointF{x + tipX - 12.0f, y + tipY + 6.0f}};
    };
    arrows_[Clock803::UT] = arrow(28.0f, 124.0f);
    arrows_[Clock803::LT] = arrow(63.0f, 124.0f);
    arrows_[Clock803::FT] = arrow(28.0f, 164.0f);
    arrows_[Clock803::ET] = arrow(63.0f, 164.0f);

    originX_ = host::truncToInt32(originX);
    originY_ = host::truncToInt32(originY);
    placement_ = {static_cast<float>(originX_), static_cast<float>(originY_), static_cast<float>(WIDTH),
                  static_cast<float>(HEIGHT)};
    setTextColour(TEXT_COLOUR);
    separatorPen_.setWidth(4.0f);

    panelKnob_.registerName("PanelLightKnob");
    glareshieldKnob_.registerName("GlareshieldLightKnob");
}

void ClockDisplay::loadBackground(platform::ModuleHandle module, gfx::Bitmap& background) {
    panelComposer_.reset(); // the contexts go before the faces they draw on
    lightmapComposer_.reset();
    face_ = std::make_unique<gfx::Bitmap>(module, FACE_RESOURCE);
    glow_ = std::make_unique<gfx::Bitmap>(module, GLOW_RESOURCE);
    lit_ = std::make_unique<gfx::Bitmap>(module, LIT_RESOURCE);
    // The face's 185 rows fitted to the glow's 184 (the last row kept): the same at every composition,
    // so fitted once here rather than at every knob step.
    fittedFace_ = face_->clone();
    {
        gfx::Graphics fitting(*fittedFace_);
        fitting.drawImage(*face_, glowRect());
    }
    panelFace_ = face_->clone();
    lightmapFace_ = face_->clone();
    panelComposer_ = std::make_unique<gfx::Graphics>(*panelFace_);
    lightmapComposer_ = std::make_unique<gfx::Graphics>(*lightmapFace_);
    // The faces changed: copies made from the old ones are made again at their next draw.
    cachedPanelFace_.reset();
    cachedLightmapFace_.reset();

    {
        gfx::Graphics graphics(background);
        graphics.drawImage(*face_, placement_);
    }
    compose();
}

// ---- the lit faces ----

float ClockDisplay::backlightFactor(double panelKnob) noexcept {
    return static_cast<float>(host::truncToInt32(panelKnob) * KNOB_STEP * BACKLIGHT_SHARE);
}

float ClockDisplay::floodFactor(double glareshieldKnob) noexcept {
    return static_cast<float>(host::truncToInt32(glareshieldKnob) * KNOB_STEP);
}

gfx::Argb ClockDisplay::lightmapTextColour(double glareshieldKnob) noexcept {
    // Level 2n in each channel. Readings outside the knob's range are held to its ends, so that a grey
    // never carries into the next channel (or into alpha).
    const auto level =
        static_cast<gfx::Argb>(std::clamp(host::truncToInt32(glareshieldKnob), 0, GREY_KNOB_MAX));
    return OPAQUE_BLACK | (level * 0x020202u);
}

bool ClockDisplay::knobsChanged() const noexcept {
    return truncatedKnob(panelKnob_) != composedPanelKnob_ ||
           truncatedKnob(glareshieldKnob_) != composedGlareshieldKnob_;
}

void ClockDisplay::compose() {
    composedPanelKnob_ = truncatedKnob(panelKnob_);
    composedGlareshieldKnob_ = truncatedKnob(glareshieldKnob_);
    backlight_.setColourMatrix(gfx::ColourMatrix::alphaScale(backlightFactor(panelKnob_.get())));
    floodLight_.setColourMatrix(gfx::ColourMatrix::alphaScale(floodFactor(glareshieldKnob_.get())));
    if (!fittedFace_ || !glow_ || !lit_ || !panelComposer_ || !lightmapComposer_) {
        return; // not loaded yet
    }
    const gfx::RectF glow = glowRect();
    // The unlit face with the backlight glow over it.
    panelComposer_->drawImage(*fittedFace_, gfx::RectF{0.0f, 0.0f, static_cast<float>(fittedFace_->width()),
                                                       static_cast<float>(fittedFace_->height())});
    panelComposer_->drawImage(*glow_, glow, 0.0f, 0.0f, glow.width, glow.height, &backlight_);
    // Black where no light falls, the flood-lit face, and the backlight glow over it.
    lightmapComposer_->clear(OPAQUE_BLACK);
    lightmapComposer_->drawImage(*lit_, glow, 0.0f, 0.0f, glow.width, glow.height, &floodLight_);
    lightmapComposer_->drawImage(*glow_, glow, 0.0f, 0.0f, glow.width, glow.height, &backlight_);
    lightmapDirty_ = true;
}

gfx::RectF ClockDisplay::glowRect() const {
    return {0.0f, 0.0f, static_cast<float>(glow_->width()), static_cast<float>(glow_->height())};
}

// ---- frame ----

void ClockDisplay::update(int32_t now) {
    clock_.update(now);
    fields_[TopField].show(clock_.topLine());
    fields_[BottomField].show(clock_.bottomLine());
}

bool ClockDisplay::powered() const noexcept { return clock_.busVolts() > MAIN_BUS_ON_ABOVE; }

void ClockDisplay::draw(gfx::Graphics& graphics) {
    if (!powered()) {
        return; // the background's unlit face shows
    }
    bool rebuild = false;
    if (knobsChanged()) {
        compose();
        rebuild = true;
    }
    if (panelFace_) {
        drawCachedFace(graphics, *panelFace_, cachedPanelFace_, rebuild);
    }
    setTextColour(TEXT_COLOUR);
    drawLiveDisplay(graphics);
}

void ClockDisplay::drawLightmap(gfx::Graphics& graphics) {
    if (!powered()) {
        graphics.clear(TRANSPARENT_BLACK);
        return;
    }
    if (lightmapFace_) {
        drawCachedFace(graphics, *lightmapFace_, cachedLightmapFace_, lightmapDirty_);
        lightmapDirty_ = false;
    }
    setTextColour(lightmapTextColour(glareshieldKnob_.get()));
    drawLiveDisplay(graphics);
}

void ClockDisplay::cacheFace(gfx::Graphics& graphics, bool lightmap) {
    const std::unique_ptr<gfx::Bitmap>& face = lightmap ? lightmapFace_ : panelFace_;
    if (face) {
        (lightmap ? cachedLightmapFace_ : cachedPanelFace_) =
            std::make_unique<gfx::CachedBitmap>(*face, graphics);
    }
}

void ClockDisplay::drawCachedFace(gfx::Graphics& graphics, const gfx::Bitmap& face,
                                  std::unique_ptr<gfx::CachedBitmap>& cached, bool rebuild) {
    if (!cached) {
        cached = std::make_unique<gfx::CachedBitmap>(face, graphics);
    } else if (rebuild) {
        cached->refresh(face, graphics); // in the copy's own memory
    }
    if (graphics.drawCachedBitmap(*cached, originX_, originY_) == gfx::Status::Ok) {
        return;
    }
    // Made for another surface (the host gave the gauge a new one): made again, drawn once more.
    cached = std::make_unique<gfx::CachedBitmap>(face, graphics);
    graphics.drawCachedBitmap(*cached, originX_, originY_);
}

void ClockDisplay::setTextColour(gfx::Argb colour) {
    for (TextGauge& field : fields_) {
        field.colour = colour;
        field.brush.setColour(colour);
    }
    separatorPen_.setColour(colour);
    arrowBrush_.setColour(colour);
}

void ClockDisplay::drawLiveDisplay(gfx::Graphics& graphics) {
    // Only the clock's digits are drawn without grid fitting; every other device keeps it.
    graphics.setTextRenderingHint(gfx::TextRenderingHint::AntiAlias);
    const auto x = static_cast<float>(originX_);
    const auto y = static_cast<float>(originY_ + SEPARATOR_Y);
    graphics.drawLine(separatorPen_, {x, y}, {x + static_cast<float>(WIDTH), y});
    for (TextGauge& field : fields_) {
        field.draw(graphics);
    }
    const Arrow& selected = arrows_[static_cast<size_t>(clock_.mode()) % arrows_.size()];
    graphics.fillPolygon(arrowBrush_, selected.data(), static_cast<int32_t>(selected.size()));
    if (clock_.testDisplay()) {
        drawTestTexts(graphics);
    }
    graphics.setTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
}

void ClockDisplay::drawTestTexts(gfx::Graphics& graphics) {
    for (const Arrow& arrow : arrows_) {
        graphics.fillPolygon(arrowBrush_, arrow.data(), static_cast<int32_t>(arrow.size()));
    }
    // Every segment lit: the two lines drawn once more with all eights over the live texts.
    const auto drawWith = [&](TextGauge& field, std::u16string_view eights) {
        char16_t shown[TextGauge::TEXT_CAPACITY];
        std::copy(std::begin(field.text), std::end(field.text), std::begin(shown));
        field.setText(eights);
        field.draw(graphics);
        std::copy(std::begin(shown), std::end(shown), std::begin(field.text));
    };
    drawWith(fields_[TopField], u"88.88");
    drawWith(fields_[BottomField], u"88:88");
}

} // namespace avionics
