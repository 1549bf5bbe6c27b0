// The automatic and quick save rotations over slot files written by the slot operations, with
// save data whose body is one mark so that each slot tells which save it holds.
#include "Common/SaveControl/LocalSaveDeque.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/Utilitys/AppFolders.h"
#include "Platform/win/FileTestHooks.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/SlotKit.h"
#include "tests/support/TaskKit.h"

namespace {

TEST(LocalSaveDequeTest, InitRefusesGroupsOutsideTheSlotRange) {
    struct SCase {
        DWORD count, first;
        HRESULT result;
    };
    const SCase cases[] = {
        {10, 101, S_OK},       {10, 111, S_OK},          {0, 101, E_INVALIDARG}, {10001, 1, E_INVALIDARG},
        {10, 0, E_INVALIDARG}, {10, 9990, E_INVALIDARG}, {10, 9989, S_OK},
    };
    TestSupport::CSaveFolder folder;
    TestSupport::CGfxTestGraphics graphics{{.target = &g_Graphics}};
    for (const SCase& c : cases) {
        CLocalSaveDeque group;
        EXPECT_EQ(group.Init(c.count, c.first, u""), c.result) << c.count << " from " << c.first;
        EXPECT_EQ(group.GetCount(), c.result == S_OK ? c.count : 0u);
        EXPECT_EQ(group.GetValidCount(), 0u);
        group.Clear();
        EXPECT_EQ(group.GetFirst(), 0u);
    }
}

class SaveRotationTest : public ::testing::Test {
protected:
    SaveRotationTest() {
        EXPECT_EQ(SetLocalSaveData(&m_data), S_OK);
        g_LocalSaveHeader = {};
    }
    ~SaveRotationTest() override {
        Platform::FileResetTestHooks();
        ReleaseLocalSaveData();
        g_AutoSaveDeque.Clear();
        g_QuickSaveDeque.Clear();
        g_LocalSaveHeader = {};
    }

    // The mark saved in the slot, or ~0 when it does not load.
    DWORD MarkIn(DWORD slot) {
        WCHAR path[MAX_PATH];
        EXPECT_TRUE(MakeLocalSavePath(path, slot));
        TestSupport::CMarkSaveData read;
        SLocalSaveHeader header{};
        if (FAILED(ReadLocalSaveFile(path, &header, nullptr, &read))) return ~0u;
        return read.mark;
    }
    // Slot numbers of the group's valid list, newest first.
    static std::vector<DWORD> Valid(CLocalSaveDeque& group) {
        std::vector<DWORD> slots;
        for (DWORD i = 0; i < group.GetValidCount(); ++i)
            slots.push_back(group.GetAt(i)->GetSlot());
        return slots;
    }
    // A save into the one slot, a few ms apart from the one before so their times differ.
    void SaveInto(DWORD slot, DWORD mark) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        m_data.mark = mark;
        ASSERT_EQ(SaveLocalSave(slot, nullptr), S_OK);
    }

    TestSupport::CTaskWorld m_tasks;
    TestSupport::CSaveFolder m_folder;
    TestSupport::CGfxTestGraphics m_graphics{{.target = &g_Graphics}};
    TestSupport::CMarkSaveData m_data;
};

TEST_F(SaveRotationTest, AutomaticSavesFillTheGroupInOrderThenOverwriteTheOldest) {
    ASSERT_EQ(g_AutoSaveDeque.Init(10, 101, u""), S_OK);
    for (DWORD i = 1; i <= 12; ++i) {
        m_data.mark = i;
        EXPECT_EQ(DoAutoSave(nullptr), S_OK) << i;
        const DWORD expected = 101 + (i - 1) % 10;
        EXPECT_EQ(g_AutoSaveDeque.GetAt(0)->GetSlot(), expected) << i;
    }
    EXPECT_EQ(MarkIn(101), 11u);
    EXPECT_EQ(MarkIn(102), 12u);
    EXPECT_EQ(MarkIn(103), 3u);
    EXPECT_EQ(g_AutoSaveDeque.GetValidCount(), 10u);
    EXPECT_EQ(Valid(g_AutoSaveDeque).back(), 103u);
}

TEST_F(SaveRotationTest, ExistingSavesAreListedNewestFirstAndTheLowestFreeSlotIsTakenFirst) {
    SaveInto(103, 1);
    SaveInto(105, 2);
    ASSERT_EQ(g_AutoSaveDeque.Init(10, 101, u""), S_OK);
    EXPECT_EQ(Valid(g_AutoSaveDeque), (std::vector<DWORD>{105, 103}));
    EXPECT_EQ(g_AutoSaveDeque.GetAt(0)->GetHeader().saveTime > g_AutoSaveDeque.GetAt(1)->GetHeader().saveTime, true);
    EXPECT_EQ(g_AutoSaveDeque.GetAt(2), nullptr);

    // Eight free slots go first in slot order; then the oldest save, 103, is overwritten.
    const DWORD order[] = {101, 102, 104, 106, 107, 108, 109, 110, 103, 105};
    for (DWORD slot : order) {
        DWORD written = 0;
        ASSERT_EQ(g_AutoSaveDeque.SaveNext(&written), S_OK);
        EXPECT_EQ(written, slot);
    }
}

