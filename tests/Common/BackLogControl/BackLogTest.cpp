/*
 * Opens the back log screen in a test window, sends it keys, wheel steps and pointer clicks, and
 * checks the viewer's state as frames run. Each fixture test fills a CTextRecord, which reaches
 * the screen through the global g_CurrentTextHistory and not through OpenBackLog's arguments. The
 * viewer's scroll position, items and focus are then compared with values worked out from the line
 * count. A test that opens the log twice waits for the first to close and sets entry back to null
 * in between.
 */
#include "Common/BackLogControl/BackLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/BackLogControl/BackLogWork.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"
#include "tools/lib/FileBytes.h"

namespace {

using TestSupport::CWindowUiWorld;

constexpr DWORD kVoiceFrames = 22050;  // half a second

// Adds one message of these records (no separator), with the voices.
void AddMessage(CTextRecord& history, const std::vector<std::string>& lines, std::vector<DWORD> voices = {}) {
    std::vector<BYTE> records;
    for (const std::string& line : lines) {
        const DWORD length = static_cast<DWORD>(line.size());
        const BYTE* p = reinterpret_cast<const BYTE*>(&length);
        records.insert(records.end(), p, p + 4);
        records.insert(records.end(), line.begin(), line.end());
    }
    ASSERT_EQ(
        history.AddMessage(records.data(), static_cast<DWORD>(lines.size()),
                           static_cast<DWORD>(voices.size()), voices.data(), 0, 0, 0, false, nullptr, 0, 0),
        S_OK);
}

class BackLogTest : public ::testing::Test {
protected:
    BackLogTest() {
        world.WriteWindowPicture("Log.vyk", 1024, 620, 0xFF203040);
        history.SetCapacity(TEXT_HISTORY_CAPACITY);
        history.SetMaxLineBytes(TEXT_HISTORY_LINE_BYTES);
        g_CurrentTextHistory = &history;
        // This global setting outlives the fixture, and the wheel test ends with it on, so every
        // test's starting state is set here.
        g_SystemInf.SetWheelClosesBackLog(false);
    }
    ~BackLogTest() override {
        // The task is ended and two frames run while the global still points to a live history.
        // The pointer and the texture are let go only after that.
        EndTask(entry);
        world.Frame();
        world.Frame();
        g_CurrentTextHistory = nullptr;
        ReleaseBackLogTexture();
    }

    // Opens the log and runs frames until the viewer takes input.
    CTWork_Record* Open(BYTE pointerMode = 0) {
        EXPECT_EQ(OpenBackLog(&entry, &pointerMode), S_OK);
        world.Frame();
        CTWork_Record* viewer = nullptr;
        // The viewer is looked up anew on each try because its task may not exist yet. If the wait
        // runs out with a viewer present, a failure is recorded but the pointer is still returned.
        EXPECT_TRUE(world.FrameUntil([&] {
            viewer = Viewer();
            return viewer && viewer->m_Phase == BACK_LOG_PHASE_INTERACTIVE;
        }));
        if (!viewer)
            for (const auto& line : world.log.Lines())
                ADD_FAILURE() << line.text;
        return viewer;
    }
    // Goes from the entry task to its work, then to the viewer task and its work. Gives null while
    // the entry or the viewer task is absent, so it can be polled during opening.
    CTWork_Record* Viewer() const {
        auto* inter = entry ? static_cast<CTWork_RecordInter*>(entry->GetWork()) : nullptr;
        if (!inter || !inter->m_pViewerTask) return nullptr;
        return static_cast<CTWork_Record*>(inter->m_pViewerTask->GetWork());
    }
    // Frames until the log has closed and its scene popped.
    bool Closed() {
        return world.FrameUntil([&] { return entry == nullptr || !IsTaskAlive(entry); });
    }
    static GsUIF::CItem* Focused() { return g_UIControl.GetFocusItem(); }

    CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    CTextRecord history;
    CTaskInfo* entry = nullptr;
};

TEST_F(BackLogTest, AnEmptyHistoryOpensWithNothingToChooseAndCloses) {
    CTWork_Record* viewer = Open();
    ASSERT_NE(viewer, nullptr);
    for (const auto& record : viewer->m_Items)
        EXPECT_TRUE(record.item->IsDisabled());
    EXPECT_TRUE(viewer->m_Scroll.item->IsDisabled());
    EXPECT_EQ(viewer->m_Top, 0);
    world.Press(INPUT_CANCEL);
    EXPECT_TRUE(Closed());
}

TEST_F(BackLogTest, FourteenLinesFitAndAFifteenthScrolls) {
    struct {
        int lines;
        INT top;
        // The expected top is the line count less the 14 visible rows: 15 - 14 = 1. The helper
        // adds no separators, so one message is one line here.
        bool scrolls;
    } cases[] = {{14, 0, false}, {15, 1, true}};
    for (const auto& c : cases) {
        history.Clear();
        for (int i = 0; i < c.lines; ++i)
            AddMessage(history, {"line " + std::to_string(i)});
        CTWork_Record* viewer = Open();
        ASSERT_NE(viewer, nullptr) << c.lines;
        EXPECT_EQ(viewer->m_Top, c.top) << c.lines;
        EXPECT_EQ(viewer->m_Scroll.item->IsDisabled(), !c.scrolls) << c.lines;
        for (DWORD s = 0; s < BACK_LOG_ROWS; ++s)
            EXPECT_GE(viewer->m_SlotLines[s], c.top) << c.lines;
        EXPECT_EQ(Focused(), viewer->m_Items[13].item) << "the newest message holds the focus";
        world.Press(INPUT_CANCEL);
        ASSERT_TRUE(Closed());
        entry = nullptr;
    }
}

TEST_F(BackLogTest, AMessageOfThreeLinesIsOneItemAndSeparatorsBelongToNone) {
    AddMessage(history, {"first"});
    history.AddSeparatorLines(0);
    AddMessage(history, {"a", "b", "c"});
    history.AddSeparatorLines(0);
    AddMessage(history, {"last"});
    CTWork_Record* viewer = Open();
    ASSERT_NE(viewer, nullptr);
    const GsUIF::CItem* three = viewer->m_Items[1].item;
    EXPECT_EQ(viewer->m_Items[1].firstLine, 2);
    EXPECT_EQ(three->GetAbsoluteX(), 130);
    EXPECT_EQ(three->GetAbsoluteY(), 48 + 36 * 2);
    EXPECT_EQ(three->GetDesc().width, 550);
    EXPECT_EQ(three->GetDesc().height, 112);
    EXPECT_EQ(viewer->m_Items[2].firstLine, 6);
    EXPECT_TRUE(viewer->m_Items[3].item->IsDisabled());

    // The log's picture covers the screen; the focused newest message glows over it.
    const std::vector<DWORD> screen = world.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    // The fourteenth row ends at 48 + 36 * 14 = 552, so at y 590 the plain picture colour must
    // show.
    EXPECT_TRUE(TestSupport::RgbNear(screen[590 * 800 + 400], 0x203040));
    const DWORD glow = screen[(48 + 36 * 6 + 2) * 800 + 135];
    EXPECT_GT(glow & 0xFF, 0x40u + 0x10u) << std::hex << glow;

    // Up from the newest message reaches the three-line one, skipping the separator.
    world.Press(INPUT_UP);
    world.Frame();
    EXPECT_EQ(Focused(), three);
    EXPECT_EQ(viewer->m_Highlighted, history.GetLine(2)->GetMessageNumber());
}

TEST_F(BackLogTest, PageKeysMoveFourteenLinesAndStopAtBothEnds) {
    for (int i = 0; i < 40; ++i)
        AddMessage(history, {"line " + std::to_string(i)});
    CTWork_Record* viewer = Open();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->m_Top, 26);
    // Forty lines give a last top of 40 - 14 = 26. One page back reaches 12, the next would be -2
    // and stops at 0, and a page forward from there gives 14.
    struct {
        ULONGLONG key;
        INT top;
    } steps[] = {
        {INPUT_NEXT, 26}, {INPUT_PREVIOUS, 12}, {INPUT_PREVIOUS, 0}, {INPUT_PREVIOUS, 0}, {INPUT_NEXT, 14}};
    for (const auto& step : steps) {
        world.Press(step.key);
        world.Frame();
        EXPECT_EQ(viewer->m_Top, step.top);
        EXPECT_EQ(viewer->ScrollForm()->GetPosition(), step.top);
    }
    // The loop left the top at 14, so the first call lands exactly on 0 and the second has nowhere
    // to go.
    EXPECT_EQ(viewer->ScrollBy(-14, false), S_OK);
    EXPECT_EQ(viewer->ScrollBy(-14, false), S_FALSE) << "nothing moved: no sound, no refresh";

