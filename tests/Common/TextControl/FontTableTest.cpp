/*
 * Builds the global g_FontTable from the system faces and the external fonts defined in
 * g_EudcDatabase, then asks GDI which face it really selects for an id. External font files are
 * checked against the digest in their definition, so the tests change, remove or swap files
 * between builds. The definition has to be loaded before BuildFontTable, which otherwise stops
 * after the four system fonts. Both globals are emptied around each test.
 */
#include "Common/TextControl/FontTable.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Lib/user/compiler/EudcDatabase.h"
#include "Platform/win/CodePage.h"
#include "tests/support/EudcKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Returned by CheckFontFileDigest on a mismatch and passed on by BuildFontTable.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

// The global table and external characters, emptied around each test; the data folder is a
// temporary one.
class FontTableTest : public ::testing::Test {
protected:
    FontTableTest() { Reset(); }
    ~FontTableTest() override { Reset(); }

    static void Reset() {
        ReleaseFontTable();
        g_EudcDatabase.Clear();
    }

    std::u16string Folder() const { return m_dir.U16() + u"/"; }
    HRESULT LoadDefinition() { return g_EudcDatabase.LoadFile((m_dir.U16() + u"/eudd.dtax").c_str(), false); }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
};

SFontEntry Entry(DWORD id, const std::u16string& face, const std::u16string& file = u"") {
    SFontEntry entry{id, {}, {}, SHIFTJIS_CHARSET, FIXED_PITCH};
    // The arrays start zeroed and at most one character less than their size is copied, so a
    // terminator remains; longer names are cut.
    face.copy(entry.face, LF_FACESIZE - 1);
    file.copy(entry.file, FONT_PATH_CHARS - 1);
    return entry;
}

// The face the system gives a font of the table.
std::u16string FaceOf(DWORD id, bool vertical = false) {
    // Reads the face back from a device context instead of the table, because GDI may silently
    // substitute another font for the one requested.
    HFONT font = CreateFontById(id, 16, vertical, 0);
    if (!font) return u"(none)";
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    WCHAR face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    // A font must not be deleted while it is selected into a device context, so the previous one
    // goes back first.
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return face;
}

TEST_F(FontTableTest, TheSystemFacesAloneWithoutExternalFonts) {
    ASSERT_EQ(BuildFontTable(Folder().c_str()), S_OK);
    EXPECT_EQ(g_FontTable.GetCount(), 4u);
    for (DWORD id = 0; id < 4; ++id)
        EXPECT_EQ(Platform::Utf16ToUtf8(FaceOf(id)), Platform::Utf16ToUtf8(g_FontTable.Find(id)->face)) << id;
    EXPECT_EQ(Platform::Utf16ToUtf8(FaceOf(1)), "ＭＳ Ｐゴシック");
    EXPECT_EQ(Platform::Utf16ToUtf8(FaceOf(1, true)), "@ＭＳ Ｐゴシック");
    // The list ends at the first external font that nothing defines.
    EXPECT_EQ(g_FontTable.Find(EUDC_SINGLE_BYTE_FONT_ID), nullptr);
    EXPECT_TRUE(m_log.HasRecord("external font not defined : id=0x01000000"));
}

