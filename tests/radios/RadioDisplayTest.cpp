/*
 * Draws a Com and a Nav radio side by side into a pixel buffer and judges the picture by counting
 * lit and unlit pixels in fixed regions. A test builds both radios, moves their common clock with
 * runBoth, draws with drawBoth and then calls ink on the regions of interest. The surface writes
 * into the fixture's own pixel vector, so the counts read the picture directly. The regions are
 * tied to the positions given in buildBoth, and a radio that moves needs its regions moved with
 * it.
 */
#include "avionics/display/ResourceFont.h"
#include "avionics/display/Surface.h"
#include "avionics/radios/Com.h"
#include "avionics/radios/Nav.h"
#include "platform/GaugeHostDC.h"
#include "tests/resources/ProgramHandle.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/SurfaceRegion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using avionics::Com;
using avionics::Nav;

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 447;
// Colours are alpha, red, green and blue from the top byte down. The panel's red of 0x04 is as
// dark as an unlit segment's, which is why isUnlit has to exclude this colour by its exact value.
constexpr uint32_t PANEL = 0xFF040000;
constexpr uint32_t LIT = 0xFFDB1200;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using testing_host::Region;

// What one region of the picture holds: pixels in the lit LCD colour (red well above the unlit
// segments' level) and pixels in the unlit segments' colour (dark red, not the panel).
struct Ink {
    int lit = 0;
    int unlit = 0;
};

// The radios drawn the way the frame draws them, on a 1024 x 447 surface of the fake host's kind,
// with the module's own LCD faces.
class RadioDisplayTest : public DeviceFixture {
protected:
    // The host is filled before a test builds the radios, so their power-up begins with the switch
    // on. Radial and OBS are both 90, which keeps the needle centred until a test moves the OBS.
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_TRUE(lcd.family().isAvailable());
        ASSERT_TRUE(lcd2.family().isAvailable());
        avionics::createSurface(graphics, &dc);
        ASSERT_TRUE(graphics && graphics->isAvailable());
        host.set("Com1OnOff", 1.0);
        host.setSimVar("COM ACTIVE FREQUENCY", "MHz", 1, 118.275);
        host.setSimVar("COM STANDBY FREQUENCY", "MHz", 1, 121.5);
        host.setSimVar("NAV ACTIVE FREQUENCY", "MHz", 1, 110.5);
        host.setSimVar("NAV STANDBY FREQUENCY", "MHz", 1, 113.9);
        host.setSimVar("NAV HAS NAV", "bool", 1, 1.0);
        host.setSimVar("NAV RADIAL", "degrees", 1, 90.0);
        host.set("Nav1SecondaryObs", 90.0);
    }

    void buildBoth() {
        com.build(1, -5.0f, 0.0f, lcd.family(), 46.0f);
        nav.build(1, 362.0f, 0.0f, lcd.family(), lcd2.family(), 46.0f);
    }
    // Runs whole 10 ms steps, so 25 ms would take three. Both radios see the same clock value in a
    // step, and the watched host variables are polled after the updates.
    void runBoth(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 10) {
            host.advanceMs(10);
            com.update(host.clockMs);
            nav.update(host.clockMs);
            poll();
        }
    }
    // A count needs a cleared buffer: it starts as zeros, which isUnlit would take for unlit
    // segments, and an earlier picture would otherwise remain.
    void clear() { graphics->clear(PANEL); }
    void drawBoth() {
        clear();
        com.draw(*graphics);
        nav.draw(*graphics);
        dump("live");
    }

    // Rows follow each other without padding. There is no bounds check here; ink keeps x and y on
    // the surface.
    uint32_t pixel(int x, int y) const {
        return pixels[static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)];
    }
    // Both tests look at the red byte. From 0x81 up a pixel is lit, and up to 0x30 it is unlit
    // unless it is the panel; values between, as on a smoothed edge, count as neither.
    static bool isLit(uint32_t p) { return ((p >> 16) & 0xFF) > 0x80; }
    static bool isUnlit(uint32_t p) { return p != PANEL && ((p >> 16) & 0xFF) <= 0x30; }
    Ink ink(const Region& r) const {
        Ink counted;
        // Right and bottom edges are exclusive, and a region that reaches beyond the surface is
        // cut to it.
        for (int y = std::max(r.y0, 0); y < std::min(r.y1, HEIGHT); ++y) {
            for (int x = std::max(r.x0, 0); x < std::min(r.x1, WIDTH); ++x) {
                counted.lit += isLit(pixel(x, y)) ? 1 : 0;
                counted.unlit += isUnlit(pixel(x, y)) ? 1 : 0;
            }
        }
        return counted;
    }

    // With RADIOS_PICTURES set to a folder, each drawn picture is also written there as a PPM.
    void dump(const char* what) {
        const char* folder = std::getenv("RADIOS_PICTURES");
        if (folder == nullptr) {
            return;
        }
        // The test's name, the kind of picture and a running number keep the pictures of one run
        // apart.
        const std::string path = std::string(folder) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                 what + "-" + std::to_string(++pictures) + ".ppm";
        // When the file cannot be opened the picture is skipped and the test result does not
        // change.
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fprintf(file, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
            for (uint32_t p : pixels) {
                // The format takes bytes in the order red, green, blue, so the alpha byte is
                // dropped.
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, file);
            }
            std::fclose(file);
        }
    }

    // Both fonts are declared before the radios, so they are destroyed after the objects that were
    // given their families.
    avionics::ResourceFont lcd{programHandle(), 4105};
    avionics::ResourceFont lcd2{programHandle(), 4106};
    // dc holds a raw pointer into this vector, so it must not be resized. It is declared ahead of
    // dc and graphics and so outlives both.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<std::size_t>(WIDTH) * HEIGHT, 0);
    // A pixel is four bytes, which makes a row 4096 bytes long.
    platform::GaugeHostDC dc{platform::GAUGE_HOST_DC_MAGIC, WIDTH, HEIGHT, WIDTH * 4, pixels.data()};
    std::unique_ptr<gfx::Graphics> graphics;
    Com com;
    Nav nav;
    int pictures = 0;
};

