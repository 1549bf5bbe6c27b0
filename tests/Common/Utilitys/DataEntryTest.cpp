/*
 * Checks how a data entry is found: a loose file in the folder named after the archive is taken
 * before the entry in the archive, and names that would lead out of that folder are refused. The
 * fixture writes an archive and a registry file into a temporary folder and then loads the
 * settings, so the lookups use that folder as the data folder. The last test covers the choice
 * between the text and compiled forms of a definition file.
 */
#include "Common/Utilitys/DataEntry.h"

#include "Common/Initial/AppEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RegistryText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tools/lib/PavoWriter.h"

namespace {

using TestSupport::CTempDir;

// A data folder holding "gd.arc" with two entries.
class DataEntryTest : public ::testing::Test {
protected:
    DataEntryTest() {
        std::vector<Tools::SPavoInput> entries(2);
        entries[0].name = u"bg0001.vyk";
        entries[0].data = {'a', 'r', 'c'};
        entries[1].name = u"sys\\icon.png";
        entries[1].data = {'i', 'c', 'o', 'n'};
        EXPECT_TRUE(Tools::WritePavoArchive(m_dir.File("gd.arc").string(), entries, {}));
        // The data folder comes from the registry, as at start-up.
        const std::string folder = m_dir.Path().string() + "/";
        // The file must be written before ReadRegistrySettings reads it; the environment variable
        // set by m_registry already names its path.
        m_dir.Write("registry.reg", TestSupport::ProgramRegistryText(folder));
        EXPECT_TRUE(ReadRegistrySettings());
    }

    // Opens the entry and reads all of it.
    std::string Read(const WCHAR* entry, bool* fromArchive, HRESULT* result = nullptr) {
        CPartialFile window;
        const HRESULT hr = OpenDataEntry(&window, u"gd.arc", entry, fromArchive);
        if (result) *result = hr;
        if (FAILED(hr)) return "";
        LONGLONG size = 0;
        EXPECT_EQ(window.GetSize(&size), S_OK);
        std::string data(static_cast<size_t>(size), '\0');
        EXPECT_EQ(window.Read(data.data(), static_cast<DWORD>(size)), S_OK);
        return data;
    }

