/*
 * Checks the framing of chunks in a save file: Begin writes a header, the caller writes the
 * payload straight to the CRWFile, and End patches the payload's size into that header.
 * ReadSaveDataChunkHeader reads a header back from the file's current position. A header takes 14
 * bytes: tag at 0, version at 4, payload size at 8 and a two-byte CRC at 12.
 */
#include "Common/SaveRecord/SaveDataChunk.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::GetAt;

constexpr DWORD kTag = MakeSaveTag("TEST");

class SaveDataChunkTest : public ::testing::Test {
protected:
    std::u16string Path() const { return m_dir.U16() + u"/chunk.bin"; }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
};

TEST_F(SaveDataChunkTest, EachChunkPatchesItsOwnHeader) {
    {
        CRWFile file;
        ASSERT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        CSaveDataChunk chunk;
        ASSERT_EQ(chunk.Begin(&file, kTag, 3), S_OK);
        ASSERT_EQ(chunk.End(), S_OK);  // empty payload
        EXPECT_EQ(chunk.End(), MakeHr(0x80040202));
        ASSERT_EQ(chunk.Begin(&file, MakeSaveTag("NEXT"), 0), S_OK);
        ASSERT_EQ(file.Write("abcde", 5), S_OK);
        ASSERT_EQ(chunk.End(), S_OK);
        ASSERT_EQ(file.Write("z", 1), S_OK);  // writing goes on at the chunk's end
    }
    const std::string bytes = m_dir.Read("chunk.bin");
    // The empty chunk is its header alone and the second takes 14 + 5 = 19 bytes. So the second
    // header starts at 14, its size stands at 14 + 8 = 22 and its payload at 28.
    ASSERT_EQ(bytes.size(), 14u + 19u + 1u);
    EXPECT_EQ(bytes.substr(0, 4), "TEST");
    EXPECT_EQ(GetAt<DWORD>(bytes, 4), 3u);
    EXPECT_EQ(GetAt<DWORD>(bytes, 8), 0u);
    EXPECT_EQ(bytes.substr(14, 4), "NEXT");
    EXPECT_EQ(GetAt<DWORD>(bytes, 22), 5u);
    EXPECT_EQ(bytes.substr(28, 6), "abcdez");

    CRWFile file;
    ASSERT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
    DWORD tag = 0, version = 0, size = 0;
    ASSERT_EQ(ReadSaveDataChunkHeader(&file, &tag, &version, &size), S_OK);
    EXPECT_EQ(tag, kTag);
    EXPECT_EQ(version, 3u);
    EXPECT_EQ(size, 0u);
    // The first payload is empty, so the read position already stands at the second header.
    ASSERT_EQ(ReadSaveDataChunkHeader(&file, &tag, &version, &size), S_OK);
    EXPECT_EQ(size, 5u);
}

TEST_F(SaveDataChunkTest, HeaderCrcCoversTheHeaderOnly) {
    {
        CRWFile file;
        ASSERT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        CSaveDataChunk chunk;
        ASSERT_EQ(chunk.Begin(&file, kTag, 0), S_OK);
        ASSERT_EQ(file.Write("payload", 7), S_OK);
        ASSERT_EQ(chunk.End(), S_OK);
    }
    // Offsets 2, 9 and 13 lie in the tag, the size and the CRC itself; 16 is the third payload
    // byte, whose change the header check doesn't notice.
    for (size_t offset : {size_t{2}, size_t{9}, size_t{13}, size_t{16}}) {
        SCOPED_TRACE(offset);
        std::string bytes = m_dir.Read("chunk.bin");
        bytes[offset] = static_cast<char>(bytes[offset] ^ 1);
        m_dir.Write("chunk.bin.bad", bytes);
        CRWFile file;
        ASSERT_EQ(file.Open((m_dir.U16() + u"/chunk.bin.bad").c_str(), true, false, false), S_OK);
        DWORD tag = 0, version = 0, size = 0;
        EXPECT_EQ(ReadSaveDataChunkHeader(&file, &tag, &version, &size),
                  offset < 14 ? MakeHr(0x80040205) : S_OK);
    }
}

TEST_F(SaveDataChunkTest, RefusedCalls) {
    CRWFile file;
    ASSERT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
    CSaveDataChunk chunk;
    EXPECT_EQ(chunk.Begin(nullptr, kTag, 0), E_INVALIDARG);
    EXPECT_EQ(chunk.Begin(&file, 0, 0), E_INVALIDARG);
    // A refused Begin leaves no chunk open, so End fails as a second End does.
    EXPECT_EQ(chunk.End(), MakeHr(0x80040202));
    DWORD tag = 0, version = 0;
    EXPECT_EQ(ReadSaveDataChunkHeader(&file, &tag, &version, nullptr), E_INVALIDARG);
    // A header cut short is the read's own error.
    ASSERT_EQ(file.Write("0123456789", 10), S_OK);
    // Back at the start, the read finds 10 of the 14 bytes a header takes.
    ASSERT_EQ(file.SeekTo(0, FILE_BEGIN), S_OK);
    DWORD size = 0;
    EXPECT_EQ(ReadSaveDataChunkHeader(&file, &tag, &version, &size), MakeHr(0x80070026));
}

}  // namespace
