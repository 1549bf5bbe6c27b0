// Saving, loading and deleting slots of the game in progress, with the game's own save data.
#include "Common/SaveControl/LocalSaveSlot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveRecord/SaveDataChunk.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/AppFolders.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/FileTestHooks.h"
#include "Platform/win/WinFile.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/TaskKit.h"

namespace {

class SlotOperationsTest : public ::testing::Test {
protected:
    SlotOperationsTest() {
        g_LocalVariableNames.Clear();
        EXPECT_EQ(g_LocalVariableNames.Add(u"lCount", 499), S_OK);
        // Installs m_data as the save data that the slot functions work on; no separate Init is
        // called here. The header is global too and starts zeroed.
        EXPECT_EQ(SetLocalSaveData(&m_data), S_OK);
        g_LocalSaveHeader = {};
    }
    ~SlotOperationsTest() override {
        // Runs after a failed test as well, so a write failure still switched on cannot reach the
        // next one. The data are uninstalled before m_data is released.
        Platform::FileResetTestHooks();
        ReleaseLocalSaveData();
        m_data.Release();
        g_LocalVariableNames.Clear();
        g_LocalSaveHeader = {};
        g_SystemInf.SetLastSavedSlot(-1);
    }

    TestSupport::CTaskWorld m_tasks;
    TestSupport::CSaveFolder m_folder;
    TestSupport::CGfxTestGraphics m_graphics{{.target = &g_Graphics}};
    CLocalSaveData m_data;
};

TEST_F(SlotOperationsTest, SlotFilesAreNamedByNumberAndAFolderIsNoSave) {
    WCHAR path[MAX_PATH];
    const struct {
        DWORD slot;
        const char16_t* name;
    } names[] = {{5, u"Talvonex005.bin"}, {120, u"Talvonex120.bin"}, {1000, u"Talvonex1000.bin"}};
    // Numbers are padded to three digits but not cut: 5 gives 005 and 1000 keeps all four.
    for (const auto& n : names) {
        ASSERT_TRUE(MakeLocalSavePath(path, n.slot));
        EXPECT_EQ(std::u16string(path), std::u16string(GetSaveFolder()) + n.name);
    }
    // A folder under slot 7's file name: its attributes can be read, yet it must not count as a
    // save.
    std::filesystem::create_directories(m_folder.Dir().File("SaveData/Talvonex007.bin"));
    EXPECT_FALSE(LocalSaveFileExists(7));
    EXPECT_NE(GetLocalSaveFileAttributes(7) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(LocalSaveFileExists(8));
}

TEST_F(SlotOperationsTest, PlayTimeStopsAtItsMaximumAndSceneKindsAtThree) {
    // In the second row the sum, 36000004000, comes out as PLAY_TIME_MAX; in the third, 10 + 5
    // stays 15.
    const struct {
        ULONGLONG start, add, result;
    } times[] = {{PLAY_TIME_MAX, 1, PLAY_TIME_MAX}, {35999999000ull, 5000, PLAY_TIME_MAX}, {10, 5, 15}};
    for (const auto& t : times) {
        g_LocalSaveHeader.playTime = t.start;
        AddPlayTime(t.add);
        EXPECT_EQ(g_LocalSaveHeader.playTime, t.result) << t.start << " + " << t.add;
    }
    const struct {
        DWORD kind, stored;
    } kinds[] = {{7, 3}, {4, 3}, {2, 2}};
    for (const auto& k : kinds) {
        SetSaveSceneKind(k.kind);
        EXPECT_EQ(GetSaveSceneKind(), k.stored) << k.kind;
    }
}

TEST_F(SlotOperationsTest, SlotZeroWritesNothingAndASavedSlotVerifiesAndLoads) {
    // Slot 0 takes no save: the call is refused with a log line, no file appears in the folder,
    // and loading it is refused as well.
    EXPECT_EQ(SaveLocalSave(0, nullptr), E_INVALIDARG);
    EXPECT_TRUE(m_tasks.Logged("ローカルセーブはインデックスゼロに出力できません。"));
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{});
    EXPECT_EQ(LoadLocalSave(0), E_INVALIDARG);

    m_data.GetCurrent().GetVariables().GetValues()[499] = 31;
    g_LocalSaveHeader.playTime = 4321;
    ASSERT_EQ(SaveLocalSave(5, nullptr), S_OK);
    EXPECT_TRUE(LocalSaveFileExists(5));
    EXPECT_EQ(VerifyLocalSaveFile(5), S_OK);
    EXPECT_EQ(m_data.GetCurrent().GetHeader().playTime, 4321u);
    // Saving stamps the time into the global header, so the test can only ask for a value other
    // than 0.
    EXPECT_NE(g_LocalSaveHeader.saveTime, 0u);

    // Variable and header are wiped so that 31 and 4321 can come only from the file.
    m_data.GetCurrent().GetVariables().GetValues()[499] = 0;
    g_LocalSaveHeader = {};
    ASSERT_EQ(LoadLocalSave(5), S_OK);
    EXPECT_EQ(m_data.GetCurrent().GetVariables().GetValues()[499], 31u);
    EXPECT_EQ(g_LocalSaveHeader.playTime, 4321u);
}

// The slot list checks each file's digest; a file changed after that is checked again at load
// and changes nothing in the game in progress.
TEST_F(SlotOperationsTest, ASlotChangedAfterTheListIsRefusedAtLoad) {
    m_data.GetCurrent().GetVariables().GetValues()[499] = 31;
    ASSERT_EQ(SaveLocalSave(5, nullptr), S_OK);
    ASSERT_EQ(VerifyLocalSaveFile(5), S_OK);
    std::string bytes = m_folder.Read("Talvonex005.bin");
    bytes.back() ^= 1;  // the digest: every record still reads
    m_folder.Write("Talvonex005.bin", bytes);

    // 7 is neither the saved 31 nor a fresh 0, so a load that stopped half way would show.
    m_data.GetCurrent().GetVariables().GetValues()[499] = 7;
    EXPECT_EQ(LoadLocalSave(5), E_SAVE_CORRUPT);
    EXPECT_TRUE(m_tasks.Logged("digest differs"));
    EXPECT_TRUE(m_tasks.Logged("slot 5 not loaded"));
    EXPECT_EQ(m_data.GetCurrent().GetVariables().GetValues()[499], 7u);
}

// A full disk keeps the slot's previous save byte for byte.
TEST_F(SlotOperationsTest, AFullDiskKeepsThePreviousSaveAndSaysWhy) {
    ASSERT_EQ(SaveLocalSave(5, nullptr), S_OK);
    const std::string before = m_folder.Read("Talvonex005.bin");
    m_data.GetCurrent().GetVariables().GetValues()[499] = 99;
    // Writes in the save folder start to fail after the given limit, so the second save breaks
    // off. Only the old file may remain, with no half-written one beside it.
    Platform::FileFailWritesAfter(GetSaveFolder(), 100);
    const HRESULT hr = SaveLocalSave(5, nullptr);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    Platform::FileResetTestHooks();
    EXPECT_EQ(m_folder.Read("Talvonex005.bin"), before);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"Talvonex005.bin"});
    ShowSaveWriteError(hr, 5);
    EXPECT_TRUE(m_tasks.Logged("保存先ディスクの容量が足りません。"));
    EXPECT_TRUE(m_tasks.Logged("file=5"));
}