    // Down from the last visible message scrolls a line and keeps the focus on the last item.
    viewer->ScrollBy(14, false);
    viewer->m_Items[13].item->SetFocus(0);
    viewer->ScrollBy(-1, false);
    ASSERT_EQ(viewer->m_Top, 13);
    // The focus is set again after the scroll, so the Down key starts from the last item whatever
    // scrolling did to it.
    viewer->m_Items[13].item->SetFocus(0);
    world.Press(INPUT_DOWN);
    world.Frame();
    EXPECT_EQ(viewer->m_Top, 14);
    EXPECT_EQ(Focused(), viewer->m_Items[13].item);
    EXPECT_EQ(viewer->MoveFocus(14, true), E_INVALIDARG);
}

TEST_F(BackLogTest, TheWheelTowardsThePlayerClosesAtTheEndOnlyWithItsSetting) {
    for (int i = 0; i < 20; ++i)
        AddMessage(history, {"line " + std::to_string(i)});
    // Twenty lines open at top 6, already the end, so a wheel step of -1 has nothing left to
    // scroll. The setting decides whether that step is ignored or starts the closing.
    for (bool closes : {false, true}) {
        g_SystemInf.SetWheelClosesBackLog(closes);
        CTWork_Record* viewer = Open();
        ASSERT_NE(viewer, nullptr);
        world.Wheel(-1);
        world.Frame();
        if (!closes) {
            EXPECT_EQ(viewer->m_Phase, BACK_LOG_PHASE_INTERACTIVE);
            EXPECT_EQ(viewer->m_Top, 6);
            world.Wheel(1);
            world.Frame();
            EXPECT_LT(viewer->m_Top, 6) << "away from the player scrolls back";
            world.Press(INPUT_BACK_LOG);
        } else {
            // One frame after the wheel step the viewer still exists, so its flag can be read; the
            // pointer is not used after Closed().
            EXPECT_TRUE(viewer->m_Closing);
        }
        ASSERT_TRUE(Closed());
        entry = nullptr;
    }
}

// A full line of 36 different full-width characters in the Gothic face fits its row's glyphs.
TEST_F(BackLogTest, AFullLineOfWideCharactersRendersInItsRow) {
    const std::string wide =
        "\x93\x94\x8E\xE7\x96\xE9\x92\xAC\x91\xE5\x91\xE4\x89\xCE\x89\xB9\x8F\xC1\x93\x83\x8C\xA9\x8F\xE3\x91"
        "\xA7\x96\xE9\x96\xBE\x88\xEA\x93\x78\x8C\x95\x8E\x9D\x90\x58\x97\xE2\x96\xF2\x91\x90\x8D\x4C\x8F\xEA"
        "\x96\xB6\x8C\xFC\x89\xBD\x92\xE1\x9A\x58\x92\xCA\x8A\x58\x8F\x87\x90\xAF\x8C\x8E\x95\x97";
    ASSERT_EQ(wide.size(), TEXT_HISTORY_LINE_BYTES);
    std::vector<BYTE> record(4 + wide.size());
    const DWORD length = static_cast<DWORD>(wide.size());
    std::memcpy(record.data(), &length, 4);
    std::memcpy(record.data() + 4, wide.data(), wide.size());
    // The history is called directly because the helper passes font 0, and this case needs the
    // Gothic face.
    ASSERT_EQ(history.AddMessage(record.data(), 1, 0, nullptr, 0, TestSupport::kGothicFontId, 0, false,
                                 nullptr, 0, 0),
              S_OK);
    CTWork_Record* viewer = Open();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->m_SlotLines[0], 0);
    EXPECT_FALSE(HasExitError());
}

