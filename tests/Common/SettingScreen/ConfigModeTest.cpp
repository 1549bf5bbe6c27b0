#include "Common/SettingScreen/ConfigMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveRecord/SaveDataChunk.h"
#include "Common/SettingScreen/SettingControlIds.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Platform/ui/DialogOverlay.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WindowUiKit.h"

namespace {

// The game behind the mode: a task that counts its moves and clears the screen to a colour that
// changes with every move.
struct SGameWork : ITaskWork {};
int g_moves = 0;
int g_sceneSwitches = 0;
// Asks for the mode from inside the game's move, twice, as a game does within its frame.
bool g_open = false;
HRESULT g_opened = E_FAIL, g_openedAgain = E_FAIL;

D3DCOLOR GameColour(int moves) {
    return 0xFF000000u | static_cast<D3DCOLOR>((moves * 40) & 0xFF) << 16 | 0x6020u;
}

STaskResult GameMove(CTaskInfo*) {
    ++g_moves;
    if (g_open) {
        g_open = false;
        g_opened = OpenConfigMode(nullptr);
        g_openedAgain = OpenConfigMode(nullptr);
    }
    return TASK_DONE;
}

STaskResult GameDraw(CTaskInfo*) {
    g_Graphics.m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, GameColour(g_moves), 1.0f, 0);
    return TASK_DONE;
}

void CountSceneSwitch() {
    ++g_sceneSwitches;
}

class ConfigModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_moves = 0;
        g_sceneSwitches = 0;
        g_open = false;
        Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view, UINT) {
            boxes.emplace_back(text);
            return IDOK;
        });
        SChildTaskDesc desc;
        desc.what = u"game";
        desc.move = GameMove;
        desc.draw = GameDraw;
        desc.shown = true;
        ASSERT_EQ(CreateChildTask<SGameWork>(SRC_LOC, &m_game, desc, nullptr), S_OK);
        g_pTaskController->SetSceneSwitchHandler(CountSceneSwitch);
        for (int i = 0; i < 3; ++i)
            world.Frame();
    }
    void TearDown() override {
        if (CDialogState* sheet = g_SettingLPDialog.m_frame.GetDialog()) sheet->Click(IDCANCEL);
        Platform::Ui::DrawOverlayDialog(world.gfx.Device());
        // The mode ends some frames after the sheet: a later test would find it still on.
        EXPECT_TRUE(world.FrameUntil([] { return !IsConfigMode(); }, 10));
        Platform::SetMessageBoxHook(nullptr);
    }
    using CDialogState = Platform::Ui::CDialogState;
    CDialogState& Sheet() { return *g_SettingLPDialog.m_frame.GetDialog(); }

    // Scripted steps keep the sheet open until the test closes it.
    TestSupport::CScopedEnv m_steps{"TALVONEX_DIALOG_STEPS", "wait:600000"};
    TestSupport::CWindowUiWorld world;
    CTaskInfo* m_game = nullptr;
    std::vector<std::u16string> boxes;
};

TEST_F(ConfigModeTest, APendingScenePushRefusesASecondRequest) {
    g_open = true;
    world.Frame();
    EXPECT_EQ(g_opened, S_OK);
    EXPECT_EQ(g_openedAgain, MakeHr(0x80040200));
    ASSERT_TRUE(world.FrameUntil([] { return IsSettingDialogOpen(); }, 5));
}

// The game is parked behind a picture of its last frame, with the sheet drawn over it; a settings
// write from outside the sheet is refused; OK applies without asking; after the sheet has closed,
// one frame notices, one switches and one ends, and the game moves again in the next with its
// clock reset.
TEST_F(ConfigModeTest, TheSheetRunsOverTheLastFrameAndTheGameResumesAfterIt) {
    const int movesBefore = g_moves;
    g_open = true;
    world.Frame();  // the last frame of the game, copied
    ASSERT_EQ(g_opened, S_OK);
    const D3DCOLOR last = GameColour(g_moves);
    ASSERT_TRUE(world.FrameUntil([] { return IsSettingDialogOpen(); }, 5));
    EXPECT_TRUE(IsConfigMode());
    const int parked = g_moves;
    EXPECT_EQ(parked, movesBefore + 1);
    EXPECT_EQ(g_sceneSwitches, 1);
    world.Frame();
    EXPECT_EQ(g_moves, parked) << "the game's tasks are parked";

    std::vector<DWORD> screen = world.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}})
        EXPECT_TRUE(TestSupport::RgbNear(screen[y * 800 + x], last & 0xFFFFFF)) << x << "," << y;
    Platform::Ui::DrawOverlayDialog(world.gfx.Device());
    screen = world.Screen();
    const LONG w = Platform::Ui::DialogUnitsToPixelsX(406), h = Platform::Ui::DialogUnitsToPixelsY(306);
    const LONG left = (800 - w) / 2, top = (600 - h) / 2;
    ASSERT_GT(left, 2);
    ASSERT_GT(top, 2);
    for (auto [x, y] : {std::pair{1L, 1L}, {left - 2, 300L}, {400L, top + h + 1}})
        EXPECT_TRUE(TestSupport::RgbNear(screen[y * 800 + x], last & 0xFFFFFF)) << "outside the sheet " << x << "," << y;
    int differing = 0;
    for (LONG y = top + 10; y < top + h - 10; y += 7)
        for (LONG x = left + 10; x < left + w - 10; x += 7)
            differing += !TestSupport::RgbNear(screen[y * 800 + x], last & 0xFFFFFF);
    EXPECT_GT(differing, 1000) << "the sheet covers its rectangle";

    EXPECT_EQ(SaveSystemInf(), E_SAVE_BAD_STATE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u"構成モード"), std::u16string::npos);

    const bool wasStopping = g_SystemInf.IsStopWhenInactive();
    ASSERT_TRUE(g_SettingLPDialog.m_frame.GetSheet().SelectPage(3));
    ASSERT_TRUE(Sheet().Click(IDC_OTHERS_STOP_WHEN_INACTIVE));
    ASSERT_TRUE(Sheet().Click(IDOK));
    EXPECT_FALSE(IsSettingDialogOpen());
    EXPECT_EQ(boxes.size(), 1u) << "OK asks nothing in configuration mode";
    EXPECT_NE(g_SystemInf.IsStopWhenInactive(), wasStopping) << "applied to the program's record";
    Platform::Ui::DrawOverlayDialog(world.gfx.Device());

    world.Frame();  // notices
    world.Frame();  // switches
    EXPECT_TRUE(IsConfigMode());
    EXPECT_EQ(g_moves, parked);
    world.Frame();  // ends
    EXPECT_FALSE(IsConfigMode());
    EXPECT_EQ(g_moves, parked);
    EXPECT_EQ(g_sceneSwitches, 2) << "the pop resets the frame clock: the next frame time is 0";
    world.Frame();
    EXPECT_EQ(g_moves, parked + 1);
}

}  // namespace
