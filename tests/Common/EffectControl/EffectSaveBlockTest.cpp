/*
 * Writes effect records as tagged blocks with a CRC, reads them back, and checks both the bytes on
 * disk and the refusal of damaged input. `AllBlocks` pairs each record with its writer and reader
 * behind one signature, so the round trip, the truncation and the fuzz seed tests run over the
 * same five blocks. The fixture turns a writer into a byte string and feeds a byte string to a
 * reader, using files in a temporary folder. The order of `AllBlocks` is part of the contract with
 * the fuzz seeds.
 */
#include "Common/EffectControl/EffectSaveBlock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "Common/SaveRecord/SaveDataChunk.h"
#include "Lib/app/CRC.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// The file's own error for a read past the end, kept distinct from the code for corrupt content.
constexpr HRESULT kEof = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);

// Each block as the tests use it: its size, a writer of a filled record and a reader that reads
// the block and writes the record it got back, so that a round trip compares as bytes.
struct SBlockCase {
    const char* tag;
    // The size of the complete block: 4 bytes of tag, the fields and 2 bytes of CRC. For VIBB that
    // is 4 + 13 * 4 + 2 = 58.
    DWORD size;
    std::function<HRESULT(HANDLE)> write;
    std::function<HRESULT(HANDLE read, HANDLE rewrite)> readBack;
};

template <class T>
SBlockCase MakeCase(const char* tag, DWORD size, T record, HRESULT (*writer)(HANDLE, const T*),
                    HRESULT (*reader)(HANDLE, T*)) {
    // The lambdas copy the record and the function pointers, so a case stays valid after
    // `MakeCase` returns and its parameters are gone.
    return {tag, size, [=](HANDLE file) { return writer(file, &record); },
            [=](HANDLE in, HANDLE out) {
                // Zeroed first, so a field the reader skipped would be written back as 0 and show
                // up in the byte comparison unless it was 0 to begin with.
                T got{};
                const HRESULT hr = reader(in, &got);
                // When reading fails its error is passed on and nothing is rewritten, so the
                // truncation test sees the reader's own result.
                return FAILED(hr) ? hr : writer(out, &got);
            }};
}

SFocusLineParam FocusLines() {
    // A quiet NaN with a payload and a negative zero: only a byte copy keeps them.
    return {0x11, -320, 240, 50, 6, 700, std::bit_cast<float>(0x7FC12345u), -0.0f, -3, 9, 0xC8, 0x00FFEEDD, 4};
}

// A position in this list is also the selector byte and the number in the file name of a fuzz
// seed. Reordering the list, or changing a record's values, makes the stored seeds differ from
// what the writers produce.
std::vector<SBlockCase> AllBlocks() {
    return {
        MakeCase<SVibrateParam>("VIBB", 58, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xFFFFFFFF}, WriteVibrateParam,
                                ReadVibrateParam),
        MakeCase<SShakeParam>("SHAK", 27, {-10, 7, 400, 4, 1, 1}, WriteShakeParam, ReadShakeParam),
        MakeCase<SFocusLineParam>("FCSL", 52, FocusLines(), WriteFocusLineParam, ReadFocusLineParam),
        MakeCase<SSmoothParam>("SMTH", 18, {3, 0x10000, 200}, WriteSmoothParam, ReadSmoothParam),
        MakeCase<SEsoEffectParam>("EFCT", 16, {0xDEADBEEF, 0x01020304, 1, 0}, WriteEsoEffectParam,
                                  ReadEsoEffectParam),
    };
}

class EffectSaveBlockTest : public ::testing::Test {
protected:
    std::string Written(const std::function<HRESULT(HANDLE)>& write) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path(u"out.bin").c_str(), true, true, true), S_OK);
        EXPECT_EQ(write(file.GetHandle()), S_OK);
        // Closed before the file is read back by name, so the string holds what was finally
        // written.
        file.Close();
        return m_dir.Read("out.bin");
    }
    // Reads the bytes with the function, on a file of its own.
    HRESULT Read(const std::string& bytes, const std::function<HRESULT(HANDLE)>& read) {
        // The same name is overwritten at each call, so a reader sees the latest bytes and no
        // remains of a longer block.
        m_dir.Write("in.bin", bytes);
        CRWFile file;
        EXPECT_EQ(file.Open(Path(u"in.bin").c_str(), true, false, false), S_OK);
        return read(file.GetHandle());
    }
    std::u16string Path(const char16_t* name) const { return m_dir.U16() + u"/" + name; }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
};

TEST_F(EffectSaveBlockTest, EveryBlockRoundTripsAtItsSizeWithItsTagAndCrc) {
    for (const SBlockCase& block : AllBlocks()) {
        SCOPED_TRACE(block.tag);
        const std::string bytes = Written(block.write);
        ASSERT_EQ(bytes.size(), block.size);
        EXPECT_EQ(bytes.substr(0, 4), block.tag);
        WORD crc = Crc16Init();
        // Running the CRC on through its own stored value brings it to 0, so no offset of the CRC
        // is needed and one check serves blocks of different lengths.
        Crc16Update(bytes.data(), block.size, &crc);
        EXPECT_EQ(crc, 0) << "the CRC over the tag, the fields and the stored CRC";
        std::string again;
        const HRESULT hr = Read(bytes, [&](HANDLE in) {
            CRWFile out;
            EXPECT_EQ(out.Open(Path(u"again.bin").c_str(), true, true, true), S_OK);
            return block.readBack(in, out.GetHandle());
        });
        ASSERT_EQ(hr, S_OK);
        // The rewritten file must match byte for byte. This also covers floats that compare badly
        // as values, since a NaN is not equal to itself.
        EXPECT_EQ(m_dir.Read("again.bin"), bytes);
    }
}

