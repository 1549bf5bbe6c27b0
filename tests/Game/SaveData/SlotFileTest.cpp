// Slot files written with the game's own save data.
#include "Common/SaveControl/LocalSaveFile.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/SaveRecord/SaveDataChunk.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Platform/win/CodePage.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::GetAt;

// Game data, surfaces and one slot file on disk, with m_data as the save data and m_header as the
// head of each slot written.
class SlotFileTest : public ::testing::Test {
protected:
    SlotFileTest() {
        m_world.WriteCast();
        EXPECT_EQ(m_world.Boot(), S_OK);
        g_LocalVariableNames.Clear();
        EXPECT_EQ(g_LocalVariableNames.Add(u"lCount", 499), S_OK);
        EXPECT_EQ(m_data.Init(), S_OK);
        m_header.playTime = 123456789;
        m_header.sceneKind = 2;
        m_header.colourClass = 0x1234;
        // 36 characters are filled in, twice the 18 that come back from a slot's head.
        for (int i = 0; i < 36; ++i)
            m_header.title[i] = static_cast<WCHAR>(u'ア' + i);
        // copy writes no terminator; the header is zeroed at its declaration, which supplies it.
        std::u16string(u"メモ").copy(m_header.comment, 2);
    }
    ~SlotFileTest() override {
        m_data.Release();
        g_LocalVariableNames.Clear();
    }

    std::string Save(CSurface* thumbnail = nullptr) {
        CRWFile file(m_file.OpenWrite());
        EXPECT_EQ(WriteLocalSave(&file, &m_header, thumbnail, &m_data), S_OK);
        m_file.Close();
        return m_file.Bytes();
    }
    std::u16string Path() const { return Platform::Utf8ToUtf16(m_file.Path().string()); }

    TestSupport::LogCapture m_log;
    TestSupport::CGameDataWorld m_world;
    TestSupport::CGfxTestGraphics m_graphics{{.target = &g_Graphics}};
    TestSupport::CScratchFile m_file{m_world.File("Talvonex005.bin")};
    CLocalSaveData m_data;
    SLocalSaveHeader m_header{};
};

TEST_F(SlotFileTest, HeadThumbnailAndBodySitWhereTheHeaderSays) {
    const std::string bytes = Save();
    const DWORD n = GetAt<DWORD>(bytes, SLOT_THUMBNAIL_OFFSET);
    // With n the thumbnail's length, the DWORD at 24 points to 173 + n, and the DWORD there points
    // on to 179 + n, where the save data start. For n = 1000 that is 1173 and then 1179.
    EXPECT_EQ(GetAt<DWORD>(bytes, 24), 173 + n);
    EXPECT_EQ(GetAt<DWORD>(bytes, 173 + n), 179 + n);
    EXPECT_EQ(bytes.substr(179 + n, 4), "LSD_");

    SLocalSaveHeader back{};
    const HANDLE file = m_file.OpenRead();
    ASSERT_EQ(ReadLocalSaveHeader(file, &back, false, nullptr, nullptr), S_OK);
    ULONGLONG position = 0;
    // Taken before the file is closed: the header read has to leave the file at the thumbnail
    // block, so that a caller can go on from there.
    ASSERT_EQ(GetFilePosition(file, &position), S_OK);
    m_file.Close();
    EXPECT_EQ(position, SLOT_THUMBNAIL_OFFSET);
    EXPECT_EQ(std::u16string(back.title), std::u16string(m_header.title).substr(0, 18));
    EXPECT_EQ(std::u16string(back.comment), u"メモ");
    EXPECT_EQ(back.playTime, 123456789u);
    EXPECT_EQ(back.colourClass, 0x1234);
    // The fixture leaves formatVersion at 0, so the writer must have supplied it.
    EXPECT_EQ(back.formatVersion, SLOT_FORMAT_VERSION);
}

TEST_F(SlotFileTest, ASavedGameLoadsIntoAFreshOneEqualToIt) {
    m_data.GetCurrent().GetVariables().GetValues()[499] = 77;
    ASSERT_EQ(m_data.GetSet().GetThumbnail()->FillArgb(0xFF102030), S_OK);
    Save();
    EXPECT_EQ(VerifyLocalSaveDigest(Path().c_str()), S_OK);
    CLocalSaveData fresh;
    ASSERT_EQ(fresh.Init(), S_OK);
    SLocalSaveHeader header{};
    ASSERT_EQ(ReadLocalSaveFile(Path().c_str(), &header, nullptr, &fresh), S_OK);
    EXPECT_EQ(fresh.GetCurrent().GetVariables().GetValues()[499], 77u);
    CLocalSaveData verified;
    ASSERT_EQ(verified.Init(), S_OK);
    ASSERT_EQ(ReadVerifiedLocalSaveFile(Path().c_str(), &header, nullptr, &verified), S_OK);
    EXPECT_EQ(verified.GetCurrent().GetVariables().GetValues()[499], 77u);
    verified.Release();

    // Both objects are written without a slot head into files of their own, since m_file holds the
    // slot, and must give the same bytes.
    TestSupport::CScratchFile a(m_world.File("a.bin")), b(m_world.File("b.bin"));
    CRWFile fa(a.OpenWrite()), fb(b.OpenWrite());
    ASSERT_EQ(m_data.Write(&fa), S_OK);
    ASSERT_EQ(fresh.Write(&fb), S_OK);
    a.Close();
    b.Close();
    EXPECT_EQ(a.Bytes(), b.Bytes());
    fresh.Release();
}

