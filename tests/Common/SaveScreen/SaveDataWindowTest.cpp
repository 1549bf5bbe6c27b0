// The save and load screen over real slot files: opened as the next scene, driven with the
// screen's own input, its list read in the background, its dialogs answered as a player would.
#include "Common/SaveScreen/SaveDataWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "Platform/ui/DialogOverlay.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinTime.h"
#include "tests/support/DialogKit.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/SlotKit.h"
#include "tests/support/SoundKit.h"

namespace {

using TestSupport::CMarkSaveData;

// The window image: each title strip, the body and the slot looks in a colour of their own.
constexpr DWORD kSaveStrip = 0xFF2040C0, kLoadStrip = 0xFF20C040, kDeleteStrip = 0xFFC02040;
// The colours differ from one another, so one pixel read from the screen tells which part of the
// image was drawn there.
constexpr DWORD kBody = 0xFF101010, kSlotLook = 0xFF606060, kOther = 0xFF303030;
constexpr DWORD kThumbnailRgb = 0xE01010;

// Lays the image out as the screen takes it: three title strips of 800 x 70 at y 1, 73 and 145,
// then the body of 800 x 530 at 217, which with a strip makes 600 rows. The gaps between the parts
// get kOther, so a part taken a few pixels off shows a foreign colour.
DWORD WindowPixel(DWORD x, DWORD y) {
    if (x >= 1 && x < 801 && y >= 1 && y < 71) return kSaveStrip;
    if (x >= 1 && x < 801 && y >= 73 && y < 143) return kLoadStrip;
    if (x >= 1 && x < 801 && y >= 145 && y < 215) return kDeleteStrip;
    if (x >= 1 && x < 801 && y >= 217 && y < 747) return kBody;
    if (y >= 770 && y < 964 && x < 713) return kSlotLook;
    return kOther;
}

// Pads the number to three digits, as the slot files are named: slot 2 gives Talvonex002.bin. The
// buffer holds even the ten digits of the largest DWORD.
std::string SlotName(DWORD slot) {
    char name[32];
    std::snprintf(name, sizeof name, "Talvonex%03u.bin", slot);
    return name;
}

class SaveDataWindowTest : public ::testing::Test {
protected:
    // Sets the global settings and save header to known values before a test, because they are
    // shared by the whole process. The window picture must be written before a test opens the
    // screen, and the save data set here is the fixture's own member, which the destructor has to
    // release again.
    SaveDataWindowTest() {
        ResetExitErrorReport();
        kit.world.WriteWindowPicture("SaveDataWindow.vyk", 1024, 1024, WindowPixel);
        EXPECT_EQ(g_ThreadWorker.Start(nullptr, 0), TJ_OK);
        EXPECT_EQ(SetLocalSaveData(&data), S_OK);
        g_LocalSaveHeader = {};
        g_SystemInf.SetInterfaceAnimation(false);
        g_SystemInf.SetSaveWindowPage(0);
        g_SystemInf.SetLastSavedSlot(-1);
        g_SystemInf.SetSaveCommentInput(false);
        // Message boxes are answered with IDOK at once and their texts kept in boxes, so no test
        // waits for a real one. The hook captures this and must be gone before the fixture is.
        Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view, UINT) {
            boxes.emplace_back(text);
            return IDOK;
        });
    }
    // Runs frames until the save screen is gone, within the limit of 50, before the save data it
    // works on is released. This body runs ahead of the members' destruction, so data still exists
    // when ReleaseLocalSaveData is called.
    ~SaveDataWindowTest() override {
        Platform::SetMessageBoxHook(nullptr);
        kit.world.FrameUntil([] { return !g_pTaskController->GetCurrentRoot() || !Inter(); }, 50);
        ReleaseLocalSaveData();
        g_AutoSaveDeque.Clear();
        g_QuickSaveDeque.Clear();
        g_LocalSaveHeader = {};
        ResetExitErrorReport();
    }

    // Null when no scene runs or when the current one is another kind of scene, so it also serves
    // as the test for whether the save screen is open.
    static CTWork_SaveDataWindowInter* Inter() {
        CTaskInfo* root = g_pTaskController->GetCurrentRoot();
        return root ? dynamic_cast<CTWork_SaveDataWindowInter*>(root->GetWork()) : nullptr;
    }
    // The window is the dialog task of the screen's scene; null until that task exists. Callers in
    // wait loops rely on getting null instead of a failure.
    static CTWork_SaveDataWindow* Window() {
        CTWork_SaveDataWindowInter* inter = Inter();
        return inter && inter->m_pDialog ? dynamic_cast<CTWork_SaveDataWindow*>(inter->m_pDialog->GetWork())
                                         : nullptr;
    }
    // Opens the screen and waits until it takes input with every read of its page done.
    CTWork_SaveDataWindow* Open(DWORD mode, DWORD flags = 0) {
        // The slot starts at 77, a value none of the screen's results uses: 0 and up name a slot,
        // -1 a closed screen. A test can so tell a result from a slot left alone. The screen
        // writes its results into param, which is a member so that it outlives the frames the
        // screen runs.
        param = {mode, 77, flags, nullptr, nullptr, nullptr};
        EXPECT_EQ(OpenSaveDataWindow(&param), S_OK);
        // Taking input is not enough: the slots are read on the worker thread, and a test that
        // looks at records before the last posted read is done would see them half filled.
        const bool ready = kit.world.FrameUntilEvent([] {
            CTWork_SaveDataWindow* w = Window();
            return w && w->IsTakingInput() && w->m_List.PostedReads() == 0;
        });
        EXPECT_TRUE(ready);
        return Window();
    }
    // Decides a control as the keyboard would.
    void Decide(WORD id) {
        // The key acts on the focused control, so the focus has to be set first; the frame after
        // the press lets the screen handle it.
        ASSERT_TRUE(Window()->m_Controls[id].item->SetFocus(0));
        kit.world.Press(INPUT_DECIDE);
        kit.world.Frame();
    }
    // The screen's query once it waits for an answer, or null after frames without one.
    CTWork_QueryDialog* WaitingQuery() {
        // Looked up anew on every poll, through two levels: the window's dialog task holds the
        // query's scene, and that holds the query itself. The phase is checked too, because a
        // query that is still opening takes no answer yet.
        CTWork_QueryDialog* dialog = nullptr;
        kit.world.FrameUntil([&] {
            auto* es = Window() && Window()->m_pDialog
                           ? dynamic_cast<CTWork_QueryDialogEs*>(Window()->m_pDialog->GetWork())
                           : nullptr;
            dialog = es && es->m_pDialog ? dynamic_cast<CTWork_QueryDialog*>(es->m_pDialog->GetWork()) : nullptr;
            return dialog && dialog->m_Phase == DIALOG_PHASE_WAIT;
        });
        // The wait can run out with a query found in another phase, hence the second check.
        return dialog && dialog->m_Phase == DIALOG_PHASE_WAIT ? dialog : nullptr;
    }
    // The screen's query once it waits, answered yes or no.
    void Answer(bool yes) {
        CTWork_QueryDialog* dialog = WaitingQuery();
        ASSERT_NE(dialog, nullptr);
        // The first button confirms, but the focus may stand on the second, so yes moves it before
        // deciding. No needs no focus, as the cancel action answers from either button.
        if (yes) {
            ASSERT_TRUE(dialog->m_Buttons[0].item->SetFocus(0));
        }
        kit.world.Press(yes ? INPUT_DECIDE : INPUT_CANCEL);
        kit.world.Frame();
    }
    bool Ended() {
        return kit.world.FrameUntil([] { return !Inter(); }, 100);
    }
    bool BackToInput() {
        return kit.world.FrameUntil([] { return Window() && Window()->IsTakingInput(); });
    }
    void SaveInto(DWORD slot, DWORD mark) {
        // The mark goes into the save's contents, so saves made with different marks have
        // different bytes.
        data.mark = mark;
        ASSERT_EQ(SaveLocalSave(slot, nullptr), S_OK);
    }
    std::u16string MessageText() {
        // Empty while no message is open, which lets a test wait for the text to become non-empty.
        auto* es = Window() && Window()->m_pDialog ? dynamic_cast<CTWork_MessageDialogEs*>(Window()->m_pDialog->GetWork())
                                                   : nullptr;
        return es ? es->m_Text : u"";
    }

    TestSupport::CSaveFolder folder;  // first: the window world's registry stands over it
    TestSupport::CDialogWorld kit;
    CMarkSaveData data;
    // Passed to the screen by address; mode and slot hold its results afterwards.
    SSaveWindowParam param{};
    std::vector<std::u16string> boxes;
};

