/*
 * Drives the settings sheet: the frame with its tree and buttons, the pages inside it, and the
 * working copy they edit. Controls write into the working copy; OK moves it to the target record,
 * and Cancel drops it. Most tests open the sheet on a dialog state without a window and compare
 * controls, working copy and target after each step. Message boxes are caught by a hook whose
 * answer a test can choose. The process-wide record and key table are shared with the rest of the
 * program, so the fixture saves and restores them.
 */
#include "Common/SettingScreen/SettingDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SettingScreen/SettingListPropProc.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Common/TaskSystem/TaskInfo.h"
#include "Platform/ui/ColourChooser.h"
#include "Platform/ui/DialogHost.h"
#include "Platform/win/CodePage.h"
#include "Common/GameRes/GameLabels.h"
#include "Platform/win/MessageBox.h"
#include "Common/GameRes/SpeakerCategory.h"
#include "Lib/dx/360Controller.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WindowFocus.h"
#include "tests/support/PadKit.h"
#include "tests/support/WindowKit.h"
#include "tests/support/DialogLogicKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SoundManagerKit.h"
#include "tests/support/TaskKit.h"

namespace {

using Platform::Ui::CDialogState;

// The sheet over a target record, opened on a dialog state of its own (no host window).
class CSheet {
public:
    // The work record is filled in before the configuration is built from it, and the
    // configuration is given to the frame before Open, whose Init already makes the first page. An
    // initial page of -1 leaves the choice of page to the sheet.
    explicit CSheet(CSystemInf* target, bool outsideGame = true, LONG initialPage = -1, HWND owner = nullptr)
        : m_owner(owner) {
        work.m_frame = &frame;
        work.m_target = target;
        work.m_outsideGame = outsideGame;
        work.m_applyOnClose = false;
        EXPECT_TRUE(frame.SetConfig(MakeSettingConfig(&work, initialPage, false), false));
        Open();
    }
    // Runs while the work record and the dialog are still alive, since members are destroyed after
    // the destructor's body. Pages can therefore still reach both while the frame closes them.
    ~CSheet() { frame.Destroy(); }
    // May be called again after the frame was closed; it puts a new dialog state on the same frame
    // and working copy.
    void Open() {
        dialog = std::make_unique<CDialogState>(*FindSettingDialogForm(IDD_SETTING), &frame, m_owner);
        dialog->Init();
    }
    // Selects the page of the key through its tree entry.
    void Page(LONG key) {
        // A failed ASSERT leaves just this helper, not the test that called it, so the key is
        // added to the message to show which page could not be opened.
        ASSERT_TRUE(frame.GetSheet().SelectPage(key)) << key;
        ASSERT_EQ(frame.GetSheet().GetCurrentKey(), key);
    }
    // Ask for this again after changing or resetting a page. The page is made anew then, and a
    // reference kept from before no longer belongs to the sheet.
    CDialogState& PageDialog() { return *frame.GetSheet().GetPageDialog(); }
    bool Ended() const { return dialog->HasEnded(); }

    CSettingLPFrame frame;
    CSettingWork work;
    std::unique_ptr<CDialogState> dialog;

private:
    HWND m_owner;
};

// Keeps the tests apart from each other: process-wide settings and keys are saved, the keys are
// set to their defaults, and the target starts as a default record. Tests pass this target to the
// sheet unless they want to see changes reach the running program.
class SettingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedRecord = g_SystemInf;
        m_savedKeys.CopyFrom(&g_KeyAssignInfo);
        SetDefaultKeyAssign(&g_KeyAssignInfo);
        HookBoxes();
        SetSystemInfDefault(&target);
    }
    // Again after a world that hooks the boxes itself.
    void HookBoxes() {
        // The answer is read when a box appears, so a test can change it between two clicks. The
        // lambda captures the fixture, which is why TearDown removes the hook first.
        Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view, UINT) {
            boxes.emplace_back(text);
            return answer;
        });
    }
    void TearDown() override {
        Platform::SetMessageBoxHook(nullptr);
        g_SystemInf = m_savedRecord;
        g_KeyAssignInfo.CopyFrom(&m_savedKeys);
    }
    std::vector<std::u16string> boxes;
    int answer = IDYES;
    CSystemInf target;

private:
    CSystemInf m_savedRecord;
    CKeyAssignInfo m_savedKeys;
};

const std::u16string kApplyQuestion = u"設定を確定します。\nよろしいですか？";
const std::u16string kCancelQuestion = u"設定の変更内容を破棄して設定を終了します。\nよろしいですか？";

TEST_F(SettingDialogTest, OkOrCancelAtOnceAsksNothing) {
    // With no change made, neither button has anything to confirm. The result tells them apart: 1
    // for OK, 0 for Cancel.
    for (WORD button : {WORD{IDOK}, WORD{IDCANCEL}}) {
        CSheet sheet(&target);
        EXPECT_EQ(sheet.frame.GetSheet().GetCurrentKey(), 1) << "the first page in key order";
        ASSERT_TRUE(sheet.dialog->Click(button));
        EXPECT_TRUE(sheet.Ended()) << button;
        EXPECT_EQ(sheet.frame.GetResult(), button == IDOK ? 1 : 0);
        EXPECT_TRUE(boxes.empty()) << button;
    }
}

// The working copy's confirmation is the one asked about: switched off on its page, OK goes
// through at once; a "no" to either question keeps the sheet exactly as it was.
TEST_F(SettingDialogTest, TheConfirmationsFollowTheWorkingCopy) {
    {
        // The inner scope destroys this sheet before the target is set back to its defaults for
        // the second half.
        CSheet sheet(&target);
        sheet.Page(6);
        // This click is itself a change and would normally lead to the question. OK looks at the
        // confirmation in the working copy, which is now off, while the target still has it on.
        ASSERT_TRUE(sheet.dialog->Click(IDC_CONFIRM_APPLY));  // off
        ASSERT_TRUE(sheet.dialog->Click(IDOK));
        EXPECT_TRUE(sheet.Ended());
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(target.IsConfirm(CONFIRM_APPLY_SETTINGS));
    }
    SetSystemInfDefault(&target);
    answer = IDNO;
    CSheet sheet(&target);
    sheet.Page(3);
    ASSERT_TRUE(sheet.dialog->Click(IDC_OTHERS_STOP_WHEN_INACTIVE));
    // Neither click ends the sheet because both questions are answered with no, so one sheet
    // serves both. The clicks still count as handled, and the boxes come in the order of the
    // buttons.
    for (WORD button : {WORD{IDOK}, WORD{IDCANCEL}})
        ASSERT_TRUE(sheet.dialog->Click(button));
    EXPECT_EQ(boxes, (std::vector<std::u16string>{kApplyQuestion, kCancelQuestion}));
    EXPECT_FALSE(sheet.Ended());
    EXPECT_TRUE(target.IsStopWhenInactive()) << "nothing stored";
}

TEST_F(SettingDialogTest, TheTitleJoinsThePagePathAndTheResetButtonFollowsTheRow) {
    CSheet sheet(&target);
    sheet.Page(18);
    const std::u16string title = sheet.dialog->GetTitle();
    // The first seven characters are the fixed start of the title. What follows in the brackets is
    // not compared, just the page path behind it.
    EXPECT_EQ(title.substr(0, 7), u"環境設定 ( ");
    EXPECT_NE(title.find(u" - [ ゲームコントローラ > DirectInput > アナログ入力調整 ]"), std::u16string::npos)
        << Platform::Utf16ToUtf8(title);
    EXPECT_TRUE(sheet.dialog->IsItemEnabled(IDC_SETTING_RESET_PAGE));
    sheet.Page(20);
    EXPECT_FALSE(sheet.dialog->IsItemEnabled(IDC_SETTING_RESET_PAGE));
    // A click on a disabled button is refused, which shows that the state is enforced and not
    // merely drawn.
    EXPECT_FALSE(sheet.dialog->Click(IDC_SETTING_RESET_PAGE));
    EXPECT_EQ(sheet.PageDialog().Controls().size(), 1u) << "the key-config parent's one text";
}

