// A repaint that would draw what its surface already holds draws nothing, and any change to what the
// calls would draw makes it draw. The pictures are judged against the same draw code drawing
// directly into a second surface: byte for byte the same after every repaint.
#include "platform/graphics/RecordedRepaint.h"
#include "avionics/display/ResourceFont.h"
#include "tests/display/TestSurface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace display_test {
namespace {

constexpr int WIDTH = 400;
constexpr int HEIGHT = 120;

// Everything a repaint draws from, changed one value at a time by the cases below.
struct Scene {
    Scene() : background(WIDTH, HEIGHT), badge(40, 30), picture(20, 20) {
        {
            gfx::Graphics render(background);
            render.clear(PANEL);
            render.fillRectangle(lit, gfx::RectF{10.0f, 10.0f, 60.0f, 20.0f});
        }
        {
            gfx::Graphics render(badge);
            render.clear(0xFF203040);
        }
        {
            gfx::Graphics render(picture);
            render.clear(0xFF406080);
        }
        shading.setColourMatrix(gfx::ColourMatrix::alphaScale(0.5f));
        lcd = std::make_unique<gfx::Font>(lcdFace.family(), 30.0f);
        format.setAlignment(gfx::StringAlignment::Centre);
    }

    // Caches the bitmaps for `graphics` (as a device does when its surface is given).
    void cacheFor(const gfx::Graphics& graphics) {
        cachedFor = &graphics;
        cachedBackground = std::make_unique<gfx::CachedBitmap>(background, graphics);
        cachedBadge = std::make_unique<gfx::CachedBitmap>(badge, graphics);
    }

    void draw(gfx::Graphics& graphics) {
        graphics.clearWithCachedBitmap(PANEL, *cachedBackground, 0, 0);
        graphics.drawCachedBitmap(*cachedBadge, 300, 60);
        graphics.setTextRenderingHint(hint);
        graphics.drawString(text.c_str(), -1, lcd.get(), gfx::RectF{150.0f, 20.0f, 0.0f, 0.0f}, &format,
                            &textBrush);
        graphics.drawLine(pen, gfx::PointF{10.0f, 100.0f}, gfx::PointF{390.0f, 100.0f});
        graphics.drawRectangle(pen, gfx::RectF{250.0f, 70.0f, 30.0f, 20.0f});
        const gfx::PointF arrow[] = {{20.0f, 60.0f}, {32.0f, 66.0f}, {8.0f, 66.0f}};
        graphics.fillPolygon(shapeBrush, arrow, 3);
        graphics.fillEllipse(shapeBrush, gfx::RectF{60.0f, 55.0f, 14.0f, 14.0f});
        graphics.drawImage(picture, gfx::RectF{100.0f, 60.0f, 20.0f, 20.0f});
        graphics.drawImage(picture, gfx::RectF{130.0f, 60.0f, 20.0f, 20.0f}, 0.0f, 0.0f, 20.0f, 20.0f,
                           &shading);
        graphics.setTextRenderingHint(gfx::TextRenderingHint::AntiAliasGridFit);
    }

    avionics::ResourceFont lcdFace{programHandle(), 4105};
    avionics::ResourceFont clockFace{programHandle(), 4110};
    gfx::Bitmap background;
    gfx::Bitmap badge;
    gfx::Bitmap picture; // drawn as a bitmap, not through a cached copy
    gfx::ImageAttributes shading;
    gfx::SolidBrush lit{LIT};
    std::unique_ptr<gfx::CachedBitmap> cachedBackground;
    std::unique_ptr<gfx::CachedBitmap> cachedBadge;
    std::unique_ptr<gfx::Font> lcd;
    gfx::StringFormat format;
    gfx::SolidBrush textBrush{LIT};
    gfx::SolidBrush shapeBrush{LIT};
    gfx::Pen pen{LIT, 2.0f};
    gfx::TextRenderingHint hint = gfx::TextRenderingHint::AntiAlias;
    std::u16string text = u"118.00";
    const gfx::Graphics* cachedFor = nullptr;
};

// The scene drawn through a recorded repaint on one surface and directly on another.
class RecordedRepaintTest : public ::testing::Test {
protected:
    RecordedRepaintTest() {
        recorded.fill(0);
        direct.fill(0);
    }

