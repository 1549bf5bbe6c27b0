/*
 * Checks that a player-data file is replaced whole or not at all: a new version is written under a
 * temporary name and takes the place of the old one only when complete. The first test hands its
 * own writers to WritePlayerDataFile; the others run the global save and the system settings
 * through their own save and load functions. Those functions work on global state, which the
 * fixture sets up before each test and puts back afterwards.
 */
#include "Common/SaveRecord/PlayerDataFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveRecord/SaveDataChunk.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/FileTestHooks.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

// ERROR_DISK_FULL is 112, or 0x70, so this is the 0x80070070 that the log is searched for.
constexpr HRESULT kDiskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
const std::string kGlobalSave = "Talvonex000.bin";
const std::string kSettings = "TalvonexSys.bin";

// The two player-data files as their owners write them into the save folder, each with a change
// that makes its next version differ.
struct SPlayerFile {
    // A reference, so it must be bound to a string that outlives the table, as the two constants
    // above do; a temporary would leave it dangling.
    const std::string& name;
    std::function<void(DWORD)> change;
    std::function<HRESULT()> save;
    std::function<HRESULT()> load;
};

class PlayerDataFileTest : public ::testing::Test {
protected:
    PlayerDataFileTest() {
        AddGlobalVariableName(u"nBootMovie", 3);
        InitGlobalVariables(GLOBAL_VARIABLE_COUNT);
        ResetGlobalSave();
        ResetSystemInf();
    }
    // The file hooks and the globals belong to the process and not to the fixture, so anything
    // left set here would reach the next test.
    ~PlayerDataFileTest() override {
        Platform::FileResetTestHooks();
        ReleaseGlobalVariables();
        g_GlobalSaveBlock = SGlobalSaveBlock{};
        ResetSystemInf();
    }

    std::u16string PathOf(const std::string& name) const {
        // Widens the name byte by byte, which holds for ASCII names only.
        return m_folder.Dir().U16() + u"/SaveData/" + std::u16string(name.begin(), name.end());
    }

    const std::vector<SPlayerFile> m_files = {
        {kGlobalSave, [](DWORD n) { SetCgOpened(n); }, SaveGlobalSave, LoadGlobalSave},
        {kSettings, [](DWORD n) { g_SystemInf.SetVolume(0, n); }, SaveSystemInf, LoadSystemInf},
    };
    TestSupport::LogCapture m_log;
    TestSupport::CSaveFolder m_folder;
};

TEST_F(PlayerDataFileTest, ReplacesTheFileWholeAndPutsItOnTheDisk) {
    m_folder.Write("data.bin", "old contents");
    const std::u16string path = PathOf("data.bin");
    const auto before = Platform::FileSyncCounts();
    ASSERT_EQ(WritePlayerDataFile(path.c_str(),
                                  [](HANDLE file) {
                                      DWORD written = 0;
                                      return WriteFile(file, "new", 3, &written, nullptr) ? S_OK : E_FAIL;
                                  }),
              S_OK);
    EXPECT_EQ(m_folder.Read("data.bin"), "new");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"data.bin"});
    const auto after = Platform::FileSyncCounts();
    // The file's sync puts its bytes on the disk and the folder's sync the entry that now names
    // it, so at least one more of each is needed.
    EXPECT_GE(after.files, before.files + 1);
    EXPECT_GE(after.folders, before.folders + 1);

    // A writer that fails half-way leaves the old file and no temporary one.
    EXPECT_EQ(WritePlayerDataFile(path.c_str(),
                                  [](HANDLE file) {
                                      DWORD written = 0;
                                      // Some bytes are written before the failure, so there is a
                                      // partial file to clear away, and the writer's own code has
                                      // to come back unchanged.
                                      WriteFile(file, "half", 4, &written, nullptr);
                                      return E_SAVE_CORRUPT;
                                  }),
              E_SAVE_CORRUPT);
    EXPECT_EQ(m_folder.Read("data.bin"), "new");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"data.bin"});

    // A folder in the file's place is never replaced.
    const std::u16string folder = PathOf("folder");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The writer succeeds here, so the refusal comes from WritePlayerDataFile itself.
    EXPECT_EQ(WritePlayerDataFile(folder.c_str(), [](HANDLE) { return S_OK; }),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string>{"data.bin", "folder"}));
}

TEST_F(PlayerDataFileTest, FullDiskKeepsTheOldFileByteForByte) {
    std::vector<std::string> names;
    for (const SPlayerFile& f : m_files) {
        SCOPED_TRACE(f.name);
        f.change(1);
        ASSERT_EQ(f.save(), S_OK);
        // Collects the files saved so far, sorted for the comparison with the folder's list, so a
        // temporary file left over or an earlier file lost would both show.
        names.push_back(f.name);
        std::sort(names.begin(), names.end());
        const std::string old = m_folder.Read(f.name);
        f.change(2);
        // The number of bytes that can still be written before the disk counts as full. The last
        // value leaves one byte less than the old version needed, and it fails only because the
        // new version is no shorter.
        for (const size_t room : {size_t{0}, size_t{1}, size_t{13}, old.size() / 2, old.size() - 1}) {
            SCOPED_TRACE(room);
            Platform::FileFailWritesAfter(m_folder.Dir().File("SaveData").u16string().c_str(), room);
            EXPECT_EQ(f.save(), kDiskFull);
            Platform::FileResetTestHooks();
            EXPECT_EQ(m_folder.Read(f.name), old);
            EXPECT_EQ(m_folder.Names(), names);
        }
        // With room again the next version takes the old one's place.
        ASSERT_EQ(f.save(), S_OK);
        EXPECT_NE(m_folder.Read(f.name), old);
        EXPECT_EQ(f.load(), S_OK);
    }
    EXPECT_TRUE(m_log.HasRecord("SaveGlobalSave : hr=0x80070070"));
    EXPECT_TRUE(m_log.HasRecord("SaveSystemInf : hr=0x80070070"));
}

TEST_F(PlayerDataFileTest, LeftoverTemporaryFileIsIgnoredAndThenRemoved) {
    for (const SPlayerFile& f : m_files) {
        SCOPED_TRACE(f.name);
        const std::string temp = f.name + Platform::Utf16ToUtf8(PLAYER_DATA_TEMP_SUFFIX);
        // Only the cut-short version of a write that never ended: the file itself is missing.
        f.change(3);
        ASSERT_EQ(f.save(), S_OK);
        const std::string whole = m_folder.Read(f.name);
        m_folder.Write(temp, whole.substr(0, whole.size() / 2));
        // With only the temporary file left, the load has to report a missing file and not pick up
        // the half version.
        ASSERT_TRUE(DeleteFileW(PathOf(f.name).c_str()));
        EXPECT_EQ(f.load(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

        // Beside the file it disturbs nothing, and the next save takes it away.
        m_folder.Write(f.name, whole);
        // Twice as long as the real file, so a save that wrote over the leftover without emptying
        // it would leave x characters at the end.
        m_folder.Write(temp, std::string(whole.size() * 2, 'x'));
        EXPECT_EQ(f.load(), S_OK);
        // The state is still the one that whole was written from, so this save has to give the
        // same bytes.
        ASSERT_EQ(f.save(), S_OK);
        EXPECT_EQ(m_folder.Read(f.name), whole);
        EXPECT_FALSE(m_folder.Exists(temp));
    }
}

}  // namespace
