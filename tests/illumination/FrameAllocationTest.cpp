// Frames make no heap allocation, also when levels change and bitmaps are re-dimmed and copied. The
// whole C allocator of this program is counted.
#include "LightGaugeFixture.h"
#include "illumination/DoubleBitmapDimmableLightGauge.h"
#include "tests/support/AllocationCounter.h"

namespace illumination_test {
namespace {

using illumination::DimmableLightGauge;
using illumination::DoubleBitmapDimmableLightGauge;

class GaugeFrameAllocation : public LightGaugeFixture {};

TEST_F(GaugeFrameAllocation, FramesWithLevelChangesAllocateNothing) {
    texture("texture/one.bmp", {10, 20, 30});
    texture("texture/two.bmp", {200, 100, 50});
    DoubleBitmapDimmableLightGauge leader{"l",   guid,   illumination::GaugeHeaderRoutines{},
                                          &knob, &volts, &secondKnob};
    DimmableLightGauge follower{"f", guid, illumination::GaugeHeaderRoutines{}, &knob, &volts};
    leader.setSecondCircuitCondition("CIRCUIT AVIONICS ON");
    leader.initPairFromFolder(folder(), "one.bmp", "two.bmp");
    follower.initFromFolder(folder(), "one.bmp");
    follower.disableInputs();
    leader.addLevelFollower(&follower);
    leader.addDependent(&follower);
    ASSERT_TRUE(leader.isLoaded() && follower.isLoaded());
    HostSurface leaderSurface(1024, 1024), followerSurface(1024, 1024);
    install(leader, leaderSurface);
    install(follower, followerSurface);
    host.setAircraftVar("CIRCUIT AVIONICS ON", 1.0);
    host.setNamed("GlareshieldLightKnob", 1.0);
    host.setNamed("PanelLightKnob", 1.0);
    // Both gauges draw once before counting starts, so allocations made only by a first draw are
    // left out.
    preDraw(leader);
    preDraw(follower);

    uint64_t inFrames = 0; // the fake host's own bookkeeping between the frames is not counted
    uint64_t releasedInFrames = 0;
    for (int frame = 0; frame < 16; ++frame) {
        // The knobs move in opposite directions, 0 to 8 and 8 to 0, and start over at frame 9,
        // while the voltage climbs from 20 to 35. Every frame therefore meets inputs different
        // from the last.
        host.setNamed("GlareshieldLightKnob", frame % 9);
        host.setNamed("PanelLightKnob", 8 - frame % 9);
        host.setNamed("FSXBusVoltage", 20.0 + frame);
        // Read after the setters, which build strings and may add map entries.
        const uint64_t allocations = testing_support::allocationCount();
        const uint64_t releases = testing_support::releaseCount();
        preDraw(leader);
        preDraw(follower);
        inFrames += testing_support::allocationCount() - allocations;
        // Counted separately, because a frame that frees memory obtained earlier would not show
        // among the allocations.
        releasedInFrames += testing_support::releaseCount() - releases;
    }
    EXPECT_EQ(inFrames, 0u);
    EXPECT_EQ(releasedInFrames, 0u);
    // Shows that the frames really drew: gauges that did nothing would also allocate nothing. The
    // expected pixel uses the follower's level after the last frame.
    EXPECT_EQ(followerSurface.pixel(1, 1), litPixel({10, 20, 30}, follower.level()));
}

} // namespace
} // namespace illumination_test
