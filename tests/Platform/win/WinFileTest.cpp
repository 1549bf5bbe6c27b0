#include "Platform/win/WinFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>

#include "Platform/win/FileCallHold.h"
#include "Platform/win/FileTestHooks.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::CTempDir;

class WinFileTest : public ::testing::Test {
protected:
    std::u16string At(std::u16string_view relative) const {
        return m_root.U16() + u"/" + std::u16string(relative);
    }

    HANDLE Open(std::u16string_view relative, DWORD access, DWORD creation) const {
        return CreateFileW(At(relative).c_str(), access, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }

    std::string ReadAll(HANDLE file, DWORD max = 256) const {
        std::string data(max, '\0');
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(file, data.data(), max, &read, nullptr));
        data.resize(read);
        return data;
    }

    CTempDir m_root;
};

TEST_F(WinFileTest, MissingFileAndMissingFolderAreToldApart) {
    m_root.Write("data/present.txt", "x");
    const struct {
        const char16_t* path;
        DWORD error;
    } cases[] = {
        {u"data/missing.txt", ERROR_FILE_NOT_FOUND},
        {u"DATA\\missing.txt", ERROR_FILE_NOT_FOUND},  // the folder is found ignoring case
        {u"nofolder/missing.txt", ERROR_PATH_NOT_FOUND},
        {u"data/nofolder/deeper/missing.txt", ERROR_PATH_NOT_FOUND},
        {u"data/present.txt/inside", ERROR_PATH_NOT_FOUND},  // a file on the way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        SetLastError(0);
        EXPECT_EQ(Open(c.path, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(At(c.path).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(DeleteFileW(At(u"data/missing.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(WinFileTest, PathsAreFoundIgnoringCaseAndBackslashes) {
    m_root.Write("data/gd.arc", "archive");
    const HANDLE file = Open(u"DATA\\Gd.ARC", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(file), "archive");
    EXPECT_TRUE(CloseHandle(file));

    // A new file goes into the folder found, under the name as given.
    const HANDLE created = Open(u"Data\\New.TXT", GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(created));
    EXPECT_TRUE(std::filesystem::exists(m_root.File("data/New.TXT")));
    EXPECT_EQ(Platform::NativePath(At(u"DATA\\new.txt").c_str()), m_root.File("data/New.TXT").string());

    // Of several names that differ in case, the exact one wins, else the first in byte order.
    m_root.Write("pick/ab.txt", "lower");
    m_root.Write("pick/AB.txt", "upper");
    m_root.Write("pick/aB.txt", "mixed");
    EXPECT_EQ(Platform::NativePath(At(u"pick/aB.txt").c_str()), m_root.File("pick/aB.txt").string());
    EXPECT_EQ(Platform::NativePath(At(u"PICK/Ab.txt").c_str()), m_root.File("pick/AB.txt").string());
}

TEST_F(WinFileTest, CreationKindsFollowWindows) {
    const struct {
        DWORD creation;
        bool exists;
        bool opens;
        DWORD error;
        std::string contentAfter;  // "" with exists false: no file
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {0, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "creation " << c.creation << (c.exists ? " existing" : " missing"));
        std::filesystem::remove(m_root.File("f.bin"));
        if (c.exists) m_root.Write("f.bin", "old");
        SetLastError(12345);
        const HANDLE file = Open(u"f.bin", GENERIC_READ | GENERIC_WRITE, c.creation);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(file));
        }
        EXPECT_EQ(std::filesystem::exists(m_root.File("f.bin")), c.exists || c.opens);
        EXPECT_EQ(m_root.Read("f.bin"), c.contentAfter);
    }
}

TEST_F(WinFileTest, FoldersCannotBeOpenedAsFiles) {
    std::filesystem::create_directories(m_root.File("dir"));
    for (const DWORD access : {GENERIC_READ, GENERIC_READ | GENERIC_WRITE}) {
        SetLastError(0);
        EXPECT_EQ(Open(u"dir", access, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    EXPECT_FALSE(DeleteFileW(At(u"dir").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(WinFileTest, ReadAtEndSucceedsWithFewerBytes) {
    m_root.Write("ten.bin", "0123456789");
    const HANDLE file = Open(u"ten.bin", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[16];
    DWORD read = 99;
    EXPECT_TRUE(ReadFile(file, buffer, 4, &read, nullptr));
    EXPECT_EQ(read, 4u);
    EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(read, 0u);
    // Writing through a handle opened for reading only is refused.
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(SetEndOfFile(file));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(WinFileTest, DuplicatedHandlesShareThePosition) {
    m_root.Write("shared.bin", "abcdefgh");
    const HANDLE file = Open(u"shared.bin", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, TRUE,
                                DUPLICATE_SAME_ACCESS));
    ASSERT_NE(copy, file);
    char c = 0;
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, &c, 1, &read, nullptr));
    EXPECT_EQ(c, 'a');
    EXPECT_TRUE(ReadFile(copy, &c, 1, &read, nullptr));
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(SetFilePointer(copy, 5, nullptr, FILE_BEGIN), 5u);
    // The copy outlives the original and still moves with it.
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(ReadFile(copy, &c, 1, &read, nullptr));
    EXPECT_EQ(c, 'f');
    EXPECT_TRUE(CloseHandle(copy));
}

TEST_F(WinFileTest, ClosedAndMadeUpHandlesAreInvalid) {
    m_root.Write("a.bin", "a");
    const HANDLE file = Open(u"a.bin", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    const HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x12345678));
    for (const HANDLE handle : {file, bogus, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
        char c;
        DWORD n = 0;
        SetLastError(0);
        EXPECT_FALSE(ReadFile(handle, &c, 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(GetFileSize(handle, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        if (handle != INVALID_HANDLE_VALUE) {  // the process pseudo-handle: closing it does nothing
            SetLastError(0);
            EXPECT_FALSE(CloseHandle(handle));
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        }
        HANDLE copy = nullptr;
        EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                                     DUPLICATE_SAME_ACCESS));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST_F(WinFileTest, FilePointerSizeAndEnd) {
    const HANDLE file = Open(u"p.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);

    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(file, -7, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 6u);  // a refused move leaves it
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // 64-bit positions through the high part; past the end is allowed.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file, 0x10, &high, FILE_BEGIN), 0x10u);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    LARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    EXPECT_TRUE(SetFilePointerEx(file, zero, &position, FILE_CURRENT));
    EXPECT_EQ(position.QuadPart, 0x100000010LL);
    // Without a high part the new position must fit in 32 bits.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    high = -1;
    EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

    LARGE_INTEGER four{};
    four.QuadPart = 4;
    EXPECT_TRUE(SetFilePointerEx(file, four, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    DWORD sizeHigh = 99;
    EXPECT_EQ(GetFileSize(file, &sizeHigh), 4u);
    EXPECT_EQ(sizeHigh, 0u);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 4);
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(m_root.Read("p.bin"), "0123");
}

TEST_F(WinFileTest, FoldersAttributesAndMoves) {
    EXPECT_TRUE(CreateDirectoryW(At(u"saves").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(At(u"SAVES").c_str(), nullptr));  // found ignoring case
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(At(u"none\\saves").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(At(u"Saves").c_str()), FILE_ATTRIBUTE_DIRECTORY);

    const auto file = m_root.Write("saves/slot.dat", "1");
    EXPECT_EQ(GetFileAttributesW(At(u"saves\\slot.dat").c_str()), FILE_ATTRIBUTE_NORMAL);
    ::chmod(file.c_str(), 0444);
    EXPECT_EQ(GetFileAttributesW(At(u"saves\\slot.dat").c_str()), FILE_ATTRIBUTE_READONLY);
    ::chmod(file.c_str(), 0644);

    EXPECT_FALSE(RemoveDirectoryW(At(u"saves").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);

    m_root.Write("saves/other.dat", "2");
    EXPECT_FALSE(MoveFileW(At(u"saves/other.dat").c_str(), At(u"saves/slot.dat").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(MoveFileW(At(u"saves/gone.dat").c_str(), At(u"saves/new.dat").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileW(At(u"saves/other.dat").c_str(), At(u"none/new.dat").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(MoveFileW(At(u"SAVES\\other.dat").c_str(), At(u"saves\\moved.dat").c_str()));
    EXPECT_EQ(m_root.Read("saves/moved.dat"), "2");
    EXPECT_EQ(m_root.Read("saves/slot.dat"), "1");

    EXPECT_TRUE(DeleteFileW(At(u"saves\\Slot.dat").c_str()));
    EXPECT_TRUE(DeleteFileW(At(u"saves\\moved.dat").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(At(u"saves").c_str()));
    EXPECT_FALSE(std::filesystem::exists(m_root.File("saves")));
}

TEST_F(WinFileTest, MoveFileExReplacesOnlyWhenAskedAndSyncsTheFolder) {
    m_root.Write("saves/slot.dat", "old");
    m_root.Write("saves/slot.new", "new");
    m_root.Write("saves/folder/inside", "");
    const std::u16string from = At(u"saves/slot.new");
    const struct {
        const char* name;
        const char16_t* target;
        DWORD flags;
        DWORD error;
    } refused[] = {
        {"existing target", u"saves/slot.dat", 0, ERROR_ALREADY_EXISTS},
        {"folder in the way", u"saves/folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"copy allowed", u"saves/slot.dat", MOVEFILE_REPLACE_EXISTING | 0x2, ERROR_INVALID_PARAMETER},
        {"missing folder", u"none/slot.dat", MOVEFILE_REPLACE_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(MoveFileExW(from.c_str(), At(c.target).c_str(), c.flags));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(m_root.Read("saves/slot.new"), "new");
    }
    EXPECT_EQ(m_root.Read("saves/slot.dat"), "old");

    // A reader that opened the old file keeps reading it whole.
    const HANDLE reader = Open(u"saves/slot.dat", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const auto before = Platform::FileSyncCounts();
    EXPECT_TRUE(MoveFileExW(from.c_str(), At(u"SAVES\\Slot.dat").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Platform::FileSyncCounts().folders, before.folders + 1);
    EXPECT_EQ(m_root.Read("saves/slot.dat"), "new");
    EXPECT_FALSE(std::filesystem::exists(m_root.File("saves/slot.new")));
    EXPECT_FALSE(std::filesystem::exists(m_root.File("saves/Slot.dat")));  // the existing name is kept
    EXPECT_EQ(ReadAll(reader), "old");
    EXPECT_TRUE(CloseHandle(reader));

    // Across folders both are synced.
    m_root.Write("other/slot.new", "newer");
    EXPECT_TRUE(MoveFileExW(At(u"other/slot.new").c_str(), At(u"saves/slot.dat").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Platform::FileSyncCounts().folders, before.folders + 3);
    EXPECT_EQ(m_root.Read("saves/slot.dat"), "newer");
}

TEST_F(WinFileTest, FullDiskWritesWhatFitsThenFails) {
    struct SReset {
        ~SReset() { Platform::FileResetTestHooks(); }
    } reset;
    m_root.Write("full/.keep", "");
    Platform::FileFailWritesAfter(At(u"FULL").c_str(), 10);
    const HANDLE file = Open(u"full/a.bin", GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE other = Open(u"fullness.bin", GENERIC_WRITE, CREATE_ALWAYS);  // not in the folder
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DWORD written = 99;
    EXPECT_TRUE(WriteFile(file, "012345", 6, &written, nullptr));
    EXPECT_EQ(written, 6u);
    EXPECT_FALSE(WriteFile(file, "6789abcd", 8, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 4u);
    EXPECT_FALSE(WriteFile(file, "e", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(WriteFile(other, "0123456789abcdef", 16, &written, nullptr));

    const auto before = Platform::FileSyncCounts();
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_EQ(Platform::FileSyncCounts().files, before.files + 1);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(CloseHandle(other));
    EXPECT_EQ(m_root.Read("full/a.bin"), "0123456789");

    Platform::FileResetTestHooks();
    const HANDLE again = Open(u"full/a.bin", GENERIC_WRITE, OPEN_EXISTING);
    EXPECT_TRUE(WriteFile(again, "AB", 2, &written, nullptr));
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_EQ(m_root.Read("full/a.bin"), "AB23456789");
}

}  // namespace

namespace {

// One run of file calls, its answers and the bytes read written down as text.
std::string RunFileCalls(HANDLE file) {
    std::string log;
    const auto note = [&](const char* what, long long value) { log += std::string(what) + "=" + std::to_string(value) + ";"; };
    DWORD done = 0;
    char buffer[32] = {};
    note("w", WriteFile(file, "abcdefgh", 8, &done, nullptr));
    note("n", done);
    note("p", SetFilePointer(file, 2, nullptr, FILE_BEGIN));
    note("r", ReadFile(file, buffer, 4, &done, nullptr));
    log += std::string(buffer, done) + ";";
    note("p", SetFilePointer(file, -1, nullptr, FILE_END));
    note("r", ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    log += std::string(buffer, done) + ";";
    // Past the end: the gap reads as zeros.
    note("p", SetFilePointer(file, 3, nullptr, FILE_CURRENT));
    note("w", WriteFile(file, "Z", 1, &done, nullptr));
    note("size", GetFileSize(file, nullptr));
    note("at", ReadFileAt(file, buffer, 16, &done, 6));
    log += std::string(buffer, done) + ";";
    note("p", SetFilePointer(file, 5, nullptr, FILE_BEGIN));
    note("cut", SetEndOfFile(file));
    LARGE_INTEGER size{};
    note("sizeEx", GetFileSizeEx(file, &size) ? size.QuadPart : -1);
    note("before start", SetFilePointer(file, -9, nullptr, FILE_CURRENT) == INVALID_SET_FILE_POINTER);
    note("error", GetLastError());
    note("flush", FlushFileBuffers(file));
    return log;
}

}  // namespace

TEST_F(WinFileTest, MemoryFileAnswersAsADiskFile) {
    const HANDLE disk = Open(u"calls.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(disk, INVALID_HANDLE_VALUE);
    const HANDLE memory = Platform::CreateMemoryFile();
    ASSERT_NE(memory, INVALID_HANDLE_VALUE);
    const std::string expected = RunFileCalls(disk);
    EXPECT_EQ(RunFileCalls(memory), expected);
    EXPECT_NE(expected.find(std::string("gh\0\0\0Z", 6)), std::string::npos) << expected;
    ASSERT_NE(Platform::MemoryFileBytes(memory), nullptr);
    EXPECT_EQ(*Platform::MemoryFileBytes(memory), "abcde");
    EXPECT_EQ(Platform::MemoryFileBytes(disk), nullptr);

    // A duplicate shares the position; the bytes outlive the first handle.
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), memory, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(SetFilePointer(memory, 3, nullptr, FILE_BEGIN), 3u);
    EXPECT_TRUE(CloseHandle(memory));
    EXPECT_EQ(ReadAll(copy), "de");
    EXPECT_TRUE(CloseHandle(copy));
    EXPECT_TRUE(CloseHandle(disk));

    const HANDLE filled = Platform::CreateMemoryFile("given");
    EXPECT_EQ(ReadAll(filled), "given");
    EXPECT_TRUE(CloseHandle(filled));
}

// A hold spares its calls the handle table, never a close: the held handle closed here, or on
// another thread before the call, answers ERROR_INVALID_HANDLE while the hold stands, and a
// nested hold gives the outer one back.
TEST_F(WinFileTest, AHeldFileStillAnswersItsClose) {
    auto refused = [](HANDLE file) {
        char byte = 0;
        DWORD read = 1;
        SetLastError(0);
        return !ReadFile(file, &byte, 1, &read, nullptr) && read == 0 && GetLastError() == ERROR_INVALID_HANDLE;
    };
    const HANDLE held = Platform::CreateMemoryFile("held bytes");
    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), held, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    {
        const Platform::CFileCallHold hold(held);
        EXPECT_TRUE(CloseHandle(Platform::CreateMemoryFile("other")));
        EXPECT_EQ(ReadAll(held, 4), "held") << "another handle's close leaves it";
        {
            const Platform::CFileCallHold inner(copy);
            EXPECT_EQ(ReadAll(copy, 1), " ") << "one position with its duplicate";
            EXPECT_TRUE(CloseHandle(copy));
            EXPECT_TRUE(refused(copy));
        }
        EXPECT_EQ(ReadAll(held, 5), "bytes");
        std::thread([held] { EXPECT_TRUE(CloseHandle(held)); }).join();
        EXPECT_TRUE(refused(held));
        EXPECT_EQ(SetFilePointer(held, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    }
    const Platform::CFileCallHold closed(held);
    EXPECT_TRUE(refused(held));
}
