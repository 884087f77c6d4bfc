// Light gauges: the level from knob, voltage and circuit; re-dimming and copying on pre-draw; followers
// and dependents; the texture lookup at initialisation and its messages.
#include "LightGaugeFixture.h"
#include "illumination/DoubleBitmapDimmableLightGauge.h"

#include <cmath>
#include <limits>

namespace illumination_test {
namespace {

using illumination::DimmableLightGauge;
using illumination::DoubleBitmapDimmableLightGauge;
using illumination::GaugeHeaderRoutines;

// NaN compares false with everything, itself included, so the cases using it show which way a
// comparison falls when the host delivers no usable number.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The order is blue, green, red, so ORANGE has 250 in red. At level 72 it becomes 40*72>>7 = 22,
// 67 and 140; at 128 it comes back unchanged.
const Colour ORANGE{40, 120, 250};
// The 255 takes the special branch of dimmed(): at level 72 it gives 256*72>>7 = 144, where a
// plain 255 would give 143. At 128 it gives 256, which litPixel caps at 255.
const Colour MARKER{255, 0, 10};
const Colour BLUE{200, 30, 0};

// Tests the level arithmetic alone: no bitmap is loaded and nothing is drawn, since readInputs()
// and level() work without either.
class GaugeLevel : public LightGaugeFixture {
protected:
    // Sets both inputs on each call, so a case does not depend on the one before it. The level is
    // computed in readInputs(), and level() just reports the result, so the order matters.
    int levelAt(double knobValue, double voltage) {
        host.setNamed("GlareshieldLightKnob", knobValue);
        host.setNamed("FSXBusVoltage", voltage);
        gauge.readInputs();
        return gauge.level();
    }
    // Built after the base constructor has bound the host table and registered the variables, and
    // destroyed before the base destructor unbinds the table.
    DimmableLightGauge gauge{"g", guid, GaugeHeaderRoutines{}, &knob, &volts};
};

// The expected levels fit knob steps times a voltage factor, rounded to the nearest step, capped
// at 32 and multiplied by 4. The factor is 0 at 10 V, 0.9 at 24 V and 1.0 at 26 V, and goes on
// rising to 1.1 at 28 V. Knob 16 at 28 V gives 17.6, so 18 steps and level 72; at 24 V it gives
// 14.4, so 14 steps and level 56.
TEST_F(GaugeLevel, DefaultCurveTable) {
    // Two rows pin the order of the steps. Knob 0.99 at 28 V is dark because the knob is truncated
    // before scaling; 0.99*1.1 would round to 1. Knob 40 at 24 V reaches 128 because the cap comes
    // after scaling: 40*0.9 = 36 steps, whereas capping at 32 first would end at 116.
    const struct {
        double knob, voltage;
        int level;
    } cases[] = {
        {32, 28.0, 128}, {32, 26.0, 128}, {32, 25.0, 120}, {32, 24.0, 116}, {32, 24.01, 116},
        {32, 20.0, 84},  {32, 12.0, 16},  {32, 10.5, 4},   {32, 10.0, 0},   {16, 28.0, 72},
        {16, 24.0, 56},  {1, 24.0, 4},    {0.99, 28.0, 0}, {40, 24.0, 128}, {1.99, 28.0, 4},
        {-3, 28.0, 0},   {32, 0.0, 0},    {32, -5.0, 0},   {32, 1e6, 128},  {1e9, 28.0, 128},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levelAt(c.knob, c.voltage), c.level) << c.knob << " at " << c.voltage << " V";
    }
}

// Infinity is treated like NaN, not like a very large number: the table above expects 128 for knob
// 1e9 and for 1e6 V, while an infinite knob or voltage gives 0.
TEST_F(GaugeLevel, NumbersThatAreNotNumbersGiveDarkness) {
    EXPECT_EQ(levelAt(NaN, 28.0), 0);
    EXPECT_EQ(levelAt(32, NaN), 0);
    EXPECT_EQ(levelAt(std::numeric_limits<double>::infinity(), 28.0), 0);
    EXPECT_EQ(levelAt(32, std::numeric_limits<double>::infinity()), 0);
}

// The default curve cannot tell the branches apart this close to 24 V, since both round to 116
// there.
TEST_F(GaugeLevel, UpperBranchAppliesJustAboveTheNominalVoltage) {
    // A curve whose branches part sharply at the nominal voltage shows which one applies: above it the
    // upper branch barely rises above 0.9, where the lower one would climb 9 per volt.
    gauge.setVoltageCurve(23.9, 24.0, 1000.0);
    EXPECT_EQ(levelAt(32, 24.0), 116);  // 0.9 either way
    // The lower branch would give 0.9 + 0.01*9 = 0.99 here, or 31.68 steps, which rounds to 32 and
    // level 128. The expected 116 therefore rules it out.
    EXPECT_EQ(levelAt(32, 24.01), 116); // upper: 0.9 + 0.01 * 0.1 / 976
    // 32*0.81 = 25.92 steps, rounded to 26, times 4.
    EXPECT_EQ(levelAt(32, 23.99), 104); // lower: 0.9 - 0.01 * 9 = 0.81
}

// The gate opens at exactly 0.5. A NaN circuit leaves the gauge lit, in contrast to a NaN knob or
// voltage, which fits a test for "below 0.5" that NaN does not pass. A rewrite as "not at least
// 0.5" would turn that row dark.
TEST_F(GaugeLevel, CircuitBelowHalfMakesTheVoltageZero) {
    gauge.setCircuitCondition("CIRCUIT PANEL ON");
    const struct {
        double circuit;
        int level;
    } cases[] = {{0.0, 0}, {0.49, 0}, {-1.0, 0}, {0.5, 128}, {1.0, 128}, {NaN, 128}};
    for (const auto& c : cases) {
        host.setAircraftVar("CIRCUIT PANEL ON", c.circuit);
        EXPECT_EQ(levelAt(32, 28.0), c.level) << c.circuit;
    }
    // Must be an ASSERT: back() on an empty vector is undefined, so the test has to stop here if
    // no aircraft variable was read.
    ASSERT_FALSE(host.varGets().empty());
    EXPECT_EQ(host.varGets().back().variable, host.aircraftVarEnum("CIRCUIT PANEL ON"));
    EXPECT_EQ(host.varGets().back().unit, host.unitEnum("bool"));
    EXPECT_EQ(host.varGets().back().index, 0);
}

// With no voltage variable there is no factor: 20.7 is truncated to 20 steps, level 80, and 33 is
// capped at 32 steps, level 128.
TEST_F(GaugeLevel, WithoutAVoltageTheKnobAloneCountsAndWithoutAKnobTheLevelIsScaled) {
    DimmableLightGauge unscaled{"u", guid, GaugeHeaderRoutines{}, &knob, nullptr};
    host.setNamed("GlareshieldLightKnob", 20.7);
    unscaled.readInputs();
    EXPECT_EQ(unscaled.level(), 80);
    host.setNamed("GlareshieldLightKnob", 33);
    unscaled.readInputs();
    EXPECT_EQ(unscaled.level(), 128);

    // A gauge without a knob scales the level it has (what a leader handed over, here 0).
    DimmableLightGauge knobless{"k", guid, GaugeHeaderRoutines{}, nullptr, &volts};
    // Scaling 0 gives 0 at whatever voltage, so this shows that the missing knob is tolerated and
    // adds no light of its own.
    knobless.readInputs();
    EXPECT_EQ(knobless.level(), 0);
}

// The two levels are read by separate calls and share the bus voltage unless told otherwise. At 24
// V the factor is 0.9, so knob 32 gives 116 and knob 16 gives 56.
TEST_F(GaugeLevel, SecondLevelHasItsOwnKnobAndCircuit) {
    DoubleBitmapDimmableLightGauge pair{"p", guid, GaugeHeaderRoutines{}, &knob, &volts, &secondKnob};
    pair.setSecondCircuitCondition("CIRCUIT AVIONICS ON");
    host.setNamed("GlareshieldLightKnob", 32);
    host.setNamed("PanelLightKnob", 16);
    host.setNamed("FSXBusVoltage", 24.0);
    host.setAircraftVar("CIRCUIT AVIONICS ON", 1.0);
    pair.readInputs();
    pair.readSecondInputs();
    EXPECT_EQ(pair.level(), 116);
    EXPECT_EQ(pair.secondLevel(), 56);

    host.setAircraftVar("CIRCUIT AVIONICS ON", 0.0);
    pair.readInputs();
    pair.readSecondInputs();
    EXPECT_EQ(pair.level(), 116); // the first level has no circuit
    EXPECT_EQ(pair.secondLevel(), 0);

    // Gated by the first circuit instead: the first gauge has none, so the second level is lit again.
    pair.useFirstCircuitForSecond();
    // The avionics circuit is still off at this point, so getting 56 back proves that its
    // condition no longer counts for the second level.
    pair.readSecondInputs();
    EXPECT_EQ(pair.secondLevel(), 56);

    // Without the bus voltage and without a voltage of its own, the knob alone counts.
    pair.setSecondUsesBusVoltage(false);
    pair.readSecondInputs();
    // 16 steps times 4 with no voltage factor; with the bus at 24 V it would still be 56.
    EXPECT_EQ(pair.secondLevel(), 64);
}

// Drives a loaded gauge through its service callback and checks the pixels. Surfaces start at 0,
// while litPixel puts 0xFF in the top byte even at level 0, so a pixel of 0 means that nothing was
// copied there.
class GaugeDrawing : public LightGaugeFixture {
protected:
    GaugeDrawing() {
        // The textures have to be on disk before initFromFolder() looks for them. The top row has
        // its own colour so that an image copied upside down is noticed.
        texture("texture/a.bmp", ORANGE, MARKER);
        texture("texture/b.bmp", BLUE);
        gauge.initFromFolder(folder(), "a.bmp");
        host.setNamed("GlareshieldLightKnob", 16); // level 72 at 28 V
    }
    // A reference into the live header, so tests can set a flag as the host would and see what the
    // gauge does to it.
    uint32_t& flags() { return gauge.header()->elementList[0]->imageFlags; }

