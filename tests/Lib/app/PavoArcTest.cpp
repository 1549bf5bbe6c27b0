/*
 * Checks reading of Pavo archives: opening an entry by name or number, reading its data through
 * the returned handle, and the error for each kind of damage. Each test writes its archive with
 * the tool's writer into the log capture's folder, then opens it through the Pavo functions. An
 * open leaves the handle at the entry's first data byte, and the info structure gives the size to
 * read. Archives come in two kinds: the default one holds its data itself, while kind 1 keeps it
 * in numbered volume files beside it.
 */
#include "Lib/app/PavoArc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/LogCapture.h"
#include "tools/lib/PavoWriter.h"

namespace {

using Tools::SPavoInput;
using Tools::SPavoOptions;

std::vector<BYTE> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// The order is deliberately not alphabetical: an entry's number is its place in this list, so
// "bg0001.vyk" is number 2 although it would sort first.
std::vector<SPavoInput> ThreeEntries() {
    std::vector<SPavoInput> entries(3);
    entries[0].name = u"Script\\main.bin";
    entries[0].data = Bytes("main script");
    entries[0].userValue = 0x1234;
    entries[1].name = u"タルヴォレクス.var";
    entries[1].data = Bytes("vars");
    entries[2].name = u"bg0001.vyk";
    entries[2].data = Bytes("background");
    return entries;
}

class PavoArcTest : public ::testing::Test {
protected:
    // Files go beside the captured log, so they share that folder.
    std::string Path(const std::string& name) const {
        return (m_log.FilePath().parent_path() / name).string();
    }
    std::u16string Write(const std::vector<SPavoInput>& entries, const SPavoOptions& options = {},
                         const std::string& name = "test.arc") {
        EXPECT_TRUE(Tools::WritePavoArchive(Path(name), entries, options));
        return Platform::Utf8ToUtf16(Path(name));
    }
    // Opens by name and reads the whole entry through the handle.
    DWORD ReadEntry(const std::u16string& archive, const WCHAR* name, std::string& data,
                    SPavoEntryInfo* info = nullptr, bool findNumber = false) {
        HANDLE handle = nullptr;
        DWORD count = 0;
        SPavoEntryInfo local{};
        const DWORD e =
            PavoOpenEntry(&handle, archive.c_str(), name, &count, info ? info : &local, findNumber);
        if (e) return e;
        // The size is needed even when the caller wants no info, so the local structure stands in.
        const SPavoEntryInfo& got = info ? *info : local;
        data.assign(got.dataSize, '\0');
        DWORD read = 0;
        // No seek comes before this read: the open must already have placed the handle at the
        // data.
        EXPECT_TRUE(ReadFile(handle, data.data(), got.dataSize, &read, nullptr));
        EXPECT_EQ(read, got.dataSize);
        EXPECT_EQ(count, 3u);
        CloseHandle(handle);
        return e;
    }