TEST(SaveDataWindowTextTest, LabelsCaptionsAndTimes) {
    TestSupport::CSaveFolder folder;
    TestSupport::CGfxTestGraphics graphics{{.target = &g_Graphics}};
    // 2026-03-04 05:06:07 as a FILETIME.
    const SYSTEMTIME stamp{2026, 3, 0, 4, 5, 6, 7, 0};
    // Counts the days with a year that starts in March, so that the leap day comes last and needs
    // no special case. For 2026-03-04: era 5, year 26 of it, day 3, which gives 20516 days from
    // 1970 after the 719468 are taken off. Adding 134774 moves the start to 1601, and the seconds
    // times 10000000 give FILETIME's 100-nanosecond units.
    auto fileTime = [](const SYSTEMTIME& t) {
        const LONGLONG y = t.wYear - (t.wMonth <= 2), era = y / 400, yoe = y - era * 400;
        const LONGLONG doy = (153 * (t.wMonth + (t.wMonth > 2 ? -3 : 9)) + 2) / 5 + t.wDay - 1;
        const LONGLONG days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468 + 134774;
        return static_cast<ULONGLONG>(((days * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 10000000;
    };
    // In the numbered rows slot is page * 10 + position + 1, so either could give the label. The
    // automatic row tells them apart: slot 103 at position 0 is labelled auto.01, so the position
    // passed in decides there.
    struct SCase {
        const char* what;
        DWORD slot, page, position;
        bool exists, loaded;
        ULONGLONG playTime;
        DWORD flags;
        WORD colourClass;
        std::u16string caption, playText;
        COLORREF colour;
    };
    // Play times are milliseconds: 3723000 is 3600000 + 120000 + 3000, one hour, two minutes and
    // three seconds. 40000000000 would be over 11111 hours and is held at 9999:59:59; it needs the
    // 64-bit type. Colours are COLORREF with red in the low byte, so 0x0080FF is orange and
    // 0x00FFFF yellow.
    const SCase cases[] = {
        {"empty numbered slot", 7, 0, 6, false, false, 0, 0, 0, u"no.07 - はじめから", u"", 0xFFFFFF},
        {"unreadable file", 12, 1, 1, true, false, 0, 0, 1, u"no.12 - はじめから", u"", 0x00FFFF},
        {"slot 100", 100, 9, 9, true, true, 3723000, 0, 0, u"no.100\nTitle\nNote", u"   1時間  2分  3秒", 0xFFFFFF},
        {"kind letter with flags", 3, 0, 2, true, true, 0, 1, 2, u"no.03 [H]\nTitle\nNote", u"   0時間  0分  0秒", 0x0080FF},
        {"capped play time", 4, 0, 3, true, true, 40000000000ull, 0, 5, u"no.04\nTitle\nNote", u"9999時間 59分 59秒",
         0x0080FF},
        {"automatic page", 103, SAVE_PAGE_AUTO, 0, true, true, 0, 0, 2, u"auto.01\nTitle\nNote", u"   0時間  0分  0秒",
         0xB4FFB4},
        {"quick page, empty place", 0, SAVE_PAGE_QUICK, 9, false, false, 0, 0, 0, u"quick.10 - はじめから", u"",
         0xB4FFB4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSaveDataInfo2 record;
        ASSERT_EQ(record.Reset(c.slot, nullptr), S_OK);
        record.m_Exists = c.exists;
        record.m_Loaded = c.loaded;
        // The scene kind is 1 in all rows, yet "[H]" appears just in the row with a flag set: the
        // kind alone adds no letter.
        record.m_Header.playTime = c.playTime;
        record.m_Header.flagWord = c.flags;
        record.m_Header.sceneKind = 1;
        record.m_Header.colourClass = c.colourClass;
        record.m_Header.saveTime = fileTime(stamp);
        std::u16string(u"Title").copy(record.m_Header.title, 5);
        std::u16string(u"Note").copy(record.m_Header.comment, 4);
        const SSaveSlotTexts texts = MakeSaveSlotTexts(record, c.page, c.position);
        EXPECT_EQ(texts.caption, c.caption);
        EXPECT_EQ(texts.playTime, c.playText);
        // A slot without a readable save shows neither of its two times.
        EXPECT_EQ(texts.saveTime, c.playText.empty() ? u"" : u"2026年  3月  4日   5時  6分  7秒");
        EXPECT_EQ(texts.colour, c.colour);
    }
    // A title that fills its field without a terminator still ends inside it.
    CSaveDataInfo2 full;
    ASSERT_EQ(full.Reset(1, nullptr), S_OK);
    full.m_Exists = full.m_Loaded = true;
    std::fill(std::begin(full.m_Header.title), std::end(full.m_Header.title), u'A');
    // The last unit of the field is given up, and the empty comment still leaves its line break at
    // the end.
    EXPECT_EQ(MakeSaveSlotTexts(full, 0, 0).caption, u"no.01\n" + std::u16string(SLOT_TITLE_UNITS - 1, u'A') + u"\n");
    for (const auto& [page, position, label] : {std::tuple{0u, 0u, u"no.01"}, {9u, 9u, u"no.100"},
                                                {SAVE_PAGE_AUTO, 0u, u"auto.01"}, {SAVE_PAGE_QUICK, 9u, u"quick.10"}})
        EXPECT_EQ(SaveSlotLabelOnPage(page, position), label);
}

TEST(SaveDataWindowTextTest, SlidesRunTwoHundredMilliseconds) {
    struct SCase {
        DWORD t;
        bool opening;
        DWORD opacity;
        INT offset;
    };
    // Halfway through, 255 * 100 / 200 is cut to 127 for opening, and closing shows the rest, 255
    // - 127 = 128. At 500 the values must hold at their end instead of running past 255 or below
    // 0.
    for (const SCase& c : {SCase{0, true, 0, 10}, {100, true, 127, 5}, {200, true, 255, 0}, {500, true, 255, 0},
                           {0, false, 255, 0}, {100, false, 128, 5}, {200, false, 0, 10}}) {
        const SSaveSlide slide = SaveSlideAt(c.t, c.opening);
        EXPECT_EQ(slide.opacity, c.opacity) << c.t << (c.opening ? " opening" : " closing");
        EXPECT_EQ(slide.offset, c.offset) << c.t << (c.opening ? " opening" : " closing");
    }
}

TEST_F(SaveDataWindowTest, OpeningRefusesModesNotOfferedAndAPendingScene) {
    struct SCase {
        DWORD mode, flags;
        HRESULT result;
    };
    for (const SCase& c : {SCase{SAVE_WINDOW_LOAD, SAVE_WINDOW_NO_LOAD, E_INVALIDARG},
                           {SAVE_WINDOW_SAVE, SAVE_WINDOW_NO_SAVE, E_INVALIDARG},
                           {3, 0, E_INVALIDARG}}) {
        param = {c.mode, 0, c.flags, nullptr, nullptr, nullptr};
        EXPECT_EQ(OpenSaveDataWindow(&param), c.result) << c.mode;
        // A refused call must not leave a half-made scene waiting to become the next one.
        EXPECT_EQ(GetPendingSceneRoot(), nullptr);
    }
    CTaskInfo* pending = nullptr;
    // A message dialog made but not yet run by a frame takes the place of the next scene, which
    // the screen then has to leave untouched.
    ASSERT_EQ(CreateMessageDialogInter(&pending, nullptr, u"pending", 27), S_OK);
    CTaskInfo* const before = GetPendingSceneRoot();
    ASSERT_NE(before, nullptr);
    param = {SAVE_WINDOW_LOAD, 0, 0, nullptr, nullptr, nullptr};
    EXPECT_EQ(OpenSaveDataWindow(&param), E_TASK_PENDING_ROOT);
    EXPECT_EQ(GetPendingSceneRoot(), before);
    // The null parameter gives E_INVALIDARG although a scene is pending, so it is checked before
    // the pending scene.
    EXPECT_EQ(OpenSaveDataWindow(nullptr), E_INVALIDARG);
    DestroyTask(pending, __FILE__, __LINE__);
}

TEST_F(SaveDataWindowTest, TheWheelCyclesThePagesOfTheMode) {
    struct SCase {
        DWORD mode, start;
        INT notches;
        DWORD page;
    };
    // One notch down goes one page on. Saving and deleting have the ten numbered pages, loading
    // has the automatic and quick pages 10 and 11 as well: from 9 a notch down wraps to 0 when
    // saving but reaches 10 when loading. Deleting from 8 by four gives (8 + 4) % 10 = 2; with
    // twelve pages it would be 0.
    const SCase cases[] = {
        {SAVE_WINDOW_SAVE, 9, -1, 0},  {SAVE_WINDOW_SAVE, 0, 1, 9},  {SAVE_WINDOW_LOAD, 9, -1, 10},
        {SAVE_WINDOW_LOAD, 11, -1, 0}, {SAVE_WINDOW_LOAD, 0, 1, 11}, {SAVE_WINDOW_SAVE, 3, -3, 6},
        {SAVE_WINDOW_DELETE, 8, -4, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.start << " by " << c.notches);
        g_SystemInf.SetSaveWindowPage(c.start);
        CTWork_SaveDataWindow* w = Open(c.mode);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->m_Page, c.start);
        kit.world.Wheel(c.notches);
        kit.world.Frame();
        EXPECT_EQ(w->m_Page, c.page);
        // The window and its list keep a page number each, and they have to change together.
        EXPECT_EQ(w->m_List.GetPage(), c.page);
        kit.world.Press(INPUT_CANCEL);
        // The screen has to be gone before the next round opens it again, as one scene can be
        // pending or current at a time.
        ASSERT_TRUE(Ended());
        EXPECT_EQ(g_SystemInf.GetSaveWindowPage(), c.page) << "kept as the page shown last";
    }
}

TEST_F(SaveDataWindowTest, TheQuickPageSwitchedToSaveModeShowsPageZero) {
    g_SystemInf.SetSaveWindowPage(SAVE_PAGE_QUICK);
    CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_LOAD);
    ASSERT_EQ(w->m_Page, SAVE_PAGE_QUICK);
    // The mode button switches to the first of the other modes, so this has to be the save mode
    // for the step below.
    ASSERT_EQ(w->m_OtherModes[0], SAVE_WINDOW_SAVE);
    Decide(SAVE_CTRL_MODE);
    ASSERT_TRUE(BackToInput());
    EXPECT_EQ(w->m_Mode, SAVE_WINDOW_SAVE);
    // The new mode is also written to the caller's parameters, not just kept in the window.
    EXPECT_EQ(param.mode, SAVE_WINDOW_SAVE);
    // Save mode has no quick page, so the page number would lie outside PageCount if it were kept.
    EXPECT_EQ(w->m_Page, 0u);
    EXPECT_EQ(w->PageCount(), SAVE_PAGE_COUNT);
    EXPECT_EQ(w->m_OtherModes[0], SAVE_WINDOW_LOAD);
    EXPECT_EQ(w->m_OtherModes[1], SAVE_WINDOW_DELETE);
}

TEST_F(SaveDataWindowTest, LeavingAPageCancelsItsReadsAndComingBackPostsThemAgain) {
    // Held paused by the test, the reads stay posted; the screen's own pauses leave it paused.
    ASSERT_EQ(g_ThreadWorker.Pause(), TJ_OK);
    param = {SAVE_WINDOW_SAVE, 0, 0, nullptr, nullptr, nullptr};
    // Open() can't be used here: it waits for the posted reads to run out, which doesn't happen
    // while the worker is paused.
    ASSERT_EQ(OpenSaveDataWindow(&param), S_OK);
    ASSERT_TRUE(kit.world.FrameUntil([] { return Window() && Window()->IsTakingInput(); }));
    CTWork_SaveDataWindow* w = Window();
    // The reads of the shown page and those of the other numbered slots are posted together, one
    // read for each slot.
    EXPECT_EQ(w->m_List.PostedReads(), SAVE_NUMBERED_SLOTS);
    EXPECT_TRUE(w->m_List.RecordOnPage(0).m_ReadPosted);
    // The page change has to pause the worker itself to take reads out of its queue, and then must
    // put back the state it found: paused here, running in the second half of the test.
    kit.world.Wheel(-1);
    kit.world.Frame();
    ASSERT_EQ(w->m_Page, 1u);
    EXPECT_TRUE(g_ThreadWorker.IsPaused()) << "the earlier pause state is restored";
    // The old page's reads were removed and wait again behind the new page's, once each.
    EXPECT_TRUE(w->m_List.Record(0, 0).m_NeedsReading);
    EXPECT_NE(w->m_List.m_AllJobs[0], SAVE_NO_JOB);
    EXPECT_NE(w->m_List.m_PageJobs[0], SAVE_NO_JOB);
    EXPECT_EQ(w->m_List.m_AllJobs[10], SAVE_NO_JOB) << "slot 11 is read for its page";
    // The total is unchanged after the page change, so no slot was lost or posted twice while
    // reads moved between the page's jobs and the general ones.
    EXPECT_EQ(w->m_List.PostedReads(), SAVE_NUMBERED_SLOTS);
    kit.world.Wheel(1);
    kit.world.Frame();
    ASSERT_EQ(w->m_Page, 0u);
    EXPECT_TRUE(w->m_List.RecordOnPage(0).m_ReadPosted) << "posted again";
    ASSERT_EQ(g_ThreadWorker.Resume(), TJ_OK);
    // The same two page changes with the worker running: reads may now finish at any moment
    // between the steps, so the test checks the end state and not the single jobs.
    kit.world.Wheel(-1);
    kit.world.Frame();
    kit.world.Wheel(1);
    kit.world.Frame();
    EXPECT_FALSE(g_ThreadWorker.IsPaused()) << "a running worker runs on after the page changes";
    ASSERT_TRUE(kit.world.FrameUntilEvent([w] { return w->m_List.PostedReads() == 0; }));
    EXPECT_FALSE(w->m_List.RecordOnPage(0).m_NeedsReading);
    EXPECT_TRUE(w->m_List.m_Contents[0].m_Shown);
    kit.world.Press(INPUT_CANCEL);
    ASSERT_TRUE(Ended());
}

TEST_F(SaveDataWindowTest, TheListShowsSlotsFoldersAndTheAutomaticPage) {
    // A directory under the name of slot 2's file: a check for the name alone would take it for a
    // save.
    std::filesystem::create_directory(folder.Dir().File("SaveData/" + SlotName(2)));
    SaveInto(5, 1);
    for (DWORD slot : {101u, 102u, 103u}) {
        SaveInto(slot, slot);
        // The automatic page sorts by age, so the saves need times that differ; without the pause
        // they could fall on the same clock tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Ten automatic places starting at slot 101. The three files saved above are found by this
    // call, so it has to come after them.
    ASSERT_EQ(g_AutoSaveDeque.Init(10, 101, u""), S_OK);
    ASSERT_EQ(g_AutoSaveDeque.GetValidCount(), 3u);
    // Without the owner's write permission the file counts as read-only, which must not keep it
    // from being listed and loaded.
    std::filesystem::permissions(folder.Dir().File("SaveData/" + SlotName(5)), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_LOAD);
    ASSERT_NE(w, nullptr);
    const CSaveDataInfo2& folderSlot = w->m_List.Record(0, 1);
    EXPECT_FALSE(folderSlot.m_Exists) << "a folder is no save";
    EXPECT_EQ(w->m_List.m_Contents[1].m_Texts.caption, u"no.02 - はじめから");
    const CSaveDataInfo2& readOnly = w->m_List.Record(0, 4);
    EXPECT_TRUE(readOnly.m_Exists && readOnly.m_Loaded && readOnly.m_ReadOnly) << "listed normally";
    EXPECT_EQ(w->m_List.m_Contents[4].m_Texts.caption.substr(0, 6), u"no.05\n");

    kit.world.Wheel(1);  // page 11, then 10
    kit.world.Frame();
    kit.world.Wheel(1);
    kit.world.Frame();
    ASSERT_EQ(w->m_Page, SAVE_PAGE_AUTO);
    // Newest first, each labelled by its file (auto.01 is Talvonex101.bin), the free files after.
    const DWORD newestFirst[3] = {103, 102, 101};
    for (DWORD k = 0; k < SAVE_PAGE_SLOTS; ++k) {
        SCOPED_TRACE(k);
        const CSaveDataInfo2& record = w->m_List.RecordOnPage(k);
        const std::u16string& caption = w->m_List.m_Contents[k].m_Texts.caption;
        // The used places take their label from the slot, 103 - 100 = 3 for auto.03, though it
        // stands first. The free places have slot 0 and take theirs from the position, so position
        // 3 reads auto.04.
        if (k < 3) {
            EXPECT_EQ(record.m_Slot, newestFirst[k]);
            EXPECT_EQ(caption.substr(0, 8), FormatSaveSlotLabel(u"auto", newestFirst[k] - 100) + u"\n");
        } else {
            EXPECT_EQ(record.m_Slot, 0u);
            EXPECT_EQ(caption, SaveSlotLabelOnPage(SAVE_PAGE_AUTO, k) + u" - はじめから");
        }
    }
    ASSERT_TRUE(w->m_Controls[SAVE_CTRL_SLOT].item->SetFocus(0));
    // The help names the data by the same label as the caption, auto.03 at the first position, and
    // not by its place on the page.
    EXPECT_EQ(w->m_HelpText, u"データ auto.03 からプレイを再開します。");
    std::filesystem::permissions(folder.Dir().File("SaveData/" + SlotName(5)), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

// A read brings its slot's texts made ready at the screen's text quality: the page that shows the
// slot takes them, and texts made at another quality are laid out again.
TEST_F(SaveDataWindowTest, ReadsMakeTheSlotTextsReadyAtTheTextQuality) {
    // The same position on three pages: slots 5, 15 and 25 are position 4 of pages 0, 1 and 2.
    for (DWORD slot : {5u, 15u, 25u})
        SaveInto(slot, slot);
    CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_LOAD);
    ASSERT_NE(w, nullptr);
    CSaveSlotList& list = w->m_List;
    // Page 0 is on show, so its slot has already handed its texts to the page; the other two still
    // hold theirs.
    EXPECT_FALSE(list.Record(0, 4).m_HasReadTexts) << "taken when shown";
    for (DWORD page : {1u, 2u})
        EXPECT_TRUE(list.Record(page, 4).m_HasReadTexts) << page;
    // Picks a quality that differs from the screen's own, whichever that is.
    const BYTE ready = list.m_Quality, other = ready == 6 ? 5 : 6;
    for (const auto& [page, quality] : {std::pair{1u, ready}, {2u, other}}) {
        SCOPED_TRACE(page);
        // The expected caption is made before the page turns, from the record alone, so it doesn't
        // depend on the texts made ready by the read.
        const std::u16string caption = MakeSaveSlotTexts(list.Record(page, 4), page, 4).caption;
        // Must be set before the wheel, as the page compares qualities at the moment it takes the
        // texts. Page 1 keeps the screen's quality and page 2 gets the other one.
        list.m_Quality = quality;
        kit.world.Wheel(-1);
        kit.world.Frame();
        ASSERT_EQ(w->m_Page, page);
        // The prepared texts are given up in both cases, whether they could be used or had to be
        // laid out again.
        EXPECT_FALSE(list.Record(page, 4).m_HasReadTexts);
        const CSaveDataContent& shown = list.m_Contents[4];
        EXPECT_EQ(shown.m_Texts.caption, caption);
        ASSERT_EQ(shown.m_Fields[0].GetChars().size(), caption.size());
        // Index 3 of "no.15" is the tens digit, which equals the page for these slots: 1 on page
        // 1, 2 on page 2.
        EXPECT_EQ(shown.m_Fields[0].GetChars()[3]->GetCode(), u'0' + page);
        EXPECT_EQ(shown.m_Fields[0].GetChars()[0]->Style().quality, quality);
        EXPECT_FALSE(shown.m_Fields[1].GetChars().empty());
    }
    kit.world.Press(INPUT_CANCEL);
    ASSERT_TRUE(Ended());
}

TEST_F(SaveDataWindowTest, SavingStoresTheSlotAndRefusesReadOnlyFiles) {
    // Saving a slot also rewrites the global save, so the global variables have to be set up
    // first; they are released at the end of the test because they are process-wide.
    g_GlobalVariableNames.Clear();
    g_GlobalVariableNames.Add(u"nBootMovie", 3);
    InitGlobalVariables(GLOBAL_VARIABLE_COUNT);
    SaveInto(3, 30);
    const std::string path3 = folder.Dir().File("SaveData/" + SlotName(3)).string();
    std::filesystem::permissions(path3, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    const std::string before = folder.Read(SlotName(3));
    CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_SAVE);
    ASSERT_NE(w, nullptr);

    Decide(SAVE_CTRL_SLOT + 2);
    ASSERT_TRUE(kit.world.FrameUntil([&] { return !MessageText().empty(); }));
    EXPECT_EQ(MessageText(), u"no.03 のデータは上書きが禁止されています。\nセーブすることはできません。");
    // The message closes on a decide once it takes input.
    ASSERT_TRUE(kit.world.FrameUntil([&] {
        // Pressed again on every poll, because a press made while the message is still opening is
        // not taken.
        kit.world.Press(INPUT_DECIDE);
        return Window()->IsTakingInput();
    }));
    EXPECT_EQ(folder.Read(SlotName(3)), before) << "nothing written";
    std::filesystem::permissions(path3, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    // An empty slot saves without a query, and becomes the slot used and saved last, in the
    // settings and in their file.
    ASSERT_FALSE(folder.Exists("TalvonexSys.bin"));
    ASSERT_FALSE(folder.Exists("Talvonex000.bin"));
    // Any slot other than 1 will do, so that the 1 expected below must come from the save.
    g_SystemInf.SetLastUsedSlot(9);
    data.mark = 41;
    Decide(SAVE_CTRL_SLOT + 0);
    ASSERT_TRUE(BackToInput());
    EXPECT_TRUE(folder.Exists(SlotName(1)));
    EXPECT_EQ(g_SystemInf.GetLastUsedSlot(), 1);
    EXPECT_EQ(g_SystemInf.GetLastSavedSlot(), 1);
    CSystemInf stored;
    CKeyAssignInfo keys;
    CAnalogKeySettingPack analog;
    const std::u16string settings = folder.Dir().U16() + u"/SaveData/TalvonexSys.bin";
    // Read from the file into fresh objects, since the global settings alone wouldn't show that
    // they were written.
    ASSERT_EQ(ReadSystemInfFile(settings.c_str(), &stored, &keys, &analog, nullptr), S_OK) << "the settings rewritten";
    EXPECT_EQ(stored.GetLastUsedSlot(), 1);
    EXPECT_EQ(stored.GetLastSavedSlot(), 1);
    EXPECT_TRUE(folder.Exists("Talvonex000.bin")) << "the global save rewritten";
    // Saving posts a new read of the slot, and the record is filled once that is done.
    ASSERT_TRUE(kit.world.FrameUntilEvent([w] { return w->m_List.PostedReads() == 0; }));
    EXPECT_TRUE(w->m_List.Record(0, 0).m_Loaded) << "read again and shown";

    // A save over one: the query, cancelled, writes nothing; confirmed, writes.
    const std::string first = folder.Read(SlotName(1));
    // A new mark makes the contents differ, so that equal bytes mean nothing was written and
    // unequal bytes mean the save went through.
    data.mark = 42;
    Decide(SAVE_CTRL_SLOT + 0);
    Answer(false);
    ASSERT_TRUE(BackToInput());
    EXPECT_EQ(folder.Read(SlotName(1)), first);
    Decide(SAVE_CTRL_SLOT + 0);
    Answer(true);
    ASSERT_TRUE(BackToInput());
    EXPECT_NE(folder.Read(SlotName(1)), first);
    EXPECT_TRUE(boxes.empty());
    g_GlobalVariables.Release();
    g_GlobalVariableNames.Clear();
}

TEST_F(SaveDataWindowTest, TheCommentDialogCancelsOrTakesAtMostThirtyTwoCharacters) {
    g_SystemInf.SetSaveCommentInput(true);
    CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_SAVE);
    ASSERT_NE(w, nullptr);
    Decide(SAVE_CTRL_SLOT + 1);
    // With comment input on, the decision opens a dialog in the overlay instead of saving at once,
    // so the wait is for the overlay and not for a query.
    ASSERT_TRUE(kit.world.FrameUntil([] { return Platform::Ui::IsOverlayDialogOpen(); }));
    ASSERT_NE(w->m_Comment.State(), nullptr);
    EXPECT_EQ(w->m_Comment.State()->GetTitle().substr(0, 6), u"No.02 ");
    w->m_Comment.State()->Click(IDCANCEL);
    Platform::Ui::DrawOverlayDialog(kit.world.gfx.Device());
    ASSERT_TRUE(BackToInput());
    // Slot 2 is empty and would be saved without a query, so the missing file is due to the
    // cancelled comment.
    EXPECT_FALSE(folder.Exists(SlotName(2))) << "a cancelled comment saves nothing";
    EXPECT_TRUE(Window() != nullptr) << "the screen stays";

    Decide(SAVE_CTRL_SLOT + 1);
    ASSERT_TRUE(kit.world.FrameUntil([] { return Platform::Ui::IsOverlayDialogOpen(); }));
    // Eight characters more than the limit; the cut happens in the edit field, before the dialog
    // is confirmed.
    w->m_Comment.State()->SetEditText(IDC_SAVE_COMMENT_EDIT, std::u16string(40, u'あ'));
    EXPECT_EQ(w->m_Comment.State()->GetItemText(IDC_SAVE_COMMENT_EDIT).size(), SAVE_COMMENT_MAX_CHARS);
    w->m_Comment.State()->Click(IDOK);
    Platform::Ui::DrawOverlayDialog(kit.world.gfx.Device());
    ASSERT_TRUE(BackToInput());
    ASSERT_TRUE(folder.Exists(SlotName(2)));
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(MakeLocalSavePath(path, 2));
    SLocalSaveHeader header{};
    CMarkSaveData read;
    ASSERT_EQ(ReadLocalSaveFile(path, &header, nullptr, &read), S_OK);
    // Building a string from the field reads up to its terminator, so this also shows that one
    // follows the 32 characters.
    EXPECT_EQ(std::u16string(header.comment), std::u16string(32, u'あ'));
}

TEST_F(SaveDataWindowTest, LoadingAndClosingEndWithTheirResultSlots) {
    SaveInto(4, 4);
    struct SCase {
        const char* what;
        WORD control;  // 0: the cancel action
        bool answer;
        INT slot;
        DWORD mode;
        LONG usedSlot;  // the settings' slot used last afterwards
    };
    // Confirming an empty slot ends with slot 0, a start from the beginning, while the settings
    // remember the place chosen, 1. For an existing save both are the slot's number. Closing gives
    // -1 and leaves the settings alone.
    const SCase cases[] = {
        {"empty numbered slot, confirmed", SAVE_CTRL_SLOT + 0, true, 0, SAVE_WINDOW_LOAD, 1},
        {"a save, confirmed", SAVE_CTRL_SLOT + 3, true, 4, SAVE_WINDOW_LOAD, 4},
        {"the close button", SAVE_CTRL_CLOSE, false, -1, SAVE_WINDOW_LOAD, -1},
        {"the cancel action", 0, false, -1, SAVE_WINDOW_LOAD, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back for each case, so that -1 afterwards means the screen did not touch it.
        g_SystemInf.SetLastUsedSlot(-1);
        ASSERT_NE(Open(SAVE_WINDOW_LOAD), nullptr);
        if (c.control == 0) {
            kit.world.Press(INPUT_CANCEL);
            kit.world.Frame();
        } else {
            Decide(c.control);
            // Closing asks nothing, so waiting for a query there would fail.
            if (c.answer) Answer(true);
        }
        ASSERT_TRUE(Ended());
        EXPECT_EQ(param.slot, c.slot);
        EXPECT_EQ(param.mode, c.mode);
        EXPECT_EQ(g_SystemInf.GetLastUsedSlot(), c.usedSlot);
    }
}

TEST_F(SaveDataWindowTest, ADamagedSaveIsReportedAndTheScreenStays) {
    SaveInto(6, 6);
    std::string bytes = folder.Read(SlotName(6));
    // Changing the last byte leaves the header readable, so the slot is still listed and the fault
    // comes out when it is loaded.
    bytes[bytes.size() - 1] ^= 0x55;  // the digest no longer matches
    folder.Write(SlotName(6), bytes);
    // Turns off the query before loading: deciding the slot loads at once and no answer is given
    // below. The setting is global and the fixture doesn't reset it, so the test turns it on again
    // at the end.
    g_SystemInf.SetConfirm(2, false);
    CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_LOAD);
    ASSERT_NE(w, nullptr);
    Decide(SAVE_CTRL_SLOT + 5);
    ASSERT_TRUE(BackToInput());
    // Still the 77 put in by Open, so the failed load has not written a result.
    EXPECT_EQ(param.slot, 77) << "the caller's slot is not loaded";
    EXPECT_NE(Window(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], u"セーブファイルの読み込みに失敗しました。\nファイルが壊れている可能性があります。\nfile=6\n");
    g_SystemInf.SetConfirm(2, true);
}

TEST_F(SaveDataWindowTest, DeletingRefusesMissingAndReadOnlyFiles) {
    SaveInto(5, 5);
    SaveInto(6, 6);
    CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_DELETE);
    ASSERT_NE(w, nullptr);
    // Gone since the screen listed it.
    std::filesystem::remove(folder.Dir().File("SaveData/" + SlotName(5)));
    Decide(SAVE_CTRL_SLOT + 4);
    ASSERT_TRUE(BackToInput());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], u"no.05 のデータは存在していません。");

    Decide(SAVE_CTRL_SLOT + 5);
    Answer(true);
    ASSERT_TRUE(BackToInput());
    EXPECT_FALSE(folder.Exists(SlotName(6)));
    // Deleting posts a new read, and the caption changes when that read finds no file.
    ASSERT_TRUE(kit.world.FrameUntilEvent([w] { return w->m_List.PostedReads() == 0; }));
    EXPECT_EQ(w->m_List.m_Contents[5].m_Texts.caption, u"no.06 - はじめから");
}

// With the sound device and the system sounds: a sound played stays playing on the test clock
// until Heard() stops it.
class SaveDataWindowSoundTest : public SaveDataWindowTest {
protected:
    // The sound member is built before this body runs, so the sound device stands before the
    // system sounds are loaded. The destructor stops the sounds while the member still exists.
    SaveDataWindowSoundTest() { EXPECT_TRUE(TestSupport::StartTestSystemSounds(kit.world.dir.Path())); }
    ~SaveDataWindowSoundTest() override { TestSupport::StopTestSystemSounds(); }

    // The system sounds played since the last call.
    static std::vector<ESystemSe> Heard() {
        // The sounds come out in the order of their numbers, not of their playing, and one played
        // twice appears once. Expected lists have to be written in that order.
        std::vector<ESystemSe> playing;
        for (DWORD i = 0; i < STATIC_SE_COUNT; ++i)
            if (IsStaticSePlaying(i)) playing.push_back(static_cast<ESystemSe>(i));
        // Silences what was found, so that the next call reports new sounds alone.
        StopStaticSe(STATIC_SE_ALL);
        return playing;
    }
    // The control focused without a sound heard afterwards.
    void FocusQuietly(WORD id) {
        // Setting the focus can itself make a sound; the frame lets it start and Heard() then
        // throws it away.
        ASSERT_TRUE(Window()->m_Controls[id].item->SetFocus(0));
        kit.world.Frame();
        Heard();
    }

    TestSupport::CSoundWorld sound{false};
};

// A focus moved by the player plays the focus sound, a decided control the decision's, cancel the
// closing's, a disabled control (the auto and quick tabs in save mode) the refusal's instead of
// acting; a save adds the saved sound, a load the loaded one, which a damaged save does not play.
TEST_F(SaveDataWindowSoundTest, FocusClickCancelAndTheOperationsPlayTheirSystemSounds) {
    g_GlobalVariableNames.Clear();
    g_GlobalVariableNames.Add(u"nBootMovie", 3);
    InitGlobalVariables(GLOBAL_VARIABLE_COUNT);
    g_SystemInf.SetConfirm(2, false);
    SaveInto(4, 4);
    SaveInto(6, 6);
    ASSERT_NE(Open(SAVE_WINDOW_SAVE), nullptr);
    struct SStep {
        const char* what;
        WORD focus;
        DWORD input;
        std::vector<ESystemSe> sounds;
    };
    // The steps build on each other: the tab step moves to page 1, so the slot saved next is
    // number 11, which is empty and needs no query. Cancel has to come last, as it closes the
    // screen.
    const SStep steps[] = {
        {"focus moved by a key", SAVE_CTRL_SLOT + 0, INPUT_DOWN, {SYSTEM_SE_FOCUS}},
        {"the auto tab in save mode", SAVE_CTRL_TAB + SAVE_PAGE_AUTO, INPUT_DECIDE, {SYSTEM_SE_REFUSED}},
        {"the quick tab in save mode", SAVE_CTRL_TAB + SAVE_PAGE_QUICK, INPUT_DECIDE, {SYSTEM_SE_REFUSED}},
        {"another page's tab", SAVE_CTRL_TAB + 1, INPUT_DECIDE, {SYSTEM_SE_DECIDE}},
        {"an empty slot saved", SAVE_CTRL_SLOT + 0, INPUT_DECIDE, {SYSTEM_SE_DECIDE, SYSTEM_SE_SAVED}},
        {"cancel", SAVE_CTRL_SLOT + 0, INPUT_CANCEL, {SYSTEM_SE_CLOSE}},
    };
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.what);
        FocusQuietly(step.focus);
        kit.world.Press(step.input);
        kit.world.Frame();
        if (step.input != INPUT_CANCEL) {
            ASSERT_TRUE(BackToInput());
        }
        EXPECT_EQ(Heard(), step.sounds);
    }
    ASSERT_TRUE(Ended());
    // The two refused tabs would have set page 10 or 11 if they had acted.
    EXPECT_EQ(g_SystemInf.GetSaveWindowPage(), 1u) << "only the enabled tab changed the page";

    g_SystemInf.SetSaveWindowPage(0);
    ASSERT_NE(Open(SAVE_WINDOW_LOAD), nullptr);
    // A save that fails its digest is reported and loads nothing: no load sound.
    std::string damaged = folder.Read(SlotName(6));
    damaged[damaged.size() - 1] ^= 0x55;
    folder.Write(SlotName(6), damaged);
    FocusQuietly(SAVE_CTRL_SLOT + 5);
    kit.world.Press(INPUT_DECIDE);
    kit.world.Frame();
    ASSERT_TRUE(BackToInput());
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_DECIDE});
    EXPECT_EQ(boxes.size(), 1u);
    FocusQuietly(SAVE_CTRL_SLOT + 3);
    // No frame of its own is needed after the press, because Ended() runs frames until the screen
    // is gone.
    kit.world.Press(INPUT_DECIDE);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(param.slot, 4);
    EXPECT_EQ(Heard(), (std::vector<ESystemSe>{SYSTEM_SE_DECIDE, SYSTEM_SE_LOADED}));
    g_SystemInf.SetConfirm(2, true);
    g_GlobalVariables.Release();
    g_GlobalVariableNames.Clear();
}

