#include "tests/support/AllocationCounter.h"
#include "tests/support/ScratchFolder.h"
#include "tools/gaugehost/host/Host.h"
#include "tools/gaugehost/scenario/ScenarioParser.h"
#include "tools/gaugehost/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace gaugehost {
namespace {

// Frames that follow values over their windows, open them and close them take nothing from the
// heap: what a frame costs is the work due, not the allocator's. Judging an expectation writes its
// words and may.
TEST(RunnerFrames, FollowingWindowsDoesNotAllocate) {
    Host host;
    const std::string window = "simvar = \"INDICATED ALTITUDE\"\nunit = \"feet\"\nmin = -100000\n";
    Scenario scenario = ScenarioParser(&host.state())
                            .parseText("[modules]\navionics = \"none\"\nillumination = false\n"
                                       "[run]\nduration = 4\n"
                                       "[[expect]]\n" +
                                           window +
                                           "stays = true\nfrom = 1\nto = 3.5\n"
                                           "[[expect]]\n" +
                                           window +
                                           "stays = true\nfrom = 1.5\nto = 2\n"
                                           "[[expect]]\n" +
                                           window + "reaches = true\nfrom = 1.2\nto = 3.5\n",
                                       "run.toml");
    RunOptions options;
    options.outDir = (testing_host::scratchFolder() / "out").string();
    ScenarioRunner runner(host, std::move(scenario), options);
    ASSERT_TRUE(runner.start()) << runner.result().error;
    while (runner.nextFrameSeconds() < 0.5) {
        runner.frame();
    }
    const uint64_t before = testing_support::allocationCountOnThisThread();
    while (runner.nextFrameSeconds() < 1.95) { // the second window judged at 2 s
        runner.frame();
    }
    EXPECT_EQ(testing_support::allocationCountOnThisThread() - before, 0u);
    runner.runFrames();
    runner.finish();
    EXPECT_EQ(runner.result().exitCode, RunResult::Passed)
        << runner.result().error << (runner.result().failures.empty() ? "" : runner.result().failures[0]);
    EXPECT_EQ(runner.result().expectationsPassed, 3);
}

} // namespace
} // namespace gaugehost