    TestSupport::LogCapture m_log;
    CTempDir m_dir;
    // Must stay below m_dir: members are initialised in order, and this one takes its path from
    // it.
    TestSupport::CScopedEnv m_registry{"TALVONEX_REGISTRY", m_dir.File("registry.reg").string()};
};

TEST_F(DataEntryTest, LooseFileWinsOverTheArchiveEntry) {
    bool fromArchive = false;
    EXPECT_EQ(Read(u"bg0001.vyk", &fromArchive), "arc");
    EXPECT_TRUE(fromArchive);

    // "gd/" is the archive's name without its extension, beside the archive itself.
    m_dir.Write("gd/bg0001.vyk", "loose");
    EXPECT_EQ(Read(u"bg0001.vyk", &fromArchive), "loose");
    EXPECT_FALSE(fromArchive);

    // The lookup is made anew on each open, so the archive entry comes back as soon as the loose
    // file is gone.
    std::filesystem::remove(m_dir.File("gd/bg0001.vyk"));
    EXPECT_EQ(Read(u"bg0001.vyk", &fromArchive), "arc");
    EXPECT_TRUE(fromArchive);
}

TEST_F(DataEntryTest, FolderNamedLikeTheEntryIsIgnoredAndSubFoldersWork) {
    std::filesystem::create_directories(m_dir.File("gd/bg0001.vyk"));
    bool fromArchive = false;
    EXPECT_EQ(Read(u"bg0001.vyk", &fromArchive), "arc");
    EXPECT_TRUE(fromArchive);

    // The backslash in the entry name becomes a sub-folder on disk.
    m_dir.Write("gd/sys/icon.png", "loose icon");
    EXPECT_EQ(Read(u"sys\\icon.png", &fromArchive), "loose icon");
    EXPECT_FALSE(fromArchive);

    CPartialFile window;
    EXPECT_EQ(OpenDataEntryByNumber(&window, u"gd.arc", 1, &fromArchive), S_OK);
    EXPECT_FALSE(fromArchive);  // the stored name finds the loose file too
}

TEST_F(DataEntryTest, NamesThatLeaveTheDataFolderAreRefused) {
    // This file exists exactly where "..\secret.txt" leads from the loose folder, so the error
    // comes from the name and not from a missing file.
    m_dir.Write("secret.txt", "secret");
    for (const char16_t* name :
         {u"..\\secret.txt", u"../secret.txt", u"/etc/passwd", u"C:\\x", u"a\\..\\..\\x"}) {
        HRESULT hr = S_OK;
        Read(name, nullptr, &hr);
        EXPECT_EQ(hr, E_INVALIDARG) << Platform::Utf16ToUtf8(name);
        EXPECT_EQ(DataEntryExists(u"gd.arc", name), E_INVALIDARG) << Platform::Utf16ToUtf8(name);
    }
}

TEST_F(DataEntryTest, StoredNamesThatNameNoFileInsideTheLooseFolderAreRefused) {
    std::vector<Tools::SPavoInput> entries(4);
    entries[0].name = u"ok.bin";
    entries[1].name = u"";  // would be the loose folder itself
    // The length is given because the constructor would otherwise stop at the leading NUL. Read as
    // a C string, this name is empty and would mean the folder, like the one above.
    entries[2].name = std::u16string(u"\0x", 2);
    entries[3].name = u"..\\secret.txt";
    ASSERT_TRUE(Tools::WritePavoArchive(m_dir.File("bad.arc").string(), entries, {}));
    const std::u16string folder = m_dir.U16() + u"/";
    WCHAR out[LOOSE_PATH_CAPACITY];
    // The valid entry shows that the archive can be read, so the failures that follow come from
    // the stored names alone.
    EXPECT_EQ(MakeLooseDataPathByNumber(out, folder.c_str(), u"bad.arc", LOOSE_PATH_CAPACITY, 0), S_OK);
    for (DWORD number = 1; number < 4; ++number) {
        EXPECT_EQ(MakeLooseDataPathByNumber(out, folder.c_str(), u"bad.arc", LOOSE_PATH_CAPACITY, number),
                  E_INVALIDARG)
            << number;
    }
}

TEST_F(DataEntryTest, ExistenceQueries) {
    // The archive lookup ignores case: the entry is stored as "bg0001.vyk".
    EXPECT_EQ(DataEntryExists(u"gd.arc", u"BG0001.vyk"), S_OK);
    EXPECT_EQ(DataEntryExists(u"gd.arc", u"none.vyk"), HR_ENTRY_NOT_FOUND);
    EXPECT_EQ(DataEntryExists(u"missing.arc", u"x"), HR_ENTRY_NOT_FOUND);  // not a file-not-found error
    m_dir.Write("gd/loose-only.txt", "x");
    // Starts as true, so the false below shows that the call wrote it.
    bool fromArchive = true;
    EXPECT_EQ(DataEntryExists(u"gd.arc", u"loose-only.txt", &fromArchive), S_OK);
    EXPECT_FALSE(fromArchive);

    HRESULT hr = S_OK;
    Read(u"none.vyk", nullptr, &hr);
    EXPECT_EQ(hr, MakeHr(0x8007049C));
    EXPECT_TRUE(m_log.HasRecord("file=\"gd.arc\", content=\"none.vyk\""));
}

TEST_F(DataEntryTest, LooseFilesOf256MiBAreRefused) {
    const auto path = m_dir.Write("gd/big.bin", "");
    // The limit itself is refused and one byte less is accepted. The archive has no entry of this
    // name, so the refusal ends in the same error as a missing entry.
    std::filesystem::resize_file(path, LOOSE_FILE_LIMIT);
    HRESULT hr = S_OK;
    Read(u"big.bin", nullptr, &hr);
    EXPECT_EQ(hr, MakeHr(0x8007049C));
    std::filesystem::resize_file(path, LOOSE_FILE_LIMIT - 1);
    CPartialFile window;
    EXPECT_EQ(OpenDataEntry(&window, u"gd.arc", u"big.bin"), S_OK);
}

TEST_F(DataEntryTest, DefinitionFilePrefersTheTextForm) {
    // The base path has no extension; the function adds ".dtax" or ".bin" to it and fails when
    // neither file exists.
    const std::u16string base = m_dir.U16() + u"/skin";
    WCHAR path[DEFINITION_PATH_CAPACITY];
    bool compiled = true;
    EXPECT_EQ(ResolveDefinitionFile(path, base.c_str(), &compiled), MakeHr(0x80070002));
    m_dir.Write("skin.bin", "compiled");
    EXPECT_EQ(ResolveDefinitionFile(path, base.c_str(), &compiled), S_OK);
    EXPECT_TRUE(compiled);
    // Both forms exist from here on, so the result shows which one is preferred.
    m_dir.Write("skin.dtax", "text");
    EXPECT_EQ(ResolveDefinitionFile(path, base.c_str(), &compiled), S_OK);
    EXPECT_FALSE(compiled);
    EXPECT_EQ(std::u16string(path), base + u".dtax");
}

}  // namespace