// There is no help viewer: the help command shows its warning box with the current page's help.
TEST_F(SettingDialogTest, TheHelpCommandShowsItsWarningBox) {
    CSheet sheet(&target);
    sheet.Page(2);
    const SSettingLPConfig& config = sheet.frame.GetConfig();
    // The help button is hidden, so the callback is fetched from the configuration and called
    // directly with the page key. The page named in the box belongs to key 2.
    ASSERT_TRUE(config.help(sheet.dialog.get(), 2, config.user));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 9), u"ヘルプファイル \"");
    EXPECT_NE(boxes[0].find(u"help.chm::/res/Settings/EnvSetting_Text.html\" を開くことができませんでした。"),
              std::u16string::npos)
        << Platform::Utf16ToUtf8(boxes[0]);
    EXPECT_FALSE(sheet.dialog->IsItemVisible(IDC_SETTING_HELP));
}

TEST_F(SettingDialogTest, ResettingAPageResetsItsWholeGroup) {
    // All confirmations start off, so a bit that is on after the reset can only come from the
    // defaults.
    for (DWORD id = 0; id <= CONFIRM_LAST_ID; ++id)
        target.SetConfirm(id, false);
    target.SetXInputVibration(true);
    target.SetXInputVibrationStrength(40);
    target.SetTextSpeed(70);
    CSheet sheet(&target);
    sheet.Page(6);
    ASSERT_TRUE(sheet.dialog->Click(IDC_SETTING_RESET_PAGE));
    const DWORD confirmations = sheet.work.m_data.confirmations;
    // Each confirmation is the bit with its own number. Bit 1 has its box on the page being reset,
    // bit 14 on page 7, so the second check proves that the reset reaches beyond the visible page.
    EXPECT_TRUE((confirmations >> 1) & 1) << "セーブ確認, page 6";
    EXPECT_TRUE((confirmations >> 14) & 1) << "アプリに空欄がある時の警告, page 7";
    EXPECT_TRUE(sheet.PageDialog().IsItemChecked(IDC_CONFIRM_SAVE)) << "the page was made again";
    EXPECT_EQ(boxes, (std::vector<std::u16string>{u"現在のページの設定を初期状態に戻します。\nよろしいですか？"}));

    // The vibration values are edited on page 17, yet resetting page 15 restores them: on to off,
    // and 40 to 100. The text speed of 70 belongs elsewhere and must survive.
    sheet.Page(15);
    ASSERT_TRUE(sheet.dialog->Click(IDC_SETTING_RESET_PAGE));
    EXPECT_FALSE(sheet.work.m_data.xinputVibration);
    EXPECT_EQ(sheet.work.m_data.xinputVibrationStrength, 100u);
    EXPECT_EQ(sheet.work.m_data.textSpeed, 70u) << "another group";
}

TEST_F(SettingDialogTest, ResetAllResetsTheCarriedFieldsTheKeyTablesAndTheAnalogSettings) {
    // All the values set here have to differ from the defaults, or a reset that skipped one would
    // go unnoticed. For the same reason the key table is cleared and given a single key, all
    // before the sheet makes its working copies.
    target.SetReserved(2, 0xF8);   // group 10: bits 0 to 2 off
    target.SetReserved(17, 9);     // group 13
    target.SetReserved(28, 2);     // group 14
    g_KeyAssignInfo.Clear();
    const SKeyRecord key{0x41, 0, 0, 0};
    ASSERT_NE(g_KeyAssignInfo.Add(1, &key), nullptr);
    CSheet sheet(&target);
    // The dead-zone value 5 stands in the way of the default 819 checked further down.
    ASSERT_EQ(sheet.work.m_analog.GetSetting(0)->SetValue(0, true, 5), S_OK);
    ASSERT_EQ(sheet.work.m_data.reserved2Bits, 0u);
    ASSERT_TRUE(sheet.dialog->Click(IDC_SETTING_RESET_ALL));
    EXPECT_EQ(boxes, (std::vector<std::u16string>{u"全ての設定を初期状態に戻します。\nよろしいですか？"}));
    CSystemInf defaults;
    EXPECT_EQ(sheet.work.m_data.reserved2Bits, defaults.GetReserved(2) & 7);
    // The array starts at reserved field 17, so index 0 is field 17 and index 11 is field 28.
    EXPECT_EQ(sheet.work.m_data.reserved17to28[0], defaults.GetReserved(17));
    EXPECT_EQ(sheet.work.m_data.reserved17to28[11], defaults.GetReserved(28));
    // The expected tables are built the way the sheet builds its own: default keys, then split.
    // The four-iterator form of std::equal also compares the lengths, so a table with additional
    // or fewer entries fails.
    CKeyAssignInfo keys, tables[KEY_SPLIT_TABLES];
    ASSERT_TRUE(SetDefaultKeyAssign(&keys));
    ASSERT_TRUE(SplitAllKeys(tables, &keys));
    for (DWORD t = 0; t < KEY_SPLIT_TABLES; ++t) {
        EXPECT_TRUE(std::equal(tables[t].begin(), tables[t].end(), sheet.work.m_keys[t].begin(),
                               sheet.work.m_keys[t].end(),
                               [](const SKeyAssignEntry& a, const SKeyAssignEntry& b) {
                                   return a.mask == b.mask && IsSameKey(a.key, b.key);
                               }))
            << "table " << t;
    }
    EXPECT_EQ(sheet.work.m_analog.GetSetting(0)->GetValue(0, true), 819);

    ASSERT_TRUE(sheet.dialog->Click(IDOK));
    // The working copy carries the three low bits of this field. The five upper bits, 0xF8, were
    // set in the target and must still be there after OK has merged the low ones in.
    EXPECT_EQ(target.GetReserved(2), 0xF8u | (defaults.GetReserved(2) & 7)) << "the other bits are carried";
    EXPECT_EQ(target.GetReserved(17), defaults.GetReserved(17));
    EXPECT_EQ(target.GetReserved(28), defaults.GetReserved(28));
}

// The key tables are joined into a copy before anything is stored: a refused merge keeps the
// sheet open with the record untouched, and Cancel then leaves it as it was.
TEST_F(SettingDialogTest, AFailedKeyMergeStoresNothing) {
    target.SetTextSpeed(70);
    CSheet sheet(&target);
    sheet.Page(2);
    // Position 2 stands for a speed of 20. It differs from the target's 70, so a partial store
    // would be visible.
    ASSERT_TRUE(sheet.dialog->Slide(IDC_TEXT_SPEED, 2));
    ASSERT_EQ(sheet.work.m_data.textSpeed, 20u);
    // A keyboard key in a pad's table too: the join refuses it.
    const SKeyAssignEntry first = *sheet.work.m_keys[0].begin();
    ASSERT_NE(first.key.code, KEY_CODE_NONE);
    ASSERT_NE(sheet.work.m_keys[1].Add(0x8000000000ull, &first.key), nullptr);
    answer = IDYES;
    // The click is handled and the question is answered with yes, but the sheet stays open because
    // the key tables could not be joined. The speed, although valid by itself, is not stored
    // either.
    ASSERT_TRUE(sheet.dialog->Click(IDOK));
    EXPECT_FALSE(sheet.Ended());
    EXPECT_EQ(target.GetTextSpeed(), 70u);
    // Cancel is also answered with yes, so the changes are given up and the sheet can close.
    ASSERT_TRUE(sheet.dialog->Click(IDCANCEL));
    EXPECT_TRUE(sheet.Ended());
    EXPECT_EQ(target.GetTextSpeed(), 70u);
}