    DimmableLightGauge gauge{"g", guid, GaugeHeaderRoutines{}, &knob, &volts};
    HostSurface surface{1024, 1024};
};

TEST_F(GaugeDrawing, FirstPreDrawDimsAndCopiesAndLaterOnesOnlyOnChange) {
    ASSERT_TRUE(gauge.isLoaded());
    ASSERT_TRUE(messageBoxes().empty());
    install(gauge, surface);
    flags() |= host::IMAGE_CHANGED_BIT;
    // The previous level starts at -1, which no computed level equals, so the first pre-draw
    // counts as a change even when the level is 0.
    preDraw(gauge);
    EXPECT_EQ(gauge.level(), 72);
    EXPECT_EQ(surface.pixel(0, 0), litPixel(MARKER, 72)); // the file's last row is the top
    EXPECT_EQ(surface.pixel(1023, 1023), litPixel(ORANGE, 72));
    // An exact comparison: the changed bit must be gone and the other flag must survive the
    // clearing.
    EXPECT_EQ(flags(), host::IMAGE_CREATE_DIBSECTION);

    // Nothing changed: no copy, and the flags stay as the host set them.
    surface.fill(0);
    flags() |= host::IMAGE_CHANGED_BIT;
    preDraw(gauge);
    EXPECT_EQ(surface.pixel(5, 5), 0u);
    EXPECT_NE(flags() & host::IMAGE_CHANGED_BIT, 0u);

    host.setNamed("GlareshieldLightKnob", 32);
    preDraw(gauge);
    EXPECT_EQ(surface.pixel(5, 5), litPixel(ORANGE, 128));
    EXPECT_EQ(flags() & host::IMAGE_CHANGED_BIT, 0u);
}

// The level stays at 72 across both pre-draws, so the second copy can come only from invalidate().
TEST_F(GaugeDrawing, InvalidateCopiesAgainWithoutANewLevel) {
    install(gauge, surface);
    preDraw(gauge);
    surface.fill(0);
    gauge.invalidate();
    preDraw(gauge);
    EXPECT_EQ(surface.pixel(5, 5), litPixel(ORANGE, 72));
}

// Post-install takes the element as draw target only if it already has a device context;
// connect-to-window takes it regardless. The target is the element itself, so a context filled in
// afterwards is still found when drawing.
TEST_F(GaugeDrawing, DrawTargetComesFromPostInstallWithADeviceContextOrFromConnectToWindow) {
    gauge.onService(gauge.header(), host::PANEL_SERVICE_POST_INSTALL, nullptr); // no device context yet
    EXPECT_EQ(gauge.drawTarget(), nullptr);
    preDraw(gauge);
    EXPECT_EQ(gauge.level(), 0); // stopped before the inputs were read
    EXPECT_EQ(gauge.previousLevel(), -1);

    gauge.onService(gauge.header(), host::PANEL_SERVICE_CONNECT_TO_WINDOW, nullptr);
    EXPECT_EQ(gauge.drawTarget(), gauge.header()->elementList[0]);
    gauge.header()->elementList[0]->deviceContext = surface.deviceContext();
    preDraw(gauge);
    EXPECT_EQ(surface.pixel(5, 5), litPixel(ORANGE, 72));
}

// The gauge is installed and has an undrawn level, so a service wrongly handled as a pre-draw
// would move the previous level off -1 and paint the surface.
TEST_F(GaugeDrawing, OtherServicesAreIgnored) {
    install(gauge, surface);
    for (int32_t service : {0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 99}) {
        gauge.onService(gauge.header(), service, nullptr);
    }
    EXPECT_EQ(gauge.previousLevel(), -1);
    EXPECT_EQ(surface.pixel(5, 5), 0u);
}

// The variable is truncated to an integer before it is compared: 2.9 matches 2, while 3.0 and NaN
// do not.
TEST_F(GaugeDrawing, DrawConditionThatDoesNotMatchStopsBeforeTheInputsAreRead) {
    host::NamedVariable condition;
    condition.registerName("NightLightingMode");
    gauge.setDrawCondition(&condition, 2);
    install(gauge, surface);
    host.setNamed("NightLightingMode", 2.9); // truncated: 2 matches
    preDraw(gauge);
    EXPECT_EQ(surface.pixel(5, 5), litPixel(ORANGE, 72));

    host.setNamed("NightLightingMode", 3.0);
    // Knob 32 would give 128 if it were read, so a level still at 72 shows that the condition is
    // checked ahead of the inputs.
    host.setNamed("GlareshieldLightKnob", 32);
    preDraw(gauge);
    EXPECT_EQ(gauge.level(), 72);
    EXPECT_EQ(surface.pixel(5, 5), litPixel(ORANGE, 72)); // the image keeps its last content
    host.setNamed("NightLightingMode", NaN);
    preDraw(gauge);
    EXPECT_EQ(gauge.level(), 72);
}

TEST_F(GaugeDrawing, FailingCopyShowsError201OnceAndStillClearsTheFlag) {
    HostSurface foreign(1024, 1024);
    // Spoiling the record's magic makes the copy fail although the surface has the right size.
    foreign.record().magic = 0xDEADBEEF;
    install(gauge, foreign);
    // Each knob value gives a new level (72, 88, 104), because a pre-draw with an unchanged level
    // attempts no copy and so could not fail again.
    for (double knobValue : {16.0, 20.0, 24.0}) {
        host.setNamed("GlareshieldLightKnob", knobValue);
        flags() |= host::IMAGE_CHANGED_BIT;
        preDraw(gauge);
        EXPECT_EQ(flags() & host::IMAGE_CHANGED_BIT, 0u);
    }
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, u"Drawing gauge g failed. Code 201");
    EXPECT_EQ(messageBoxes()[0].caption, u"ERROR");
    EXPECT_EQ(messageBoxes()[0].type, 0x10u);
    EXPECT_EQ(foreign.pixel(5, 5), 0u);

