/*
 * Checks the binary settings file at byte level: the layout written for default settings, the
 * round trip through writer and reader, and the result codes for damaged, inconsistent or
 * shortened files. The damage tests start from a good file made through the fixture, edit a copy
 * of its bytes, store it and read it into fresh objects. The offset constants tie those edits to
 * the format, and a recomputed CRC decides whether an edit is caught as damage or as a bad value.
 * The remaining tests use the global settings objects with the load, save and reset calls; those
 * globals outlive a test, so changes to them must be undone.
 */
#include "Common/SystemOption/SystemInfFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Common/SystemOption/UnsavedSettings.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::GetAt;
using TestSupport::PutAt;
using TestSupport::StoreCrc;

// The offsets follow from one another. A 2-byte CRC at 20 closes the header, so the fields run
// from 22 to 309; their own 2-byte CRC at 310 puts the key block at 312, and 10 bytes later, at
// 322, the entries begin.
constexpr size_t kHeaderCrc = 20;
constexpr size_t kFieldsCrc = 310;
constexpr size_t kKeyBlock = 312;
constexpr size_t kKeyEntries = kKeyBlock + 10;
constexpr size_t kEntrySize = 21;
constexpr size_t kDefaultEntries = 52;
// With the 52 default keys this is 322 + 52 * 21 = 1414, and the file ends at 1414 + 17 * 80 =
// 2774. An added key moves the analog chunks by 21 bytes, so this offset holds only for files with
// 52 entries.
constexpr size_t kAnalog = kKeyEntries + kDefaultEntries * kEntrySize;
constexpr size_t kChunk = 80;
constexpr size_t kDefaultFileSize = kAnalog + 17 * kChunk;
// Expected for damage in the header, the fields and the key block alike. The analog chunks answer
// with codes of their own.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr HRESULT kShortRead = MakeHr(0x80070026);

// The three settings objects of one test, and the file they make.
struct SSettings {
    CSystemInf record;
    CKeyAssignInfo keys;
    CAnalogKeySettingPack analog;

    // The key table gets its 52 default entries from this call, while the record and the analog
    // pack are used just as their constructors leave them.
    SSettings() { SetDefaultKeyAssign(&keys); }
};

class SystemInfFileTest : public ::testing::Test {
protected:
    std::u16string Path() const { return m_folder.Dir().U16() + u"/TalvonexSys.bin"; }
    std::string Bytes() const { return m_folder.Dir().Read("TalvonexSys.bin"); }
    void Store(const std::string& bytes) const { m_folder.Dir().Write("TalvonexSys.bin", bytes); }

    // Uses EXPECT rather than ASSERT because a gtest ASSERT returns without a value and so cannot
    // stand in a function that returns a string. Callers that index into the result should check
    // its size first.
    std::string WriteDefaults() {
        SSettings defaults;
        DWORD size = 0;
        EXPECT_EQ(
            WriteSystemInfFile(Path().c_str(), &defaults.record, &defaults.keys, &defaults.analog, &size),
            S_OK);
        EXPECT_EQ(size, kDefaultFileSize);
        return Bytes();
    }

    HRESULT ReadInto(SSettings* settings, DWORD* size = nullptr) {
        return ReadSystemInfFile(Path().c_str(), &settings->record, &settings->keys, &settings->analog, size);
    }

    TestSupport::LogCapture m_log;
    TestSupport::CSaveFolder m_folder;
};

