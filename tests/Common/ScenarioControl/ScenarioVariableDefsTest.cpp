/*
 * Writes variable definitions into an archive, loads them and checks which names and values the
 * global registries then hold. An id below 0x8000 is an index into the global set; from 0x8000 on,
 * the rest is an index into the local set. Loading makes the global values and both name lists,
 * while a local set is made separately and found through g_CurrentLocalVariables. All of this is
 * shared state that outlives a test, so it has to be released between loads.
 */
#include "Common/ScenarioControl/ScenarioVariableDefs.h"

#include <gtest/gtest.h>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/VarDefsKit.h"

namespace {

using TestSupport::Join;
using TestSupport::VarRun;
using Tools::SVarInput;

// A data folder from the registry, as at start-up; each test writes its "qav.arc" there.
class VariableDefsTest : public ::testing::Test {
protected:
    // The registries and the current local set are globals, so whatever a test leaves in them
    // would reach the next one.
    ~VariableDefsTest() override {
        ReleaseScenarioVariableDefs();
        g_CurrentLocalVariables = nullptr;
    }
    // Replaces the archive in the test's folder and loads it. The tests that go past the limits
    // set unchecked, which is handed on to the archive writer.
    HRESULT Load(const std::vector<SVarInput>& entries, bool unchecked = false) {
        Tools::SVarFaults faults;
        faults.unchecked = unchecked;
        EXPECT_TRUE(TestSupport::WriteVarArchive(m_folder.Dir().Path(), entries, faults));
        return LoadScenarioVariableDefs();
    }