    // One repaint of each surface; true when the recorded one handed calls to the backend.
    bool repaint() {
        const uint64_t before = recorded.graphics().backendCalls();
        repainter.repaint(recorded.graphics(), [this](gfx::Graphics& graphics) {
            ++drawCodeRuns;
            scene.draw(graphics);
        });
        directScene();
        return recorded.graphics().backendCalls() != before;
    }
    void directScene() {
        gfx::Graphics& graphics = direct.graphics();
        if (!directCached) {
            directCached = std::make_unique<gfx::CachedBitmap>(scene.background, graphics);
            directBadge = std::make_unique<gfx::CachedBitmap>(scene.badge, graphics);
        }
        directBadge->refresh(scene.badge, graphics); // the direct drawing always shows the present badge
        std::swap(scene.cachedBackground, directCached);
        std::swap(scene.cachedBadge, directBadge);
        scene.draw(graphics);
        std::swap(scene.cachedBackground, directCached);
        std::swap(scene.cachedBadge, directBadge);
    }
    void expectSamePictures(const std::string& when) {
        EXPECT_TRUE(recorded.pixels() == direct.pixels()) << when << ": the pictures differ";
    }

    TestSurface recorded{WIDTH, HEIGHT};
    TestSurface direct{WIDTH, HEIGHT};
    Scene scene;
    std::unique_ptr<gfx::CachedBitmap> directCached;
    std::unique_ptr<gfx::CachedBitmap> directBadge;
    gfx::RecordedRepaint repainter{64, 256, 32};
    int drawCodeRuns = 0;

    void SetUp() override {
        ASSERT_TRUE(gfx::RecordedRepaint::HOST_KEEPS_SURFACES) << "the Linux host keeps its surfaces";
        ASSERT_TRUE(scene.lcd->isAvailable());
        scene.cacheFor(recorded.graphics());
    }
};

TEST_F(RecordedRepaintTest, AnUnchangedRepaintHandsNothingToTheBackendAndRunsTheDrawCodeOnce) {
    EXPECT_TRUE(repaint()) << "the first repaint draws";
    expectSamePictures("first");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(repaint()) << "repaint " << i << " with nothing changed";
        expectSamePictures("unchanged");
    }
    EXPECT_EQ(drawCodeRuns, 4);
    EXPECT_EQ(repainter.skipped(), 3u);
}

// This is the Linux host contract at work: between draws the host only reads the surface, so a pixel
// written behind the module's back stays as long as nothing changes in what the module draws.
TEST_F(RecordedRepaintTest, AHostThatKeepsTheSurfaceSeesThePreviousPictureStay) {
    repaint();
    recorded.set(0, 0, 0x01020304u);
    repaint();
    EXPECT_EQ(recorded.at(0, 0), 0x01020304u) << "an unchanged repaint wrote no pixel";
    scene.text = u"118.05";
    repaint();
    expectSamePictures("after a change");
}

struct Change {
    const char* what;
    std::function<void(Scene&)> apply;
};