TEST_F(SettingDialogTest, AReopenedModelessSheetShowsItsLastPage) {
    // Closing writes the current page into the target even though OK was not pressed. A sheet
    // opened with initial page -1 takes its start from there, here page 8 instead of page 1.
    CSheet sheet(&target);
    sheet.Page(8);
    sheet.frame.Close(0);
    EXPECT_EQ(target.GetSettingPage(), 8);
    sheet.Open();
    EXPECT_EQ(sheet.frame.GetSheet().GetCurrentKey(), 8);
}

TEST_F(SettingDialogTest, ApplySettingsTellsEveryTaskAndWritesTheFile) {
    // The task world and the save folder have to exist before ApplySettings, which sends to the
    // tasks and writes the file. The events are cleared after the tasks are made, so that messages
    // from their creation are not counted.
    TestSupport::CTaskWorld world;
    TestSupport::CSaveFolder folder;
    world.Make("a");
    world.Make("b", nullptr);
    TestSupport::TaskEvents().clear();
    target.SetTextSpeed(40);
    ASSERT_TRUE(ApplySettings(&target, nullptr, nullptr));
    int told = 0;
    for (const auto& e : TestSupport::TaskEvents())
        told += e.msg == TASKMSG_SETTINGS;
    EXPECT_EQ(told, 2);
    EXPECT_EQ(g_SystemInf.GetTextSpeed(), 40u);
    ASSERT_TRUE(folder.Exists("TalvonexSys.bin"));
    // Read into a new record instead of comparing with g_SystemInf, so the value 40 must really
    // have passed through the file.
    CSystemInf read;
    CKeyAssignInfo keys;
    CAnalogKeySettingPack analog;
    const std::u16string path = folder.Dir().U16() + u"/SaveData/TalvonexSys.bin";
    ASSERT_EQ(ReadSystemInfFile(path.c_str(), &read, &keys, &analog, nullptr), S_OK);
    EXPECT_EQ(read.GetTextSpeed(), 40u);
}

// ---------------------------------------------------------------------------------------------
// Pages.

TEST_F(SettingDialogTest, SlidersMapTheirPositionsToValues) {
    struct SCase {
        LONG page;
        WORD id;
        int position;
        // A pointer to the member of the working copy that the slider edits, so one loop can check
        // sliders of several pages.
        DWORD SSettingWorkData::*value;
        DWORD expected;
        WORD label;  // 0: none
        const char16_t* shown;
    };
    // Fade time is 500 + 100 × position, so 45 gives 5000. Hide delay is (position + 1) × 1000, so
    // 9 gives 10000. Move time is position × 100, except that position 0 stores 1 instead of 0 and
    // is still shown as 0.0 seconds.
    const SCase cases[] = {
        {1, IDC_SOUND_FADE_TIME, 0, &SSettingWorkData::voiceFadeTime, 500, IDC_SOUND_FADE_TIME_VALUE, u"0.5 秒"},
        {1, IDC_SOUND_FADE_TIME, 1, &SSettingWorkData::voiceFadeTime, 600, IDC_SOUND_FADE_TIME_VALUE, u"0.6 秒"},
        {1, IDC_SOUND_FADE_TIME, 45, &SSettingWorkData::voiceFadeTime, 5000, IDC_SOUND_FADE_TIME_VALUE, u"5.0 秒"},
        {2, IDC_TEXT_OPACITY, 256, &SSettingWorkData::windowOpacity, 256, 0, nullptr},
        {2, IDC_TEXT_OPACITY, 100, &SSettingWorkData::windowOpacity, 100, 0, nullptr},
        {8, IDC_MOUSE_MOVE_TIME, 0, &SSettingWorkData::cursorMoveTime, 1, IDC_MOUSE_MOVE_TIME_VALUE, u"0.0 秒"},
        {8, IDC_MOUSE_MOVE_TIME, 1, &SSettingWorkData::cursorMoveTime, 100, IDC_MOUSE_MOVE_TIME_VALUE, u"0.1 秒"},
        {8, IDC_MOUSE_MOVE_TIME, 10, &SSettingWorkData::cursorMoveTime, 1000, IDC_MOUSE_MOVE_TIME_VALUE, u"1.0 秒"},
        {8, IDC_MOUSE_HIDE_DELAY, 0, &SSettingWorkData::cursorHideDelay, 1000, IDC_MOUSE_HIDE_DELAY_VALUE, u"1.0 秒"},
        {8, IDC_MOUSE_HIDE_DELAY, 1, &SSettingWorkData::cursorHideDelay, 2000, IDC_MOUSE_HIDE_DELAY_VALUE, u"2.0 秒"},
        {8, IDC_MOUSE_HIDE_DELAY, 9, &SSettingWorkData::cursorHideDelay, 10000, IDC_MOUSE_HIDE_DELAY_VALUE, u"10.0 秒"},
    };
    target.SetCursorAutoHide(true);  // the hide delay's trackbar is enabled with it
    CSheet sheet(&target);
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " at " << c.position);
        // The page is selected for each case, so the cases may stand in any order, and the dialog
        // is fetched after it.
        sheet.Page(c.page);
        ASSERT_TRUE(sheet.PageDialog().Slide(c.id, c.position));
        EXPECT_EQ(sheet.work.m_data.*c.value, c.expected);
        if (c.label) {
            EXPECT_EQ(sheet.PageDialog().GetItemText(c.label), c.shown);
        }
    }
    // The ranges end where the steps say: one past the end is the end.
    sheet.Page(1);
    // Position 46 would mean 5100 without a limit. The result of Slide is not checked, as only the
    // value that arrives matters.
    sheet.PageDialog().Slide(IDC_SOUND_FADE_TIME, 46);
    EXPECT_EQ(sheet.work.m_data.voiceFadeTime, 5000u);
    sheet.Page(2);
    // 256 is a valid position and stays 256 in the working copy; the limit to 255 is applied when
    // OK stores it.
    sheet.PageDialog().Slide(IDC_TEXT_OPACITY, 256);
    ASSERT_TRUE(sheet.dialog->Click(IDOK));
    EXPECT_EQ(target.GetWindowOpacity(), 255u) << "the record keeps at most 255";
}

TEST_F(SettingDialogTest, TheFadeSwitchChangesOnlyItsFlagAndTheFadeControlsFollowIt) {
    // Both flags start on. Switching the fade off must leave the waiting flag as it was, although
    // its check box is disabled, so the user's choice is still there when the fade is switched on
    // again.
    target.SetBgmFadeOnVoice(true);
    target.SetVoiceWaitForFade(true);
    CSheet sheet(&target);
    CDialogState& page = sheet.PageDialog();
    const WORD fadeControls[] = {IDC_SOUND_FADED_LABEL, IDC_SOUND_FADED,           IDC_SOUND_FADED_VALUE,
                                 IDC_SOUND_FADE_TIME_LABEL, IDC_SOUND_FADE_TIME, IDC_SOUND_FADE_TIME_VALUE,
                                 IDC_SOUND_VOICE_WAITS_FOR_FADE};
    for (WORD id : fadeControls)
        EXPECT_TRUE(page.IsItemEnabled(id)) << id;
    ASSERT_TRUE(page.Click(IDC_SOUND_FADE_ON_VOICE));
    EXPECT_FALSE(sheet.work.m_data.bgmFadeOnVoice);
    EXPECT_TRUE(sheet.work.m_data.voiceWaitForFade);
    for (WORD id : fadeControls)
        EXPECT_FALSE(page.IsItemEnabled(id)) << id;
    EXPECT_TRUE(page.IsItemEnabled(IDC_SOUND_BGM)) << "not a fade control";
}

TEST_F(SettingDialogTest, APreviewWithoutCharacterDelayFillsTheLineInOneTick) {
    target.SetTextSpeed(0);
    CSheet sheet(&target);
    sheet.Page(2);
    CDialogState& page = sheet.PageDialog();
    DWORD now = 0;
    std::u16string shown;
    // The loop stops at the first text that is not empty. If the line grew over several ticks, a
    // shorter text would be caught here and fail the comparison with 37 squares. The limit of ten
    // ticks keeps a silent preview from looping forever.
    for (int tick = 0; tick < 10 && shown.empty(); ++tick) {
        now += SETTING_PREVIEW_TICK_MS;
        sheet.dialog->Tick(now);
        shown = page.GetItemText(IDC_TEXT_PREVIEW);
    }
    EXPECT_EQ(shown, std::u16string(37, u'■'));
}