// The log with the sound device, the manager and a voice pack "v0000" of two voices.
class BackLogVoiceTest : public BackLogTest {
protected:
    BackLogVoiceTest() {
        std::vector<std::vector<BYTE>> voices(2);
        for (auto& stream : voices)
            EXPECT_TRUE(
                Tools::EncodeLumaviStream(TestSupport::MakeTestTone(kVoiceFrames), 0.0f, 0, 0, &stream));
        EXPECT_TRUE(Tools::WriteFileBytes(world.dir.File("v0000").string(), Tools::MakeLumaviPack(voices)));
        EXPECT_TRUE(StartSoundDevice(nullptr));
        EXPECT_EQ(g_SndManager.Attach(g_pTaskController, true), S_OK);
        EXPECT_TRUE(RegisterSoundStateInterfaces(&g_SndManager));
        EXPECT_TRUE(RegisterSoundBanks(&g_SndManager));
    }
    // Runs before the base destructor, so the log's task is ended and given a frame while sound is
    // still up. The manager is emptied and detached before the device shuts down.
    ~BackLogVoiceTest() override {
        EndTask(entry);
        world.Frame();
        g_SndManager.Clear();
        g_SndManager.Attach(nullptr, false);
        ShutdownSoundDevice();
    }
    // Advances sound and screen together: 44100 * 16 / 1000 is 705 sample frames in whole numbers,
    // about 16 ms for each screen frame.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            TestSupport::CSoundWorld::Advance(44100 * 16 / 1000);
            world.Frame();
        }
    }

    TestSupport::CSoundWorld sound{false};
};

TEST_F(BackLogVoiceTest, ClickingAMessageReplaysItsVoicesOnceWhatPlaysHasFaded) {
    const DWORD voiceOfRen = 2 * VOICE_ID_BASE + 1;
    const DWORD voiceOfNoOne = 17 * VOICE_ID_BASE + 2;  // from a damaged save: no such speaker
    AddMessage(history, {"Ren speaks"}, {voiceOfRen, voiceOfNoOne});
    history.AddSeparatorLines(0);
    AddMessage(history, {"silence"});
    CTWork_Record* viewer = Open(1);
    ASSERT_NE(viewer, nullptr);
    const GsUIF::CItem* item = viewer->m_Items[0].item;
    // A frame runs between the pointer's move and the button, so the item is under the pointer
    // before the click arrives. Sound is not advanced here; Frames() does that.
    const auto click = [&] {
        world.Pointer(item->GetAbsoluteX() + 20, item->GetAbsoluteY() + 15);
        world.Frame();
        world.Press(INPUT_LEFT_CLICK);
        world.Frame();
        world.Frame();
    };
    click();
    EXPECT_EQ(viewer->m_Replayed, history.GetLine(0)->GetMessageNumber());
    Frames(1);
    ASSERT_TRUE(IsVoicePlaying(1)) << "voice 1 of character 2 plays";
    EXPECT_TRUE(IsSpeakerKnown(2));
    EXPECT_EQ(PlayCharacterVoice(voiceOfNoOne), S_FALSE);

    click();  // while it still plays
    // The value is 0 while this first message waits for its replay and goes below zero once the
    // replay is no longer pending.
    EXPECT_EQ(viewer->m_PendingReplay, 0) << "waits for the fade";
    EXPECT_TRUE(IsVoicePlaying(0));
    bool restarted = false;
    // With the one earlier call, Frames() advances at most 31 * 705 = 21855 sample frames, fewer
    // than the voice's 22050. A restart seen in this loop thus does not depend on the voice
    // running out by itself.
    for (int i = 0; i < 30 && !restarted; ++i) {
        Frames(1);
        restarted = viewer->m_PendingReplay < 0;
    }
    EXPECT_TRUE(restarted);
    Frames(1);
    EXPECT_TRUE(IsVoicePlaying(1)) << "the replay started again";

    // A speaker whose voice is off stays silent.
    g_SndManager.Clear();
    g_SystemInf.SetCharacterVoice(2, false);
    EXPECT_EQ(PlayCharacterVoice(voiceOfRen), S_FALSE);
    Frames(1);
    EXPECT_FALSE(IsVoicePlaying(0));
    // The option is global, so it is switched back on for the tests that follow.
    g_SystemInf.SetCharacterVoice(2, true);
}

TEST(BackLogOpenTest, APendingSceneRefusesWithSFalse) {
    CWindowUiWorld world;
    CTaskInfo* pending = nullptr;
    CTaskInfo* task = CreateTask(SRC_LOC, &pending, u"pending");
    PushSceneTask(task);
    CTaskInfo* slot = nullptr;
    const BYTE mode = 0;
    EXPECT_EQ(OpenBackLog(&slot, &mode), S_FALSE);
    EXPECT_EQ(slot, nullptr);
    // S_FALSE is a success code, so FAILED() does not catch the refusal. A caller that must know
    // whether the log opened has to compare with S_OK or look at the slot.
    EXPECT_FALSE(FAILED(OpenBackLog(&slot, &mode))) << "callers that test FAILED() go on";
    DestroyTask(task, __FILE__, __LINE__);
}

}  // namespace
