/*
 * Checks the sound manager from registration to object lifetime. The first two tests use a local
 * manager, so a limit or a missing task controller can be tried without playing anything. The
 * later ones build a sound world and go through the global g_SndManager, where each created object
 * is paired with a task that carries its name and flags. Objects are looked up by id, and removing
 * one also ends its task.
 */
#include "Common/SoundControl/SndManager.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/SoundControl/SoundRequest.h"
#include "tests/support/SoundManagerKit.h"
#include "tests/support/TaskKit.h"

namespace {

using AdvSound::CSndManager;
using AdvSound::CSndObject;
using AdvSound::MakeSoundId;
using AdvSound::SND_BANK_BGM;

// The registration test only needs a non-null function here; passing nullptr instead is the
// refused case.
HRESULT NoLoad(DWORD, CDsBaseBuffer*, WCHAR*) {
    return S_OK;
}

LONG NoState(LONG, LONG) {
    return 0;
}

TEST(SndManagerTest, RegistrationsKeepTheirLimitsAndNames) {
    TestSupport::LogCapture log;
    CSndManager manager;
    // The rows run in order against one manager, so the second row for bank 0 fails because of the
    // first. They pin the edges: bank 255 passes and 256 does not, a name of 15 characters passes
    // and one of 16 does not.
    const struct {
        DWORD bank;
        const char16_t* name;
        bool withLoader;
        bool accepted;
    } cases[] = {
        {0, u"BGM", true, true},
        {0, u"Again", true, false},  // a bank registers once
        {255, nullptr, true, true},
        {256, u"Big", true, false},
        {1, u"FifteenCharsXYZ", true, true},
        {2, u"SixteenCharsWXYZ", true, false},
        {3, u"NoLoader", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(manager.RegisterBank(c.bank, c.name, c.withLoader ? NoLoad : nullptr), c.accepted)
            << c.bank;
        EXPECT_EQ(manager.RegisterStateInterface(c.bank, c.name, c.withLoader ? NoState : nullptr),
                  c.accepted)
            << c.bank;
    }
    EXPECT_EQ(std::u16string(manager.GetBankName(0)), u"BGM");
    // A null name is accepted and replaced by one made from the number, with a different prefix
    // for banks and state interfaces.
    EXPECT_EQ(std::u16string(manager.GetBankName(255)), u"Bank255");
    EXPECT_EQ(std::u16string(manager.GetStateInterfaceName(255)), u"Type255");
    EXPECT_EQ(std::u16string(manager.GetBankName(1)), u"FifteenCharsXYZ");
    EXPECT_EQ(std::u16string(manager.GetBankName(2)), u"not registered");

    EXPECT_TRUE(manager.RegisterModuleFactory(5, AdvSound::SndModuleFactory_Null));
    EXPECT_FALSE(manager.RegisterModuleFactory(5, AdvSound::SndModuleFactory_FX_Fade));
    EXPECT_FALSE(manager.RegisterModuleFactory(6, nullptr));

    manager.Clear();
    EXPECT_EQ(std::u16string(manager.GetBankName(0)), u"not registered");
    EXPECT_TRUE(manager.RegisterBank(0, u"BGM", NoLoad));
}

TEST(SndManagerTest, ADetachedManagerHoldsOnlyAStateAndMakesNoObjects) {
    TestSupport::CTaskWorld world;
    CSndManager manager;
    // With true a controller is required; with false the manager may be attached without one.
    EXPECT_EQ(manager.Attach(nullptr, true), E_INVALIDARG);
    EXPECT_EQ(manager.Attach(nullptr, false), S_OK);
    EXPECT_EQ(manager.GetSavedState().size(), AdvSound::SND_EMPTY_STATE_SIZE);
    EXPECT_EQ(manager.CreateObject(1, 0, u"x"), nullptr);
    EXPECT_EQ(manager.ResetSavedState(), S_OK);

    ASSERT_EQ(manager.Attach(world.controller.get(), true), S_OK);
    EXPECT_EQ(manager.ResetSavedState(), MakeHr(0x80040203));
    manager.Clear();
}

TEST(SndManagerTest, ObjectsAreUniqueByIdAndRenamedOnRequest) {
    TestSupport::CSoundManagerWorld world;
    CSndObject* object = g_SndManager.CreateObject(7, 0, u"first");
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetTask(), nullptr);
    EXPECT_EQ(std::u16string(object->GetTask()->GetName()), u"AdvSound-7[\"first\"]");
    EXPECT_FALSE(object->GetTask()->GetStateFlags() & TASK_SHOWN);
    EXPECT_TRUE(object->GetTask()->GetStateFlags() & TASK_KEEP);
    // An id in use is refused unless the rename flag is given, as below.
    EXPECT_EQ(g_SndManager.CreateObject(7, 0, u"second"), nullptr);

    object->SetName(u"renamed");
    // With the flag the existing object comes back, and the null name leaves the name set on the
    // object in force.
    EXPECT_EQ(g_SndManager.CreateObject(7, AdvSound::SND_CREATE_RENAME, nullptr), object);
    EXPECT_EQ(std::u16string(object->GetTask()->GetName()), u"AdvSound-7[\"renamed\"]");

    // Deleted by the manager: the task ends without releasing the object a second time.
    CTaskInfo* task = object->GetTask();
    EXPECT_TRUE(g_SndManager.RemoveObject(object));
    // The task pointer is read before the next frame runs, while the ended task can still be
    // inspected.
    EXPECT_EQ(task->GetStateFlags() & TASK_ALIVE, 0u);
    EXPECT_EQ(g_SndManager.FindObject(7), nullptr);
    world.Frame(16);
    CSndManager other;
    CSndObject stranger;
    EXPECT_FALSE(other.RemoveObject(&stranger));
}

TEST(SndManagerTest, AnIterationVisitsEveryObjectOnce) {
    TestSupport::CSoundManagerWorld world;
    for (LONG number = 1; number <= 3; ++number)
        ASSERT_EQ(ControlSe(SOUND_OP_PLAY, number, false, 0, 256), S_OK);
    DWORD seen = 0;
    for (CSndObject* object = g_SndManager.FirstObject(); object; object = g_SndManager.NextObject())
        seen |= 1u << (object->GetId() & 0xFF);
    EXPECT_EQ(seen, 0x7u);
    // Asking again after the end gives null again instead of starting over.
    EXPECT_EQ(g_SndManager.NextObject(), nullptr);
    g_SndManager.DeleteAllObjects();
    EXPECT_EQ(g_SndManager.FirstObject(), nullptr);
}

}  // namespace