TEST_F(SettingDialogTest, EveryConfirmationBoxSetsItsOwnId) {
    for (DWORD id = 0; id <= CONFIRM_LAST_ID; ++id)
        target.SetConfirm(id, true);
    CSheet sheet(&target);
    int boxesFound = 0;
    for (LONG key : {6, 7}) {
        sheet.Page(key);
        // The table covers both pages, so a control that the open page does not have is skipped.
        for (const SConfirmControl& c : kConfirmControls) {
            if (!sheet.PageDialog().Find(c.control)) continue;
            ++boxesFound;
            const DWORD before = sheet.work.m_data.confirmations;
            EXPECT_TRUE(sheet.PageDialog().IsItemChecked(c.control)) << c.control;
            ASSERT_TRUE(sheet.PageDialog().Click(c.control));
            // The exclusive or leaves the bits that changed. It must equal one single bit, which
            // fails both for a wrong id and for a box that changes a second confirmation.
            EXPECT_EQ(before ^ sheet.work.m_data.confirmations, 1u << c.id) << c.control;
        }
    }
    // The count guards the skipping above: a control found on neither page would otherwise go
    // untested without a sign.
    EXPECT_EQ(boxesFound, 21) << "every confirmation with a box (ids 5 and 13 have none)";
}

// The volume is heard while it is dragged, and Cancel brings the old one back.
TEST_F(SettingDialogTest, AVolumeDragReachesAPlayingSoundAndCancelPutsItBack) {
    TestSupport::CSoundManagerWorld world;
    // The sound world installs a message box hook of its own, so the fixture's has to be set again
    // after it, or the question asked by Cancel would not be recorded.
    HookBoxes();
    g_SystemInf.SetVolume(0, 200);
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 2, true, 0, 256), S_OK);
    AdvSound::CSndObject* bgm = world.Object(AdvSound::SND_BANK_BGM, 2);
    ASSERT_NE(bgm, nullptr);
    const LONG before = bgm->GetAppliedVolume();
    {
        // Here the sheet edits the process-wide record and is told that it runs inside the game.
        // Together these let a drag take effect before OK.
        CSheet sheet(&g_SystemInf, false);
        // The trackbar runs upside down: the position is 255 minus the volume, so 215 means volume
        // 40. The label shows a percentage with the fraction cut off: 40 × 100 / 255 is 15.7 and
        // appears as 15.
        ASSERT_TRUE(sheet.PageDialog().Slide(IDC_SOUND_BGM, 255 - 40));
        EXPECT_EQ(g_SystemInf.GetVolume(0), 40u);
        EXPECT_LT(bgm->GetAppliedVolume(), before);
        EXPECT_EQ(sheet.PageDialog().GetItemText(IDC_SOUND_BGM_VALUE), u"15");
        ASSERT_TRUE(sheet.dialog->Click(IDCANCEL));
        EXPECT_EQ(boxes, (std::vector<std::u16string>{kCancelQuestion}));
    }
    // Checked in two places because the drag had changed both: the stored volume and the one
    // applied to the playing sound.
    EXPECT_EQ(g_SystemInf.GetVolume(0), 200u);
    EXPECT_EQ(bgm->GetAppliedVolume(), before);
}