TEST_F(EffectSaveBlockTest, FocusLineFloatsKeepTheirBitPatterns) {
    const SFocusLineParam written = FocusLines();
    const std::string bytes = Written([&](HANDLE f) { return WriteFocusLineParam(f, &written); });
    SFocusLineParam read{};
    ASSERT_EQ(Read(bytes, [&](HANDLE f) { return ReadFocusLineParam(f, &read); }), S_OK);
    // Compared as bits, because == would fail for the NaN and would accept +0.0 in place of -0.0,
    // which is 0x80000000.
    EXPECT_EQ(std::bit_cast<DWORD>(read.lengthMin), 0x7FC12345u);
    EXPECT_EQ(std::bit_cast<DWORD>(read.lengthMax), 0x80000000u);
    EXPECT_EQ(read.colour, 0x00FFEEDDu);
    EXPECT_EQ(read.blurStrength, 4);
}

TEST_F(EffectSaveBlockTest, AChangedShakeDampingByteFailsTheCrc) {
    const SShakeParam written{10, 0, 400, 4, 0, 1};
    std::string bytes = Written([&](HANDLE f) { return WriteShakeParam(f, &written); });
    ASSERT_EQ(bytes.size(), 27u);
    // The damping flag is a single byte after the 4-byte tag and five 4-byte fields: 4 + 5 * 4 =
    // 24. The CRC takes the last two bytes, 25 and 26.
    ASSERT_EQ(bytes[24], 1);
    // 0 is a plausible flag, so nothing but the CRC can tell that the byte was changed.
    bytes[24] = 0;
    SShakeParam read{};
    EXPECT_EQ(Read(bytes, [&](HANDLE f) { return ReadShakeParam(f, &read); }), E_SAVE_CORRUPT);
    EXPECT_TRUE(m_log.HasRecord("shake block SHAK"));
}

TEST_F(EffectSaveBlockTest, AnotherEffectsTagIsRefusedBeforeAnyFieldIsRead) {
    const SSmoothParam smooth{1, 2, 3};
    const std::string bytes = Written([&](HANDLE f) { return WriteSmoothParam(f, &smooth); });
    // Filled with a recognisable number, so a reader that stored fields before checking the tag
    // would be caught.
    SShakeParam read{77, 77, 77, 77, 77, 77};
    // The smooth block has 18 bytes and a shake block needs 27. Corrupt is reported and not end of
    // file, so the tag is judged before the missing bytes are noticed.
    EXPECT_EQ(Read(bytes, [&](HANDLE f) { return ReadShakeParam(f, &read); }), E_SAVE_CORRUPT);
    EXPECT_EQ(read.rangeX, 77);
    EXPECT_EQ(read.damping, 77);
    EXPECT_TRUE(m_log.HasRecord("tag"));
}

TEST_F(EffectSaveBlockTest, ATruncatedBlockGivesTheFilesError) {
    for (const SBlockCase& block : AllBlocks()) {
        const std::string bytes = Written(block.write);
        // Inside the tag, inside the fields, inside the CRC.
        for (const size_t keep : {size_t{2}, size_t{9}, bytes.size() - 1}) {
            SCOPED_TRACE(std::string(block.tag) + " cut to " + std::to_string(keep));
            const HRESULT hr = Read(bytes.substr(0, keep), [&](HANDLE in) {
                CRWFile out;
                EXPECT_EQ(out.Open(Path(u"again.bin").c_str(), true, true, true), S_OK);
                return block.readBack(in, out.GetHandle());
            });
            EXPECT_EQ(hr, kEof);
        }
    }
}

// The fuzz target's seeds are the writers' blocks after the byte that chooses the reader.
TEST_F(EffectSaveBlockTest, TheFuzzSeedsAreWhatTheWritersWrite) {
    const char* data = std::getenv("TALVONEX_TEST_DATA");
    // The test fails, and is not skipped, when the variable is unset; building a path from the
    // null pointer would be undefined.
    ASSERT_NE(data, nullptr);
    const std::filesystem::path seeds = std::filesystem::path(data) / ".." / ".." / "fuzz" / "seeds" / "EffectBlocks";
    const std::vector<SBlockCase> blocks = AllBlocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        std::string name = std::to_string(i) + "-" + blocks[i].tag + ".bin";
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::ifstream in(seeds / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A seed is its selector byte followed by the block: the shake seed starts with byte 1 and
        // then SHAK.
        EXPECT_EQ(seed, std::string(1, static_cast<char>(i)) + Written(blocks[i].write)) << name;
    }
}

TEST_F(EffectSaveBlockTest, NullFileOrRecordIsRefused) {
    SShakeParam shake{};
    EXPECT_EQ(ReadShakeParam(INVALID_HANDLE_VALUE, &shake), E_INVALIDARG);
    CRWFile file;
    ASSERT_EQ(file.Open(Path(u"null.bin").c_str(), true, true, true), S_OK);
    EXPECT_EQ(WriteVibrateParam(file.GetHandle(), nullptr), E_INVALIDARG);
    file.Close();
    // The file was opened for writing, yet not even a tag was put into it before the null record
    // was refused.
    EXPECT_EQ(m_dir.Read("null.bin"), "");
}

}  // namespace
