#include "Game/GameMenu/NewItemNotify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Common/TaskSystem/TaskController.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace GameMenu;

// The notice over the sample's gd.arc, as a top-level task, for an item "薬草" shown as "ヤクソウ".
class NewItemNotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.CopySampleArchive("gd.arc"));
        // The quit confirmation is a resting task that the test ends itself.
        g_pTaskController->SetQuitQueryHandler([](CTaskInfo** slot, DWORD*) {
            const SChildTaskDesc desc{.what = u"test modal", .move = TaskDoneFunc};
            return CreateChildTask<ITaskWork>(SRC_LOC, slot, desc, nullptr);
        });
        SItemData record{};
        record.id = 3;
        std::memcpy(record.name, u"薬草", sizeof(u"薬草"));
        std::memcpy(record.shortName, u"ヤクソウ", sizeof(u"ヤクソウ"));
        ASSERT_EQ(item.SetRecord(&record), S_OK);
    }
    ~NewItemNotifyTest() override {
        if (task) EndTask(task);
        world.Frame();
    }
    void Start(LONG soundId = NEW_ITEM_NOTIFY_SYSTEM_SOUND) {
        ASSERT_EQ(StartNewItemNotify(&task, nullptr, 0, 10, &decision, &item, soundId), S_OK);
        ASSERT_EQ(GetTaskWorkAs(task, &work), S_OK);
    }
    bool ReachesPhase(DWORD phase) {
        return world.FrameUntilEvent([&] { return task && work->m_Phase == phase; });
    }
    bool Alive() const { return task && (task->GetStateFlags() & TASK_ALIVE); }

    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    CItemData item;
    BYTE decision = 0xFF;
    CTaskInfo* task = nullptr;
    CTWork_NewItemNotify* work = nullptr;
};

}  // namespace

// A right click closes it with 1 in the caller's byte, decide with 0; either way the notice fades
// out and ends, its slot emptying.
TEST_F(NewItemNotifyTest, TheDismissingPressIsStoredInTheCallersByte) {
    EXPECT_EQ(StartNewItemNotify(&task, nullptr, 0, 10, &decision, nullptr, -1), E_INVALIDARG);
    const struct {
        ULONGLONG press;
        BYTE stored;
    } rows[] = {{INPUT_RIGHT_CLICK, 1}, {INPUT_DECIDE, 0}, {INPUT_LEFT_CLICK, 1}, {INPUT_CANCEL, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.press);
        decision = 0xFF;
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_FALSE(task->GetStateFlags() & TASK_SHOWN) << "hidden until it is ready";
        ASSERT_TRUE(ReachesPhase(NEW_ITEM_NOTIFY_WAIT));
        EXPECT_EQ(work->m_Alpha, 255u);
        world.Press(row.press);
        ASSERT_TRUE(world.FrameUntilEvent([&] { return task == nullptr; }));
        EXPECT_EQ(decision, row.stored);
    }
    EXPECT_FALSE(HasExitError());
}

// Holding fast-forward finishes both fades at once, but only a press dismisses the notice; while the
// quit confirmation is open presses are ignored.
TEST_F(NewItemNotifyTest, FastForwardShortensTheFadesButAPressIsNeeded) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(ReachesPhase(NEW_ITEM_NOTIFY_FADE_IN));
    world.Hold(INPUT_FAST_FORWARD);
    world.Frame(1);
    EXPECT_EQ(work->m_Phase, NEW_ITEM_NOTIFY_WAIT) << "the fade-in ended at once";
    EXPECT_EQ(work->m_Alpha, 255u);
    for (int i = 0; i < 20; ++i) {
        world.Hold(INPUT_FAST_FORWARD);
        world.Frame(1);
    }
    EXPECT_EQ(work->m_Phase, NEW_ITEM_NOTIFY_WAIT) << "holding is not a press";

    g_pTaskController->RequestQuitQuery();
    ASSERT_TRUE(world.FrameUntilEvent([] { return IsModalTaskRunning(); }));
    for (ULONGLONG press : {INPUT_DECIDE, INPUT_RIGHT_CLICK, INPUT_FAST_FORWARD}) {
        world.Press(press);
        world.Frame();
        EXPECT_EQ(work->m_Phase, NEW_ITEM_NOTIFY_WAIT) << "a press under the quit confirmation";
    }
    EndTask(g_pTaskController->GetModalTask());
    ASSERT_TRUE(world.FrameUntilEvent([] { return !IsModalTaskRunning(); }));

    world.Press(INPUT_DECIDE);
    world.Frame(1);
    ASSERT_EQ(work->m_Phase, NEW_ITEM_NOTIFY_CLOSE);
    world.Frame(1);
    world.Hold(INPUT_FAST_FORWARD);
    world.Frame(1);
    EXPECT_FALSE(Alive()) << "the fade-out ended at once";
    EXPECT_EQ(decision, 0);
}

