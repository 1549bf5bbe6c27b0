/*
 * Checks the 16-bit CRC by itself and through the file calls that update it while reading or
 * writing. The plain tests compare known values, split runs and a bit-by-bit calculation. The file
 * tests then expect the same values from ReadFileCrc and WriteFileCrc, and look at the last error,
 * the log and the CRC state when a call fails.
 */
#include "Lib/app/CRC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/LogCapture.h"

namespace {

// A null state makes the call start from the initial value and only return the result. The length
// comes from strlen, so the text must not contain a zero byte.
DWORD Crc(const char* text) {
    return Crc16Update(text, static_cast<DWORD>(std::strlen(text)), nullptr);
}

// 0x31C3 is the well-known check value of CRC-16/XMODEM: polynomial 0x1021, initial value 0, no
// bit reflection and no final XOR.
TEST(Crc16Test, CheckValues) {
    EXPECT_EQ(Crc("123456789"), 0x31C3u);
    EXPECT_EQ(Crc("abc"), 0x9DD6u);
    EXPECT_EQ(Crc(""), 0u);
    EXPECT_EQ(Crc("123456789\x31\xC3"), 0u);  // data followed by its stored CRC
    EXPECT_NE(Crc("123456789\xC3\x31"), 0u);  // stored the wrong way round
}

TEST(Crc16Test, RunningStateEqualsOneCall) {
    WORD state = Crc16Init();
    Crc16Update("1234", 4, &state);
    EXPECT_EQ(Crc16Update("56789", 5, &state), 0x31C3u);
    EXPECT_EQ(state, 0x31C3);
    Crc16Update("x", 0, &state);  // zero bytes leave the state alone
    EXPECT_EQ(state, 0x31C3);
}

// Runs of eight bytes at a time against the bitwise definition: every length up to 40 from a
// running state, so each tail of one to seven bytes follows whole runs.
TEST(Crc16Test, EightByteRunsEqualTheBitwiseDefinition) {
    BYTE data[40];
    for (DWORD i = 0; i < sizeof data; ++i)
        data[i] = static_cast<BYTE>(i * 37 + 11);
    for (DWORD length = 0; length <= sizeof data; ++length) {
        // A nonzero start shows that the incoming state is folded in correctly; at length 0 it
        // must come back unchanged.
        unsigned expected = 0x1D0F;
        for (DWORD i = 0; i < length; ++i) {
            // Each byte enters at the top of the register and leaves highest bit first. The mask
            // below keeps the value to 16 bits, since unsigned is wider.
            expected ^= static_cast<unsigned>(data[i]) << 8;
            for (int bit = 0; bit < 8; ++bit)
                expected = (expected << 1 ^ ((expected & 0x8000) ? 0x1021 : 0)) & 0xFFFF;
        }
        WORD state = 0x1D0F;
        EXPECT_EQ(Crc16Update(data, length, &state), expected) << length << " bytes";
    }
}

class CheckedIoTest : public ::testing::Test {
protected:
    HANDLE Open(const std::string& contents, DWORD access) {
        // The temporary stream closes at the end of this statement, which the open below needs
        // because it shares the file with nobody.
        std::ofstream(m_path, std::ios::binary) << contents;
        return CreateFileW(Platform::Utf8ToUtf16(m_path.string()).c_str(), access, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    TestSupport::LogCapture m_log;
    // Uses m_log's directory, so m_log must be declared first.
    std::filesystem::path m_path = m_log.FilePath().parent_path() / "data.bin";
};

TEST_F(CheckedIoTest, ShortReadIsEndOfFile) {
    HANDLE file = Open("ab", GENERIC_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4];
    WORD state = 0x1234;
    EXPECT_FALSE(ReadFileCrc(file, buffer, 4, &state));
    // Read straight after the call, before another system call can replace it. ReadFile itself
    // succeeds with two bytes here, so the error is set by the wrapper.
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    EXPECT_EQ(HResultFromLastError(), MakeHr(0x80070026));
    EXPECT_EQ(state, 0x1234);  // untouched on failure
    const auto records = m_log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "error");
    EXPECT_EQ(records[0].level, LOG_ERROR);
    CloseHandle(file);
}

TEST_F(CheckedIoTest, ReadsUpdateTheState) {
    // The last two bytes are the CRC of the first nine. Running them through as well brings the
    // state to 0, which is how a stored CRC is verified.
    HANDLE file = Open("123456789\x31\xC3", GENERIC_READ);
    char buffer[11];
    WORD state = Crc16Init();
    EXPECT_TRUE(ReadFileCrc(file, buffer, 0, &state));
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(ReadFileCrc(file, buffer, 9, &state));
    EXPECT_EQ(state, 0x31C3);
    EXPECT_TRUE(ReadFileCrc(file, buffer + 9, 2, &state));
    EXPECT_EQ(state, 0);
    CloseHandle(file);
    EXPECT_TRUE(m_log.Records().empty());
}

TEST_F(CheckedIoTest, SystemFailuresKeepTheirErrorAndAreNamed) {
    HANDLE file = Open("", GENERIC_READ);
    WORD state = 0;
    EXPECT_FALSE(WriteFileCrc(file, "abcd", 4, &state));  // opened for reading only
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(file);
    const auto records = m_log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "error : hr=0x80070005 [E_ACCESSDENIED]");

    // Opening again rewrites the file as empty. The state is still 0 after the refused write, so
    // nine written bytes give the plain check value.
    file = Open("", GENERIC_WRITE);
    EXPECT_TRUE(WriteFileCrc(file, "123456789", 9, &state));
    EXPECT_EQ(state, 0x31C3);
    CloseHandle(file);
}

}  // namespace
