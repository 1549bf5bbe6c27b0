#include "Lib/app/BufferedFileReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
}

// The same bytes as a file on disk and as a memory file: both kinds of handle read alike.
class BufferedFileReaderTest : public ::testing::TestWithParam<bool> {
protected:
    void Open(const std::string& bytes) {
        if (GetParam()) {
            const HANDLE memory = Platform::CreateMemoryFile(bytes);
            ASSERT_EQ(m_file.DuplicateFrom(memory), S_OK);
            CloseHandle(memory);
        } else {
            m_dir.Write("fields.bin", bytes);
            ASSERT_EQ(m_file.Open((m_dir.U16() + u"/fields.bin").c_str(), true, false, false), S_OK);
        }
    }
    ULONGLONG Position() {
        ULONGLONG position = 0;
        EXPECT_EQ(GetFilePosition(m_file.GetHandle(), &position), S_OK);
        return position;
    }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CRWFile m_file;
};

TEST_P(BufferedFileReaderTest, FieldsAndTheirCrcsAreThoseOfTheFileAndItsPositionFollowsThem) {
    const std::string bytes = Pattern(12000);
    const struct {
        const char* name;
        std::vector<DWORD> fields;
    } cases[] = {
        {"small fields across a refill", {3, 5, 4090, 7, 1}},
        {"fields of the buffer's size and larger", {4096, 10, 5000}},
        {"a field over the buffer's end", {4000, 200, 1}},
        {"an empty field", {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(bytes);
        WORD crc = Crc16Init(), expectedCrc = Crc16Init(), run = Crc16Init();
        CBufferedFileReader in(m_file.GetHandle());
        in.BeginCrc(&run);
        size_t at = 0;
        for (const DWORD size : c.fields) {
            std::string field(size, '\0');
            ASSERT_EQ(in.ReadCrc(field.data(), size, &crc), S_OK) << "at " << at;
            EXPECT_EQ(field, bytes.substr(at, size)) << "at " << at;
            Crc16Update(bytes.data() + at, size, &expectedCrc);
            at += size;
        }
        EXPECT_EQ(crc, expectedCrc);
        ASSERT_EQ(in.Finish(), S_OK);
        EXPECT_EQ(run, expectedCrc);  // the run from BeginCrc, over the same bytes
        EXPECT_EQ(Position(), at);
        // The next reader of the handle starts right after the fields.
        char next[4];
        ASSERT_EQ(m_file.Read(next, sizeof next), S_OK);
        EXPECT_EQ(std::string(next, sizeof next), bytes.substr(at, sizeof next));
    }
}

// An early return drops the reader with its run open: the position goes back, and the CRC
// state, which may already be out of scope, is not touched.
TEST_P(BufferedFileReaderTest, TheDestructorPutsThePositionBackAndLeavesTheCrcState) {
    Open(Pattern(100));
    WORD run = Crc16Init();
    {
        CBufferedFileReader in(m_file.GetHandle());
        in.BeginCrc(&run);
        char field[7];
        ASSERT_EQ(in.Read(field, sizeof field), S_OK);
        EXPECT_EQ(Position(), 100u);  // read ahead to the end
    }
    EXPECT_EQ(Position(), 7u);
    EXPECT_EQ(run, Crc16Init());
}

TEST_P(BufferedFileReaderTest, TheFileEndAndBadArgumentsAreRefused) {
    const HRESULT eof = MakeHr(0x80070026);
    Open(Pattern(10));
    char field[8];
    {
        CBufferedFileReader in(m_file.GetHandle());
        WORD crc = Crc16Init();
        ASSERT_EQ(in.ReadCrc(field, 8, &crc), S_OK);
        const WORD before = crc;
        EXPECT_EQ(in.ReadCrc(field, 4, &crc), eof);
        EXPECT_EQ(crc, before);  // a short field runs no CRC
        EXPECT_EQ(in.Read(nullptr, 1), E_INVALIDARG);
    }
    {
        Open(Pattern(10));
        CBufferedFileReader large(m_file.GetHandle());
        std::string big(5000, '\0');
        EXPECT_EQ(large.Read(big.data(), 5000), eof);
    }
    CBufferedFileReader none(INVALID_HANDLE_VALUE);
    EXPECT_EQ(none.Read(field, 1), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, BufferedFileReaderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

}  // namespace