// Regions, in surface pixels, of COM 1 at (-5, 0) and NAV 1 at (362, 0).
constexpr Region COM_ACTIVE{0, 0, 170, 50};
// Begins at x 170, where the active field's exclusive edge ends, so no pixel counts for both.
// COM_TRANSMIT lies inside this region, so a lit transmit sign is counted here too.
constexpr Region COM_STANDBY{170, 0, 340, 50};
constexpr Region COM_CHANNEL{228, 40, 290, 90};
constexpr Region COM_TRANSMIT{172, 10, 196, 48};
constexpr Region COM_CH_LABEL{205, 48, 240, 67};
constexpr Region COM_PG_LABEL{205, 66, 240, 85};
constexpr Region SEPARATOR{360, 8, 364, 86};
constexpr Region NAV_ACTIVE{364, 0, 520, 46};
constexpr Region NAV_SECOND{522, 0, 690, 46};
// Reaches to x 700 and so overlaps the left part of the FR and ET labels, whose lit pixels partly
// count here as well.
constexpr Region NAV_CDI{364, 44, 700, 90};
constexpr Region NAV_OBS_LABEL{520, 5, 537, 50};
constexpr Region NAV_TO_LABEL{690, 8, 715, 27};
constexpr Region NAV_FR_LABEL{690, 28, 715, 47};
constexpr Region NAV_ET_LABEL{690, 48, 715, 67};