TEST_F(FontTableTest, AdditionsAreCheckedByIdAndFace) {
    const SFontEntry gothic = Entry(0, u"ＭＳ ゴシック");
    EXPECT_EQ(g_FontTable.AddFont(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(g_FontTable.AddFont(&gothic, nullptr), S_OK);
    const SFontEntry again = Entry(0, u"ＭＳ 明朝");
    // A taken id is refused even with another face, and the first entry stays as it was.
    EXPECT_EQ(g_FontTable.AddFont(&again, nullptr), E_FONT_ID_TAKEN);
    EXPECT_EQ(Platform::Utf16ToUtf8(g_FontTable.Find(0)->face), "ＭＳ ゴシック");
    const SFontEntry invalid = Entry(FONT_ID_LIMIT, u"ＭＳ ゴシック");
    EXPECT_EQ(g_FontTable.AddFont(&invalid, nullptr), E_INVALIDARG);
    // A system face the system replaces is kept, with a warning.
    const SFontEntry substituted = Entry(5, u"Talvonex No Such Face");
    EXPECT_EQ(g_FontTable.AddFont(&substituted, nullptr), S_OK);
    EXPECT_TRUE(m_log.HasRecord("標準フォントは代替フォントを使用します。"));
    // Only ids 0 and 5 were added; the refused calls left nothing behind.
    EXPECT_EQ(g_FontTable.GetCount(), 2u);

    // Faces of up to 30 characters have a vertical form; longer ones none.
    const std::u16string thirty(30, u'F'), thirtyOne(31, u'F');
    // The vertical form puts '@' before the name. 30 characters, the '@' and the terminator fill
    // the 32 of LF_FACESIZE exactly; 31 would need 33.
    const SFontEntry fits = Entry(6, thirty), tooLong = Entry(7, thirtyOne);
    ASSERT_EQ(g_FontTable.AddFont(&fits, nullptr), S_OK);
    ASSERT_EQ(g_FontTable.AddFont(&tooLong, nullptr), S_OK);
    HFONT font = CreateFontById(6, 16, true, 0);
    EXPECT_NE(font, nullptr);
    DeleteObject(font);
    // The entry itself was accepted above; only its vertical form cannot be created.
    EXPECT_EQ(CreateFontById(7, 16, true, 0), nullptr);
    EXPECT_TRUE(m_log.HasRecord("font create failed : face=0x00000007, v=yes"));
    EXPECT_EQ(CreateFontById(0x99, 16, false, 0), nullptr);
    EXPECT_TRUE(m_log.HasRecord("not found : face=0x00000099"));
}

TEST_F(FontTableTest, PrivateFontsAreRegisteredOnlyWithTheirDigest) {
    TestSupport::WriteGaijiData(m_dir.Path());
    ASSERT_EQ(LoadDefinition(), S_OK);
    ASSERT_EQ(BuildFontTable(Folder().c_str()), S_OK);
    // Four system fonts and one external font of each width.
    EXPECT_EQ(g_FontTable.GetCount(), 6u);
    // Found by name: the family names in the files.
    EXPECT_EQ(Platform::Utf16ToUtf8(FaceOf(EUDC_SINGLE_BYTE_FONT_ID)), "TalvonexGaijiS0");
    EXPECT_EQ(Platform::Utf16ToUtf8(FaceOf(EUDC_DOUBLE_BYTE_FONT_ID)), "TalvonexGaijiD0");
    ReleaseFontTable();
    EXPECT_EQ(g_FontTable.GetCount(), 0u);
    // Unregistered: the face is no longer the file's.
    const SFontEntry system = Entry(0, u"TalvonexGaijiS0");
    // Asks for the same name as a plain system font, which GDI can no longer find once the release
    // has unregistered the file.
    ASSERT_EQ(g_FontTable.AddFont(&system, nullptr), S_OK);
    EXPECT_NE(Platform::Utf16ToUtf8(FaceOf(0)), "TalvonexGaijiS0");
    ReleaseFontTable();

    // One byte changed in the last, short piece of the file: refused, the table not built further.
    const auto file = m_dir.File("gaiji_d0.ttf");
    // Makes sure the file ends in a short piece, so that the byte changed below lies there.
    ASSERT_NE(std::filesystem::file_size(file) % 1024, 0u);
    {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekg(-1, std::ios::end);
        const char last = static_cast<char>(f.get());
        // The read moved past the last byte, and a stream needs a seek between reading and
        // writing. Flipping the lowest bit then guarantees a different value, and the end of the
        // block closes the file before the build reads it.
        f.seekp(-1, std::ios::end);
        f.put(static_cast<char>(last ^ 1));
    }
    EXPECT_EQ(BuildFontTable(Folder().c_str()), kCorrupt);
    EXPECT_TRUE(m_log.HasRecord("フォントの登録に失敗 : id=0x02000000"));
    EXPECT_EQ(g_FontTable.Find(EUDC_DOUBLE_BYTE_FONT_ID), nullptr);
    // The single-byte font was registered before the double-byte one failed, and it stays usable.
    EXPECT_NE(Platform::Utf16ToUtf8(FaceOf(EUDC_SINGLE_BYTE_FONT_ID)), "(none)");

    // A missing file is its error.
    std::filesystem::remove(file);
    EXPECT_EQ(BuildFontTable(Folder().c_str()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

    // A file with the right digest but another face: left out, the others still registered.
    TestSupport::WriteGaijiFont(m_dir.Path(), true);
    // Both names now hold the same file and both definitions its digest, so the digest check
    // passes twice. The family name inside fits only the double-byte font, so only the single-byte
    // one is left out.
    std::filesystem::copy_file(file, m_dir.File("gaiji_s0.ttf"),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string digest = TestSupport::Md5Hex(file);
    ASSERT_TRUE(TestSupport::WriteDefinition(
        m_dir.File("eudd.dtax"), "ExternalSingleByteFont 0 \"" + digest +
                                     "\" { }\nExternalDoubleByteFont 0 \"" + digest + "\" { }\n"));
    // The digests changed with the files, so the definition is loaded again before the build.
    ASSERT_EQ(LoadDefinition(), S_OK);
    EXPECT_EQ(BuildFontTable(Folder().c_str()), E_FONT_TABLE_PARTIAL);
    EXPECT_TRUE(m_log.HasRecord("異なるフォントが選択されました"));
    EXPECT_EQ(g_FontTable.Find(EUDC_SINGLE_BYTE_FONT_ID), nullptr);
    EXPECT_NE(g_FontTable.Find(EUDC_DOUBLE_BYTE_FONT_ID), nullptr);
}

TEST_F(FontTableTest, DigestsAreOfTheWholeFile) {
    BYTE digest[MD5_DIGEST_SIZE] = {};
    EXPECT_EQ(CheckFontFileDigest(nullptr, digest), E_INVALIDARG);
    // 1500 bytes: one whole piece and a short one.
    const std::string bytes(1500, 'x');
    const auto path = m_dir.Write("data.bin", bytes);
    ASSERT_EQ(MD5FromHex(digest, Platform::Utf8ToUtf16(TestSupport::Md5Hex(path)).c_str()), S_OK);
    const std::u16string file = Platform::Utf8ToUtf16(path.string());
    EXPECT_EQ(CheckFontFileDigest(file.c_str(), nullptr), E_INVALIDARG);
    EXPECT_EQ(CheckFontFileDigest(file.c_str(), digest), S_OK);
    // Same length, with only the last byte different: a check that skipped the short piece would
    // miss it.
    m_dir.Write("data.bin", bytes.substr(0, 1499) + "y");
    EXPECT_EQ(CheckFontFileDigest(file.c_str(), digest), kCorrupt);
    // Cut to exactly one whole piece, so the missing 476 bytes have to show in the digest.
    m_dir.Write("data.bin", bytes.substr(0, 1024));
    EXPECT_EQ(CheckFontFileDigest(file.c_str(), digest), kCorrupt);
}

}  // namespace