// The offsets are plain numbers, not derived from the settings class, so a field that changes its
// width or its place in the file fails here even if reader and writer still agree with each other.
TEST_F(SystemInfFileTest, DefaultsAreWrittenInTheFileOrder) {
    const std::string bytes = WriteDefaults();
    ASSERT_EQ(bytes.size(), kDefaultFileSize);
    // Three words of 4, 8 and 4 characters stand back to back with no terminator, which is why the
    // version follows at 16.
    EXPECT_EQ(bytes.substr(0, 16), std::string("VELLTalvonexSYSM"));
    EXPECT_EQ(GetAt<DWORD>(bytes, 16), 0u);

    // Fields at their file offsets (the file order is not the declaration order).
    EXPECT_EQ(GetAt<DWORD>(bytes, 26), 1u);    // device type
    EXPECT_EQ(GetAt<DWORD>(bytes, 34), 21u);   // texture format
    EXPECT_EQ(GetAt<BYTE>(bytes, 46), 1);      // hardware T&L
    EXPECT_EQ(GetAt<BYTE>(bytes, 60), 1);      // windowed
    EXPECT_EQ(GetAt<BYTE>(bytes, 61), 2);      // frame-rate choice
    EXPECT_EQ(GetAt<WORD>(bytes, 62), 200);    // window opacity
    EXPECT_EQ(GetAt<DWORD>(bytes, 76), ~0u);   // confirmations
    EXPECT_EQ(GetAt<BYTE>(bytes, 80), 7);      // reserved field 2 after the confirmations
    EXPECT_EQ(GetAt<DWORD>(bytes, 82), 63u);   // sound play flags
    EXPECT_EQ(GetAt<DWORD>(bytes, 98), 229u);  // movie volume
    // The voice volumes are 2 bytes per speaker, so speaker 15 at 144 puts speaker 0 at 144 - 15 *
    // 2 = 114.
    EXPECT_EQ(GetAt<SHORT>(bytes, 144), 255);  // voice volume of speaker 15
    EXPECT_EQ(GetAt<DWORD>(bytes, 146), 1000u);
    EXPECT_EQ(GetAt<BYTE>(bytes, 152), 6);             // text quality before the text speed
    EXPECT_EQ(GetAt<DWORD>(bytes, 156), 20u);          // text speed
    // Colours take 4 bytes per speaker: 173 + 3 * 4 = 185 for speaker 3. The top byte carries the
    // switch, 0xFF for off and 0 for on, with the colour in the lower three bytes.
    EXPECT_EQ(GetAt<DWORD>(bytes, 173), 0xFFF0F0FFu);  // speaker 0: colour off
    EXPECT_EQ(GetAt<DWORD>(bytes, 185), 0x009BA8FFu);  // speaker 3: colour on
    EXPECT_EQ(GetAt<LONG>(bytes, 237), -1);            // settings page
    EXPECT_EQ(GetAt<DWORD>(bytes, 257), 500u);         // reserved field 7
    EXPECT_EQ(GetAt<WORD>(bytes, 267), 300);           // cursor auto-move time
    EXPECT_EQ(GetAt<DWORD>(bytes, 269), 5000u);
    EXPECT_EQ(GetAt<BYTE>(bytes, 273), 1);    // stop while inactive
    EXPECT_EQ(GetAt<BYTE>(bytes, 284), 100);  // high-frequency strength
    EXPECT_EQ(GetAt<BYTE>(bytes, 289), 1);    // show boot dialog
    // The explicit length 12 is needed because the literal holds zero bytes, at which the string
    // would otherwise end. These bytes fill 298 to 309, right up to the field CRC.
    EXPECT_EQ(bytes.substr(298, 12), std::string("\1\0\0\1\1\1\0\1\1\1\0\0", 12));
    EXPECT_EQ(bytes.substr(kKeyBlock, 4), "KyAI");
    EXPECT_EQ(GetAt<DWORD>(bytes, kKeyBlock + 4), kDefaultEntries);
    EXPECT_EQ(bytes.substr(kAnalog, 4), "AKSt");
    EXPECT_EQ(GetAt<DWORD>(bytes, kAnalog + 8), 66u);
    EXPECT_EQ(GetAt<LONG>(bytes, kAnalog + 14), 819);
    EXPECT_EQ(GetAt<LONG>(bytes, kAnalog + 16 * kChunk + 14), 6553);
}