// Sound id n plays sound effect n - 1; -1 plays the notice's system sound.
TEST_F(NewItemNotifyTest, TheSoundIdChoosesTheSound) {
    ASSERT_NO_FATAL_FAILURE(Start(-1));
    ASSERT_TRUE(ReachesPhase(NEW_ITEM_NOTIFY_FADE_IN));
    EXPECT_FALSE(world.log.HasRecord("item notice : sound effect")) << "the system sound";
    EndTask(task);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return task == nullptr; }));
    for (LONG id : {3L, 1L}) {
        ASSERT_NO_FATAL_FAILURE(Start(id));
        ASSERT_TRUE(ReachesPhase(NEW_ITEM_NOTIFY_FADE_IN));
        EXPECT_TRUE(world.log.HasRecord("item notice : sound effect " + std::to_string(id - 1)));
        EndTask(task);
        ASSERT_TRUE(world.FrameUntilEvent([&] { return task == nullptr; }));
    }
}

// Without "GetNotify.vyk" the image phase fails: the program's fatal error, with the file named.
TEST_F(NewItemNotifyTest, AMissingNoticePictureFailsItsPhase) {
    std::filesystem::remove(world.dir.File("gd.arc"));
    ResetExitErrorReport();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(world.FrameUntilEvent([&] { return HasExitError() || work->m_Phase > NEW_ITEM_NOTIFY_SHOW; }));
    EXPECT_TRUE(HasExitError());
    EXPECT_EQ(work->m_Phase, NEW_ITEM_NOTIFY_SHOW) << "phase 3 ran and failed";
    EXPECT_TRUE(world.log.HasRecord("GetNotify.vyk"));
    ResetExitErrorReport();
}

// The frame, the title and the item's name show in their boxes over a black screen.
TEST_F(NewItemNotifyTest, TheNoticeShowsItsWindowAndTheName) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(ReachesPhase(NEW_ITEM_NOTIFY_WAIT));
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    // Pixels above the threshold in every channel.
    const auto lit = [&](INT x, INT y, INT w, INT h, DWORD threshold) {
        int n = 0;
        for (INT row = y; row < y + h; ++row)
            for (INT column = x; column < x + w; ++column) {
                const DWORD p = screen[static_cast<size_t>(row) * 800 + column];
                if ((p & 0xFF) > threshold && (p >> 8 & 0xFF) > threshold && (p >> 16 & 0xFF) > threshold) ++n;
            }
        return n;
    };
    EXPECT_GT(lit(10, 220, 781, 161, 0), 781 * 161 / 2) << "the window";
    EXPECT_EQ(lit(0, 0, 800, 200, 0), 0) << "nothing above it";
    EXPECT_GT(lit(273, 314, 251, 34, 0), 251 * 34 / 2) << "the name plate";
    // The name's four cells of 16 centred across the plate's field, inside the plate.
    RECT cells{};
    ASSERT_EQ(GetTextFieldCellBounds(&work->m_Name, &cells, true), S_OK);
    EXPECT_EQ((cells.left + cells.right) / 2, 273 + 251 / 2);
    EXPECT_EQ(cells.right - cells.left, 4 * 16);
    EXPECT_GE(cells.top, 314);
    EXPECT_LE(cells.bottom, 314 + 34);
}