// Every volume trackbar runs 0..255 with a page of 51 and a tick every 43; a page key moves the
// volume it edits by one page.
TEST_F(SettingDialogTest, VolumeTrackbarsPageByAFifthOfTheirRange) {
    auto expectVolumeTrackbar = [](const CDialogState& page, WORD id) {
        const CDialogState::SControl* c = page.Find(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(c->rangeMin, 0) << id;
        EXPECT_EQ(c->rangeMax, VOLUME_TRACKBAR_MAX) << id;
        EXPECT_EQ(c->pageSize, VOLUME_TRACKBAR_PAGE) << id;
        EXPECT_EQ(c->tickFrequency, VOLUME_TRACKBAR_TICKS) << id;
    };
    target.SetVolume(0, 200);
    CSheet sheet(&target);
    for (const SVolumeControl& v : kSoundVolumeControls)
        expectVolumeTrackbar(sheet.PageDialog(), v.trackbar);
    const WORD bgm = kSoundVolumeControls[0].trackbar;
    ASSERT_EQ(kSoundVolumeControls[0].channel, 0u);
    // Page Down moves the position up by 51 and so lowers the volume, from 200 to 149. Position 55
    // becomes 106, the start of the three steps back.
    sheet.PageDialog().SendControlMessage(bgm, WM_KEYDOWN, VK_NEXT, 1);  // down the track: quieter
    EXPECT_EQ(sheet.work.m_data.volumes[0], 200u - VOLUME_TRACKBAR_PAGE);
    // In volumes the steps go 149, 200, 251, 255. The last one would reach 302 and is held at the
    // end of the track.
    for (int page = 0; page < 3; ++page)  // 106 -> 55 -> 4 -> 0
        sheet.PageDialog().SendControlMessage(bgm, WM_KEYDOWN, VK_PRIOR, 1);
    EXPECT_EQ(sheet.work.m_data.volumes[0], 255u) << "a page past the top stops there";
    // The character volume has the same range, page and ticks, although its position is the volume
    // itself and not 255 minus it.
    sheet.Page(11);
    expectVolumeTrackbar(sheet.PageDialog(), IDC_CHARACTER_VOLUME);
}

// No text of the sheet or of any of its pages needs more room than its control gives, with the
// texts the pages set when they open.
TEST_F(SettingDialogTest, EveryPageFitsItsTexts) {
    CSheet sheet(&target);
    auto expectFits = [](const CDialogState& dialog, const char* where) {
        for (const Platform::Ui::STextOverflow& o : Platform::Ui::FindTextOverflows(dialog))
            ADD_FAILURE() << where << ": control " << o.id << " \"" << Platform::Utf16ToUtf8(o.text) << "\" needs " << o.needed
                          << " px, has " << o.room;
    };
    expectFits(*sheet.dialog, "the sheet");
    // The page table ends with a row whose proc is null. Walking it means that a page added to the
    // table is measured without a change here.
    for (const SSettingPageRow* row = SettingPageTable(); row->proc; ++row) {
        sheet.Page(row->key);
        expectFits(sheet.PageDialog(), Platform::Utf16ToUtf8(row->title).c_str());
    }
}

// The tree and the sound page with its labels, drawn by the stand-alone host.
TEST_F(SettingDialogTest, TheStandAloneHostDrawsTheTreeAndTheSoundPage) {
    // Waiting is the one scripted step; after it the host ends the sheet by itself with IDCANCEL,
    // the result expected below.
    TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", "wait:40");
    TestSupport::CDialogPicture picture;
    // Built by hand and not through CSheet, because the host makes the dialog state itself. The
    // order is the same: work record first, then the configuration, then the run.
    CSettingLPFrame frame;
    CSettingWork work;
    work.m_frame = &frame;
    work.m_target = &target;
    work.m_applyOnClose = false;
    ASSERT_TRUE(frame.SetConfig(MakeSettingConfig(&work, -1, false), true));
    EXPECT_EQ(Platform::Ui::RunModalDialog(*FindSettingDialogForm(IDD_SETTING), &frame, nullptr), IDCANCEL);
    const std::vector<BYTE>& last = picture.rgba;
    const UINT width = picture.width, height = picture.height;
    ASSERT_FALSE(last.empty());
    ASSERT_EQ(width, static_cast<UINT>(Platform::Ui::DialogUnitsToPixelsX(406)));
    struct SRegion {
        const char* what;
        RECT units;
        bool lit;
    };
    // The page's controls sit at the page area's corner (112, 4).
    const SRegion regions[] = {
        {"tree entry サウンド", {6, 6, 60, 14}, true},
        {"tree entry その他 (the last)", {6, 6, 100, 200}, true},
        {"label 音量(&B)", {112 + 6, 4 + 10, 112 + 46, 4 + 20}, true},
        {"check box 音声再生時に BGM をフェード", {112 + 6, 4 + 128, 112 + 200, 4 + 140}, true},
        {"value of the BGM volume", {112 + 10, 4 + 98, 112 + 46, 4 + 108}, true},
        {"below the page", {112, 214, 400, 216}, false},
    };
    for (const SRegion& r : regions)
        EXPECT_EQ(TestSupport::DarkPixels(last, width, height, r.units) > 0, r.lit) << r.what;
}


// ----- the key pages

std::u16string Label(ULONGLONG mask) {
    // An action mask has 64 bits, and the label function takes it as two halves: 1 << 16 is passed
    // as 0x10000 and 0, and 1 << 39 as 0 and 0x80.
    return GetInputActionLabel(static_cast<DWORD>(mask), static_cast<DWORD>(mask >> 32));
}

// Adds shortcuts for the pages that assign keys. Rows gives the page's own record of the list, Row
// what the list control shows; the tests compare both because a change has to reach the two of
// them.
class KeyPageTest : public SettingDialogTest {
protected:
    // The sheet on the key page of the key; the list's rows as the page keeps them.
    void Open(LONG key) {
        m_sheet = std::make_unique<CSheet>(&target);
        m_sheet->Page(key);
    }
    CDialogState& Page() { return m_sheet->PageDialog(); }
    const std::vector<SKeyAssignEntry>& Rows() {
        // The page's work object is held through its base type. The cast is valid only while a key
        // page is open, so Rows must not be called on another page.
        return static_cast<SPage05Work&>(*m_sheet->work.m_pageWork).m_rows;
    }
    // Gives the first row of an action, the one that carries the label, or -1 if the action has no
    // row.
    int RowOf(ULONGLONG mask) {
        for (size_t i = 0; i < Rows().size(); ++i)
            if (Rows()[i].mask == mask) return static_cast<int>(i);
        return -1;
    }
    CDialogState::SListEntry Row(int index) {
        CDialogState::SListEntry row;
        EXPECT_TRUE(Page().GetListEntry(IDC_KEY_LIST, index, &row)) << index;
        return row;
    }
    // Sent to the edit control as a first press, the way the keyboard would reach it, so the
    // capture box handles it and the page is told.
    void Press(WPARAM vk) { Page().SendControlMessage(IDC_KEY_EDIT, WM_KEYDOWN, vk, 1); }

    std::unique_ptr<CSheet> m_sheet;
};

// Each action is one bit of the mask. The up action's neighbour in the list is bit 4, which a test
// below uses for the row after it.
constexpr ULONGLONG kActionUp = 1ull << 3, kActionDecide = 1ull << 7, kActionWindows = 1ull << 16;

TEST_F(KeyPageTest, ABoundKeyNamesItsActionAndCannotBeAssigned) {
    Open(5);
    EXPECT_EQ(Page().GetListCount(IDC_KEY_LIST), static_cast<int>(Rows().size()));
    EXPECT_EQ(Row(0).text, Label(kActionUp));
    EXPECT_EQ(Row(0).cells, (std::vector<std::u16string>{u"↑"}));
    // With no row selected there is no action to work on, so capture, assignment and deletion are
    // all disabled.
    for (WORD id : {IDC_KEY_ASSIGN, IDC_KEY_DELETE, IDC_KEY_EDIT})
        EXPECT_FALSE(Page().IsItemEnabled(id)) << id;
    EXPECT_FALSE(Page().IsItemVisible(IDC_KEY_PAD));
    ASSERT_TRUE(Page().Select(IDC_KEY_LIST, 0));
    EXPECT_TRUE(Page().IsItemEnabled(IDC_KEY_EDIT));
    EXPECT_TRUE(Page().IsItemEnabled(IDC_KEY_DELETE));
    EXPECT_EQ(Page().GetItemText(IDC_KEY_HELP), GetInputActionHelp(static_cast<DWORD>(kActionUp), 0));
    // Enter already belongs to another action. The box still shows it and names the holder, but
    // assigning stays disabled, so one key cannot end up on two actions.
    Press(VK_RETURN);
    EXPECT_EQ(Page().GetItemText(IDC_KEY_EDIT), u"Enter");
    EXPECT_EQ(Page().GetItemText(IDC_KEY_HOLDER), Label(kActionDecide));
    EXPECT_FALSE(Page().IsItemEnabled(IDC_KEY_ASSIGN));
    EXPECT_FALSE(Page().Click(IDC_KEY_ASSIGN));
    Press('A');
    EXPECT_EQ(Page().GetItemText(IDC_KEY_HOLDER), u"");
    EXPECT_TRUE(Page().IsItemEnabled(IDC_KEY_ASSIGN));
    // Selecting rows and capturing keys is not a change; the sheet could still be closed without a
    // question.
    EXPECT_FALSE(m_sheet->work.IsModified());
}

// The last key of an action leaves a greyed placeholder; a key assigned there replaces it, and a
// key assigned to an action that has keys comes as a new row after its last one.
TEST_F(KeyPageTest, DeleteLeavesAPlaceholderAndAssignReplacesItOrAddsARow) {
    Open(5);
    // The tests below rely on this action having a single default key: deleting it must leave the
    // number of rows the same.
    const int windows = RowOf(kActionWindows);
    ASSERT_GE(windows, 0);
    const int count = Page().GetListCount(IDC_KEY_LIST);
    ASSERT_TRUE(Page().Select(IDC_KEY_LIST, windows));
    ASSERT_TRUE(Page().Click(IDC_KEY_DELETE));
    EXPECT_EQ(Page().GetListCount(IDC_KEY_LIST), count);
    EXPECT_EQ(Row(windows).text, Label(kActionWindows));
    EXPECT_EQ(Row(windows).cells, (std::vector<std::u16string>{u"<未設定>"}));
    // Each colour channel is worked out alone: 255 × 6 / 8 is 191, which is 0xBF, and black adds
    // nothing.
    EXPECT_EQ(Row(windows).cellColour, 0xBFBFBFu) << "white × 6/8 + black / 4";
    EXPECT_EQ(Row(windows - 1).cellColour, KEY_PAGE_TEXT_COLOUR);
    EXPECT_FALSE(Page().IsItemEnabled(IDC_KEY_DELETE));
    // The table keeps an entry for the action with an empty key, so the action does not drop out
    // of the list and can be given a key again.
    EXPECT_EQ(m_sheet->work.m_keys[0].FindFirst(kActionWindows)->key.code, KEY_CODE_NONE);
    EXPECT_TRUE(m_sheet->work.IsModified());

    Press('Z');
    ASSERT_TRUE(Page().Click(IDC_KEY_ASSIGN));
    EXPECT_EQ(Page().GetListCount(IDC_KEY_LIST), count);
    EXPECT_EQ(Row(windows).cells, (std::vector<std::u16string>{u"Z"}));
    EXPECT_EQ(Row(windows).text, Label(kActionWindows));
    // Once assigned, the key in the box has a holder, the action itself, and the row can be
    // deleted again.
    EXPECT_EQ(Page().GetItemText(IDC_KEY_HOLDER), Label(kActionWindows));
    EXPECT_TRUE(Page().IsItemEnabled(IDC_KEY_DELETE));

    ASSERT_TRUE(Page().Select(IDC_KEY_LIST, 0));
    Press('W');
    ASSERT_TRUE(Page().Click(IDC_KEY_ASSIGN));
    // This action kept its key, so the list grows by one. The new row is at index 1 and pushes the
    // next action to index 2.
    EXPECT_EQ(Page().GetListCount(IDC_KEY_LIST), count + 1);
    EXPECT_EQ(Row(1).text, u"") << "a second row of its action carries no label";
    EXPECT_EQ(Row(1).cells, (std::vector<std::u16string>{u"W"}));
    EXPECT_EQ(Row(2).text, Label(1ull << 4));
    const SKeyRecord w{'W', 0, 0, 0};
    EXPECT_EQ(m_sheet->work.m_keys[0].GetActionForKey(&w), kActionUp);

    // Deleting a first row that is not the action's last: the next row of the action takes the label.
    ASSERT_TRUE(Page().Select(IDC_KEY_LIST, 0));
    ASSERT_TRUE(Page().Click(IDC_KEY_DELETE));
    // The additional row is used up again: W moves from row 1 to row 0, takes over the label, and
    // the selection stays on row 0.
    EXPECT_EQ(Page().GetListCount(IDC_KEY_LIST), count);
    EXPECT_EQ(Row(0).text, Label(kActionUp));
    EXPECT_EQ(Row(0).cells, (std::vector<std::u16string>{u"W"}));
    EXPECT_EQ(Page().GetListSelection(IDC_KEY_LIST), 0);
}

// Shift, Ctrl and Alt are captured as keys of their own, never as modifiers of the next; pad
// pages take no keyboard key, and a new pad clears the captured key.
TEST_F(KeyPageTest, ModifiersAreNeverRecordedAndAPadChangeClearsTheKey) {
    Open(5);
    ASSERT_TRUE(Page().Select(IDC_KEY_LIST, 0));
    // The control key is not released before A is pressed, yet the record has no modifier set,
    // because the key page allows none.
    Press(VK_CONTROL);
    EXPECT_EQ(Page().GetItemText(IDC_KEY_EDIT), u"Ctrl");
    Press('A');
    EXPECT_EQ(Page().GetItemText(IDC_KEY_EDIT), u"A");
    EXPECT_EQ(m_sheet->work.m_keyEdit.GetKey().ctrl, 0);

    m_sheet->Page(21);
    EXPECT_TRUE(Page().IsItemVisible(IDC_KEY_PAD));
    EXPECT_EQ(Page().GetListCount(IDC_KEY_PAD), 16);
    EXPECT_EQ(Page().GetItemText(IDC_KEY_NOTICE).empty(), false);
    // The notice has its text in either case; whether it is visible depends on the pad type in the
    // target.
    EXPECT_EQ(Page().IsItemVisible(IDC_KEY_NOTICE), target.GetPadType() != 1);
    EXPECT_EQ(Row(0).cells, (std::vector<std::u16string>{u"Ｙ軸(-)"}));
    ASSERT_TRUE(Page().Select(IDC_KEY_LIST, 0));
    // The box still shows its unset text, so the press did not reach it; the same key was captured
    // on the keyboard page a moment ago.
    Press('A');
    EXPECT_EQ(Page().GetItemText(IDC_KEY_EDIT), u"<未設定>");
    // Stands for button index 5 of the first pad, shown as 6 because the display counts from one.
    // Sending the record by message avoids the need for a pad.
    const SKeyRecord button{0x0120 | 5, 0, 0, 0};
    Page().SendControlMessage(IDC_KEY_EDIT, WM_KEYEDIT_SETKEY, 0, reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(Page().GetItemText(IDC_KEY_EDIT), u"ボタン 6");
    // Index 2 is the third pad. The captured button named the first one, so keeping it would let a
    // key of one pad be assigned while another is shown.
    ASSERT_TRUE(Page().Select(IDC_KEY_PAD, 2));
    EXPECT_EQ(Page().GetItemText(IDC_KEY_EDIT), u"");
    EXPECT_EQ(m_sheet->work.m_keyEdit.GetKey().code, 0);
    EXPECT_EQ(Row(0).cells, (std::vector<std::u16string>{u"<未設定>"})) << "pad 3 has no default keys";
}


// ----- the character and controller pages

TEST_F(SettingDialogTest, TheCharacterPageListsUnmetCharactersAsUnknownAndEditsThem) {
    CSheet sheet(&target);
    sheet.Page(11);
    CDialogState& page = sheet.PageDialog();
    CDialogState::SListEntry row;
    ASSERT_TRUE(page.GetListEntry(IDC_CHARACTER_LIST, 0, &row));
    EXPECT_EQ(row.data, 3u) << "categories from 3 first";
    EXPECT_EQ(row.text, u"？？？") << "not met yet";
    // The last row belongs to categories 0 to 2, which are sorted behind the others and shown by
    // name whether met or not.
    const int count = page.GetListCount(IDC_CHARACTER_LIST);
    ASSERT_TRUE(page.GetListEntry(IDC_CHARACTER_LIST, count - 1, &row));
    EXPECT_LT(row.data, 3u) << "then 0 to 2";
    EXPECT_EQ(row.text, GetSpeakerCategoryName(static_cast<DWORD>(row.data))) << "0 to 2 always by name";

    ASSERT_EQ(page.GetListSelection(IDC_CHARACTER_LIST), 0);
    EXPECT_TRUE(page.IsItemEnabled(IDC_CHARACTER_COLOUR_ON)) << "an unknown character can be edited";
    // A reference into the working copy, so it shows the effect of each click below without being
    // read again.
    const auto& speaker = sheet.work.m_data.speakers[3];
    const bool colour = speaker.colourOn;
    ASSERT_TRUE(page.Click(IDC_CHARACTER_COLOUR_ON));
    EXPECT_NE(speaker.colourOn, colour);
    ASSERT_TRUE(page.GetListEntry(IDC_CHARACTER_LIST, 0, &row));
    // The cell is empty while the colour is on, since it is painted in the colour, and has a cross
    // while it is off.
    EXPECT_EQ(row.cells[0], speaker.colourOn ? u"" : u"×");
    EXPECT_EQ(page.IsItemEnabled(IDC_CHARACTER_COLOUR), speaker.colourOn);
    EXPECT_TRUE(sheet.work.IsModified());

    // The volume trackbar is enabled only while the voice is on, so the voice is switched on first
    // if it was off.
    if (!speaker.voiceOn) {
        ASSERT_TRUE(page.Click(IDC_CHARACTER_VOICE_ON));
    }
    ASSERT_TRUE(page.Slide(IDC_CHARACTER_VOLUME, 51));
    ASSERT_TRUE(page.GetListEntry(IDC_CHARACTER_LIST, 0, &row));
    // 51 of 255 is exactly a fifth. Unlike on the sound page, the position here is the volume
    // itself.
    EXPECT_EQ(row.cells[1], u"20.0%");
    ASSERT_TRUE(page.Click(IDC_CHARACTER_VOICE_ON));
    ASSERT_TRUE(page.GetListEntry(IDC_CHARACTER_LIST, 0, &row));
    EXPECT_EQ(row.cells[1], u"×") << "voice off";
    EXPECT_FALSE(page.IsItemEnabled(IDC_CHARACTER_VOLUME));
    // Switching the voice off hides the number but keeps it, so switching it on again brings the
    // old volume back.
    EXPECT_EQ(speaker.voiceVolume, 51u);
}

// The colour cell and the colour button open the colour chooser over the page; the voice cell opens
// the pop-up volume slider under the cell, whose scrolls reach the page.
TEST_F(SettingDialogTest, TheCharacterPagesColourChooserAndPopUpVolumeSlider) {
    CSheet sheet(&target);
    sheet.Page(11);
    CDialogState& page = sheet.PageDialog();
    // The row tested is the first one, category 3. The colour is switched on if necessary because
    // the colour button is disabled without it.
    auto& speaker = sheet.work.m_data.speakers[3];
    if (!speaker.colourOn) {
        ASSERT_TRUE(page.Click(IDC_CHARACTER_COLOUR_ON));
    }
    if (SpeakerCategoryHasVoice(3) && !speaker.voiceOn) {
        ASSERT_TRUE(page.Click(IDC_CHARACTER_VOICE_ON));
    }
    // The clicks above may have marked the sheet as changed. Clearing the mark lets the check
    // after Cancel show that opening and closing the chooser changes nothing.
    sheet.work.m_modified = false;
    const COLORREF before = speaker.colour;
    EXPECT_EQ(page.Find(IDC_CHARACTER_COLOUR)->fill, before) << "the button shows the colour";
    CDialogState::SListEntry row;
    ASSERT_TRUE(page.GetListEntry(IDC_CHARACTER_LIST, 0, &row));
    ASSERT_EQ(row.cellFills.size(), 2u);
    EXPECT_EQ(row.cellFills[0], before) << "the colour cell is painted in it";
    EXPECT_EQ(row.cellFills[1], CDialogState::CELL_COLOUR_DEFAULT);

    // The button: Cancel changes nothing.
    ASSERT_TRUE(page.Click(IDC_CHARACTER_COLOUR));
    ASSERT_EQ(page.Popups().size(), 1u);
    CDialogState* chooser = page.Popups()[0];
    EXPECT_TRUE(chooser->IsModal());
    EXPECT_EQ(chooser->Find(Platform::Ui::IDC_COLOUR_PREVIEW)->fill, before) << "starts at the category's colour";
    ASSERT_TRUE(chooser->Click(IDCANCEL));
    EXPECT_EQ(speaker.colour, before);
    EXPECT_FALSE(sheet.work.IsModified());
    // After a tick the ended chooser is out of the list of pop-ups, so the single one counted next
    // is the new one.
    page.Tick(1);

    // The cell: OK stores the colour, the row and the button follow.
    Platform::Ui::SListClick click;
    // The click names its cell by row and column, as the list would report it; the colour column
    // opens the same chooser as the button.
    click.row = 0;
    click.column = CHARACTER_COLUMN_COLOUR;
    ASSERT_TRUE(page.ClickList(IDC_CHARACTER_LIST, click));
    ASSERT_EQ(page.Popups().size(), 1u);
    chooser = page.Popups()[0];
    ASSERT_TRUE(chooser->Slide(Platform::Ui::IDC_COLOUR_RED, 0x12));
    ASSERT_TRUE(chooser->Slide(Platform::Ui::IDC_COLOUR_GREEN, 0x34));
    ASSERT_TRUE(chooser->Slide(Platform::Ui::IDC_COLOUR_BLUE, 0x56));
    ASSERT_TRUE(chooser->Click(IDOK));
    // The three sliders fill the red, green and blue parts, and different values in each would
    // show a mix-up of their order.
    EXPECT_EQ(speaker.colour, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(page.Find(IDC_CHARACTER_COLOUR)->fill, RGB(0x12, 0x34, 0x56));
    ASSERT_TRUE(page.GetListEntry(IDC_CHARACTER_LIST, 0, &row));
    EXPECT_EQ(row.cellFills[0], RGB(0x12, 0x34, 0x56));
    EXPECT_TRUE(sheet.work.IsModified());
    page.Tick(2);
    EXPECT_TRUE(page.Popups().empty());

    // The voice cell: the slider centred on the click, its top at the cell's bottom.
    sheet.work.m_modified = false;
    click.column = CHARACTER_COLUMN_VOICE;
    // The click is at x = 300 and the cell ends at y = 186, so the slider has to be centred on 300
    // and start at 186. One pixel of difference is allowed for the halving of an odd width.
    click.point = POINT{300, 180};
    click.cell = RECT{260, 170, 320, 186};
    ASSERT_TRUE(page.ClickList(IDC_CHARACTER_LIST, click));
    ASSERT_EQ(page.Popups().size(), 1u);
    CDialogState* slider = page.Popups()[0];
    // Not modal, unlike the chooser: the page stays usable, and the slider goes away when another
    // window becomes active.
    EXPECT_FALSE(slider->IsModal());
    const RECT at = slider->GetWindowRect();
    EXPECT_EQ(at.right - at.left, Platform::Ui::DialogUnitsToPixelsX(91));
    EXPECT_LE(std::abs((at.left + at.right) / 2 - 300), 1);
    EXPECT_EQ(at.top, 186);
    const auto* track = slider->Find(IDC_POPUP_VOLUME);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->rangeMin, 0);
    EXPECT_EQ(track->rangeMax, 255);
    EXPECT_EQ(track->pageSize, 51);
    EXPECT_EQ(track->position, static_cast<int>(speaker.voiceVolume));
    // 102 of 255 is two fifths, shown as 40.0%. The new value has to reach the working copy, the
    // page's own trackbar and the list row alike.
    ASSERT_TRUE(slider->Slide(IDC_POPUP_VOLUME, 102));
    EXPECT_EQ(speaker.voiceVolume, 102u);
    EXPECT_EQ(page.GetTrackbarPos(IDC_CHARACTER_VOLUME), 102) << "the page's trackbar follows";
    ASSERT_TRUE(page.GetListEntry(IDC_CHARACTER_LIST, 0, &row));
    if (SpeakerCategoryHasVoice(3)) {
        EXPECT_EQ(row.cells[1], u"40.0%");
    }
    EXPECT_TRUE(sheet.work.IsModified());
    slider->Deactivate();
    EXPECT_TRUE(slider->HasEnded()) << "it closes when it loses the activation";
    page.Tick(3);

    // A second click replaces an open slider; leaving the page closes it (its handler goes with the page).
    ASSERT_TRUE(page.ClickList(IDC_CHARACTER_LIST, click));
    // Both clicks are on the same cell. Without the replacement two sliders would be open and edit
    // the same volume.
    ASSERT_TRUE(page.ClickList(IDC_CHARACTER_LIST, click));
    EXPECT_EQ(page.Popups().size(), 1u);
    // Left on purpose with the slider still open, since the slider reports to a handler that ends
    // with the page.
    sheet.Page(15);
    // A click on empty space opens nothing.
    sheet.Page(11);
    // Row -1 is a click below the last row. It takes the selection away as well, which disables
    // the controls that edit a character.
    click.row = -1;
    ASSERT_TRUE(sheet.PageDialog().ClickList(IDC_CHARACTER_LIST, click));
    EXPECT_TRUE(sheet.PageDialog().Popups().empty());
    EXPECT_EQ(sheet.PageDialog().GetListSelection(IDC_CHARACTER_LIST), -1);
    EXPECT_FALSE(sheet.PageDialog().IsItemEnabled(IDC_CHARACTER_COLOUR_ON));
}

TEST_F(SettingDialogTest, NoForceFeedbackPadDisablesBothTestsAndNoEffectOnlyItsOwn) {
    CSheet sheet(&target);
    sheet.Page(16);
    CDialogState& page = sheet.PageDialog();
    // One entry for "none" and sixteen for pads; entry 0 therefore means no device, and entry 1 is
    // the first pad.
    EXPECT_EQ(page.GetListCount(IDC_DI_FORCE_PAD), 17);
    ASSERT_TRUE(page.Select(IDC_DI_FORCE_PAD, 1));
    ASSERT_TRUE(page.Select(IDC_DI_HIGH_EFFECT, 1));
    ASSERT_TRUE(page.Select(IDC_DI_LOW_EFFECT, 2));
    EXPECT_TRUE(page.IsItemEnabled(IDC_DI_TEST_HIGH));
    EXPECT_TRUE(page.IsItemEnabled(IDC_DI_TEST_LOW));
    ASSERT_TRUE(page.Select(IDC_DI_LOW_EFFECT, 0));
    EXPECT_TRUE(page.IsItemEnabled(IDC_DI_TEST_HIGH));
    EXPECT_FALSE(page.IsItemEnabled(IDC_DI_TEST_LOW)) << "no low-frequency effect";
    // The low effect is set back first, so that the pad alone can be the reason for both buttons
    // being disabled afterwards.
    ASSERT_TRUE(page.Select(IDC_DI_LOW_EFFECT, 1));
    ASSERT_TRUE(page.Select(IDC_DI_FORCE_PAD, 0));
    EXPECT_FALSE(page.IsItemEnabled(IDC_DI_TEST_HIGH));
    EXPECT_FALSE(page.IsItemEnabled(IDC_DI_TEST_LOW));
    EXPECT_FALSE(page.IsItemEnabled(IDC_DI_HIGH_EFFECT));
    EXPECT_EQ(sheet.work.m_data.forceFeedbackDevice, 0u);
}

// The force-feedback list names a pad by its device, which the window the sheet is drawn in takes
// over; without such a window that fails, is logged, and the pad is listed all the same and polls.
TEST_F(SettingDialogTest, AListedPadIsTakenOverByTheSheetsWindowOrLoggedWithoutOne) {
    TestSupport::CPadScope pads;
    TestSupport::CRecordingWindow window;
    const auto stick = TestSupport::MakeJoystick();
    CDI di;
    ASSERT_EQ(di.Init(nullptr, 0), S_OK);
    // The vibration page lists "なし" first; the DirectInput key page has no such entry.
    const struct {
        // The position of the first pad differs between the two lists, which is why the entry is
        // part of each case.
        LONG page;
        WORD list;
        int entry;
    } lists[] = {{16, IDC_DI_FORCE_PAD, 1}, {21, IDC_KEY_PAD, 0}};
    for (const auto& list : lists)
    for (const bool withWindow : {true, false}) {
        SCOPED_TRACE(withWindow ? "drawn in a window" : "no window");
        SCOPED_TRACE(list.page);
        // A new capture in each round, so that a failure logged without a window does not count in
        // the next round with one.
        TestSupport::LogCapture log;
        CSheet sheet(&target, true, -1, withWindow ? window.Handle() : nullptr);
        // The pad is first set up on the recording window in both cases. What varies is the owner
        // given to the sheet, and opening the page is what tries to move the pad to that window.
        ASSERT_TRUE(sheet.work.m_pads[0].Setup(di.GetDevice(0), window.Handle(), 0, 0));
        sheet.Page(list.page);
        CDialogState::SListEntry entry;
        ASSERT_TRUE(sheet.PageDialog().GetListEntry(list.list, list.entry, &entry));
        EXPECT_EQ(entry.text.rfind(u"ゲームコントローラ 1 - ", 0), 0u);
        EXPECT_EQ(log.HasRecord("game controller 1 : its cooperative level on the settings window could not be set"),
                  !withWindow);
        DIJOYSTATE state{};
        EXPECT_TRUE(sheet.work.m_pads[0].PollState(&state)) << "acquired again by its poll";
        // Released in each round, because the next sheet sets up the same device again and the
        // device must be free before di is released at the end.
        sheet.work.m_pads[0].Release();
    }
    di.Release();
}

// The XInput test runs pad 1's motors at strength × 65535 for 1000 ms, and stops early when the
// page is left.
TEST_F(SettingDialogTest, TheXInputTestVibratesAtFullStrengthForASecond) {
    TestSupport::CPadScope pads;
    ASSERT_EQ(LoadUxi(u"/nowhere/"), S_OK);
    const auto controller = TestSupport::MakeController();
    CSheet sheet(&target);
    sheet.Page(17);
    CDialogState& page = sheet.PageDialog();
    // The strength slider and the test are used with vibration switched on, so the box is ticked
    // if the defaults left it off.
    if (!page.IsItemChecked(IDC_XI_VIBRATION)) {
        ASSERT_TRUE(page.Click(IDC_XI_VIBRATION));
    }
    ASSERT_TRUE(page.Slide(IDC_XI_STRENGTH, 10));
    EXPECT_EQ(page.GetItemText(IDC_XI_STRENGTH_VALUE), u"100%");
    // With no rumble recorded yet it gives 1 and 1, a pair that matches neither full strength nor
    // standstill, so no check below can pass by accident.
    auto last = [&] { return controller->Rumbles().empty() ? Platform::CVirtualPad::SRumble{1, 1} : controller->Rumbles().back(); };
    ASSERT_TRUE(page.Click(IDC_XI_TEST));
    EXPECT_EQ(last().low, 65535);
    EXPECT_EQ(last().high, 65535);
    // The test was started at clock 0. At 999 the motors still run, at 1000 they stop, which fixes
    // the duration to the millisecond.
    sheet.dialog->Tick(999);
    EXPECT_EQ(last().low, 65535);
    sheet.dialog->Tick(1000);
    EXPECT_EQ(last().low, 0);
    EXPECT_EQ(last().high, 0);
    // Started a second time and left without another tick, so the stop that follows comes from
    // leaving the page and not from the timer.
    ASSERT_TRUE(sheet.PageDialog().Click(IDC_XI_TEST));
    EXPECT_EQ(last().low, 65535);
    sheet.Page(15);
    EXPECT_EQ(last().low, 0) << "leaving the page stops the motors";
}

// The analog page draws the pad's input as a bar from the centre, only while the sheet's window
// is the active one; resetting the pad's zones is a change.
TEST_F(SettingDialogTest, TheAnalogPageShowsLiveInputOnlyWhileActiveAndResetIsAChange) {
    TestSupport::CPadScope pads;
    TestSupport::CRecordingWindow window;
    const auto stick = TestSupport::MakeJoystick();
    CDI di;
    ASSERT_EQ(di.Init(nullptr, 0), S_OK);
    CSheet sheet(&target);
    ASSERT_TRUE(sheet.work.m_pads[0].Setup(di.GetDevice(0), window.Handle(), 0, 0));
    sheet.Page(18);
    CDialogState& page = sheet.PageDialog();
    // The sheet has no window here, and neither is any other active, which counts as the sheet
    // being active. The test depends on it, so it is checked before the first input.
    ASSERT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(page.GetTrackbarPos(AnalogPlusTrackbar(0)), 819);
    // The minus side is mirrored so that both bars grow from the centre: the default 819 stands at
    // 4096 - 819 = 3277.
    EXPECT_EQ(page.GetTrackbarPos(AnalogMinusTrackbar(0)), 4096 - 819);
    stick->SetAxis(0, 32767);
    DWORD now = 0;
    sheet.dialog->Tick(now += 10);
    EXPECT_GT(page.Find(AnalogPlusTrackbar(0))->selectionMax, 4000) << "X to the right: a bar on the plus side";
    // 4096 is the centre end of the minus track, so a bar starting there is empty.
    EXPECT_EQ(page.Find(AnalogMinusTrackbar(0))->selectionMin, 4096);
    SetForegroundWindow(window.Handle());
    // Full left would fill the minus bar and empty the plus bar. As both keep the values from the
    // tick before, the input was not taken while another window was active.
    stick->SetAxis(0, -32768);
    sheet.dialog->Tick(now += 10);
    EXPECT_GT(page.Find(AnalogPlusTrackbar(0))->selectionMax, 4000) << "another window is active: nothing new";
    EXPECT_EQ(page.Find(AnalogMinusTrackbar(0))->selectionMin, 4096);

    ASSERT_TRUE(page.Slide(AnalogPlusTrackbar(0), 100));
    // The plus side is not mirrored, so position 100 is stored as 100.
    EXPECT_EQ(sheet.work.m_analog.GetSetting(0)->GetValue(0, false), 100);
    // The slide has already marked the sheet as changed; the mark is cleared so that the reset has
    // to set it by itself.
    sheet.work.m_modified = false;
    ASSERT_TRUE(page.Click(IDC_ANALOG_RESET));
    EXPECT_TRUE(sheet.work.IsModified());
    EXPECT_EQ(page.GetTrackbarPos(AnalogPlusTrackbar(0)), 819);
    EXPECT_EQ(sheet.work.m_analog.GetSetting(0)->GetValue(0, false), 819);
    // The pad goes before the DirectInput object it was obtained from.
    sheet.work.m_pads[0].Release();
    di.Release();
}

}  // namespace