TEST_F(RadioDisplayTest, UnlitSegmentsFillEveryFieldInTheUnlitColourOnly) {
    buildBoth();
    clear();
    // No live text is drawn over this pass, so a lit pixel in a region could come only from the
    // unlit drawing itself.
    com.drawUnlitSegments(*graphics);
    nav.drawUnlitSegments(*graphics);
    dump("unlit");
    for (const Region& r :
         {COM_ACTIVE, COM_STANDBY, COM_CHANNEL, COM_TRANSMIT, COM_CH_LABEL, COM_PG_LABEL, NAV_ACTIVE,
          NAV_SECOND, NAV_CDI, NAV_OBS_LABEL, NAV_TO_LABEL, NAV_FR_LABEL, NAV_ET_LABEL}) {
        const Ink counted = ink(r);
        EXPECT_GT(counted.unlit, 20) << r.x0 << "," << r.y0;
        EXPECT_EQ(counted.lit, 0) << r.x0 << "," << r.y0;
    }
    EXPECT_EQ(ink(SEPARATOR).unlit, 0) << "the separator line is not part of the unlit picture";
    // The brushes are lit again afterwards, the colour record never changed.
    for (int i = 0; i < Com::FIELD_COUNT; ++i) {
        EXPECT_EQ(com.field(i).brush.colour(), LIT);
        EXPECT_EQ(com.field(i).colour, LIT);
    }
    for (int i = 0; i < Nav::FIELD_COUNT; ++i) {
        EXPECT_EQ(nav.field(i).brush.colour(), LIT);
    }
}

// The times add up: at 500 ms the picture is dark, at 1200 ms the separator is lit but the active
// frequency is not, and 2400 ms is past the power-up of both radios. In their first mode the
// labels, the channel number and the deviation line stay dark.
TEST_F(RadioDisplayTest, ThePowerUpShowsNothingThenTheSeparatorThenTheFrequencies) {
    buildBoth();
    runBoth(500);
    drawBoth();
    EXPECT_EQ(ink({0, 0, 1024, 100}).lit, 0);
    runBoth(700);
    drawBoth();
    EXPECT_GT(ink(SEPARATOR).lit, 60);
    EXPECT_EQ(ink(COM_ACTIVE).lit, 0);
    runBoth(1200);
    drawBoth();
    EXPECT_GT(ink(COM_ACTIVE).lit, 300);
    EXPECT_GT(ink(COM_STANDBY).lit, 300);
    EXPECT_GT(ink(NAV_ACTIVE).lit, 300);
    EXPECT_GT(ink(NAV_SECOND).lit, 300);
    EXPECT_EQ(ink(COM_CHANNEL).lit, 0);
    EXPECT_EQ(ink(COM_CH_LABEL).lit, 0);
    EXPECT_EQ(ink(COM_PG_LABEL).lit, 0);
    EXPECT_EQ(ink(COM_TRANSMIT).lit, 0);
    EXPECT_EQ(ink(NAV_CDI).lit, 0);
    EXPECT_EQ(ink(NAV_TO_LABEL).lit + ink(NAV_FR_LABEL).lit + ink(NAV_ET_LABEL).lit + ink(NAV_OBS_LABEL).lit,
              0);
}

TEST_F(RadioDisplayTest, LitTextStaysInsideTheUnlitPattern) {
    buildBoth();
    runBoth(2500);
    clear();
    com.drawUnlitSegments(*graphics);
    nav.drawUnlitSegments(*graphics);
    // A copy is needed because drawBoth clears and redraws the same buffer.
    const std::vector<uint32_t> pattern = pixels;
    drawBoth();
    int outside = 0;
    int litPixels = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int x = static_cast<int>(i) % WIDTH;
        // The separator's columns are left out, since the unlit picture does not contain that
        // line.
        if (isLit(pixels[i]) && !(x >= SEPARATOR.x0 && x < SEPARATOR.x1)) {
            ++litPixels;
            outside += pattern[i] == PANEL ? 1 : 0;
        }
    }
    EXPECT_GT(litPixels, 1000);
    // Allows just under two per cent: of 2000 lit pixels, fewer than 40 may fall outside.
    EXPECT_LT(outside, litPixels / 50) << "digits are drawn in the cells of the 188.888 pattern";
}

