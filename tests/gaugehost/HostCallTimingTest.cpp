// The host's timing of the modules' calls for the benchmark's share of host work: every call counted
// while timing is on, none while it is off, and the calls' answers the same either way.
#include "tools/gaugehost/host/CrashReporter.h"
#include "tools/gaugehost/host/Host.h"

#include <gtest/gtest.h>

namespace gaugehost {
namespace {

// One sampling mode with the count it must give. The test makes the same calls for every mode
// through the function pointers a module would use, so any difference in answers or counts comes
// from the sampling alone.
struct TimingCase {
    const char* what;
    uint32_t oneIn; // 0: off, 1: every call, n: one in n
    // 100 rounds of three calls make 300. Sampling one call in 16 still counts all of them.
    int64_t countedCalls;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimingCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.what; }

class HostCallTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(HostCallTiming, CountsTheCallsAndLeavesTheirAnswersAsTheyAre) {
    const TimingCase& c = GetParam();
    Host host;
    host.setCallSampling(c.oneIn);
    auto registerName = host.panelsSlot<int32_t (*)(const char*)>(0x190);
    auto get = host.panelsSlot<double (*)(int32_t)>(0x198);
    auto set = host.panelsSlot<void (*)(int32_t, double)>(0x1A8);
    auto varEnum = host.panelsSlot<int32_t (*)(const char*)>(0x240);
    auto unitsEnum = host.panelsSlot<int32_t (*)(const char*)>(0x238);
    auto varget = host.panelsSlot<double (*)(int32_t, int32_t, int32_t)>(0x248);
    // Index 1 here is radio 2 for the modules, whose numbering starts at 1, so the third argument
    // of varget below is 2. The state holds kHz: 121500 reads as 121.5 in MHz.
    host.state().com[1].activeKHz = 121500;

    // Marks the calls below as made by a module until the end of the test.
    const ModuleCall inside("timing.so", "gauge", "update");
    const int32_t id = registerName("TimedKnob");
    const int32_t frequency = varEnum("COM ACTIVE FREQUENCY");
    const int32_t mhz = unitsEnum("MHz");
    // Registering the name and looking up the two enums went through slots as well. Resetting
    // after them leaves exactly the loop's calls in the count.
    host.resetHostCallTime();
    for (int i = 0; i < 100; ++i) {
        set(id, i);
        ASSERT_EQ(get(id), i);
        ASSERT_EQ(varget(frequency, mhz, 2), 121.5);
    }
    EXPECT_EQ(host.hostCallCount(), c.countedCalls);
    // How long the calls take depends on the machine, so only the sign is checked when timing is
    // on. When it is off, the time must be exactly zero.
    EXPECT_GE(host.hostCallNanoseconds(), 0);
    if (c.oneIn == 0) {
        EXPECT_EQ(host.hostCallNanoseconds(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostCallTiming,
                         ::testing::Values(TimingCase{"off", 0, 0}, TimingCase{"every call", 1, 300},
                                           TimingCase{"one in 16", 16, 300}));

TEST(HostCallTiming, ACallWithoutAHostGetsTheFallbackAndTheModuleIsKnownOnlyInsideACall) {
    // Declared outside the block so that the pointers outlive the host and can be called once it
    // is gone.
    int32_t (*registerName)(const char*) = nullptr;
    double (*get)(int32_t) = nullptr;
    {
        Host host;
        registerName = host.panelsSlot<int32_t (*)(const char*)>(0x190);
        get = host.panelsSlot<double (*)(int32_t)>(0x198);
        const int32_t id = registerName("Outside");
        // Written directly into the store, not through the set slot, so this is not a call by a
        // module.
        host.namedVariables().set(id, 5.0);
        EXPECT_EQ(Host::current(), &host);
        EXPECT_EQ(CrashReporter::currentModule(), nullptr);
        {
            const ModuleCall inside("reader.so", "gauge", "update");
            EXPECT_STREQ(CrashReporter::currentModule(), "reader.so");
            EXPECT_EQ(get(id), 5.0);
        }
        EXPECT_EQ(CrashReporter::currentModule(), nullptr);
        EXPECT_EQ(get(id), 5.0) << "a call from outside any module is answered too";
        // The record keeps one entry per calling module in order of first use, with "?" standing
        // for calls made outside any ModuleCall.
        const NamedVariables::Use& use = host.namedVariables().use(id);
        ASSERT_EQ(use.modules.size(), 2u) << "registered and read from outside, read by the module";
        EXPECT_EQ(use.modules[0].module, "?");
        EXPECT_TRUE(use.modules[0].reads);
        EXPECT_EQ(use.modules[1].module, "reader.so");
        EXPECT_TRUE(use.modules[1].reads);
    }
    EXPECT_EQ(Host::current(), nullptr);
    // The slot is still callable because it looks for the current host at each call. With none
    // there, the id does not matter and the answer is 0.
    EXPECT_EQ(get(1), 0.0) << "no host: the fallback";
}

} // namespace
} // namespace gaugehost
