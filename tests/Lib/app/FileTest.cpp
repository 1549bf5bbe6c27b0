/*
 * Runs whole-file objects and windows onto part of a file against real files in a temporary
 * directory. A test writes a computed byte pattern or a few chunks, reopens the file and compares
 * return codes, positions and bytes, so a wrong offset shows up as a wrong byte. Writers are
 * closed by leaving their scope before the content is read back. The log is captured as well,
 * because refused calls are expected to write to it.
 */
#include "Lib/app/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/LogLines.h"
#include "tests/support/TempDir.h"

namespace {

// 13 is odd, so the low byte runs through 256 different values before it repeats. Bytes 0, 1 and 2
// are 5, 18 and 31, and a read shifted by fewer than 256 places cannot match.
BYTE ByteAt(size_t i) {
    return static_cast<BYTE>(i * 13 + 5);
}

// A scratch file of its own per test.
class FileTest : public ::testing::Test {
protected:
    std::u16string Path() const { return Platform::Utf8ToUtf16(m_path.string()); }
    void Fill(size_t size) {
        std::ofstream out(m_path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(ByteAt(i)));
    }
    std::vector<BYTE> Contents() const {
        std::ifstream in(m_path, std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
    }
    // Opens a window [offset, offset + size) of the file and closes the source, as callers do.
    void OpenWindow(CPartialFile& window, LONGLONG offset, DWORD size, HRESULT expected = S_OK) {
        // The window starts at the source handle's current position, so the seek chooses the
        // offset. The source is destroyed on return, so later reads through the window also prove
        // that it does not depend on that object.
        CRWFile source;
        ASSERT_EQ(source.Open(Path().c_str(), true, false, false), S_OK);
        ASSERT_EQ(source.SeekTo(offset, FILE_BEGIN), S_OK);
        ASSERT_EQ(window.OpenWindow(source.GetHandle(), size), expected);
    }

    TestSupport::CTempDir m_dir;
    // Initialised from m_dir, so it must stay declared after it.
    std::filesystem::path m_path = m_dir.File("file.bin");
    TestSupport::LogCapture m_log;
};

TEST_F(FileTest, WindowSeeksAndReadsStayInside) {
    Fill(1000);
    CPartialFile window;
    OpenWindow(window, 100, 50);
    LONGLONG size = 0;
    ASSERT_EQ(window.GetSize(&size), S_OK);
    EXPECT_EQ(size, 50);

    // The Win32 codes ERROR_HANDLE_EOF (0x26) and ERROR_NEGATIVE_SEEK (0x83) as HRESULTs.
    const HRESULT eof = MakeHr(0x80070026), negative = MakeHr(0x80070083);
    // Positions 0 to 50 are valid, the end included. From 10, a step of 41 gives 51 and is refused
    // with the position left at 10; 51 back from the end gives -1. The last row adds the largest
    // LONGLONG to 50, which as a plain sum would overflow, yet the answer must be end of file.
    const struct {
        LONGLONG from;  // window position before the seek
        LONGLONG distance;
        DWORD method;
        HRESULT hr;
        LONGLONG after;  // window position after it
    } seeks[] = {
        {0, 50, FILE_BEGIN, S_OK, 50},    {0, 51, FILE_BEGIN, eof, 0},
        {0, -1, FILE_BEGIN, negative, 0}, {0, -1, FILE_CURRENT, negative, 0},
        {10, 5, FILE_CURRENT, S_OK, 15},  {10, 41, FILE_CURRENT, eof, 10},
        {0, 0, FILE_END, S_OK, 50},       {0, 1, FILE_END, eof, 0},
        {0, -50, FILE_END, S_OK, 0},      {5, -51, FILE_END, negative, 5},
        {5, 0, 3, E_INVALIDARG, 5},       {5, 0x7FFFFFFFFFFFFFFF, FILE_END, eof, 5},
    };
    for (const auto& s : seeks) {
        ASSERT_EQ(window.SeekTo(s.from, FILE_BEGIN), S_OK);
        EXPECT_EQ(window.SeekTo(s.distance, s.method), s.hr)
            << s.from << " " << s.distance << " " << s.method;
        // No window position is negative, so a Tell that stored nothing would be noticed.
        LONGLONG position = -1;
        ASSERT_EQ(window.Tell(&position), S_OK);
        EXPECT_EQ(position, s.after) << s.from << " " << s.distance << " " << s.method;
    }

    // In 32 bits 10 + 0xFFFFFFF8 wraps to 2, which would seem to lie inside the window. That row
    // needs the check to hold without the wrap, or the read could run far past the 64-byte buffer.
    // A count of 0 at the very end is accepted.
    const struct {
        LONGLONG at;
        DWORD count;
        HRESULT hr;
    } reads[] = {
        {45, 10, eof}, {45, 5, S_OK}, {0, 50, S_OK}, {50, 0, S_OK}, {10, 0xFFFFFFF8u, eof},
    };
    for (const auto& r : reads) {
        BYTE buffer[64] = {};
        ASSERT_EQ(window.SeekTo(r.at, FILE_BEGIN), S_OK);
        EXPECT_EQ(window.Read(buffer, r.count), r.hr) << r.at << " " << r.count;
        LONGLONG position = -1;
        ASSERT_EQ(window.Tell(&position), S_OK);
        if (FAILED(r.hr)) {
            EXPECT_EQ(position, r.at);  // refused before anything was read
        } else {
            EXPECT_EQ(position, r.at + r.count);
            // Window position 0 is file byte 100, so the first byte read at 45 must be
            // ByteAt(145).
            for (DWORD i = 0; i < r.count; ++i)
                ASSERT_EQ(buffer[i], ByteAt(100 + r.at + i));
        }
    }
}

TEST_F(FileTest, WindowOfSizeZeroAtTheEnd) {
    Fill(1000);
    CPartialFile window;
    // The source stands at byte 1000 of 1000, where an empty window is still valid.
    OpenWindow(window, 1000, 0);
    LONGLONG position = -1;
    EXPECT_EQ(window.Tell(&position), S_OK);
    EXPECT_EQ(position, 0);
    BYTE b = 0;
    EXPECT_EQ(window.Read(&b, 1), MakeHr(0x80070026));
    EXPECT_EQ(window.Read(&b, 0), S_OK);
}

TEST_F(FileTest, WindowLargerThanTheRestIsRefused) {
    Fill(1000);
    CPartialFile window;
    // 990 + 11 is 1001, one byte past the file, while 990 + 10 ends exactly with it. The refused
    // call leaves no handle behind, and the same object can be opened afterwards.
    OpenWindow(window, 990, 11, E_INVALIDARG);
    EXPECT_EQ(window.GetHandle(), INVALID_HANDLE_VALUE);
    OpenWindow(window, 990, 10);
    EXPECT_EQ(window.OpenWindow(INVALID_HANDLE_VALUE, 0), E_INVALIDARG);
}

TEST_F(FileTest, ClosedFilesAnswerEHandle) {
    CPartialFile window;
    CRWFile file;
    for (IRFile* f : {static_cast<IRFile*>(&window), static_cast<IRFile*>(&file)}) {
        LONGLONG value = 0;
        DWORD value32 = 0;
        BYTE b = 0;
        WORD crc = 0;
        EXPECT_EQ(f->GetSize(&value), E_HANDLE);
        EXPECT_EQ(f->GetSize32(&value32), E_HANDLE);
        EXPECT_EQ(f->Tell(&value), E_HANDLE);
        EXPECT_EQ(f->SeekTo(0, FILE_BEGIN), E_HANDLE);
        EXPECT_EQ(f->Read(&b, 1), E_HANDLE);
        EXPECT_EQ(f->ReadCrc(&b, 1, &crc), E_HANDLE);
        // The null pointer is answered before the missing handle, though the file is closed.
        EXPECT_EQ(f->GetSize(nullptr), E_INVALIDARG);
        f->Close();  // closing a closed file does nothing
    }
    EXPECT_EQ(file.Write("x", 1), E_HANDLE);
    // Six calls refused with E_HANDLE on each of two objects, and the one Write, make 13.
    EXPECT_GE(TestSupport::CountLines(m_log, "error"), 13u);
}

TEST_F(FileTest, OpenWithNeitherReadNorWriteFailsAndLogsThePath) {
    Fill(10);
    // Starts as null, so the check below shows that the failed call itself stores
    // INVALID_HANDLE_VALUE.
    HANDLE h = nullptr;
    EXPECT_TRUE(FAILED(OpenFileHandle(&h, Path().c_str(), false, false, false)));
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(m_log.HasRecord("file=\"" + m_path.string() + "\""));
}

TEST_F(FileTest, DataChunksArePatchedAndChecked) {
    {
        CRWFile file;
        ASSERT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        CDataChunk chunk;
        EXPECT_EQ(chunk.End(), S_FALSE);  // nothing open: nothing written
        LONGLONG size = -1;
        ASSERT_EQ(file.GetSize(&size), S_OK);
        EXPECT_EQ(size, 0);

        ASSERT_EQ(chunk.BeginOnFile(&file), S_OK);
        ASSERT_EQ(file.Write("12345", 5), S_OK);
        ASSERT_EQ(chunk.Begin(file.GetHandle()), S_OK);  // ends the first chunk
        ASSERT_EQ(file.Write("abc", 3), S_OK);
        // The writer goes away with the second chunk open: its header keeps length 0.
    }
    const auto bytes = Contents();
    // Two headers of 8 bytes with payloads of 5 and 3 bytes: 8 + 5 + 8 + 3 = 24.
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[0], 0xFA);
    EXPECT_EQ(bytes[1], 0xDA);