// Each of the three global objects is first moved away from its defaults, so a reset that skipped
// one of them would show.
TEST_F(SystemInfFileTest, ResetGivesTheDefaults) {
    g_SystemInf.SetWindowed(false);
    g_SystemInf.SetVolume(0, 3);
    g_KeyAssignInfo.Clear();
    g_AnalogKeySettingPack.GetSetting(16)->SetValue(0, true, 1);
    ResetSystemInf();

    EXPECT_TRUE(g_SystemInf.IsWindowed());
    EXPECT_EQ(g_SystemInf.GetVolume(0), 127u);
    EXPECT_EQ(g_SystemInf.GetFrameInterval(), 16u);
    EXPECT_TRUE(g_SystemInf.IsConfirm(CONFIRM_QUIT));
    EXPECT_EQ(g_SystemInf.GetCursorHideDelay(false), 0xFFFFFFFFu);
    EXPECT_EQ(g_SystemInf.GetAutoWaitBase(), 2000u);
    EXPECT_EQ(g_SystemInf.GetAutoWaitPerChar(), 80u);
    EXPECT_EQ(g_SystemInf.GetBootSetting()->textureFormat, 21u);
    EXPECT_EQ(g_AnalogKeySettingPack.GetSetting(16)->GetValue(0, true), 6553);

    // The default keys walk by action bit, keyboard keys first, then pad controls in code order.
    const auto Entry = [](DWORD bit, LONG code) { return std::make_pair(ULONGLONG{1} << bit, code); };
    std::vector<std::pair<ULONGLONG, LONG>> entries;
    // A mask of 0 matches all entries. FindNext takes no argument, so the walk's position lives in
    // the key object, and another FindFirst inside the loop would disturb it.
    for (auto* e = g_KeyAssignInfo.FindFirst(0); e; e = g_KeyAssignInfo.FindNext())
        entries.emplace_back(e->mask, e->key.code);
    ASSERT_EQ(entries.size(), kDefaultEntries);
    EXPECT_EQ(entries.front(), Entry(3, 38));
    EXPECT_EQ(entries.back(), Entry(23, 0x210F));
    const auto menu = std::find(entries.begin(), entries.end(), Entry(9, 32));
    ASSERT_NE(menu, entries.end());
    EXPECT_EQ(menu[1], Entry(9, 93));  // Space before Apps
}

// Joins two kinds of change in one file: patterned field bytes made by hand, and a key and an
// analog value set through the objects. Reading that file and writing it again must give the same
// bytes, which also proves that the reader does not clamp or normalise the odd field values.
TEST_F(SystemInfFileTest, RoundTripRestoresEveryField) {
    std::string bytes = WriteDefaults();
    // Every field byte changed, so that a field the reader or the writer missed shows.
    for (size_t i = 22; i < kFieldsCrc; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    // The pattern invalidates the old CRC, so it is computed again over 22 to 309; otherwise the
    // reader would refuse the record before any field could be compared.
    StoreCrc(bytes, 22, kFieldsCrc);
    Store(bytes);

    SSettings settings;
    const SKeyRecord ctrlShiftA{'A', 1, 1, 0};
    ASSERT_NE(settings.keys.Add(1ull << 40, &ctrlShiftA), nullptr);
    settings.analog.GetSetting(5)->SetValue(7, false, -12345);
    ASSERT_EQ(WriteSystemInfFile(Path().c_str(), &settings.record, &settings.keys, &settings.analog, nullptr),
              S_OK);
    std::string custom = Bytes();
    // Copies 290 bytes, the fields from 22 to 309 and their 2-byte CRC, so the patterned record
    // arrives with its matching check value while the key and analog blocks stay as written.
    custom.replace(22, kFieldsCrc + 2 - 22, bytes, 22, kFieldsCrc + 2 - 22);
    Store(custom);

    SSettings read;
    DWORD size = 0;
    ASSERT_EQ(ReadInto(&read, &size), S_OK);
    EXPECT_EQ(size, custom.size());
    EXPECT_EQ(read.record.GetWindowX(), GetAt<LONG>(custom, 51));
    EXPECT_EQ(read.record.GetTextSpeed(), GetAt<DWORD>(custom, 156));
    EXPECT_EQ(read.record.GetCursorMoveTime(), GetAt<WORD>(custom, 267));
    EXPECT_EQ(read.analog.GetSetting(5)->GetValue(7, false), -12345);
    const auto* added = read.keys.FindFirst(1ull << 40);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->key.code, 'A');
    EXPECT_EQ(added->key.ctrl, 1);
    EXPECT_EQ(added->key.shift, 1);

    ASSERT_EQ(WriteSystemInfFile(Path().c_str(), &read.record, &read.keys, &read.analog, nullptr), S_OK);
    EXPECT_EQ(Bytes(), custom);
}