    // A null device context fails the same way, silently now; a good one draws at the next change.
    gauge.header()->elementList[0]->deviceContext = nullptr;
    // The knob moves before each pre-draw to force an attempt: 28 gives 124, then 32 gives 128.
    host.setNamed("GlareshieldLightKnob", 28);
    preDraw(gauge);
    gauge.header()->elementList[0]->deviceContext = surface.deviceContext();
    host.setNamed("GlareshieldLightKnob", 32);
    preDraw(gauge);
    EXPECT_EQ(surface.pixel(5, 5), litPixel(ORANGE, 128));
    EXPECT_EQ(messageBoxes().size(), 1u);
}

// A leader hands its level over during its own pre-draw, but a follower repaints in its own.
// Whether a change shows in the same frame therefore depends on the order in which the host draws
// the gauges.
TEST_F(GaugeDrawing, FollowersTakeTheLevelAndRedimAtTheirOwnNextPreDraw) {
    texture("texture/c.bmp", BLUE);
    DimmableLightGauge before{"before", guid, GaugeHeaderRoutines{}, &knob, &volts};
    DimmableLightGauge after{"after", guid, GaugeHeaderRoutines{}, &knob, &volts};
    before.initFromFolder(folder(), "b.bmp");
    after.initFromFolder(folder(), "c.bmp");
    // Both followers were given the same knob and voltage as the leader. With inputs enabled they
    // would reach 72 by themselves and the hand-over would go untested.
    before.disableInputs();
    after.disableInputs();
    gauge.addLevelFollower(&before);
    gauge.addLevelFollower(&after);
    HostSurface beforeSurface(1024, 1024), afterSurface(1024, 1024);
    install(gauge, surface);
    install(before, beforeSurface);
    install(after, afterSurface);

    // Frame 1: "before" is drawn ahead of its leader and shows its own starting level 0.
    preDraw(before);
    preDraw(gauge);
    preDraw(after);
    EXPECT_EQ(beforeSurface.pixel(5, 5), litPixel(BLUE, 0));
    EXPECT_EQ(afterSurface.pixel(5, 5), litPixel(BLUE, 72));

    // Frame 2: the new level reaches "before" one frame later.
    preDraw(before);
    preDraw(gauge);
    preDraw(after);
    EXPECT_EQ(beforeSurface.pixel(5, 5), litPixel(BLUE, 72));

    // Every later change of the leader re-dims both followers.
    host.setNamed("GlareshieldLightKnob", 8); // level 36
    preDraw(gauge);
    EXPECT_EQ(before.level(), 36);
    // The level has been handed over but not yet drawn: the previous level still holds what is on
    // the surface, and the difference makes the next pre-draw repaint.
    EXPECT_EQ(before.previousLevel(), 72);
    preDraw(before);
    preDraw(after);
    EXPECT_EQ(beforeSurface.pixel(5, 5), litPixel(BLUE, 36));
    EXPECT_EQ(afterSurface.pixel(5, 5), litPixel(BLUE, 36));
    // Followers read nothing themselves: the knob alone does not move them.
    host.setNamed("GlareshieldLightKnob", 32);
    // The leader is deliberately not drawn here; its pre-draw would pass on 128.
    preDraw(after);
    EXPECT_EQ(after.level(), 36);
}