TEST_F(SaveDataWindowTest, LinksFlipPagesAtTheSidesAndFollowTheModes) {
    g_SystemInf.SetSaveWindowPage(3);
    // With loading switched off, deleting is the one other mode left for the mode button.
    CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_SAVE, SAVE_WINDOW_NO_LOAD);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->m_OtherModeCount, 1u);
    const GsUIF::SUIFItemDesc& mode = w->m_Controls[SAVE_CTRL_MODE].item->GetDesc();
    // The row of tabs and the mode button form a ring: left of the mode button is the last tab,
    // right of it the first.
    EXPECT_EQ(mode.linkLeft, SAVE_CTRL_TAB + SAVE_PAGE_QUICK);
    EXPECT_EQ(mode.linkRight, SAVE_CTRL_TAB);
    struct SLink {
        WORD id;
        DWORD up, down, left, right;
    };
    // The slots have ids 2 to 11 in two columns of five and the tabs 12 to 23. From slot place 0,
    // left and right both lead to 7, the same row in the other column. Down from the last slot is
    // 15, the tab 12 + 3 of the current page.
    const SLink links[] = {
        {SAVE_CTRL_SLOT + 0, 25, 3, 7, 7},   {SAVE_CTRL_SLOT + 4, 5, 0, 11, 11},
        {SAVE_CTRL_SLOT + 9, 10, 15, 6, 6},  {SAVE_CTRL_TAB + 0, 11, 25, 0, 13},
        {SAVE_CTRL_TAB + 11, 11, 25, 22, 0}, {SAVE_CTRL_QUIT, 15, 7, 26, 25},
        {SAVE_CTRL_NEXT, 9, 9, 9, 9},
    };
    for (const SLink& l : links) {
        const GsUIF::SUIFItemDesc& d = w->m_Controls[l.id].item->GetDesc();
        // Compared as whole lists, so that a failure prints the four links together.
        EXPECT_EQ(std::vector<DWORD>({d.linkUp, d.linkDown, d.linkLeft, d.linkRight}),
                  std::vector<DWORD>({l.up, l.down, l.left, l.right}))
            << "control " << l.id;
    }
    ASSERT_TRUE(w->m_Controls[SAVE_CTRL_SLOT].item->SetFocus(0));
    // Left from the left column follows the link to the right column and also turns one page back,
    // from 3 to 2.
    kit.world.Press(INPUT_LEFT);
    kit.world.Frame();
    EXPECT_EQ(w->m_Page, 2u);
    EXPECT_TRUE(w->m_Controls[SAVE_CTRL_SLOT + 5].item->HasFocus());
    EXPECT_EQ(w->m_Controls[SAVE_CTRL_SLOT + 9].item->GetDesc().linkDown, SAVE_CTRL_TAB + 2u) << "the current tab";

    // The automatic tab is disabled in save mode: deciding it leaves the page.
    Decide(SAVE_CTRL_TAB + SAVE_PAGE_AUTO);
    kit.world.Frame();
    EXPECT_EQ(w->m_Page, 2u);
    // The focused tab is drawn after every other control.
    ASSERT_TRUE(w->m_Controls[SAVE_CTRL_TAB + 4].item->SetFocus(0));
    kit.world.Frame();
    ASSERT_FALSE(w->m_DrawOrder.empty());
    EXPECT_EQ(w->m_DrawOrder.back(), SAVE_CTRL_TAB + 4);
    EXPECT_EQ(w->m_HelpText, u"データ no.41 ～ no.50 のあるページを表示します。");
}

