#include "avionics/radios/Dme.h"

#include "avionics/core/InputMonitor.h"
#include "avionics/core/SimEventBridge.h"
#include "avionics/core/StateFile.h"
#include "avionics/display/LcdFields.h"
#include "avionics/display/NamedFont.h"
#include "avionics/radios/RadioText.h"
#include "host/Numeric.h"

#include <cmath>
#include <memory>

namespace avionics {
namespace {

// Where the nine fields sit, from the indicator's origin: the distance, second and third windows, the
// distance's decimal point, then the labels "NM", "MHZ", "KT", "RMT", "MIN" below the windows.
constexpr FieldOffset LAYOUT[Dme::FIELD_COUNT] = {
    {80.0f, 4.0f},   {145.0f, 4.0f},  {280.0f, 4.0f},  {96.0f, 4.0f},   {55.0f, 55.0f},
    {220.0f, 55.0f}, {170.0f, 55.0f}, {120.0f, 55.0f}, {272.0f, 55.0f},
};
constexpr float LABEL_SIZE = 16.0f;

// FREQ shows the own frequency in the windows that GS/T and RMT fill with speed and minutes; the same
// number reads differently in each, so the format is part of the key.
enum class WindowFormat : uint8_t { Distance, Speed, Minutes, Megahertz, Hundredths };

} // namespace

Dme::Dme() = default;

Dme::~Dme() {
    // A DME that was never built has read no file: saving its defaults would overwrite the pilot's
    // stored frequency.
    if (statePath_.empty()) {
        return;
    }
    try {
        own_.save(statePath_);
    } catch (...) {
        // Out of memory at unload: the old file stays.
    }
}

void Dme::build(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize) {
    bind();
    createDisplay(originX, originY, lcdFamily, fontSize);
    powerOn();
}

void Dme::bind() {
    distance_.bind("NAV DME", "nmiles", 1);
    speed_.bind("NAV DMESPEED", "knots", 1);
    power_.registerName("kn62OnOff");
    function_.registerName("kn62Function");
    pull_.registerName("Kn62InnerKnobPull");
    navFrequency_.bind("NAV ACTIVE FREQUENCY", "Hz", 1);
    mode_ = host::truncToInt32(function_.get());

    InputMonitor& monitor = InputMonitor::instance();
    monitor.watch(this, "kn62Function", FunctionSwitch, false);
    monitor.watch(this, "Kn62InnerKnob", InnerKnob, false);
    monitor.watch(this, "Kn62OuterKnob", OuterKnob, false);
    monitor.watch(this, "Kn62InnerKnobPull", InnerKnobPull, false);
    monitor.watch(this, "kn62OnOff", PowerSwitch, false);

    statePath_ = StateFile::path(std::string_view(STATE_FILE_NAME));
    own_.load(statePath_);
    // The knob's position wins over the file: pushed in, the frequency is on a .x5 step.
    if (pull_.get() <= host::SWITCH_ON_ABOVE && own_.hundredths % 10 == 0) {
        own_.hundredths += 5;
    }
    computer_.bind(SimEventBridge::instance().stations());
    if (mode_ == Rmt) {
        retuneNav();
    } else {
        retuneOwn();
    }
}

void Dme::createDisplay(float originX, float originY, const gfx::FontFamily& lcdFamily, float fontSize) {
    auto place = [&](Field field) { return placeAt(originX, originY, LAYOUT[field]); };
    for (Field window : {DistanceField, SecondField, ThirdField, PointField}) {
        fields_[window].setup(LIT_COLOUR, place(window), lcdFont(lcdFamily, fontSize));
    }
    for (Field label : {NmField, MhzField, KtField, RmtField, MinField}) {
        fields_[label].setup(LIT_COLOUR, place(label), namedFont(u"Arial", LABEL_SIZE));
    }
    // Every field centred on its x but the second window, which starts there.
    fields_[SecondField].format.setAlignment(gfx::StringAlignment::Near);
    fields_[PointField].setText(u".");
    fields_[NmField].setText(u"NM");
    fields_[MhzField].setText(u"MHZ");
    fields_[KtField].setText(u"KT");
    fields_[RmtField].setText(u"RMT");
    fields_[MinField].setText(u"MIN");
}

// ---- power ----

void Dme::powerOn() {
    lit_ = false;
    powerTimer_.startNow();
}

// ---- tuning ----

void Dme::retuneOwn() noexcept { computer_.retune(own_.hertz()); }

void Dme::retuneNav() noexcept { computer_.retune(host::truncToInt32(navFrequency_.read())); }

void Dme::functionSwitch(double value) {
    const int32_t oldMode = mode_;
    mode_ = host::truncToInt32(value);
    if (mode_ == Freq) {
        pull(innerKnobPulled());
    }
    if (oldMode != Rmt && mode_ == Rmt) {
        retuneNav();
    } else {
        retuneOwn();
    }
}

void Dme::pull(bool pulled) {
    if (mode_ == Freq && own_.applyPull(pulled)) {
        retuneOwn();
    }
}

void Dme::onInputChanged(int32_t listenerId, double newValue, double oldValue) {
    const bool rising = newValue > oldValue;
    switch (listenerId) {
    case FunctionSwitch:
        functionSwitch(newValue);
        break;
    case OuterKnob:
        if (lit_ && mode_ == Freq) {
            own_.stepMhz(rising);
            retuneOwn();
        }
        break;
    case InnerKnob:
        if (lit_ && mode_ == Freq) {
            own_.stepTenth(rising);
            retuneOwn();
        }
        break;
    case InnerKnobPull:
        pull(rising);
        break;
    case PowerSwitch:
        if (rising) {
            powerTimer_.startNow();
        } else {
            lit_ = false;
        }
        break;
    default:
        break;
    }
}

// ---- frame ----

void Dme::update(int32_t now) {
    if (powerTimer_.expired(now)) {
        powerTimer_.stop();
        if (power_.switchedOn()) {
            lit_ = true;
        }
    }
    computer_.tick(now);
    updateTexts();
    fields_[DistanceField].show(distanceText_);
    fields_[SecondField].show(speedText_);
    fields_[ThirdField].show(minutesText_);
}

void Dme::updateTexts() {
    // RMT shows the host's NAV 1 DME; the other positions the own-frequency computer (a switch value
    // that is none of the three reads like GS/T, the computer being tuned to the own frequency then).
    double distance = 0.0;
    int32_t knots = 0;
    if (mode_ == Rmt) {
        distance = distance_.read();
        knots = host::truncToInt32(speed_.read());
    } else if (mode_ == Freq) {
        distance = computer_.slantDistance();
        const int32_t mhz = own_.mhz;
        const int32_t hundredths = own_.hundredths;
        speedText_.show(FormatKey(WindowFormat::Megahertz, mhz),
                        [mhz](DmeFormat::Window& out) { DmeFormat::megahertz(mhz, out); });
        minutesText_.show(FormatKey(WindowFormat::Hundredths, hundredths),
                          [hundredths](DmeFormat::Window& out) { DmeFormat::hundredths(hundredths, out); });
    } else {
        distance = computer_.slantDistance();
        knots = host::truncToInt32(std::fabs(computer_.closureSpeed()));
    }
    // The decimal point goes with the distance's text: kept while the text is.
    distanceText_.show(FormatKey(WindowFormat::Distance, distance),
                       [&](DmeFormat::Window& out) { pointOn_ = DmeFormat::distance(distance, out); });
    if (mode_ != Freq) {
        speedText_.show(FormatKey(WindowFormat::Speed, knots),
                        [knots](DmeFormat::Window& out) { DmeFormat::speed(knots, out); });
        minutesText_.show(FormatKey(WindowFormat::Minutes, distance, knots),
                          [&](DmeFormat::Window& out) { DmeFormat::minutes(distance, knots, out); });
    }
}

void Dme::draw(gfx::Graphics& graphics) {
    if (!lit_) {
        return;
    }
    const bool freq = mode_ == Freq;
    fields_[DistanceField].draw(graphics);
    fields_[SecondField].draw(graphics);
    fields_[ThirdField].draw(graphics);
    if (pointOn_) {
        fields_[PointField].draw(graphics);
    }
    fields_[NmField].draw(graphics);
    if (freq) {
        fields_[MhzField].draw(graphics);
    } else {
        fields_[KtField].draw(graphics);
    }
    if (mode_ == Rmt) {
        fields_[RmtField].draw(graphics);
    }
    if (!freq) {
        fields_[MinField].draw(graphics);
    }
}

void Dme::drawUnlitSegments(gfx::Graphics& graphics) {
    drawUnlitFields(graphics, fields_,
                    {{DistanceField, u"888"}, {SecondField, u"888."}, {ThirdField, u"88"}});
}

void Dme::setTextColour(gfx::Argb colour) { setFieldColour(fields_, colour); }

std::u16string_view Dme::distanceText() const noexcept { return distanceText_.view(); }
std::u16string_view Dme::speedText() const noexcept { return speedText_.view(); }
std::u16string_view Dme::minutesText() const noexcept { return minutesText_.view(); }

} // namespace avionics