// A dependent is told to repaint but does not receive the level. This one has neither knob nor
// voltage and stays at 0, so its repaint is opaque black, which differs from the 0 left by fill().
TEST_F(GaugeDrawing, DependentsRedrawWhenTheLevelChanges) {
    DimmableLightGauge dependent{"d", guid, GaugeHeaderRoutines{}, nullptr, nullptr};
    dependent.initFromFolder(folder(), "b.bmp");
    gauge.addDependent(&dependent);
    HostSurface dependentSurface(1024, 1024);
    install(gauge, surface);
    install(dependent, dependentSurface);
    preDraw(gauge);
    // Uses up the redraw request from the leader's first change, so that the next pre-draw starts
    // with nothing pending.
    preDraw(dependent);
    dependentSurface.fill(0);
    preDraw(dependent); // no change anywhere: no copy
    EXPECT_EQ(dependentSurface.pixel(5, 5), 0u);

    host.setNamed("GlareshieldLightKnob", 32);
    preDraw(gauge);
    preDraw(dependent);
    EXPECT_EQ(dependentSurface.pixel(5, 5), litPixel(BLUE, 0));
}

// Installing still works after a failed load; the pre-draw has to stop before it touches the flag,
// the level or the surface.
TEST_F(GaugeDrawing, GaugeThatFailedToLoadNeverDraws) {
    DimmableLightGauge missing{"m", guid, GaugeHeaderRoutines{}, &knob, &volts};
    missing.initFromFolder(folder(), "nothere.bmp");
    EXPECT_FALSE(missing.isLoaded());
    HostSurface missingSurface(1024, 1024);
    install(missing, missingSurface);
    missing.header()->elementList[0]->imageFlags |= host::IMAGE_CHANGED_BIT;
    preDraw(missing);
    EXPECT_EQ(missing.previousLevel(), -1);
    EXPECT_NE(missing.header()->elementList[0]->imageFlags & host::IMAGE_CHANGED_BIT, 0u);
}