// The automatic and quick tabs toggle, and the page buttons lead from those pages back to the
// numbered page shown last; between numbered pages they step and wrap as the wheel does.
TEST_F(SaveDataWindowTest, TheSidePagesLeadBackToTheNumberedPageShownLast) {
    struct SCase {
        DWORD start;
        std::vector<WORD> decided;
        DWORD page;
        // Null where the help text isn't checked.
        const char16_t* previousHelp;
    };
    const WORD autoTab = SAVE_CTRL_TAB + SAVE_PAGE_AUTO, quickTab = SAVE_CTRL_TAB + SAVE_PAGE_QUICK;
    // The second decision on a side tab leads back to page 3, but a numbered tab decided on its
    // own page stays there. On a side page the previous button names the page it leads back to,
    // no.31 to no.40 for page 3; on page 3 itself it names page 2. Starting on the automatic page,
    // with no numbered page shown yet, next goes to page 0.
    const SCase cases[] = {
        {3, {autoTab}, SAVE_PAGE_AUTO, u"前のページ（ no.31 ～ no.40 ）に切り替えます。"},
        {3, {autoTab, autoTab}, 3, u"前のページ（ no.21 ～ no.30 ）に切り替えます。"},
        {3, {quickTab, quickTab}, 3, nullptr},
        {3, {autoTab, SAVE_CTRL_PREVIOUS}, 3, nullptr},
        {3, {quickTab, SAVE_CTRL_NEXT}, 3, nullptr},
        {3, {autoTab, quickTab, SAVE_CTRL_PREVIOUS}, 3, nullptr},
        {3, {SAVE_CTRL_TAB + 3}, 3, nullptr},
        {0, {SAVE_CTRL_PREVIOUS}, SAVE_PAGE_QUICK, u"前のページ（ no.01 ～ no.10 ）に切り替えます。"},
        {9, {SAVE_CTRL_NEXT}, SAVE_PAGE_AUTO, nullptr},
        {SAVE_PAGE_AUTO, {SAVE_CTRL_NEXT}, 0, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "from page " << c.start << " by " << testing::PrintToString(c.decided));
        g_SystemInf.SetSaveWindowPage(c.start);
        CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_LOAD);
        ASSERT_NE(w, nullptr);
        for (WORD id : c.decided) {
            Decide(id);
            // Each decision can change the page, so the next one waits until the screen takes
            // input again.
            ASSERT_TRUE(BackToInput());
        }
        EXPECT_EQ(w->m_Page, c.page);
        if (c.previousHelp) EXPECT_EQ(w->HelpText(SAVE_CTRL_PREVIOUS), c.previousHelp);
        kit.world.Press(INPUT_CANCEL);
        ASSERT_TRUE(Ended());
    }
}