// No update runs between setting the values and drawing, so the drawing has to pick them up. A
// microphone switch at 0.5 or NaN does not select this radio, while a NaN transmit value counts as
// transmitting.
TEST_F(RadioDisplayTest, TransmitShowsOnlyWithTheMicrophoneOnThisRadio) {
    buildBoth();
    runBoth(2500);
    struct Case {
        double microphone;
        double transmit;
        bool shown;
    };
    for (const Case& c : {Case{0.0, 1.0, false}, Case{1.0, 0.0, false}, Case{1.0, 1.0, true},
                          Case{0.5, 1.0, false}, Case{1.0, NaN, true}, Case{NaN, 1.0, false}}) {
        host.set("MicrophoneSwitch", c.microphone);
        host.setSimVar("COM TRANSMIT", "bool", 1, c.transmit);
        drawBoth();
        EXPECT_EQ(ink(COM_TRANSMIT).lit > 30, c.shown) << c.microphone << " " << c.transmit;
    }
}

TEST_F(RadioDisplayTest, ChannelAndProgramModesShowTheirLabelsAndTheChannelNumber) {
    // Stored before the radios are built, so the channel is there when Com comes to read it.
    TestHome::write(home->comFile(1), "121.500\n");
    buildBoth();
    runBoth(2500);
    press("Com1ChanSwitch");
    runBoth(20);
    release("Com1ChanSwitch");
    runBoth(20);
    ASSERT_EQ(com.mode(), Com::Channel);
    drawBoth();
    EXPECT_GT(ink(COM_CH_LABEL).lit, 30);
    EXPECT_EQ(ink(COM_PG_LABEL).lit, 0);
    EXPECT_GT(ink(COM_CHANNEL).lit, 50);

    press("Com1ChanSwitch");
    // Past two seconds the press counts as a hold and leads to Program mode, whereas the 20 ms
    // press above led to Channel mode.
    runBoth(2100);
    release("Com1ChanSwitch");
    ASSERT_EQ(com.mode(), Com::Program);
    turn("Com1FreqInnerKnob", 1); // shows the number steadily for half a second
    runBoth(10);
    drawBoth();
    EXPECT_EQ(ink(COM_CH_LABEL).lit, 0);
    EXPECT_GT(ink(COM_PG_LABEL).lit, 30);
    EXPECT_GT(ink(COM_CHANNEL).lit, 50);
    EXPECT_GT(ink(COM_STANDBY).lit, 100) << "an empty channel shows its dashes";
}

TEST_F(RadioDisplayTest, NavModesShowTheirLabelsAndTheCdiLine) {
    buildBoth();
    runBoth(2500);
    struct Expect {
        Nav::Mode mode;
        bool cdi, to, fr, et;
    };
    // Listed in the order of the mode cycle, starting after Frequency, because each entry is
    // reached with one press from the one before.
    for (const Expect& e :
         {Expect{Nav::Cdi, true, false, false, false}, Expect{Nav::BearingTo, false, true, false, false},
          Expect{Nav::RadialFrom, false, false, true, false}, Expect{Nav::Timer, false, false, false, true},
          Expect{Nav::Frequency, false, false, false, false}}) {
        press("Com1NavSwitch");
        runBoth(10);
        release("Com1NavSwitch");
        runBoth(10);
        ASSERT_EQ(nav.mode(), e.mode);
        drawBoth();
        // The limit is higher than for the labels because part of a lit FR or ET label falls
        // inside this region.
        EXPECT_EQ(ink(NAV_CDI).lit > 100, e.cdi) << e.mode;
        EXPECT_EQ(ink(NAV_TO_LABEL).lit > 20, e.to) << e.mode;
        EXPECT_EQ(ink(NAV_FR_LABEL).lit > 20, e.fr) << e.mode;
        EXPECT_EQ(ink(NAV_ET_LABEL).lit > 20, e.et) << e.mode;
        EXPECT_GT(ink(NAV_SECOND).lit, 100) << e.mode;
    }
}

TEST_F(RadioDisplayTest, TheObsLabelBlinksWhileSettingAndIsSteadyWhilePulled) {
    buildBoth();
    runBoth(2500);
    press("Com1NavSwitch");
    release("Com1NavSwitch");
    ASSERT_EQ(nav.mode(), Nav::Cdi);
    int shown = 0;
    int hidden = 0;
    // Twelve samples 200 ms apart cover 2400 ms, enough to meet the label both lit and dark.
    for (int i = 0; i < 12; ++i) {
        runBoth(200);
        drawBoth();
        (ink(NAV_OBS_LABEL).lit > 20 ? shown : hidden) += 1;
    }
    EXPECT_GT(shown, 2);
    EXPECT_GT(hidden, 2);
    // Pulled, the inner knob tunes and no longer sets the OBS, and the label has to be lit in each
    // of the six samples.
    host.set("Nav1InnerKnobPull", 1.0);
    for (int i = 0; i < 6; ++i) {
        runBoth(200);
        drawBoth();
        EXPECT_GT(ink(NAV_OBS_LABEL).lit, 20);
    }
}