// One flipped bit per case, with no CRC put right, so each part of the file must notice damage by
// itself. A flip in the key count turns 52 (0x34) into 36 (0x24) and must still be reported as
// corruption, not as a short read or a smaller key set.
TEST_F(SystemInfFileTest, DamagedFilesAnswerTheirCodes) {
    const std::string good = WriteDefaults();
    const size_t xinput = kAnalog + 16 * kChunk;
    const struct {
        const char* name;
        size_t offset;  // the byte flipped
        HRESULT code;
    } cases[] = {
        {"maker word", 0, kCorrupt},
        {"product word", 11, kCorrupt},
        {"tag", 13, kCorrupt},
        {"version", 16, kCorrupt},
        {"header CRC", kHeaderCrc, kCorrupt},
        {"a field", 150, kCorrupt},
        {"field CRC", kFieldsCrc + 1, kCorrupt},
        {"key block tag", kKeyBlock, kCorrupt},
        {"key count", kKeyBlock + 4, kCorrupt},
        {"key entry tag", kKeyEntries + 3 * kEntrySize, kCorrupt},
        {"key entry code", kKeyEntries + 3 * kEntrySize + 12, kCorrupt},
        {"analog chunk header", kAnalog + 4, MakeHr(0x80040205)},
        {"analog value", xinput + 20, MakeHr(0x80040205)},
        {"analog CRC", xinput + 79, MakeHr(0x80040205)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ 0x10);
        Store(bytes);
        SSettings settings;
        EXPECT_EQ(ReadInto(&settings), c.code);
    }
}