    CRWFile file;
    ASSERT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
    DWORD length = 0;
    ASSERT_EQ(ReadChunkHeader(file.GetHandle(), &length), S_OK);
    EXPECT_EQ(length, 5u);
    // Reading a header leaves the position at its payload, so skipping 5 bytes reaches the second
    // header at 13.
    ASSERT_EQ(file.SeekTo(5, FILE_CURRENT), S_OK);
    ASSERT_EQ(ReadChunkHeader(file.GetHandle(), &length), S_OK);
    EXPECT_EQ(length, 0u);
}

TEST_F(FileTest, ChunkHeaderWithSwappedCrcBytesIsCorrupt) {
    {
        CRWFile file;
        ASSERT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        ASSERT_EQ(WriteChunkHeader(file.GetHandle(), 0x1234), S_OK);
    }
    auto bytes = Contents();
    ASSERT_EQ(bytes.size(), 8u);
    // The CRC takes bytes 6 and 7. Were they equal, the swap would change nothing and the test
    // would prove nothing.
    ASSERT_NE(bytes[6], bytes[7]);
    std::swap(bytes[6], bytes[7]);
    {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CRWFile file;
    ASSERT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
    DWORD length = 0;
    EXPECT_EQ(ReadChunkHeader(file.GetHandle(), &length), MakeHr(0x8007049C));
}

TEST_F(FileTest, CalcMD5EqualsTheOneShotDigest) {
    Fill(2500);  // two whole pieces of 1024 bytes and a short one
    std::vector<BYTE> data(2500);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = ByteAt(i);
    auto oneShot = [](const BYTE* p, DWORD n) {
        CMD5 md5;
        md5.Init();
        md5.Update(p, n);
        std::vector<BYTE> digest(MD5_DIGEST_SIZE);
        md5.Final(digest.data());
        return digest;
    };

    CRWFile file;
    ASSERT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
    std::vector<BYTE> digest(MD5_DIGEST_SIZE);
    // Moves off the start to show that the digest covers the whole file wherever the position was.
    ASSERT_EQ(file.SeekTo(77, FILE_BEGIN), S_OK);
    ASSERT_EQ(file.CalcMD5(digest.data()), S_OK);
    EXPECT_EQ(digest, oneShot(data.data(), 2500));
    LONGLONG position = 0;
    ASSERT_EQ(file.Tell(&position), S_OK);
    EXPECT_EQ(position, 2500);

    CPartialFile window;
    // 1500 bytes are one piece of 1024 and one of 476; the digest must cover file bytes 100 to
    // 1599 alone.
    OpenWindow(window, 100, 1500);
    ASSERT_EQ(window.CalcMD5(digest.data()), S_OK);
    EXPECT_EQ(digest, oneShot(data.data() + 100, 1500));
    EXPECT_EQ(file.CalcMD5(nullptr), E_INVALIDARG);
}

}  // namespace
