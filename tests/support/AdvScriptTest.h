// A fixture for a script command over the adventure: the command's source as "main2" between two
// long waits, the adventure running on the first.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioTask.h"
#include "tests/support/AdventureKit.h"

namespace TestSupport {

class CAdvScriptTest : public ::testing::Test {
protected:
    // The script as "main2" after a start that waits; the adventure running and waiting there.
    void Load(const std::string& source) {
        offsets = world.WriteScript("main2", "*start\nWait 600000, 0\n" + source + "Wait 600000, 0\n");
        ASSERT_EQ(world.Start(), S_OK);
        ASSERT_TRUE(world.RunUntilRunning());
        world.Frame();
    }
    // The command at index i (the first Wait is 0) runs from the next frame.
    void At(size_t i) {
        ASSERT_EQ(StartScenarioAtOffset(world.Work()->ScenarioTask(), u"main2", offsets[i]), S_OK);
    }
    DWORD Offset() const { return g_CurrentSceneParam->GetScriptOffset(); }

    CAdvWorld world;
    std::vector<DWORD> offsets;  // of the script's commands, in order
};

}  // namespace TestSupport