// Two bitmaps with separate knobs on one surface. Loading is left to the tests, since they differ
// in which files they ask for.
class PairDrawing : public LightGaugeFixture {
protected:
    PairDrawing() {
        texture("texture/one.bmp", ORANGE);
        texture("texture/two.bmp", BLUE);
        host.setNamed("GlareshieldLightKnob", 16); // 72 at 28 V
        host.setNamed("PanelLightKnob", 32);       // 128 at 28 V
        host.setAircraftVar("CIRCUIT AVIONICS ON", 1.0);
        pair.setSecondCircuitCondition("CIRCUIT AVIONICS ON");
    }
    DoubleBitmapDimmableLightGauge pair{"p", guid, GaugeHeaderRoutines{}, &knob, &volts, &secondKnob};
    HostSurface surface{1024, 1024};
};

TEST_F(PairDrawing, ImageIsTheSumOfBothLevelsAndTheSecondFollowsItsCircuit) {
    pair.initPairFromFolder(folder(), "one.bmp", "two.bmp");
    ASSERT_TRUE(pair.isLoaded());
    install(pair, surface);
    preDraw(pair);
    // Channel by channel, {22, 67, 140} plus {200, 30, 0} gives {222, 97, 140} in blue, green,
    // red.
    EXPECT_EQ(surface.pixel(9, 9), litPixel(ORANGE, 72, BLUE, 128));

    host.setAircraftVar("CIRCUIT AVIONICS ON", 0.0);
    // The first level stays at 72 throughout, so this repaint and the next are triggered by the
    // second level alone.
    preDraw(pair);
    EXPECT_EQ(pair.secondLevel(), 0);
    EXPECT_EQ(surface.pixel(9, 9), litPixel(ORANGE, 72)); // the first bitmap is not affected

    host.setNamed("PanelLightKnob", 4);
    host.setAircraftVar("CIRCUIT AVIONICS ON", 1.0);
    preDraw(pair);
    // 4*1.1 = 4.4, rounded to 4 steps, level 16. BLUE then adds {25, 3, 0}.
    EXPECT_EQ(surface.pixel(9, 9), litPixel(ORANGE, 72, BLUE, 16));
}