    TestSupport::LogCapture m_log;
};

TEST_F(PavoArcTest, OpensEachEntryByNameIgnoringLatinCase) {
    const auto archive = Write(ThreeEntries());
    std::string data;
    SPavoEntryInfo info{};
    // Only the case of the Latin letters differs from the stored name; the number is filled in
    // because the last argument asks for it.
    EXPECT_EQ(ReadEntry(archive, u"script\\MAIN.BIN", data, &info, true), PAVO_OK);
    EXPECT_EQ(data, "main script");
    EXPECT_EQ(std::u16string(info.name), u"Script\\main.bin");
    EXPECT_EQ(info.entryNumber, 0u);
    EXPECT_EQ(info.userValue, 0x1234u);
    EXPECT_EQ(info.time.wYear, 2026);
    EXPECT_EQ(std::u16string(info.archivePath), archive);
    EXPECT_EQ(ReadEntry(archive, u"タルヴォレクス.VAR", data, &info, true), PAVO_OK);
    EXPECT_EQ(data, "vars");
    EXPECT_EQ(info.entryNumber, 1u);
    EXPECT_EQ(ReadEntry(archive, u"BG0001.vyk", data, &info), PAVO_OK);
    EXPECT_EQ(data, "background");
    EXPECT_EQ(info.entryNumber, PAVO_NO_NUMBER);  // not asked for

    EXPECT_EQ(ReadEntry(archive, u"missing.bin", data), PAVO_ERR_NOT_FOUND);
    EXPECT_EQ(PavoEntryExists(archive.c_str(), u"BG0001.VYK"), PAVO_OK);
    EXPECT_EQ(PavoEntryExists(archive.c_str(), u"bg0002.vyk"), PAVO_ERR_NOT_FOUND);
}

TEST_F(PavoArcTest, OpensByNumberUpToTheCount) {
    const auto archive = Write(ThreeEntries());
    HANDLE handle = nullptr;
    SPavoEntryInfo info{};
    EXPECT_EQ(PavoOpenEntryByNumber(&handle, archive.c_str(), 2, nullptr, &info), PAVO_OK);
    EXPECT_EQ(std::u16string(info.name), u"bg0001.vyk");
    EXPECT_EQ(info.entryNumber, 2u);
    CloseHandle(handle);
    // Numbers start at 0, so with three entries 2 is the last and 3 is already out of range.
    EXPECT_EQ(PavoOpenEntryByNumber(&handle, archive.c_str(), 3, nullptr, &info), PAVO_ERR_NUMBER);
    // Entry 0 exists, so it is the null pointers that are refused here.
    EXPECT_EQ(PavoOpenEntryByNumber(nullptr, archive.c_str(), 0, nullptr, nullptr), PAVO_ERR_ARGUMENT);
}

TEST_F(PavoArcTest, EmptyEntryLeavesTheHandleAtTheNextRecord) {
    auto entries = ThreeEntries();
    entries[0].data.clear();
    const auto archive = Write(entries);
    HANDLE handle = nullptr;
    SPavoEntryInfo info{};
    ASSERT_EQ(PavoOpenEntryByNumber(&handle, archive.c_str(), 0, nullptr, &info), PAVO_OK);
    EXPECT_EQ(info.dataSize, 0u);
    char tag[4];
    DWORD read = 0;
    // Nothing stops a read at the entry's end: with a size of 0 the first four bytes already
    // belong to the next record. Callers must therefore limit their reads to dataSize.
    EXPECT_TRUE(ReadFile(handle, tag, 4, &read, nullptr));
    EXPECT_EQ(std::string(tag, 4), "DATA");
    CloseHandle(handle);
}

TEST_F(PavoArcTest, BrokenArchivesGiveTheirErrorNumbers) {
    struct Case {
        const char* what;
        // A lambda without captures converts to this function pointer, so each row can set a
        // single fault on otherwise default options.
        void (*fault)(Tools::SPavoFaults&);
        DWORD error;
    } cases[] = {
        {"flipped name bit", [](auto& f) { f.flipNameBitOfEntry = 1; }, PAVO_ERR_CRC},
        {"zero entries", [](auto& f) { f.entryCount = 0; }, PAVO_ERR_FORMAT},
        {"version 1", [](auto& f) { f.version = 1; }, PAVO_ERR_VERSION},
        {"other magic", [](auto& f) { f.magic = "PAVX"; }, PAVO_ERR_NOT_ARCHIVE},
        {"name length 261", [](auto& f) { f.nameLength = 261; }, PAVO_ERR_FORMAT},
        {"data size 0x80000001", [](auto& f) { f.dataSize = 0x80000001u; }, PAVO_ERR_FORMAT},
        {"unknown storage kind", [](auto& f) { f.flags = 5; }, PAVO_ERR_FORMAT},
        {"header CRC swapped", [](auto& f) { f.swapHeaderCrc = true; }, PAVO_ERR_CRC},
        {"wrong name index tag", [](auto& f) { f.wrongNameIndexTag = true; }, PAVO_ERR_FORMAT},
    };
    for (const auto& c : cases) {
        SPavoOptions options;
        c.fault(options.faults);
        const auto archive = Write(ThreeEntries(), options);
        // The starting value is checked again after the call: a failed open must leave the
        // caller's handle untouched.
        HANDLE handle = INVALID_HANDLE_VALUE;
        // This is entry 1, the one whose stored name gets a flipped bit in the first row. That
        // must be reported as a CRC error, not as a name that is not found.
        std::u16string name = u"タルヴォレクス.var";
        EXPECT_EQ(PavoOpenEntry(&handle, archive.c_str(), name.c_str(), nullptr, nullptr, false), c.error)
            << c.what;
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE) << c.what;
    }
    EXPECT_EQ(PavoErrorToHr(PAVO_ERR_CRC), MakeHr(0x8007049C));
    EXPECT_EQ(PavoErrorToHr(PAVO_ERR_FORMAT), MakeHr(0x8007000D));
}

