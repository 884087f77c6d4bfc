/*
 * Renders the transponder into an in-memory pixel buffer and checks which windows and labels come
 * out lit, unlit or dark. The fixture lays a host device context over the buffer, makes a graphics
 * surface from it and feeds the radio through the fake host. A test calls build to place and drive
 * the radio, changes host values, runs frames so they are polled and shown, then calls draw or
 * drawUnlit. The assertions count or copy pixels inside fixed rectangles, so they describe the
 * last picture drawn.
 */
#include "avionics/display/ResourceFont.h"
#include "avionics/display/Surface.h"
#include "avionics/radios/Xpdr.h"
#include "platform/GaugeHostDC.h"
#include "tests/resources/ProgramHandle.h"
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using avionics::Xpdr;

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 447;
// The pixel checks tell these three colours apart mainly by the red byte: 0x04 for PANEL, 0xDB for
// LIT and 0x16 for UNLIT.
constexpr uint32_t PANEL = 0xFF040000;
constexpr uint32_t LIT = 0xFFDB1200;
constexpr uint32_t UNLIT = 0xFF160400;

// The right and bottom edges are exclusive, as the loops stop before x1 and y1: ALT_WINDOW covers
// 142 - 20 = 122 columns and 319 - 278 = 41 rows.
struct Region {
    const char* name;
    int x0, y0, x1, y1;
};

// The transponder at (0, 273), in surface pixels: the two windows and the six labels.
constexpr Region ALT_WINDOW{"altitude", 20, 278, 142, 319};
constexpr Region CODE_WINDOW{"code", 276, 278, 400, 319};
constexpr Region ALT_LABEL{"ALT", 164, 292, 197, 311};
constexpr Region GND_LABEL{"GND", 162, 312, 199, 331};
constexpr Region ON_LABEL{"ON", 213, 292, 240, 311};
constexpr Region SBY_LABEL{"SBY", 207, 312, 240, 331};
constexpr Region REPLY_LABEL{"R", 262, 292, 279, 311};
constexpr Region FL_LABEL{"FL", 30, 317, 53, 336};
constexpr Region LABELS[] = {ALT_LABEL, GND_LABEL, ON_LABEL, SBY_LABEL, REPLY_LABEL, FL_LABEL};

// The transponder drawn as the frame draws it, with the module's LCD face, on a surface of the host's
// kind.
class XpdrDisplayTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_TRUE(lcd.family().isAvailable());
        avionics::createSurface(graphics, &dc);
        ASSERT_TRUE(graphics && graphics->isAvailable());
        host.setSimVar("TRANSPONDER CODE", "number", 1, 1200.0);
        host.setSimVar("TRANSPONDER CODE", "BCD16", 1, 0x1200);
        host.setSimVar("KOHLSMAN SETTING MB", "Millibars", 3, 1013.0);
        host.setSimVar("INDICATED ALTITUDE", "feet", 3, 5450.0);
    }
    // The same xpdr member is built again for each case, so the watches of the last build are
    // cleared first. The knob is set before build, so the radio starts from that position.
    void build(double knob) {
        avionics::InputMonitor::instance().clear();
        host.set("xpdr_onoff_knob_pos", knob);
        xpdr.build(0.0f, 273.0f, lcd.family(), 46.0f);
        drive(xpdr);
        frame();
    }
    void draw() {
        // Wiping the buffer first keeps segments of the last picture from being counted in this
        // one.
        graphics->clear(PANEL);
        xpdr.draw(*graphics);
        dump("live");
    }
    void drawUnlit() {
        graphics->clear(PANEL);
        xpdr.drawUnlitSegments(*graphics);
        dump("unlit");
    }

    uint32_t pixel(int x, int y) const {
        // Rows follow one another without padding, so (20, 278) is element 278 * 1024 + 20 =
        // 284692.
        return pixels[static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)];
    }
    int count(const Region& r, bool (*kind)(uint32_t)) const {
        int n = 0;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                n += kind(pixel(x, y)) ? 1 : 0;
            }
        }
        return n;
    }
    static bool isLit(uint32_t p) { return ((p >> 16) & 0xFF) > 0x80; }
    // Pixels with a red byte from 0x31 to 0x80, such as blended edges, count as neither lit nor
    // unlit.
    static bool isUnlit(uint32_t p) { return p != PANEL && ((p >> 16) & 0xFF) <= 0x30; }
    // The margin of 15 pixels keeps a few stray bright ones from passing for a label.
    bool lit(const Region& r) const { return count(r, isLit) > 15; }
    int litPixels() const { return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), isLit)); }
    std::vector<uint32_t> copyOf(const Region& r) const {
        std::vector<uint32_t> copy;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                copy.push_back(pixel(x, y));
            }
        }
        return copy;
    }

    // With RADIOS_PICTURES set to a folder, each picture is also written there as a PPM.
    void dump(const char* what) {
        const char* folder = std::getenv("RADIOS_PICTURES");
        if (folder == nullptr) {
            return;
        }
        // The counter starts again at 1 in each test, as gtest makes a new fixture for each; the
        // test name keeps the files of different tests apart.
        const std::string path = std::string(folder) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                 what + "-" + std::to_string(++pictures) + ".ppm";
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fprintf(file, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
            for (uint32_t p : pixels) {
                // A binary PPM holds red, green and blue in that order, so the top byte of the
                // pixel is dropped.
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, file);
            }
            std::fclose(file);
        }
    }

    avionics::ResourceFont lcd{programHandle(), 4107};
    // Must stay declared before dc, which takes its data pointer during construction, and must not
    // be resized afterwards, or the surface would draw into freed memory.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<std::size_t>(WIDTH) * HEIGHT, 0);
    platform::GaugeHostDC dc{platform::GAUGE_HOST_DC_MAGIC, WIDTH, HEIGHT, WIDTH * 4, pixels.data()};
    std::unique_ptr<gfx::Graphics> graphics;
    Xpdr xpdr;
    int pictures = 0;
};