// The help line is read between the page buttons that stand on its row, never over them.
TEST_F(SaveDataWindowTest, TheHelpLineKeepsClearOfThePageButtons) {
    ASSERT_NE(Open(SAVE_WINDOW_LOAD), nullptr);
    // Both page buttons and a slot are focused in turn, because the help text differs in length
    // with the control.
    for (WORD id : {SAVE_CTRL_PREVIOUS, static_cast<WORD>(SAVE_CTRL_SLOT + 4), SAVE_CTRL_NEXT}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(Window()->m_Controls[id].item->SetFocus(0));
        kit.world.Frame();
        ASSERT_FALSE(Window()->m_HelpText.empty());
        const std::vector<DWORD> screen = kit.world.Screen();
        // The text is white; the window image has no light colour, and the highlights are not white.
        auto white = [&](INT x, INT y) { return (screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF) == 0xFFFFFF; };
        int inside = 0, overButtons = 0;
        // The rows of the help line. The page buttons take 91 pixels at each side, up to x 90 and
        // from 709 on, which leaves 91 to 708 for the text.
        for (INT y = 528; y < 560; ++y) {
            for (INT x = 0; x < 800; ++x) {
                if (!white(x, y)) continue;
                if (x < 91 || x >= 709)
                    ++overButtons;
                else
                    ++inside;
            }
        }
        // Without this check an undrawn help line would pass the next one.
        EXPECT_GT(inside, 0) << "the help line is drawn";
        EXPECT_EQ(overButtons, 0) << "nothing of it over the page buttons";
    }
}