TEST_F(PavoArcTest, MissingArchiveGives22AndLogsItsPath) {
    const std::u16string path = Platform::Utf8ToUtf16(Path("none.arc"));
    HANDLE handle = nullptr;
    EXPECT_EQ(PavoOpenEntry(&handle, path.c_str(), u"x", nullptr, nullptr, false), PAVO_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(PavoErrorToHr(PAVO_ERR_FILE_NOT_FOUND), MakeHr(0x80070002));
    // The log line carries the HRESULT and the full path, so a missing file can be told from the
    // log alone.
    EXPECT_TRUE(m_log.HasRecord("error : hr=0x80070002, file=\"" + Path("none.arc") + "\""));
}

// Volume names are built from base, number and extension: with three digits, volume 1 is
// "data001.vol". How many volumes are written depends on the entries' volume fields.
SPavoOptions TwoVolumes() {
    SPavoOptions options;
    options.kind = 1;
    options.volumeBase = u"data";
    options.volumeExt = u"vol";
    options.digits = 3;
    return options;
}

TEST_F(PavoArcTest, KindOneReadsEntriesFromEachVolume) {
    auto entries = ThreeEntries();
    // Entries 0 and 2 share the first volume, so the last one is found only if its offset within
    // that volume is used.
    entries[0].volume = 1;
    entries[1].volume = 2;
    entries[2].volume = 1;
    const auto archive = Write(entries, TwoVolumes());
    std::string data;
    SPavoEntryInfo info{};
    EXPECT_EQ(ReadEntry(archive, u"Script\\main.bin", data, &info), PAVO_OK);
    EXPECT_EQ(data, "main script");
    // For kind 1 the path in the info is that of the volume holding the data, not of the archive
    // that was opened.
    EXPECT_EQ(Platform::Utf16ToUtf8(info.archivePath), Path("data001.vol"));
    EXPECT_EQ(ReadEntry(archive, u"タルヴォレクス.var", data, &info), PAVO_OK);
    EXPECT_EQ(data, "vars");
    EXPECT_EQ(Platform::Utf16ToUtf8(info.archivePath), Path("data002.vol"));
    EXPECT_EQ(ReadEntry(archive, u"bg0001.vyk", data), PAVO_OK);
    EXPECT_EQ(data, "background");

    // A data volume is no archive.
    HANDLE handle = nullptr;
    const auto volume = Platform::Utf8ToUtf16(Path("data001.vol"));
    EXPECT_EQ(PavoOpenEntry(&handle, volume.c_str(), u"bg0001.vyk", nullptr, nullptr, false),
              PAVO_ERR_NOT_ARCHIVE);
}

// Archives whose indexes and data run far past one read of the file, in both kinds: every entry
// is found by name and by number, its data read through the handle is its own, and a name between
// two stored ones is not found.
TEST_F(PavoArcTest, LargeArchivesOpenEveryEntryByNameAndNumber) {
    std::vector<SPavoInput> entries(300);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Only even numbers from 1000 to 1598 are used, which leaves gaps such as 1001 for the
        // failed lookup at the end.
        const std::string name = "folder\\entry" + std::to_string(1000 + 2 * i) + ".bin";
        entries[i].name = Platform::Utf8ToUtf16(name);
        // The filler length varies from 0 to 4995 and the name follows it, so no entry is empty
        // and no two are alike; entry 1 has 37 times 'b' before its name. Data read from a wrong
        // offset cannot match.
        entries[i].data = Bytes(std::string(i * 37 % 5000, static_cast<char>('a' + i % 26)) + name);
        // Odd and even entries alternate between volumes 1 and 2, which matters only in the kind 1
        // round.
        entries[i].volume = static_cast<WORD>(1 + i % 2);
    }
    // Both rounds write the same file name, so the second archive replaces the first; every handle
    // is closed before that.
    for (const SPavoOptions& options : {SPavoOptions{}, TwoVolumes()}) {
        SCOPED_TRACE(options.kind);
        const auto archive = Write(entries, options);
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string want(entries[i].data.begin(), entries[i].data.end());
            HANDLE handle = nullptr;
            DWORD count = 0;
            SPavoEntryInfo info{};
            ASSERT_EQ(PavoOpenEntry(&handle, archive.c_str(), entries[i].name.c_str(), &count, &info, true),
                      PAVO_OK)
                << i;
            EXPECT_EQ(count, entries.size());
            EXPECT_EQ(info.entryNumber, i);
            std::string data(info.dataSize, '\0');
            DWORD read = 0;
            EXPECT_TRUE(ReadFile(handle, data.data(), info.dataSize, &read, nullptr));
            EXPECT_EQ(data, want) << i;
            CloseHandle(handle);

            // The same entry is opened afresh by its number, and name and data must agree with
            // what the lookup by name gave.
            ASSERT_EQ(PavoOpenEntryByNumber(&handle, archive.c_str(), static_cast<DWORD>(i), nullptr, &info),
                      PAVO_OK)
                << i;
            EXPECT_EQ(std::u16string(info.name), entries[i].name);
            data.assign(info.dataSize, '\0');
            EXPECT_TRUE(ReadFile(handle, data.data(), info.dataSize, &read, nullptr));
            EXPECT_EQ(data, want) << i;
            CloseHandle(handle);
        }
        EXPECT_EQ(PavoEntryExists(archive.c_str(), u"folder\\entry1001.bin"), PAVO_ERR_NOT_FOUND);
    }
}

