#include "tools/gaugehost/scenario/DueList.h"

#include <gtest/gtest.h>

#include <vector>

namespace gaugehost {
namespace {

// Entries come out once each, when their time has come, and those of one frame in the order they
// stand in the scenario, whatever the order of their times.
TEST(DueList, EntriesComeOutOnceWhenDueInTheScenariosOrder) {
    DueList list;
    list.assign({{2.0, 0}, {0.5, 1}, {2.0, 2}, {1.0, 3}, {0.9, 4}, {5.0, 5}});
    struct Frame {
        double now;
        std::vector<size_t> due;
    };
    const Frame frames[] = {{0.0, {}}, {0.5, {1}},    {0.5, {}}, {1.0 - 1e-12, {3, 4}},
                            {1.9, {}}, {3.0, {0, 2}}, {4.0, {}}, {10.0, {5}},
                            {11.0, {}}};
    for (const Frame& frame : frames) {
        std::vector<size_t> due = {99}; // what a caller had already stays first
        list.takeDue(frame.now, 1e-9, due);
        std::vector<size_t> expected = {99};
        expected.insert(expected.end(), frame.due.begin(), frame.due.end());
        EXPECT_EQ(due, expected) << "at " << frame.now;
    }
    EXPECT_TRUE(list.empty());
    list.assign({{1.0, 0}});
    EXPECT_FALSE(list.empty()) << "assign starts over";
}

} // namespace
} // namespace gaugehost
