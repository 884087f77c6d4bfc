// Frames make no heap allocation, also when levels change and bitmaps are re-dimmed and copied.
#include "LightGaugeFixture.h"
#include "illumination/DoubleBitmapDimmableLightGauge.h"

#include <cstdlib>
#include <new>

// Every plain allocation of this test program is counted.
namespace {
long gAllocations = 0;
} // namespace

void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
// The nothrow forms must come from the same allocator as the deletes below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size) {
    ++gAllocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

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
    preDraw(leader);
    preDraw(follower);

    long inFrames = 0; // the fake host's own bookkeeping between the frames is not counted
    for (int frame = 0; frame < 16; ++frame) {
        host.setNamed("GlareshieldLightKnob", frame % 9);
        host.setNamed("PanelLightKnob", 8 - frame % 9);
        host.setNamed("FSXBusVoltage", 20.0 + frame);
        const long before = gAllocations;
        preDraw(leader);
        preDraw(follower);
        inFrames += gAllocations - before;
    }
    EXPECT_EQ(inFrames, 0);
    EXPECT_EQ(followerSurface.pixel(1, 1), litPixel({10, 20, 30}, follower.level()));
}

} // namespace
} // namespace illumination_test