TEST_F(SaveRotationTest, TheLatestQuickSaveIsTheSlotJustWrittenAndADamagedSlotIsFree) {
    ASSERT_EQ(g_QuickSaveDeque.Init(10, 111, u""), S_OK);
    EXPECT_EQ(GetLatestQuickSave(), 0);

    SaveInto(111, 1);
    SaveInto(112, 2);
    std::string bytes = m_folder.Read("Talvonex111.bin");
    bytes.back() ^= 0x01;
    m_folder.Write("Talvonex111.bin", bytes);
    ASSERT_EQ(g_QuickSaveDeque.Init(10, 111, u""), S_OK);
    EXPECT_EQ(Valid(g_QuickSaveDeque), std::vector<DWORD>{112});
    EXPECT_EQ(GetLatestQuickSave(), 112);

    m_data.mark = 3;
    EXPECT_EQ(QuickSave(nullptr), S_OK);
    EXPECT_EQ(GetLatestQuickSave(), 111);
    EXPECT_EQ(MarkIn(111), 3u);
    EXPECT_EQ(VerifyLocalSaveFile(111), S_OK);
}

// A damaged quick save newer than every valid one (by the time its header still gives) is passed
// over with a word; one older than the newest valid save, or overtaken by a new save, is not.
TEST_F(SaveRotationTest, ADamagedNewestQuickSaveIsPassedOverWithAWord) {
    const struct {
        const char* damaged;
        INT latest;
        DWORD damagedNewest;
    } cases[] = {{"Talvonex111.bin", 112, 0}, {"Talvonex112.bin", 111, 112}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        SaveInto(111, 1);
        SaveInto(112, 2);
        std::string bytes = m_folder.Read(c.damaged);
        bytes.back() ^= 0x01;
        m_folder.Write(c.damaged, bytes);
        ASSERT_EQ(g_QuickSaveDeque.Init(10, 111, u""), S_OK);
        EXPECT_EQ(g_QuickSaveDeque.GetDamagedNewest(), c.damagedNewest);
        EXPECT_EQ(GetLatestQuickSave(), c.latest);
        EXPECT_EQ(m_tasks.Logged("the newest quick save, slot 112, is damaged : slot 111 is taken"),
                  c.damagedNewest != 0);
    }
    m_data.mark = 3;
    ASSERT_EQ(DoQuickSave(nullptr), S_OK);
    EXPECT_EQ(g_QuickSaveDeque.GetDamagedNewest(), 0u);
}

// A save that can't be written keeps the slot's old save and both lists, and the player is told.
TEST_F(SaveRotationTest, AFailedSaveKeepsTheListsAndIsShownToThePlayer) {
    SaveInto(111, 1);
    ASSERT_EQ(g_QuickSaveDeque.Init(1, 111, u""), S_OK);
    ASSERT_EQ(g_AutoSaveDeque.Init(10, 101, u""), S_OK);
    const std::string before = m_folder.Read("Talvonex111.bin");
    Platform::FileFailWritesAfter(GetSaveFolder(), 100);
    const struct {
        const char* name;
        HRESULT (*save)(CSSurface*);
        CLocalSaveDeque* group;
        const char* logged;
        const char* box;
    } kinds[] = {
        {"quick", QuickSave, &g_QuickSaveDeque, "QuickSave : Save failed! : FileIndex=111",
         "クイックセーブできませんでした。[0x80070070]\n保存先ディスクの容量が足りません。"},
        {"auto", AutoSave, &g_AutoSaveDeque, "AutoSave : Save failed! : FileIndex=101",
         "オートセーブできませんでした。[0x80070070]\n保存先ディスクの容量が足りません。"},
    };
    for (const auto& k : kinds) {
        const std::vector<DWORD> valid = Valid(*k.group);
        EXPECT_EQ(k.save(m_data.GetThumbnail()), S_OK) << k.name;
        EXPECT_TRUE(m_tasks.Logged(k.logged)) << k.name;
        EXPECT_TRUE(m_tasks.Logged(k.box)) << k.name;
        EXPECT_EQ(Valid(*k.group), valid) << k.name;
    }
    Platform::FileResetTestHooks();
    EXPECT_EQ(m_folder.Read("Talvonex111.bin"), before);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"Talvonex111.bin"});

    CLocalSaveDeque unset;
    EXPECT_EQ(unset.SaveNext(nullptr), MakeHr(0x80040203));
}

// The history entry: every task told, the thumbnail handed over, a refusal shown and answered 0.
TEST_F(SaveRotationTest, AHistoryEntryTakesTheThumbnailAndARefusalIsOnlyShown) {
    CSSurface thumbnail;
    ASSERT_EQ(CreateThumbnailSurface(&thumbnail), S_OK);
    ASSERT_EQ(thumbnail.FillArgb(0xFF204080), S_OK);
    EXPECT_EQ(AddLocalSaveHistory(&thumbnail), S_OK);
    EXPECT_EQ(m_data.historyAdds, 1u);
    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(m_data.GetThumbnail()->LockRect(nullptr, D3DLOCK_READONLY, &bits, &pitch), S_OK);
    EXPECT_EQ(*static_cast<DWORD*>(bits) & 0xFFFFFF, 0x204080u);
    m_data.GetThumbnail()->UnlockRect();

    m_data.refuseHistory = true;
    EXPECT_EQ(AddLocalSaveHistory(nullptr), S_OK);
    EXPECT_TRUE(m_tasks.Logged("ヒストリーに追加できませんでした。[0x80040204]"));
    ReleaseLocalSaveData();
    EXPECT_EQ(AddLocalSaveHistory(nullptr), MakeHr(0x80040203));
}

}  // namespace