// The first file exists and would be drawable alone, but a pair counts as loaded only with both.
TEST_F(PairDrawing, PairWhoseSecondFileIsMissingEverywhereNeverDraws) {
    pair.initPairFromFolder(folder(), "one.bmp", "absent.bmp");
    EXPECT_FALSE(pair.isLoaded());
    install(pair, surface);
    preDraw(pair);
    EXPECT_EQ(surface.pixel(9, 9), 0u);
}

// Covers which texture file is chosen and which messages appear. The gauges start without a bitmap
// because each test must first lay out the aircraft folder. Every candidate file has its own
// colour, so the pixel drawn tells which one was loaded.
class GaugeInit : public LightGaugeFixture {
protected:
    std::u16string path(const std::string& relative) const { return widePath(aircraft.path() / relative); }
    static std::u16string loadFailure(const std::u16string& path) {
        return u"Loading bitmap " + path + u" failed. Code 105";
    }
    // The surface of a loaded gauge at full brightness, at a pixel of the body.
    uint32_t shownAtFull(DimmableLightGauge& gauge) {
        host.setNamed("GlareshieldLightKnob", 40);
        HostSurface surface(1024, 1024);
        install(gauge, surface);
        preDraw(gauge);
        return surface.pixel(3, 3);
    }
    DimmableLightGauge gauge{"g", guid, GaugeHeaderRoutines{}, &knob, &volts};
    DoubleBitmapDimmableLightGauge pair{"p", guid, GaugeHeaderRoutines{}, &knob, &volts, &secondKnob};
};

