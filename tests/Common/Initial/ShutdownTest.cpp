#include "Common/Initial/Shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/Initial/StartupChain.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/main/GameMain.h"
#include "Lib/app/ExitError.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/ThreadMessage.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WindowPos.h"
#include "tests/support/BootKit.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::CBootWorld;
using TestSupport::CSaveFolder;

const std::u16string kSettingsQuestion =
    u"システム設定ファイルに書き込めませんでした。\n［はい］で再度、書き込み。［いいえ］で終了。";

// Message boxes answered from a list (then "no"), their texts kept.
class CScriptedBoxes {
public:
    explicit CScriptedBoxes(std::vector<int> answers = {}) : m_answers(std::move(answers)) {
        Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view, UINT) {
            texts.emplace_back(text);
            if (m_next < m_answers.size()) return m_answers[m_next++];
            return IDNO;
        });
    }
    ~CScriptedBoxes() { Platform::SetMessageBoxHook(nullptr); }
    int Count(const std::u16string& text) const {
        int n = 0;
        for (const auto& t : texts)
            n += t == text;
        return n;
    }

    std::vector<std::u16string> texts;

private:
    std::vector<int> m_answers;
    size_t m_next = 0;
};

// Whether the calling thread's queue holds WM_QUIT with exit code 0 (taken out with the rest).
bool QuitPosted() {
    MSG msg{};
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        quit |= msg.message == WM_QUIT && msg.wParam == 0;
    return quit;
}

// A running program as the shutdown finds it: a save folder, the engine started, default
// settings in windowed mode, a global variable defined, every application state bit set.
struct SShutdownWorld {
    SShutdownWorld() {
        EXPECT_EQ(AddGlobalVariableName(u"nBootMovie", 0), S_OK);
        EXPECT_EQ(InitGlobalVariables(1), S_OK);
        ResetSystemInf();
        g_SystemInf.SetWindowed(true);
        g_AppStateFlags = 0xF;
    }
    ~SShutdownWorld() {
        ResetSystemInf();
        ReleaseGlobalVariables();
    }
    void Shutdown() { ShutdownApplication(w.graphics.Window()); }

    CSaveFolder saves;
    CBootWorld w;
};

