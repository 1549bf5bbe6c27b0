#include "Platform/win/ScriptedSteps.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/ScopedEnv.h"

namespace {

using TestSupport::CScopedEnv;

std::vector<std::string> Drain(const char* variable) {
    std::vector<std::string> steps;
    while (auto step = Platform::NextScriptedStep(variable))
        steps.push_back(*step);
    return steps;
}

TEST(ScriptedStepsTest, StepsComeInOrderTrimmedAndEachVariableKeepsItsOwnPlace) {
    CScopedEnv a("TALVONEX_TEST_STEPS_A", " click:1 ,, wait:5");
    CScopedEnv b("TALVONEX_TEST_STEPS_B", "yes,no");
    EXPECT_EQ(Platform::NextScriptedStep("TALVONEX_TEST_STEPS_A"), "click:1");
    EXPECT_EQ(Platform::NextScriptedStep("TALVONEX_TEST_STEPS_B"), "yes");
    EXPECT_EQ(Drain("TALVONEX_TEST_STEPS_A"), (std::vector<std::string>{"", "wait:5"}));
    EXPECT_EQ(Drain("TALVONEX_TEST_STEPS_B"), std::vector<std::string>{"no"});
}

TEST(ScriptedStepsTest, AChangedOrResetValueStartsAgain) {
    {
        CScopedEnv steps("TALVONEX_TEST_STEPS_C", "a,b");
        EXPECT_EQ(Platform::NextScriptedStep("TALVONEX_TEST_STEPS_C"), "a");
        CScopedEnv changed("TALVONEX_TEST_STEPS_C", "c,d");
        EXPECT_EQ(Drain("TALVONEX_TEST_STEPS_C"), (std::vector<std::string>{"c", "d"}));
    }
    EXPECT_EQ(Platform::NextScriptedStep("TALVONEX_TEST_STEPS_C"), std::nullopt);  // unset
    CScopedEnv again("TALVONEX_TEST_STEPS_C", "c,d");
    EXPECT_EQ(Platform::NextScriptedStep("TALVONEX_TEST_STEPS_C"), "c");
    EXPECT_EQ(Platform::NextScriptedStep(nullptr), std::nullopt);
}

}  // namespace