TEST_F(XpdrDisplayTest, TheUnlitSegmentsFillBothWindowsAndEveryLabelIncludingGnd) {
    build(Xpdr::Off);
    drawUnlit();
    for (const Region& r :
         {ALT_WINDOW, CODE_WINDOW, ALT_LABEL, GND_LABEL, ON_LABEL, SBY_LABEL, REPLY_LABEL, FL_LABEL}) {
        SCOPED_TRACE(r.name);
        EXPECT_GT(count(r, isUnlit), 15);
        EXPECT_EQ(count(r, isLit), 0);
    }
    // An exact match with UNLIT leaves out blended edge pixels, so over 100 of them means filled
    // segment interiors.
    EXPECT_GT(count(ALT_WINDOW, [](uint32_t p) { return p == UNLIT; }), 100) << "solid unlit segments";
    for (int i = 0; i < Xpdr::FIELD_COUNT; ++i) {
        EXPECT_EQ(xpdr.field(i).brush.colour(), LIT) << "the brushes are lit again afterwards";
    }
    EXPECT_EQ(narrow(xpdr.field(0).textView()), "-888");
    EXPECT_EQ(narrow(xpdr.field(1).textView()), "8888");
}

TEST_F(XpdrDisplayTest, EachKnobPositionLightsItsLabels) {
    struct Case {
        double knob;
        std::vector<const char*> labels;
        bool altitude;
        bool code;
    } cases[] = {
        {Xpdr::Off, {}, false, false},
        {Xpdr::Standby, {"SBY"}, false, true},
        {Xpdr::On, {"ON"}, false, true},
        {Xpdr::Alt, {"ALT", "FL"}, true, true},
        {Xpdr::Test, {"ALT", "ON", "SBY", "R", "FL"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        // Each case starts from Off, so turning the knob is a real change even when two cases
        // would show the same labels.
        build(Xpdr::Off);
        host.set("xpdr_onoff_knob_pos", c.knob);
        frame(); // the knob is seen at this frame's poll and shown by the next update
        frame();
        draw();
        // Every label is checked, not just the expected ones. GND is in no case's list, so it has
        // to stay dark in all five positions.
        for (const Region& r : LABELS) {
            const bool expected = std::find_if(c.labels.begin(), c.labels.end(), [&](const char* name) {
                                      return std::string(name) == r.name;
                                  }) != c.labels.end();
            EXPECT_EQ(lit(r), expected) << r.name;
        }
        EXPECT_EQ(lit(ALT_WINDOW), c.altitude);
        EXPECT_EQ(lit(CODE_WINDOW), c.code);
    }
}

TEST_F(XpdrDisplayTest, TheReplyLightShowsWhileIdentHoldsIt) {
    build(Xpdr::On);
    draw();
    EXPECT_FALSE(lit(REPLY_LABEL));
    press("xpdr_ident_button");
    frame();
    draw();
    EXPECT_TRUE(lit(REPLY_LABEL));
}

TEST_F(XpdrDisplayTest, TheCodeWindowIsLeftAlignedAndTheAltitudeRightAligned) {
    build(Xpdr::Alt);
    draw();
    // The left 24 columns of the code window, which hold the "1" of both "1200" and "1---".
    const Region firstCode{"first code cell", 276, 278, 300, 319};
    const std::vector<uint32_t> one = copyOf(firstCode);
    const std::vector<uint32_t> code1200 = copyOf(CODE_WINDOW);
    host.set("xpdr_digit1", 1.0);
    poll();
    frame();
    draw();
    ASSERT_EQ(narrow(xpdr.codeText()), "1---");
    EXPECT_EQ(copyOf(firstCode), one) << "the first digit keeps its place on the left";
    EXPECT_NE(copyOf(CODE_WINDOW), code1200);

    // Three altitude digits end at the window's right edge, as four do.
    const Region lastAlt{"last altitude cell", 116, 278, 142, 319};
    // Three cells left of lastAlt, it is reached only by a four-character text.
    const Region fourthFromRight{"fourth altitude cell from the right", 22, 278, 48, 319};
    EXPECT_TRUE(lit(lastAlt));
    EXPECT_FALSE(lit(fourthFromRight)) << "\"055\" leaves it dark";
    host.setSimVar("INDICATED ALTITUDE", "feet", 3, -1250.0);
    frame();
    draw();
    ASSERT_EQ(narrow(xpdr.altText()), "-012");
    EXPECT_TRUE(lit(lastAlt));
    EXPECT_TRUE(lit(fourthFromRight)) << "\"-012\" fills it";
}

} // namespace