// The first title is a prefix of the second, so a prefix match would pick the day folder. The
// trailing "// lit" must be cut off before comparing, or the night entry would not match.
TEST_F(GaugeInit, VariantOfTheFlyingAircraftIsPreferred) {
    host.title = "Tovi Trainer Night";
    writeText(aircraft / "aircraft.cfg", "[fltsim.0]\ntitle=Tovi Trainer\ntexture=day\n"
                                         "[fltsim.1]\ntitle=Tovi Trainer Night // lit\ntexture=night\n");
    texture("texture.night/a.bmp", BLUE);
    texture("texture.day/a.bmp", MARKER);
    texture("texture/a.bmp", ORANGE);
    gauge.initFromFolder(folder(), "a.bmp");
    ASSERT_TRUE(gauge.isLoaded());
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(host.calculatorCodes, std::vector<std::string>{"(A:TITLE, string)"});
    EXPECT_EQ(shownAtFull(gauge), litPixel(BLUE, 128));
}

TEST_F(GaugeInit, MissingVariantFileFallsBackSilentlyAndABadOneAfterItsError) {
    writeText(aircraft / "aircraft.cfg", "[fltsim.0]\ntitle=T\ntexture=night\n");
    host.title = "T";
    texture("texture/a.bmp", ORANGE);
    gauge.initFromFolder(folder(), "a.bmp");
    ASSERT_TRUE(gauge.isLoaded());
    EXPECT_TRUE(messageBoxes().empty());

    // The variant file now exists but cannot be read, which is reported, unlike the missing file
    // above. The default is then loaded all the same.
    writeText(aircraft / "texture.night" / "a.bmp", "not a bitmap");
    DimmableLightGauge second{"s", guid, GaugeHeaderRoutines{}, &knob, &volts};
    second.initFromFolder(folder(), "a.bmp");
    ASSERT_TRUE(second.isLoaded());
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{platform::toUtf8(loadFailure(path("texture.night/a.bmp")))});
    EXPECT_EQ(shownAtFull(second), litPixel(ORANGE, 128));
}

TEST_F(GaugeInit, DefaultPathFailingShowsTheBitmapErrorThenNotFound) {
    gauge.initFromFolder(folder(), "a.bmp");
    EXPECT_FALSE(gauge.isLoaded());
    ASSERT_EQ(messageBoxes().size(), 2u);
    EXPECT_EQ(messageBoxes()[0].text, loadFailure(path("texture/a.bmp")));
    EXPECT_EQ(messageBoxes()[1].text, u"Gauge g initialization failed. Bitmap a.bmp not found.");
    for (const MessageBoxRecord& box : messageBoxes()) {
        EXPECT_EQ(box.caption, u"ERROR");
        EXPECT_EQ(box.type, 0x10u);
    }
}

// A failure of the first bitmap does not end the search for the second. The section is called [a],
// here and in later tests, so the title lookup does not depend on an fltsim heading.
TEST_F(GaugeInit, PairTriesBothVariantsBeforeEitherDefaultAndReportsInThatOrder) {
    writeText(aircraft / "aircraft.cfg", "[a]\ntitle=T\ntexture=v\n");
    host.title = "T";
    writeText(aircraft / "texture.v" / "one.bmp", "broken");
    writeText(aircraft / "texture.v" / "two.bmp", "broken");
    pair.initPairFromFolder(folder(), "one.bmp", "two.bmp");
    EXPECT_FALSE(pair.isLoaded());
    const std::vector<std::u16string> expected = {
        loadFailure(path("texture.v/one.bmp")), loadFailure(path("texture.v/two.bmp")),
        loadFailure(path("texture/one.bmp")),   u"Gauge p initialization failed. Bitmap one.bmp not found.",
        loadFailure(path("texture/two.bmp")),   u"Gauge p initialization failed. Bitmap two.bmp not found.",
    };
    ASSERT_EQ(messageBoxes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messageBoxes()[i].text, expected[i]) << i;
    }
}

