// A process with neither host SimConnect functions nor the client library: the bridge must treat the
// open as failed and stay quiet.
#include "avionics/core/SimEventBridge.h"
#include "host/HostServices.h"

#include <gtest/gtest.h>

namespace {

TEST(BridgeWithoutSimConnect, OpenCountsAsFailedAndNothingIsCalled) {
    EXPECT_FALSE(host::simConnect().complete());
    avionics::SimEventBridge bridge;
    bridge.setup();
    EXPECT_FALSE(bridge.isOpen());
    bridge.send(65639, 0);
    bridge.close();
    EXPECT_FALSE(bridge.isOpen());
}

} // namespace