TEST(ShutdownTest, WritesBothFilesWithTheModeThePlayerLeftAndReleasesEverything) {
    struct SCase {
        bool windowed;
        DWORD screenMode;
        LONG x, y;
    };
    // Windowed: the window's normal position and a windowed start; full screen: the device's
    // back-buffer format, the position kept.
    for (const SCase c : {SCase{true, 0, 120, 80}, SCase{false, D3DFMT_X8R8G8B8, 7, 9}}) {
        SShutdownWorld world;
        ASSERT_TRUE(
            SetWindowPos(world.w.graphics.Window(), nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        g_SystemInf.SetWindowed(c.windowed);
        g_SystemInf.SetWindowPos(7, 9);
        SSystemBootSetting boot = *g_SystemInf.GetBootSetting();
        boot.screenMode = 99;
        g_SystemInf.SetBootSetting(&boot);

        world.Shutdown();

        EXPECT_TRUE(world.saves.Exists("TalvonexSys.bin"));
        EXPECT_TRUE(world.saves.Exists("Talvonex000.bin"));
        EXPECT_EQ(g_SystemInf.GetBootSetting()->screenMode, c.screenMode);
        EXPECT_EQ(g_SystemInf.GetWindowX(), c.x);
        EXPECT_EQ(g_SystemInf.GetWindowY(), c.y);
        EXPECT_EQ(g_AppStateFlags, 0u);
        EXPECT_EQ(g_pTaskController, nullptr);
        EXPECT_FALSE(g_ThreadWorker.IsStarted());
        EXPECT_EQ(g_Graphics.m_pDevice, nullptr);
        EXPECT_EQ(world.w.game.Calls(),
                  (std::vector<std::string>{"ReleaseLocalSaveData", "ReleaseGameData"}));
        EXPECT_TRUE(QuitPosted());
    }
}

// A fatal error stays recorded after its report was shown, so the broken state is not saved, and
// the shutdown does not show the report a second time.
TEST(ShutdownTest, AFatalErrorWritesNeitherFile) {
    SShutdownWorld world;
    CScriptedBoxes boxes;
    ReportExitErrorHr(SRC_LOC, E_FAIL);
    ShowExitErrorReport(nullptr);
    ASSERT_EQ(boxes.texts.size(), 1u);

    world.Shutdown();

    EXPECT_FALSE(world.saves.Exists("TalvonexSys.bin"));
    EXPECT_FALSE(world.saves.Exists("Talvonex000.bin"));
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(world.w.game.Calls(), (std::vector<std::string>{"ReleaseLocalSaveData", "ReleaseGameData"}));
    EXPECT_TRUE(QuitPosted());
}

// The settings can't be written (a folder stands where the file goes, which even root can't
// write over): the player is asked again until the answer is no, and the global save is still
// written.
TEST(ShutdownTest, AnUnwritableSettingsFileAnsweredNoStillWritesTheGlobalSave) {
    for (const std::vector<int>& answers : {std::vector<int>{IDNO}, std::vector<int>{IDYES, IDNO}}) {
        SShutdownWorld world;
        std::filesystem::create_directory(world.saves.Dir().File("SaveData/TalvonexSys.bin"));
        CScriptedBoxes boxes(answers);

        world.Shutdown();

        EXPECT_EQ(boxes.Count(kSettingsQuestion), static_cast<int>(answers.size()));
        EXPECT_EQ(boxes.texts.size(), answers.size());
        EXPECT_TRUE(world.saves.Exists("Talvonex000.bin"));
        EXPECT_TRUE(QuitPosted());
    }
}

class CRecordJob : public IThreadJob {
public:
    explicit CRecordJob(std::atomic<bool>* ran) : m_ran(ran) {}
    DWORD Run(IThreadJobHandlerInterface*) override {
        *m_ran = true;
        return TJR_SUCCESS;
    }

private:
    std::atomic<bool>* m_ran;
};

// Closing the window while the start-up job runs: the job is cancelled and waited for before the
// managers it sets up are released, and no queued job starts once shutdown has begun.
TEST(ShutdownTest, ClosingWhileTheStartupJobRunsCancelsAndWaitsForIt) {
    SShutdownWorld world;
    CBootWorld& w = world.w;
    std::atomic<bool> started{false}, cancelled{false}, managerKeptUntilJobEnd{false}, queuedRan{false};
    w.game.onLoad = [&](IThreadJobHandlerInterface* handler) {
        started = true;
        for (int i = 0; i < 5000 && !handler->IsCancelRequested(); ++i)
            Sleep(1);
        cancelled = handler->IsCancelRequested();
        Sleep(30);  // still working on what the managers hold
        managerKeptUntilJobEnd = g_AdvObjectManager.IsSetup();
        return MakeHr(0x800704C7);
    };
    SetGamePartEntries(TaskDoneFunc, TaskDoneFunc);
    w.Root()->SetMoveFunc(InitialStateBoot, nullptr);
    for (int frame = 0; frame < 500 && !started; ++frame) {
        ASSERT_TRUE(w.Frame());
        Sleep(1);
    }
    ASSERT_TRUE(started);
    DWORD queued = 0;
    ASSERT_EQ(g_ThreadWorker.Post(&queued, new CRecordJob(&queuedRan), 0), TJ_OK);

    world.Shutdown();

    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(managerKeptUntilJobEnd);
    EXPECT_FALSE(queuedRan);
    EXPECT_FALSE(g_AdvObjectManager.IsSetup());
    EXPECT_FALSE(g_ThreadWorker.IsStarted());
    EXPECT_FALSE(w.log.HasRecord("unknown job id"));
    EXPECT_TRUE(world.saves.Exists("Talvonex000.bin"));
}

}  // namespace
