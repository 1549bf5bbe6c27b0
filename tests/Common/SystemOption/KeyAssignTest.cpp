#include "Common/SystemOption/KeyAssign.h"

#include <gtest/gtest.h>

#include <string>

#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/TempDir.h"

namespace {

constexpr ULONGLONG kUp = 1ull << 3, kDecide = 1ull << 7, kMenu = 1ull << 9;

SKeyRecord Key(LONG code, BYTE ctrl = 0, BYTE shift = 0, BYTE alt = 0) {
    return SKeyRecord{code, shift, ctrl, alt};
}

TEST(KeyAssignTest, AddKeepsEachKeyToOneActionAndNoKeyAlone) {
    TestSupport::LogCapture log;
    CKeyAssignInfo table;
    const SKeyRecord enter = Key(13), none = Key(KEY_CODE_NONE);
    ASSERT_NE(table.Add(kMenu, &enter), nullptr);
    const struct {
        const char* name;
        ULONGLONG mask;
        SKeyRecord key;
        bool added;
    } steps[] = {
        {"a key bound to another action", kDecide, enter, false},
        {"the same key with ctrl", kDecide, Key(13, 1), true},
        {"no key beside a key", kMenu, none, false},
        {"no key for an empty action", kUp, none, true},
        {"a second no key", kUp, Key(KEY_CODE_NONE, 1), false},
        {"a key beside no key", kUp, Key(38), false},
        {"the key of a pad", kDecide, Key(KEY_DEVICE_DIRECTINPUT_1 << 8 | 32), true},
        {"mask 0", 0, Key(40), false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(table.Add(s.mask, &s.key) != nullptr, s.added);
    }
    EXPECT_EQ(table.Add(kUp, nullptr), nullptr);

    // Emptied, the table takes every key again.
    table.Clear();
    EXPECT_NE(table.Add(kDecide, &enter), nullptr);
    EXPECT_NE(table.Add(kUp, &none), nullptr);
}

TEST(KeyAssignTest, AFullTableRefusesTheNextEntry) {
    TestSupport::LogCapture log;
    CKeyAssignInfo table;
    for (DWORD i = 0; i < KEY_ASSIGN_MAX_ENTRIES; ++i) {
        const SKeyRecord key =
            Key(static_cast<LONG>(i & 0xFFFF), (i >> 16) & 1, (i >> 17) & 1, (i >> 18) & 1);
        ASSERT_NE(table.Add(1ull << (i % 24), &key), nullptr) << i;
    }
    const SKeyRecord next = Key(0x10000);
    EXPECT_EQ(table.Add(kDecide, &next), nullptr);
}

// A "KyAI" block holding only its header, with the given entry count.
class KeyAssignBlockTest : public ::testing::Test {
protected:
    HRESULT LoadHeaderOnly(DWORD count) {
        std::string bytes = "KyAI";
        bytes.append(6, '\0');
        TestSupport::PutAt<DWORD>(bytes, 4, count);
        TestSupport::StoreCrc(bytes, 0, 8);
        m_dir.Write("keys.bin", bytes);
        HANDLE file = INVALID_HANDLE_VALUE;
        EXPECT_EQ(OpenFileHandle(&file, (m_dir.U16() + u"/keys.bin").c_str(), true, false, false), S_OK);
        const HRESULT hr = m_table.Load(file);
        CloseHandle(file);
        return hr;
    }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CKeyAssignInfo m_table;
};

TEST_F(KeyAssignBlockTest, ACountBeyondWhatATableHoldsIsRefusedBeforeAnyEntryIsRead) {
    EXPECT_EQ(LoadHeaderOnly(0), S_OK);
    EXPECT_EQ(LoadHeaderOnly(KEY_ASSIGN_MAX_ENTRIES), MakeHr(0x80070026));  // the entries are missing
    EXPECT_EQ(LoadHeaderOnly(KEY_ASSIGN_MAX_ENTRIES + 1), MakeHr(0x8007049C));
    EXPECT_EQ(LoadHeaderOnly(0xFFFFFFFF), MakeHr(0x8007049C));
    EXPECT_TRUE(m_log.HasRecord("KyAI entry count 4294967295 error"));
}

}  // namespace