TEST_F(GaugeInit, PairMixesVariantAndDefaultFiles) {
    writeText(aircraft / "aircraft.cfg", "[a]\ntitle=T\ntexture=v\n");
    host.title = "T";
    texture("texture.v/two.bmp", BLUE);
    texture("texture/one.bmp", ORANGE);
    // A decoy: if the default were used for the second bitmap although its variant exists, MARKER
    // would show up in the sum.
    texture("texture/two.bmp", MARKER);
    pair.initPairFromFolder(folder(), "one.bmp", "two.bmp");
    ASSERT_TRUE(pair.isLoaded());
    // The variant folder has no one.bmp, and falling back for that file alone stays silent.
    EXPECT_TRUE(messageBoxes().empty());
    host.setNamed("GlareshieldLightKnob", 16);
    host.setNamed("PanelLightKnob", 16);
    HostSurface surface(1024, 1024);
    install(pair, surface);
    preDraw(pair);
    EXPECT_EQ(surface.pixel(3, 3), litPixel(ORANGE, 72, BLUE, 72));
}

TEST_F(GaugeInit, VariantNamingAnotherFolderIsNotFollowed) {
    // aircraft/texture.x/../../elsewhere/a.bmp would be a file outside the aircraft's folder.
    TempFolder outside;
    // Two steps up from texture.x lead to the parent of the aircraft folder, so the path reaches
    // the file only if both temporary folders share that parent.
    const std::string escape = (std::filesystem::path("..") / ".." / outside.path().filename()).string();
    // The folder has to exist for the ".." steps to resolve on systems that check each part of a
    // path. Otherwise the file would simply be missing and the fallback would prove nothing.
    std::filesystem::create_directories(aircraft / "texture.x");
    writeFile(outside / "a.bmp", textureFile(MARKER));
    writeText(aircraft / "aircraft.cfg", "[a]\ntitle=T\ntexture=x/" + escape + "\n");
    host.title = "T";
    texture("texture/a.bmp", ORANGE);
    gauge.initFromFolder(folder(), "a.bmp");
    ASSERT_TRUE(gauge.isLoaded());
    EXPECT_EQ(shownAtFull(gauge), litPixel(ORANGE, 128));
}

// Once its comment is cut off, the title in [b] is empty, so it matches an aircraft that reports
// no title. The spaces and the tab around T are removed before comparing.
TEST_F(GaugeInit, TitleIsTrimmedAndAMissingTitleIsEmpty) {
    writeText(aircraft / "aircraft.cfg", "[a]\ntitle=T\ntexture=v\n[b]\ntitle= // none\ntexture=blank\n");
    texture("texture.v/a.bmp", BLUE);
    texture("texture.blank/a.bmp", MARKER);
    host.title = "  T\t";
    gauge.initFromFolder(folder(), "a.bmp");
    EXPECT_EQ(shownAtFull(gauge), litPixel(BLUE, 128));

    // The title text is still set in the fake host, so the second gauge finds the blank variant
    // only because it asks again and gets no title.
    host.hasTitle = false;
    DimmableLightGauge untitled{"u", guid, GaugeHeaderRoutines{}, &knob, &volts};
    untitled.initFromFolder(folder(), "a.bmp");
    EXPECT_EQ(shownAtFull(untitled), litPixel(MARKER, 128));
}

TEST_F(GaugeInit, UnknownModuleReportsItsPathAndGoesOn) {
    gauge.initFromModule(nullptr, u"a.bmp");
    EXPECT_FALSE(gauge.isLoaded());
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    // rfind with position 0 tests for a prefix. The error number that follows depends on the
    // system and is left unchecked.
    EXPECT_EQ(texts[0].rfind("Gauge g initialization failed. Can't find module path, error ", 0), 0u)
        << texts[0];
    EXPECT_EQ(texts[1].rfind("Loading bitmap ", 0), 0u);
    EXPECT_EQ(texts[2], "Gauge g initialization failed. Bitmap a.bmp not found.");
}

// Initialising again gives up the bitmap already held, even when the new file is not found. A
// pixel of 0 shows that ORANGE is not drawn from the earlier load.
TEST_F(GaugeInit, FailedReinitialisationLeavesTheGaugeNotLoaded) {
    texture("texture/a.bmp", ORANGE);
    gauge.initFromFolder(folder(), "a.bmp");
    ASSERT_TRUE(gauge.isLoaded());
    gauge.initFromFolder(folder(), "gone.bmp");
    EXPECT_FALSE(gauge.isLoaded());
    HostSurface surface(1024, 1024);
    install(gauge, surface);
    preDraw(gauge); // must not draw from the released bitmap
    EXPECT_EQ(surface.pixel(3, 3), 0u);
}

} // namespace
} // namespace illumination_test
