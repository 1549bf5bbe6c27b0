/*
 * Checks CSaveSync, which walks a record's fields in a fixed order and writes or reads them
 * according to its direction, over a file or over memory. SyncRecord states that order once for
 * both directions, and the fixture's Write and Read run it through record.bin, with m_size keeping
 * the size the last walk reported. The failure tests alter stored bytes and expect the walk to
 * stop at the first bad step, with that step's field named in the log.
 */
#include "Common/SaveRecord/SaveSync.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::PutAt;
using TestSupport::StoreCrc;

constexpr DWORD kTag = MakeSaveTag("TeSt");
constexpr DWORD kVersion = 2;
constexpr DWORD kTextMax = 8;
// Offsets in the file: the chunk header, then the fields.
constexpr size_t kVersionAt = 4;
constexpr size_t kSizeAt = 8;
// The payload starts behind the 14-byte header: id takes 14 to 17, the two words of pair 18 to 21,
// the text length 22 to 25, and the text follows.
constexpr size_t kId = 14;
constexpr size_t kTextLength = 22;

struct SRecord {
    DWORD id = 0;
    WORD pair[2] = {};
    DWORD textLength = 0;
    std::string text;
    std::u16string name;
};

// The steps are chained without checks between them: the first failure is kept, later steps do
// nothing more, and Result hands it out at the end. A field added or moved here changes the file's
// layout for writing and reading at once.
HRESULT SyncRecord(CSaveSync& s, SRecord& r) {
    s.BeginChunk(kTag, kVersion).StartCrc().Value(r.id, u"id").Value(r.pair, u"pair");
    // When reading, Count must have filled textLength before Text uses it. The chain gives that
    // order, since C++17 evaluates the Count call before the arguments of the Text call that
    // follows it.
    s.Count(r.textLength, kTextMax, u"text length").Text(r.text, r.textLength, u"text");
    s.Text(r.name, 16, u"name").Crc(u"CRC").EndChunk();
    return s.Result();
}

class SaveSyncTest : public ::testing::Test {
protected:
    std::u16string Path() const { return m_dir.U16() + u"/record.bin"; }
    // Takes the record by value because the walk needs a changeable one in both directions; the
    // caller's record stays as it was.
    std::string Write(SRecord record) {
        CRWFile file;
        // EXPECT instead of ASSERT, as googletest's ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        CSaveSync s(file.GetHandle(), SAVE_SYNC_WRITE, u"test");
        EXPECT_EQ(SyncRecord(s, record), S_OK);
        m_size = s.GetSize();
        file.Close();
        return m_dir.Read("record.bin");
    }
    HRESULT Read(const std::string& bytes, SRecord* record) {
        m_dir.Write("record.bin", bytes);
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        CSaveSync s(file.GetHandle(), SAVE_SYNC_READ, u"test");
        const HRESULT hr = SyncRecord(s, *record);
        m_size = s.GetSize();
        return hr;
    }
    // The text length 5 fits "hello" and stays under kTextMax, so this record passes the walk
    // unchanged.
    static SRecord Sample() { return {0x01020304, {5, 6}, 5, "hello", u"灯"}; }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    DWORD m_size = 0;
};

TEST_F(SaveSyncTest, OneWalkWritesTheChunkAndReadsItBack) {
    const std::string bytes = Write(Sample());
    EXPECT_EQ(m_size, bytes.size());
    EXPECT_EQ(TestSupport::GetAt<DWORD>(bytes, 0), kTag);
    EXPECT_EQ(TestSupport::GetAt<DWORD>(bytes, kVersionAt), kVersion);
    // The size field counts the payload alone, while GetSize above counts the header too.
    EXPECT_EQ(TestSupport::GetAt<DWORD>(bytes, kSizeAt), bytes.size() - SAVE_CHUNK_HEADER_SIZE);
    EXPECT_EQ(TestSupport::GetAt<DWORD>(bytes, kId), 0x01020304u);

    SRecord back;
    ASSERT_EQ(Read(bytes, &back), S_OK);
    EXPECT_EQ(m_size, bytes.size());
    EXPECT_EQ(back.id, 0x01020304u);
    EXPECT_EQ(back.pair[1], 6);
    EXPECT_EQ(back.text, "hello");
    EXPECT_EQ(back.name, u"灯");
    // Writing the record read back must give the same bytes, which also covers the fields not
    // compared one by one above.
    EXPECT_EQ(Write(back), bytes);
}

