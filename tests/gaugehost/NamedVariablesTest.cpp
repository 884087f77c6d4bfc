#include "tools/gaugehost/host/NamedVariables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace gaugehost {
namespace {

// Who read and wrote a variable is noted per module, however often each calls, so that the
// scenario's checks (a name no module reads) and --list-named tell the modules apart.
TEST(NamedVariables, EachModulesReadsAndWritesAreNotedOnceAndApart) {
    NamedVariables named;
    const int32_t id = named.registerName("AileronPosition");
    const std::string zarn = "Zarn.so";
    const std::string lights = "Tovi_Illumination.so";
    for (int frame = 0; frame < 3; ++frame) {
        named.noteRead(id, zarn.c_str());
    }
    named.noteModuleWrite(id, lights.c_str());
    named.noteRead(id, lights.c_str());
    const NamedVariables::Use& use = named.use(id);
    ASSERT_EQ(use.modules.size(), 2u);
    EXPECT_EQ(use.modules[0].module, "Zarn.so");
    EXPECT_TRUE(use.modules[0].reads);
    EXPECT_FALSE(use.modules[0].writes);
    EXPECT_EQ(use.modules[1].module, "Tovi_Illumination.so");
    EXPECT_TRUE(use.modules[1].reads);
    EXPECT_TRUE(use.modules[1].writes);
    EXPECT_TRUE(use.readByModule && use.writtenByModule);

    // Another variable's first reader is noted even though it called the one before.
    const int32_t other = named.registerName("ElevatorPosition");
    named.noteRead(other, zarn.c_str());
    ASSERT_EQ(named.use(other).modules.size(), 1u);
    EXPECT_EQ(named.use(other).modules[0].module, "Zarn.so");
}

// A module loaded after another went may get its file name at the same address: once the callers
// are forgotten, its reads are its own.
TEST(NamedVariables, AModuleAtAnEarlierModulesAddressIsNotedAfterTheCallersAreForgotten) {
    NamedVariables named;
    const int32_t id = named.registerName("AvionicsElecPower");
    char name[32] = "first.so";
    named.noteRead(id, name);
    named.noteModuleWrite(id, name);
    named.forgetCallers();
    std::snprintf(name, sizeof name, "second.so");
    named.noteRead(id, name);
    named.noteModuleWrite(id, name);
    const NamedVariables::Use& use = named.use(id);
    ASSERT_EQ(use.modules.size(), 2u);
    EXPECT_EQ(use.modules[1].module, "second.so");
    EXPECT_TRUE(use.modules[1].reads);
    EXPECT_TRUE(use.modules[1].writes);
}

// Two modules reading one variable in turn, frame after frame, and more modules than the host keeps
// a quick note of: each is noted once, with what it did.
TEST(NamedVariables, ModulesTakingTurnsAndManyModulesAreEachNotedOnce) {
    NamedVariables named;
    const int32_t shared = named.registerName("FSXBusVoltage");
    const int32_t other = named.registerName("Paused");
    std::vector<std::string> modules;
    for (int i = 0; i < 11; ++i) {
        modules.push_back("module" + std::to_string(i) + ".so");
    }
    for (int frame = 0; frame < 3; ++frame) {
        for (size_t i = 0; i < modules.size(); ++i) {
            named.noteRead(shared, modules[i].c_str());
            if (i % 3 == 0) {
                named.noteModuleWrite(other, modules[i].c_str());
            }
        }
    }
    const NamedVariables::Use& use = named.use(shared);
    ASSERT_EQ(use.modules.size(), modules.size());
    for (size_t i = 0; i < modules.size(); ++i) {
        EXPECT_EQ(use.modules[i].module, modules[i]);
        EXPECT_TRUE(use.modules[i].reads);
        EXPECT_FALSE(use.modules[i].writes);
    }
    const NamedVariables::Use& written = named.use(other);
    ASSERT_EQ(written.modules.size(), 4u);
    for (const NamedVariables::ModuleUse& module : written.modules) {
        EXPECT_TRUE(module.writes) << module.module;
        EXPECT_FALSE(module.reads) << module.module;
    }
    EXPECT_TRUE(written.writtenByModule);
    EXPECT_FALSE(written.readByModule);
}

// Values live apart from their names and uses: many registrations keep every value with its id, and
// the first write makes a variable known to scenarios.
TEST(NamedVariables, ValuesStayWithTheirIdsAndAFirstWriteMakesAVariableKnown) {
    NamedVariables named;
    for (int i = 1; i <= 100; ++i) {
        const int32_t id = named.registerName("Var" + std::to_string(i));
        ASSERT_EQ(id, i);
        if (i % 2 == 0) {
            ASSERT_TRUE(named.set(id, i * 1.5));
        }
    }
    for (int32_t id = 1; id <= 100; ++id) {
        EXPECT_EQ(named.get(id), id % 2 == 0 ? id * 1.5 : 0.0) << id;
        EXPECT_EQ(named.known(id), id % 2 == 0) << id;
        EXPECT_EQ(named.use(id).written, id % 2 == 0) << id;
    }
    EXPECT_FALSE(named.set(101, 1.0));
    EXPECT_EQ(named.get(101), 0.0);
    EXPECT_EQ(named.get(0), 0.0);
}

} // namespace
} // namespace gaugehost