TEST_F(RadioDisplayTest, TheCdiNeedleMovesAcrossTheLine) {
    buildBoth();
    runBoth(2500);
    press("Com1NavSwitch");
    release("Com1NavSwitch");
    // The needle's cell is the one whose picture differs from the centred line's.
    auto column = [&](double obs) {
        host.set("Nav1SecondaryObs", obs);
        runBoth(10);
        drawBoth();
        // Indexed by surface x, with columns outside the deviation line left at 0, so an index
        // found later is a position on the surface.
        std::vector<int> lit(WIDTH, 0);
        for (int y = NAV_CDI.y0; y < NAV_CDI.y1; ++y) {
            for (int x = NAV_CDI.x0; x < NAV_CDI.x1; ++x) {
                lit[static_cast<size_t>(x)] += isLit(pixel(x, y)) ? 1 : 0;
            }
        }
        return lit;
    };
    // With the radial at 90, these OBS values put the needle ten degrees to the left, in the
    // centre and ten degrees to the right.
    const std::vector<int> left = column(80.0);
    const std::vector<int> centre = column(90.0);
    const std::vector<int> right = column(100.0);
    // Returns the first column, from the chosen side, where two lines differ. Searching from the
    // needle's own side meets its cell before the changed centre cell. Equal lines give -1, which
    // the assertions below reject.
    auto firstDifference = [](const std::vector<int>& a, const std::vector<int>& b, bool fromLeft) {
        if (fromLeft) {
            for (int x = 0; x < WIDTH; ++x) {
                if (a[static_cast<size_t>(x)] != b[static_cast<size_t>(x)]) {
                    return x;
                }
            }
        } else {
            for (int x = WIDTH - 1; x >= 0; --x) {
                if (a[static_cast<size_t>(x)] != b[static_cast<size_t>(x)]) {
                    return x;
                }
            }
        }
        return -1;
    };
    const int leftNeedle = firstDifference(left, centre, true);
    const int rightNeedle = firstDifference(right, centre, false);
    ASSERT_GE(leftNeedle, 0);
    ASSERT_GE(rightNeedle, 0);
    // The line begins at x 364, so the left needle has to show before x 404.
    EXPECT_LT(leftNeedle, NAV_CDI.x0 + 40) << "full scale left is the first cell";
    EXPECT_GT(rightNeedle, leftNeedle + 200) << "full scale right is the last cell";
}

TEST_F(RadioDisplayTest, ValuesThatAreNotNumbersDrawWithoutHarm) {
    buildBoth();
    runBoth(2500);
    for (const char* name : {"COM ACTIVE FREQUENCY", "COM STANDBY FREQUENCY"}) {
        host.setSimVar(name, "MHz", 1, NaN);
    }
    for (const char* name : {"NAV ACTIVE FREQUENCY", "NAV STANDBY FREQUENCY"}) {
        host.setSimVar(name, "MHz", 1, -std::numeric_limits<double>::infinity());
    }
    host.setSimVar("NAV RADIAL", "degrees", 1, NaN);
    host.setSimVar("NAV CDI", "number", 1, NaN);
    host.set("Nav1SecondaryObs", 1e300);
    // One press per pass, so the five passes draw each of the five modes once with these values,
    // and the surface must report Ok after each picture.
    for (int mode = 0; mode < 5; ++mode) {
        runBoth(10);
        drawBoth();
        EXPECT_EQ(graphics->lastStatus(), gfx::Status::Ok);
        press("Com1NavSwitch");
        release("Com1NavSwitch");
    }
}

} // namespace