    TestSupport::LogCapture m_log;
    TestSupport::CSaveFolder m_folder;
};

TEST_F(VariableDefsTest, GlobalsAndLocalsRegisterByIdAndReleaseAgain) {
    // 0x81F3 is 0x8000 + 499, the last local index, and 49 is the last global one. The entries are
    // not in id order on purpose.
    ASSERT_EQ(Load({{3, u"nBootMovie"}, {0x8000, u"rv"}, {0x81F3, u"nLast"}, {49, u"gLast"}}), S_OK);
    EXPECT_EQ(g_GlobalVariables.GetCount(), 50u);
    EXPECT_EQ(FindGlobalVariable(u"nBootMovie"), g_GlobalVariables.GetValuePtr(3));
    EXPECT_EQ(FindGlobalVariable(u"gLast"), g_GlobalVariables.GetValuePtr(49));
    EXPECT_EQ(g_LocalVariableNames.Find(u"rv"), 0);
    EXPECT_EQ(g_LocalVariableNames.Find(u"nLast"), 499);
    EXPECT_EQ(g_LocalVariableNames.Find(u"nBootMovie"), -1);
    EXPECT_EQ(g_GlobalVariableNames.Find(u"rv"), -1);

    ReleaseScenarioVariableDefs();
    EXPECT_EQ(g_GlobalVariables.GetCount(), 0u);
    EXPECT_TRUE(g_GlobalVariableNames.Names().empty());
    EXPECT_TRUE(g_LocalVariableNames.Names().empty());
    // Released definitions can be loaded again.
    EXPECT_EQ(Load({{0x8000, u"rv"}}), S_OK);
}

TEST_F(VariableDefsTest, SetLimitsAreKept) {
    const char* globalMessage = "グローバルシナリオ変数の個数が規定値を超えています。\n規定値を増やすか";
    const char* localMessage = "ローカルシナリオ変数の個数が規定値を超えています。\n規定値を増やすか";
    const struct {
        const char* name;
        std::vector<SVarInput> entries;
        HRESULT expected;
        const char* logged;
    } cases[] = {
        {"50 globals", VarRun("g", 50, false), S_OK, nullptr},
        {"51 globals", VarRun("g", 51, false), E_FAIL, globalMessage},
        {"500 locals", VarRun("l", 500, true), S_OK, nullptr},
        {"501 locals", VarRun("l", 501, true), E_FAIL, localMessage},
        {"50 and 500", Join(VarRun("g", 50, false), VarRun("l", 500, true)), S_OK, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Too many definitions give E_FAIL and a message of their own, unlike a single index out
        // of range, which the next test covers.
        EXPECT_EQ(Load(c.entries, true), c.expected);
        if (c.logged) {
            EXPECT_EQ(TestSupport::CountLines(m_log, c.logged), 1u);
            EXPECT_EQ(g_GlobalVariables.GetCount(), 0u);  // nothing made
        }
        // A case that loaded must be released before the next one loads.
        ReleaseScenarioVariableDefs();
    }
}

TEST_F(VariableDefsTest, FailuresLeaveNothingRegistered) {
    // Indices end at 49 and 499, so 50 and 500 are the first ones refused. The last case uses one
    // name for a global and a local: names must differ across both sets.
    const struct {
        const char* name;
        std::vector<SVarInput> entries;
        HRESULT expected;
    } cases[] = {
        // Registered in id order: "a" is in before the refused one, and goes again.
        {"global index 50", {{0, u"a"}, {50, u"b"}}, MakeHr(0x8007049C)},
        {"local index 500", {{0, u"a"}, {0x8000 | 500, u"b"}}, MakeHr(0x8007049C)},
        {"name twice", {{0, u"a"}, {0x8000, u"a"}}, MakeHr(0x80071392)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is released between these cases, as a failed load has to take back what it
        // registered by itself.
        EXPECT_EQ(Load(c.entries, true), c.expected);
        EXPECT_EQ(g_GlobalVariables.GetCount(), 0u);
        EXPECT_TRUE(g_GlobalVariableNames.Names().empty());
        EXPECT_TRUE(g_LocalVariableNames.Names().empty());
    }
}

TEST_F(VariableDefsTest, MissingArchiveIsLoggedAndReturned) {
    // Load was not called, so the folder holds no archive.
    const HRESULT hr = LoadScenarioVariableDefs();
    EXPECT_TRUE(FAILED(hr));
    EXPECT_GE(TestSupport::CountLines(m_log, "タルヴォレクス.var"), 1u);
    EXPECT_EQ(g_GlobalVariables.GetCount(), 0u);
}

TEST_F(VariableDefsTest, LookupTriesTheLocalSetBeforeTheGlobalSet) {
    ASSERT_EQ(Load({{1, u"rv"}, {2, u"nBootMovie"}, {0x8004, u"nLocal"}}), S_OK);
    EXPECT_EQ(GetScenarioVariable(u"rv"), g_GlobalVariables.GetValuePtr(1));
    EXPECT_EQ(GetScenarioVariable(u"nLocal"), nullptr);  // no game runs

    // A game's local set; its list also knows "rv".
    CScenarioVariableNameList names;
    // Built by hand, because one archive cannot define "rv" in both sets.
    ASSERT_EQ(names.Add(u"nLocal", 4), S_OK);
    ASSERT_EQ(names.Add(u"rv", 7), S_OK);
    CScenarioVariable local;
    ASSERT_EQ(local.Init(500, &names), S_OK);
    g_CurrentLocalVariables = &local;
    EXPECT_EQ(GetScenarioVariable(u"rv"), local.GetValuePtr(7));
    EXPECT_EQ(GetScenarioVariable(u"nLocal"), local.GetValuePtr(4));
    EXPECT_EQ(GetScenarioVariable(u"nBootMovie"), g_GlobalVariables.GetValuePtr(2));

    // Only the difference counts: an unknown name must add exactly one line to the log.
    const size_t before = TestSupport::CountLines(m_log, "\"nNothing\"");
    EXPECT_EQ(GetScenarioVariable(u"nNothing"), nullptr);
    EXPECT_EQ(TestSupport::CountLines(m_log, "\"nNothing\""), before + 1);
    EXPECT_EQ(GetScenarioVariable(nullptr), nullptr);
}

}  // namespace