TEST_F(SaveSyncTest, BadDataIsRefusedOnceWithTheFieldAndValueLogged) {
    const std::string good = Write(Sample());
    // Changes a header field and then renews the CRC over the header's first 12 bytes. Without
    // that the read would stop at the header's CRC and not reach the check the case is about.
    const auto header = [](std::string& b, size_t at, DWORD value) {
        PutAt<DWORD>(b, at, value);
        StoreCrc(b, 0, 12);
    };
    const struct {
        const char* name;
        std::function<void(std::string&)> edit;
        HRESULT expected;
        const char* logged;  // in the one error line
    } cases[] = {
        {"length above its maximum", [](std::string& b) { PutAt<DWORD>(b, kTextLength, 9); }, E_SAVE_CORRUPT,
         "field \"text length\": stored count or length too large (9,"},
        {"flipped byte", [](std::string& b) { b[kId] ^= 1; }, E_SAVE_CORRUPT, "field \"CRC\": stored CRC differs"},
        {"another tag", [&](std::string& b) { header(b, 0, MakeSaveTag("TeSu")); }, E_SAVE_CORRUPT,
         "field \"chunk tag\""},
        {"newer version", [&](std::string& b) { header(b, kVersionAt, kVersion + 1); }, E_SAVE_VERSION,
         "field \"chunk version\": newer than this build reads (3,"},
        {"payload past the file", [](std::string& b) { b.resize(kTextLength + 2); }, E_SAVE_CORRUPT,
         "field \"chunk size\": payload larger than the file"},
        {"payload beyond its fields",
         [&](std::string& b) {
             // Two more bytes with the stored size raised to match: the size now fits the file,
             // and the mismatch shows at the chunk's end, where 2 payload bytes are left over.
             b += "xx";
             header(b, kSizeAt, DWORD(b.size() - SAVE_CHUNK_HEADER_SIZE));
         },
         E_SAVE_CORRUPT, "field \"chunk size\": payload size differs from its fields (2,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.edit(bytes);
        // The log runs on through the cases, so the count below starts at the records this case
        // adds.
        const size_t before = m_log.Records().size();
        SRecord back;
        EXPECT_EQ(Read(bytes, &back), c.expected);
        const auto records = m_log.Records();
        size_t named = 0;
        for (size_t i = before; i < records.size(); ++i)
            named += records[i].text.find("save record \"test\"") != std::string::npos ? 1 : 0;
        // Exactly one line for the record: the steps after the failed one add no errors of their
        // own.
        EXPECT_EQ(named, 1u);
        EXPECT_TRUE(m_log.HasRecord(c.logged));
    }
}

// Only a signature of other bytes is another game's file: a failed write, or a file that ends
// inside it, is logged as what it is.
TEST_F(SaveSyncTest, TheSignatureTellsAFailedWriteFromAnotherGamesFile) {
    {
        CRWFile file;
        ASSERT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        CSaveSync s(file.GetHandle(), SAVE_SYNC_WRITE, u"test");
        ASSERT_EQ(s.Signature().Result(), S_OK);
    }
    const std::string good = m_dir.Read("record.bin");
    std::string other = good;
    // One changed bit is enough to make the signature another game's.
    other[0] ^= 1;
    const struct {
        const char* name;
        ESaveSyncDirection direction;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"a write to a file open for reading", SAVE_SYNC_WRITE, "", "field \"signature\": the file can't be written"},
        {"another game's file", SAVE_SYNC_READ, other, "field \"signature\": not a save file of this game"},
        {"a file that ends inside it", SAVE_SYNC_READ, good.substr(0, 3),
         "field \"signature\": the file ends or can't be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.Write("record.bin", c.bytes);
        CRWFile file;
        ASSERT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        const size_t before = m_log.Records().size();
        CSaveSync s(file.GetHandle(), c.direction, u"test");
        EXPECT_TRUE(FAILED(s.Signature().Result()));
        std::string logged;
        const auto records = m_log.Records();
        for (size_t i = before; i < records.size(); ++i)
            logged += records[i].text + "\n";
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        // The "not a save file" wording must appear for the changed signature and be absent for
        // the failed write and the cut file.
        EXPECT_EQ(logged.find("not a save file") != std::string::npos, c.bytes == other) << logged;
    }
}

// Text fields of a record's size and larger ones read alike: a text longer than its field is
// cut to the field, and a stored empty text leaves the text held, cut to the field.
TEST_F(SaveSyncTest, TextFieldsOfAnySizeReadBackCutToTheirField) {
    // 150 units are more than either field size below. A field of 16 units keeps 15 of them and
    // one of 100 keeps 99, the last unit being left out of the text.
    const std::u16string longText(150, u'灯');
    const struct {
        DWORD units;
        std::u16string stored;
        std::u16string held;
        std::u16string expected;
    } cases[] = {
        {16, u"夜空の下で", u"", u"夜空の下で"},
        {16, longText, u"", longText.substr(0, 15)},
        {16, u"", longText, longText.substr(0, 15)},
        {100, longText.substr(0, 99), u"x", longText.substr(0, 99)},
        {100, longText, u"", longText.substr(0, 99)},
        {100, u"", u"前の名前", u"前の名前"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.units << " units, " << c.stored.size() << " stored");
        {
            CRWFile file;
            ASSERT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
            CSaveSync s(file.GetHandle(), SAVE_SYNC_WRITE, u"test");
            // Text takes a changeable string, and the case is const, hence the copy.
            std::u16string stored = c.stored;
            ASSERT_EQ(s.StartCrc().Text(stored, c.units, u"name").Crc(u"CRC").Result(), S_OK);
        }
        CRWFile file;
        ASSERT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        CSaveSync s(file.GetHandle(), SAVE_SYNC_READ, u"test");
        std::u16string text = c.held;
        ASSERT_EQ(s.StartCrc().Text(text, c.units, u"name").Crc(u"CRC").Result(), S_OK);
        EXPECT_EQ(text, c.expected);
    }
}

// The record's fields without the file-only steps, walked over memory.
HRESULT SyncMemoryRecord(CSaveSync& s, SRecord& r) {
    // StartCrc stores nothing itself; it marks where the CRC begins to count, so the stored bytes
    // start with id.
    s.StartCrc().Value(r.id, u"id").Value(r.pair, u"pair");
    s.Count(r.textLength, kTextMax, u"text length").Text(r.text, r.textLength, u"text");
    return s.Crc(u"CRC").Result();
}

// Over memory the same walk writes the bytes a file gets, and reading stops at the buffer's end
// as at a file's; the steps that need a file are refused.
TEST_F(SaveSyncTest, AWalkOverMemoryWritesAndReadsTheSameBytesAndStopsAtTheEnd) {
    // The one byte held beforehand shows that the walk appends; the record therefore starts at
    // index 1.
    std::vector<BYTE> bytes = {0xAA};
    SRecord record = Sample();
    {
        CSaveSync s(bytes, u"test");
        ASSERT_EQ(SyncMemoryRecord(s, record), S_OK);
        EXPECT_EQ(s.GetSize(), bytes.size() - 1);  // appended after what the vector held
    }
    // The fields before the name stand in a file's chunk as here.
    const std::string file = Write(Sample());
    // The byte held before, then id 4, pair 4, text length 4, text 5 and CRC 2. The comparison
    // with the file takes the first 17 and leaves out the CRC, because the file's record has the
    // name before its CRC.
    ASSERT_EQ(bytes.size(), 1 + 4 + 4 + 4 + 5 + 2);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 1 + 17), file.substr(kId, 17));

    SRecord back;
    CSaveSync whole(bytes.data() + 1, static_cast<DWORD>(bytes.size() - 1), u"test");
    ASSERT_EQ(SyncMemoryRecord(whole, back), S_OK);
    EXPECT_EQ(whole.GetRemaining(), 0u);
    EXPECT_EQ(back.text, "hello");
    EXPECT_EQ(back.pair[0], 5);

    // The cuts fall before the first byte, inside id, between the text length and the text, and
    // after the first of the CRC's two bytes.
    for (DWORD cut : {0u, 3u, 12u, 18u}) {
        SRecord partial;
        CSaveSync s(bytes.data() + 1, cut, u"test");
        EXPECT_EQ(SyncMemoryRecord(s, partial), HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)) << cut;
    }
    // Index 5 is the first byte of pair, 1 + 4. No range check applies to that field, so the CRC
    // alone can tell the change.
    bytes[5] ^= 1;
    CSaveSync changed(bytes.data() + 1, static_cast<DWORD>(bytes.size() - 1), u"test");
    EXPECT_EQ(SyncMemoryRecord(changed, back), E_SAVE_CORRUPT);

    std::vector<BYTE> out;
    CSaveSync chunk(out, u"test");
    EXPECT_EQ(chunk.BeginChunk(kTag, 0).Result(), E_INVALIDARG);
    CSaveSync signature(out, u"test");
    EXPECT_EQ(signature.Signature().Result(), E_INVALIDARG);
    // The refused steps must not have appended a header or a signature before failing.
    EXPECT_TRUE(out.empty());
}

}  // namespace