TEST_F(SaveDataWindowTest, TheScreenShowsTheModesStripAndTheSlotsWithTheirPictures) {
    CSSurface picture;
    ASSERT_EQ(TestSupport::SolidThumbnail(&picture, kThumbnailRgb), S_OK);
    data.mark = 1;
    // The first slot gets a picture and the others stay empty, so one page shows both looks.
    ASSERT_EQ(SaveLocalSave(1, &picture), S_OK);
    ASSERT_NE(Open(SAVE_WINDOW_LOAD), nullptr);
    g_UIControl.SetFocusItem(nullptr, 0);  // no highlight over the slots
    kit.world.Frame();
    const std::vector<DWORD> screen = kit.world.Screen();
    // Drops the top byte, so that the screen's pixels compare with colours given without alpha.
    auto at = [&](INT x, INT y) { return screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(400, 35), kLoadStrip & 0xFFFFFF) << "the load mode's strip";
    for (DWORD i = 0; i < SAVE_PAGE_SLOTS; ++i) {
        SCOPED_TRACE(i);
        const INT x = SaveSlotX(i), y = SaveSlotY(i);
        // Inside the picture's place of slot 1, the picture; elsewhere the slot's own look.
        EXPECT_EQ(at(x + 60, y + 45), i == 0 ? kThumbnailRgb : (kSlotLook & 0xFFFFFF));
        EXPECT_EQ(at(x + 350, y + 90), kSlotLook & 0xFFFFFF);
    }
    // Row 80 is ten rows below the end of the 70-row strip.
    EXPECT_EQ(at(20, 80), kBody & 0xFFFFFF) << "the body between the strip and the slots";
}