TEST_F(RecordedRepaintTest, EveryChangeToWhatTheCallsDrawMakesTheRepaintDraw) {
    const Change changes[] = {
        {"a character of the text", [](Scene& s) { s.text[5] = u'5'; }},
        {"the text's length", [](Scene& s) { s.text = u"118.0"; }},
        {"the text brush's colour", [](Scene& s) { s.textBrush.setColour(UNLIT); }},
        {"a shape brush's colour", [](Scene& s) { s.shapeBrush.setColour(0xFF00FF00); }},
        {"the pen's width", [](Scene& s) { s.pen.setWidth(3.0f); }},
        {"the pen's colour", [](Scene& s) { s.pen.setColour(0xFF0000FF); }},
        {"a new font of the same face and size",
         [](Scene& s) { s.lcd = std::make_unique<gfx::Font>(s.lcdFace.family(), 30.0f); }},
        {"another face",
         [](Scene& s) {
             s.lcd = std::make_unique<gfx::Font>(s.clockFace.family(), 30.0f, gfx::FontStyle::Bold);
         }},
        {"the format's alignment", [](Scene& s) { s.format.setAlignment(gfx::StringAlignment::Far); }},
        {"the format's line alignment",
         [](Scene& s) { s.format.setLineAlignment(gfx::StringAlignment::Centre); }},
        {"the format's trimming", [](Scene& s) { s.format.setTrimming(gfx::StringTrimming::None); }},
        {"the text rendering hint", [](Scene& s) { s.hint = gfx::TextRenderingHint::AntiAliasGridFit; }},
        {"a bitmap drawn on since",
         [](Scene& s) {
             gfx::Graphics render(s.picture);
             render.fillRectangle(s.lit, gfx::RectF{5.0f, 5.0f, 10.0f, 10.0f});
         }},
        {"the image attributes' colour matrix",
         [](Scene& s) { s.shading.setColourMatrix(gfx::ColourMatrix::alphaScale(0.25f)); }},
        {"a cached bitmap refreshed from its redrawn bitmap",
         [](Scene& s) {
             {
                 gfx::Graphics render(s.badge);
                 render.clear(0xFF405060);
             }
             s.cachedBadge->refresh(s.badge, *s.cachedFor);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        repaint();
        ASSERT_FALSE(repaint()) << "nothing changed yet";
        change.apply(scene);
        EXPECT_TRUE(repaint()) << "the change must draw";
        expectSamePictures(change.what);
        EXPECT_FALSE(repaint()) << "and the next repaint is unchanged again";
    }
}

TEST_F(RecordedRepaintTest, ADrawingThatBlendsOverPixelsLeftFromBeforeDrawsAtEveryRepaint) {
    // A translucent shape over a copy that covers only part of the surface: every repaint darkens the
    // pixels around the copy, as drawing it in full does.
    gfx::SolidBrush shade(0x40FFFFFF);
    const auto draw = [&](gfx::Graphics& graphics) {
        graphics.drawCachedBitmap(*scene.cachedBadge, 300, 60);
        graphics.fillRectangle(shade, gfx::RectF{290.0f, 50.0f, 60.0f, 50.0f});
    };
    gfx::CachedBitmap directBadgeCopy(scene.badge, direct.graphics());
    for (int i = 0; i < 4; ++i) {
        const uint64_t before = recorded.graphics().backendCalls();
        repainter.repaint(recorded.graphics(), draw);
        direct.graphics().drawCachedBitmap(directBadgeCopy, 300, 60);
        direct.graphics().fillRectangle(shade, gfx::RectF{290.0f, 50.0f, 60.0f, 50.0f});
        EXPECT_GT(recorded.graphics().backendCalls(), before) << "repaint " << i;
        expectSamePictures("repaint " + std::to_string(i));
    }
    EXPECT_EQ(repainter.skipped(), 0u);
}

TEST_F(RecordedRepaintTest, ASettingChangedOnTheContextBetweenRepaintsMakesTheNextOneDraw) {
    repaint();
    ASSERT_FALSE(repaint());
    recorded.graphics().setSmoothingMode(gfx::SmoothingMode::None);
    direct.graphics().setSmoothingMode(gfx::SmoothingMode::None);
    EXPECT_TRUE(repaint()) << "the calls start from other settings";
    expectSamePictures("smoothing off");
    EXPECT_FALSE(repaint());
}

TEST_F(RecordedRepaintTest, ARepaintOnANewContextDrawsInFull) {
    repaint();
    ASSERT_FALSE(repaint());
    // The host gave the gauge a new device context (here over the same pixels): nothing drawn on the
    // old context counts for it.
    avionics::createSurface(recorded.surface(), recorded.deviceContext());
    scene.cacheFor(recorded.graphics());
    EXPECT_TRUE(repaint());
    expectSamePictures("the new context");
    EXPECT_FALSE(repaint());
}

TEST_F(RecordedRepaintTest, ADrawingTooLargeForTheRecordIsDrawnDirectlyAtEveryRepaint) {
    // Every record size up to one short of the scene's calls, and some texts and points left out.
    for (const auto& [operations, texts, points] :
         {std::tuple{0, 256, 32}, std::tuple{3, 256, 32}, std::tuple{10, 256, 32}, std::tuple{64, 4, 32},
          std::tuple{64, 256, 2}}) {
        SCOPED_TRACE(::testing::Message()
                     << operations << " calls, " << texts << " units, " << points << " points");
        gfx::RecordedRepaint small(operations, texts, points);
        for (int i = 0; i < 3; ++i) {
            const uint64_t before = recorded.graphics().backendCalls();
            small.repaint(recorded.graphics(), [this](gfx::Graphics& graphics) { scene.draw(graphics); });
            directScene();
            EXPECT_GT(recorded.graphics().backendCalls(), before) << "an overflowed record equals none";
            expectSamePictures("repaint " + std::to_string(i));
        }
        EXPECT_EQ(small.skipped(), 0u);
    }
}

TEST_F(RecordedRepaintTest, ValuesAreTakenAtTheCallNotAtTheReplay) {
    // The draw code changes the brush, the pen, the text and the format after drawing with them.
    const auto draw = [this](gfx::Graphics& graphics) {
        char16_t text[8] = u"123";
        gfx::StringFormat& format = scene.format;
        format.setAlignment(gfx::StringAlignment::Near);
        scene.textBrush.setColour(LIT);
        scene.pen.setWidth(1.0f);
        graphics.clear(PANEL);
        graphics.drawString(text, -1, scene.lcd.get(), gfx::RectF{10.0f, 10.0f, 0.0f, 0.0f}, &format,
                            &scene.textBrush);
        graphics.drawLine(scene.pen, gfx::PointF{0.0f, 80.0f}, gfx::PointF{200.0f, 80.0f});
        text[0] = u'8';
        format.setAlignment(gfx::StringAlignment::Far);
        scene.textBrush.setColour(UNLIT);
        scene.pen.setWidth(5.0f);
        graphics.drawString(text, 3, scene.lcd.get(), gfx::RectF{390.0f, 50.0f, 0.0f, 0.0f}, &format,
                            &scene.textBrush);
        graphics.drawLine(scene.pen, gfx::PointF{0.0f, 100.0f}, gfx::PointF{200.0f, 100.0f});
        format.setAlignment(gfx::StringAlignment::Centre);
        scene.textBrush.setColour(0xFF00FF00);
    };
    repainter.repaint(recorded.graphics(), draw);
    draw(direct.graphics());
    expectSamePictures("the replay");
    EXPECT_EQ(scene.format.alignment(), gfx::StringAlignment::Centre)
        << "the replay left the format as it was";
}

TEST_F(RecordedRepaintTest, AFailingReplayForgetsTheRecordAndRunsTheDrawCodeDirectly) {
    // The badge's copy was made for another context: its draw fails, and the draw code makes it again
    // and draws once more (as a device does after the host gave it a new surface).
    TestSurface other(WIDTH, HEIGHT);
    scene.cacheFor(other.graphics());
    std::vector<gfx::Status> badgeStatuses;
    const auto draw = [&](gfx::Graphics& graphics) {
        ++drawCodeRuns;
        graphics.clear(PANEL);
        gfx::Status status = graphics.drawCachedBitmap(*scene.cachedBadge, 300, 60);
        if (status != gfx::Status::Ok) {
            scene.cachedBadge = std::make_unique<gfx::CachedBitmap>(scene.badge, graphics);
            status = graphics.drawCachedBitmap(*scene.cachedBadge, 300, 60);
        }
        badgeStatuses.push_back(status);
    };
    repainter.repaint(recorded.graphics(), draw);
    EXPECT_EQ(drawCodeRuns, 2) << "recorded once, then drawn directly";
    EXPECT_EQ(badgeStatuses, (std::vector<gfx::Status>{gfx::Status::Ok, gfx::Status::Ok}));
    gfx::CachedBitmap badge(scene.badge, direct.graphics());
    direct.graphics().clear(PANEL);
    direct.graphics().drawCachedBitmap(badge, 300, 60);
    expectSamePictures("after the direct draw");

    // The copy now belongs to the context: the next repaint replays, the one after draws nothing.
    repainter.repaint(recorded.graphics(), draw);
    EXPECT_EQ(drawCodeRuns, 3);
    const uint64_t before = recorded.graphics().backendCalls();
    repainter.repaint(recorded.graphics(), draw);
    EXPECT_EQ(recorded.graphics().backendCalls(), before);
    expectSamePictures("unchanged");
}

TEST_F(RecordedRepaintTest, WithSkippingOffEveryRepaintDrawsDirectly) {
    repainter.setSkipping(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(repaint());
        expectSamePictures("repaint " + std::to_string(i));
    }
    EXPECT_EQ(drawCodeRuns, 3);
    EXPECT_EQ(repainter.skipped(), 0u);
}

} // namespace
} // namespace display_test