TEST_F(SystemInfFileTest, ValidBlocksWithBadValuesAreRefused) {
    SSettings custom;
    custom.analog.GetSetting(15)->SetValue(0, true, 4000);
    ASSERT_EQ(WriteSystemInfFile(Path().c_str(), &custom.record, &custom.keys, &custom.analog, nullptr),
              S_OK);
    const std::string good = Bytes();
    // Entry 5 starts at 322 + 5 * 21 = 427. Its CRC is at byte 19 and covers bytes 0 to 18, so
    // edits to the code at 12 or a flag at 17 need that CRC stored again.
    const size_t entry = kKeyEntries + 5 * kEntrySize;  // the down key, before Enter's entry
    const size_t xinput = kAnalog + 16 * kChunk;
    // Each edit keeps its record's CRC right, so only the value check can refuse it.
    const struct {
        const char* name;
        std::function<void(std::string&)> edit;
        HRESULT code;
    } cases[] = {
        {"version 1",
         [](std::string& b) {
             PutAt<DWORD>(b, 16, 1);
             StoreCrc(b, 0, kHeaderCrc);
         },
         kCorrupt},
        {"flag byte 2",
         [&](std::string& b) {
             b[entry + 17] = 2;
             StoreCrc(b, entry, entry + 19);
         },
         kCorrupt},
        {"Enter bound to two actions",
         [&](std::string& b) {
             PutAt<LONG>(b, entry + 12, 13);
             StoreCrc(b, entry, entry + 19);
         },
         E_FAIL},
        {"XInput analog version 1",
         [&](std::string& b) {
             PutAt<DWORD>(b, xinput + 4, 1);
             StoreCrc(b, xinput, xinput + 12);
         },
         MakeHr(0x8004020A)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.edit(bytes);
        Store(bytes);
        SSettings settings;
        // Sets a value that differs from the default, so the check after the failed read can tell
        // a reset object from an untouched one.
        settings.record.SetWindowed(false);
        EXPECT_EQ(ReadInto(&settings), c.code);
        // After a good header the objects start from their defaults.
        EXPECT_TRUE(settings.record.IsWindowed());
        const LONG pad16 = settings.analog.GetSetting(15)->GetValue(0, true);
        // Chunks are applied as they are read. Only the XInput case fails after the 16 pad chunks,
        // so there the stored 4000 has already arrived; the other cases fail earlier and leave the
        // default 819.
        EXPECT_EQ(pad16, c.code == MakeHr(0x8004020A) ? 4000 : 819);  // the DirectInput pads came first
    }
}

// The cuts fall in different parts: 0, 5 and 21 in the 22-byte header, 200 in the fields, 311
// inside the field CRC, 321 in the head of the key block, 1411 in the last key entry, 1427 in the
// first analog chunk, and 2773 one byte before the end.
TEST_F(SystemInfFileTest, TruncatedFilesEndWithoutOverrun) {
    const std::string good = WriteDefaults();
    for (size_t length : {size_t{0}, size_t{5}, size_t{21}, size_t{200}, kFieldsCrc + 1, kKeyBlock + 9,
                          kAnalog - 3, kAnalog + 13, kDefaultFileSize - 1}) {
        SCOPED_TRACE(length);
        Store(good.substr(0, length));
        SSettings settings;
        EXPECT_EQ(ReadInto(&settings), kShortRead);
    }
}

TEST_F(SystemInfFileTest, SaveAndLoadUseTheSaveFolder) {
    ResetSystemInf();
    g_SystemInf.SetWindowPos(123, -45);
    g_SystemInf.SetFrameRateIndex(1);
    ASSERT_EQ(SaveSystemInf(), S_OK);
    ASSERT_TRUE(m_folder.Exists("TalvonexSys.bin"));
    EXPECT_EQ(GetAt<LONG>(m_folder.Read("TalvonexSys.bin"), 51), 123);

    // Without this reset the values would still be in memory, and the checks below would pass even
    // if the load did nothing.
    ResetSystemInf();
    ASSERT_EQ(LoadSystemInf(), S_OK);
    EXPECT_EQ(g_SystemInf.GetWindowX(), 123);
    EXPECT_EQ(g_SystemInf.GetWindowY(), -45);
    EXPECT_EQ(g_SystemInf.GetFrameInterval(), 33u);
    ResetSystemInf();
}

TEST_F(SystemInfFileTest, ConfigurationModeRefusesTheSaveWithABox) {
    std::vector<std::string> boxes;
    // The hook collects the text and answers IDOK in place of a real box, which would wait for a
    // click. It holds a reference to the local vector, so it must be removed before the test
    // returns.
    Platform::SetMessageBoxHook([&](HWND, std::u16string_view text, std::u16string_view, UINT) {
        boxes.push_back(Platform::Utf16ToUtf8(text));
        return IDOK;
    });
    SetConfigModeOn();
    EXPECT_EQ(SaveSystemInf(), MakeHr(0x80040202));
    // The mode and the hook are both global. They are put back before the first ASSERT, since a
    // failing ASSERT leaves the test at once and would hand them on to later tests.
    SetConfigModeOff();
    Platform::SetMessageBoxHook(nullptr);
    EXPECT_FALSE(m_folder.Exists("TalvonexSys.bin"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "現在、構成モードのためセーブできません。\n正しく構成モードを終了させてからゲームを終了してくだ"
              "さい。");
}

// The folder starts empty, so the load fails at opening the file, and the Win32 error comes back
// as an HRESULT instead of being turned into one of the format's codes.
TEST_F(SystemInfFileTest, MissingFileIsTheSystemError) {
    EXPECT_EQ(LoadSystemInf(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

}  // namespace