// The play time shares the caption's first line: the label "no.01" at its start, the time ending
// at the field's right edge, clear of the label.
TEST_F(SaveDataWindowTest, ThePlayTimeEndsAtTheRightOfTheSlotLabelsLine) {
    // The save takes its header values from here: one hour, two minutes and three seconds, set
    // before the slot is written.
    g_LocalSaveHeader.playTime = 3723000;
    SaveInto(1, 1);
    CTWork_SaveDataWindow* w = Open(SAVE_WINDOW_LOAD);
    ASSERT_NE(w, nullptr);
    CSaveDataContent& content = w->m_List.m_Contents[0];
    ASSERT_TRUE(content.m_Shown);
    CTextField& caption = content.m_Fields[0];
    CTextField& playTime = content.m_Fields[1];
    // The bounds are worked out from the laid out characters, so the layout has to come first and
    // the cells are read last.
    for (CTextField* field : {&caption, &playTime}) {
        ASSERT_TRUE(SUCCEEDED(field->Layout()));
        ASSERT_TRUE(SUCCEEDED(field->UpdateBounds()));
    }
    // The save has no title or comment: the caption's cells are the label's alone.
    const RECT label = caption.GetCellBounds(), time = playTime.GetCellBounds();
    EXPECT_EQ(time.right, 220) << "the field's right edge";
    EXPECT_GT(time.left, label.right) << "drawn over the label";
    EXPECT_EQ(time.top, label.top) << "on the label's line";
}