TEST_F(SlotFileTest, DigestAndFormatChecks) {
    m_data.GetCurrent().GetVariables().GetValues()[499] = 77;
    const std::string good = Save();
    // 15 bytes are too few for either check, but the header read reports the end of the file. The
    // flipped last byte belongs to the digest, so the head still reads while the whole file is
    // refused.
    const struct {
        const char* name;
        std::string bytes;
        HRESULT verify;  // of the whole file
        HRESULT header;  // of the head alone
    } cases[] = {
        {"15 bytes", good.substr(0, 15), E_SAVE_CORRUPT, HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)},
        {"last byte", good.substr(0, good.size() - 1) + static_cast<char>(good.back() ^ 1), E_SAVE_CORRUPT, S_OK},
    };
    for (const auto& c : cases) {
        m_file.SetBytes(c.bytes);
        EXPECT_EQ(VerifyLocalSaveDigest(Path().c_str()), c.verify) << c.name;
        SLocalSaveHeader header{};
        EXPECT_EQ(ReadLocalSaveHeader(m_file.OpenRead(), &header, true, nullptr, nullptr), c.header) << c.name;
        m_file.Close();
        // The verified load parses nothing of a file whose digest fails.
        CLocalSaveData fresh;
        ASSERT_EQ(fresh.Init(), S_OK);
        EXPECT_EQ(ReadVerifiedLocalSaveFile(Path().c_str(), &header, nullptr, &fresh), c.verify) << c.name;
        // The slot holds 77, so a 0 shows that nothing of it reached the fresh data.
        EXPECT_EQ(fresh.GetCurrent().GetVariables().GetValues()[499], 0u) << c.name;
        fresh.Release();
    }
    const struct {
        DWORD format;
        HRESULT hr;
    } formats[] = {{0x10000, S_OK}, {0x10100, S_OK}, {0x10200, E_SAVE_VERSION}};
    for (const auto& f : formats) {
        std::string bytes = good;
        TestSupport::PutAt<DWORD>(bytes, 16, f.format);
        // The format at 16 lies under the header's CRC over bytes 12 to 27, which is renewed so
        // that the format alone decides. The digest at the end stays as saved, and
        // ReadLocalSaveFile is expected to take the first two formats all the same.
        TestSupport::StoreCrc(bytes, 12, 28);
        m_file.SetBytes(bytes);
        CLocalSaveData fresh;
        ASSERT_EQ(fresh.Init(), S_OK);
        SLocalSaveHeader header{};
        EXPECT_EQ(ReadLocalSaveFile(Path().c_str(), &header, nullptr, &fresh), f.hr) << std::hex << f.format;
        fresh.Release();
    }
}

// The size and the picture's own size are checked before anything is decoded.
TEST_F(SlotFileTest, ThumbnailsTooLargeOrLongerThanTheFileAreCorrupt) {
    std::string bytes = Save();
    // As long as the whole file, the thumbnail cannot fit behind the header that precedes it.
    TestSupport::PutAt<DWORD>(bytes, SLOT_THUMBNAIL_OFFSET, static_cast<DWORD>(bytes.size()));
    m_file.SetBytes(bytes);
    CSSurface surface;
    ASSERT_EQ(surface.CreateSystemMemory(&g_Graphics, 100, 75, 0), S_OK);
    SLocalSaveHeader header{};
    EXPECT_EQ(ReadLocalSaveHeader(m_file.OpenRead(), &header, true, &surface, nullptr), E_SAVE_CORRUPT);
    m_file.Close();

    CSSurface wide;
    ASSERT_EQ(wide.CreateSystemMemory(&g_Graphics, 101, 75, 0), S_OK);
    // Written as 101 pixels wide it is refused by the read into 100 by 75; the same surface
    // written as 100 by 75 below is accepted, so the stored size decides.
    ASSERT_EQ(WriteThumbnailBlock(m_file.OpenWrite(), &wide, 101, 75), S_OK);
    m_file.Close();
    EXPECT_EQ(ReadThumbnailBlock(m_file.OpenRead(), &surface), E_SAVE_CORRUPT);
    m_file.Close();
    ASSERT_EQ(WriteThumbnailBlock(m_file.OpenWrite(), &wide, 100, 75), S_OK);
    m_file.Close();
    EXPECT_EQ(ReadThumbnailBlock(m_file.OpenRead(), &surface), S_OK);
    m_file.Close();
}

TEST_F(SlotFileTest, WritingWantsItsArgumentsAndATaskController) {
    EXPECT_EQ(WriteLocalSaveFile(nullptr, &m_header, nullptr, &m_data), E_INVALIDARG);
    EXPECT_EQ(WriteLocalSaveFile(Path().c_str(), nullptr, nullptr, &m_data), E_INVALIDARG);
    // The arguments are complete here, but this fixture sets up no task controller. The null
    // checks come before that one, as the calls above give E_INVALIDARG. None of the three may
    // create the file.
    EXPECT_EQ(WriteLocalSaveFile(Path().c_str(), &m_header, nullptr, &m_data), E_SAVE_NOT_SET);
    EXPECT_FALSE(std::filesystem::exists(m_file.Path()));
}

}  // namespace