// Base and extension are stored in the archive and become part of a path, so they must be plain
// name parts. The rows try a parent folder, an absolute path, a drive prefix, a path that climbs
// out after going down, and embedded NULs. PAVO_ERR_FORMAT is expected for each, which tells a
// refused name from a volume that was looked for and not found.
TEST_F(PavoArcTest, VolumeNamesCannotLeaveTheArchiveFolder) {
    const struct {
        std::u16string base, ext;
    } cases[] = {
        {u"..\\data", u"vol"},
        {u"/tmp/data", u"vol"},
        {u"C:data", u"vol"},
        {u"sub\\..\\..\\data", u"vol"},
        // A NUL ends the name that is opened: "..\0" would open the parent folder.
        {std::u16string(u"..\0", 3), u"vol"},
        {u"data", std::u16string(u"\0/x", 3)},
    };
    for (const auto& [base, ext] : cases) {
        // Everything but the two name parts stays as in the working two-volume setup, so the
        // refusal can only come from them.
        auto options = TwoVolumes();
        options.volumeBase = base;
        options.volumeExt = ext;
        // The archive is written first; its volumes may have nowhere to go.
        Tools::WritePavoArchive(Path("test.arc"), ThreeEntries(), options);
        // The fixture's Write is not used because it expects the writer to succeed, which these
        // names may prevent.
        const auto archive = Platform::Utf8ToUtf16(Path("test.arc"));
        HANDLE handle = nullptr;
        EXPECT_EQ(PavoOpenEntry(&handle, archive.c_str(), u"bg0001.vyk", nullptr, nullptr, false),
                  PAVO_ERR_FORMAT)
            << Platform::Utf16ToUtf8(base) << "." << Platform::Utf16ToUtf8(ext);
    }
}

}  // namespace