// The screen's queries offer "はい" and "キャンセル"; from the keys the second has the focus, so that
// a decide cancels and a move left then a decide confirms.
TEST_F(SaveDataWindowTest, TheLoadQueryIsAnsweredWithTheKeys) {
    SaveInto(4, 4);
    // A fresh screen for each way of answering, as the confirmed load closes the one it was asked
    // on.
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "left, then decide" : "decide");
        ASSERT_NE(Open(SAVE_WINDOW_LOAD), nullptr);
        Decide(SAVE_CTRL_SLOT + 3);
        CTWork_QueryDialog* dialog = WaitingQuery();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->m_ButtonCount, 2u);
        EXPECT_TRUE(dialog->m_Buttons[1].item->HasFocus()) << "キャンセル";
        if (left) {
            kit.world.Press(INPUT_LEFT);
            kit.world.Frame();
        }
        kit.world.Press(INPUT_DECIDE);
        kit.world.Frame();
        // A cancelled query leaves the save screen open, so it has to be closed by hand, and its
        // result is then -1. The confirmed one ends by itself with slot 4.
        if (!left) {
            ASSERT_TRUE(BackToInput());
            kit.world.Press(INPUT_CANCEL);
        }
        ASSERT_TRUE(Ended());
        EXPECT_EQ(param.slot, left ? 4 : -1);
    }
}

}  // namespace