TEST_F(SlotOperationsTest, DeletingTheSlotSavedLastForgetsItEvenWhenNothingIsDeleted) {
    // No file exists for slot 9, so the delete returns false, but the number of the last save
    // still goes back to -1.
    g_SystemInf.SetLastSavedSlot(9);
    EXPECT_FALSE(DeleteLocalSave(9));
    EXPECT_EQ(g_SystemInf.GetLastSavedSlot(), -1);
    ASSERT_EQ(SaveLocalSave(4, nullptr), S_OK);
    // Set after the save, so that it is 3 whatever the save stored. Deleting slot 4 must leave it,
    // as 3 is another slot.
    g_SystemInf.SetLastSavedSlot(3);
    EXPECT_TRUE(DeleteLocalSave(4));
    EXPECT_EQ(g_SystemInf.GetLastSavedSlot(), 3);
    EXPECT_FALSE(LocalSaveFileExists(4));
    EXPECT_FALSE(DeleteLocalSave(0));
}

TEST(SaveWriteErrorTest, EachCauseHasItsReasonLine) {
    const std::u16string head = u"セーブファイルの書き込みに失敗しました。\n";
    // The codes are Win32 errors in HRESULT form: the low 16 bits of 0x80070070 are 0x70 = 112,
    // ERROR_DISK_FULL. E_FAIL has no reason line and leaves the heading alone.
    const struct {
        HRESULT hr;
        std::u16string reason;
    } cases[] = {
        {MakeHr(0x80070005), u"保存先ファイルのアクセス権がありません。\n"},
        {MakeHr(0x80070020), u"ファイルが他のアプリケーションによって使用されている為に書き込めません。\n"},
        {MakeHr(0x80070070), u"保存先ディスクの容量が足りません。\n"},
        {MakeHr(0x80071779), u"保存先ファイルは読み取り専用です。\n"},
        {E_FAIL, u""},
    };
    for (const auto& c : cases) {
        // For slot 0 the line with the file number is left out; 12 adds file=12.
        EXPECT_EQ(FormatSaveWriteError(c.hr, 0), head + c.reason);
        EXPECT_EQ(FormatSaveWriteError(c.hr, 12), head + c.reason + u"file=12\n");
    }
}

}  // namespace
