/*
 * Checks a stream of length-prefixed byte records that grows by appends and can fall back to a
 * mark. An append first returns to the mark, then joins its first piece to the mark's last record
 * and adds the rest as new records. The tests read the records back through GetRecord, store
 * streams in a temporary file and read them again, and damage stored blocks field by field. A
 * separate test counts display characters in bytes that mix text with control codes.
 */
#include "Lib/user/QbtsStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::PutAt;
using TestSupport::StoreCrc;
using Records = std::vector<std::string>;

// Reads each record in two steps: a null buffer asks for the length, then a buffer of that size is
// filled. It also checks the accounting of 4 bytes for the count plus 4 and the bytes of each
// record, so {"ab", "cd"} must use 4 + 6 + 6 = 16.
Records AllRecords(const CQbtsStream& stream) {
    Records records;
    for (DWORD i = 0; i < stream.GetRecordCount(); ++i) {
        const int length = stream.GetRecord(0, i, nullptr, 0);
        std::string bytes(static_cast<size_t>(length), '\0');
        EXPECT_EQ(stream.GetRecord(0, i, reinterpret_cast<BYTE*>(bytes.data()), length), length);
        records.push_back(bytes);
    }
    // The used length always matches the records it holds.
    size_t used = stream.GetBuffer() ? 4 : 0;
    for (const std::string& record : records)
        used += 4 + record.size();
    EXPECT_EQ(stream.GetUsedLength(), used);
    return records;
}

// Builds the packed form that AppendRecords takes, a DWORD length followed by the bytes of each
// record. The record count is not part of it: {"ab", "cd"} gives 12 bytes, and the caller passes 2
// separately.
std::string Packed(const Records& records) {
    std::string bytes;
    for (const std::string& record : records) {
        bytes.resize(bytes.size() + 4);
        PutAt(bytes, bytes.size() - 4, static_cast<DWORD>(record.size()));
        bytes += record;
    }
    return bytes;
}

HRESULT AppendPacked(CQbtsStream& stream, const Records& records) {
    const std::string bytes = Packed(records);
    return stream.AppendRecords(static_cast<DWORD>(records.size()),
                                reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

class QbtsStreamTest : public ::testing::Test {
protected:
    // Write and Read each open the file for the one call, so a Read starts from the beginning of
    // whatever the file holds by then.
    HRESULT Write(const CQbtsStream& stream) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        return stream.Write(file.GetHandle());
    }
    HRESULT Read(CQbtsStream* stream) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        return stream->Read(file.GetHandle());
    }
    std::u16string Path() const { return m_dir.U16() + u"/text.bin"; }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
};

TEST_F(QbtsStreamTest, AppendsJoinNewlinesAndRollBackToTheMark) {
    using Op = std::function<HRESULT(CQbtsStream&)>;
    const auto text = [](std::string s) {
        return Op([s](CQbtsStream& q) { return q.AppendText(s.c_str()); });
    };
    const auto packed = [](Records r) { return Op([r](CQbtsStream& q) { return AppendPacked(q, r); }); };
    const Op mark = [](CQbtsStream& q) { return q.Mark(); };
    const Op rollback = [](CQbtsStream& q) { return q.Rollback(); };
    // With a limit of 1024, joining 25 more bytes to these 1000 makes 1025, one too many, while a
    // single "c" still fits.
    const std::string k1000(1000, 'k');
    // Operations run in order on a fresh stream with the given limit. A refused text leaves the
    // marked state, as "ab" shows after the 1025 bytes. In the lead byte case 0x0a is the second
    // half of a double-byte character and must not split the line; its literal is broken in two
    // because the escape would otherwise take in the hex digit "b".
    struct SCase {
        const char* name;
        DWORD limit;
        std::vector<Op> ops;
        HRESULT last;  // what the last operation answers
        Records records;
    } cases[] = {
        {"a newline splits", QBTS_DEFAULT_RECORD_LIMIT, {text("ab\ncd")}, S_OK, {"ab", "cd"}},
        {"append without a mark starts over",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text("ab\ncd"), text("ef")},
         S_OK,
         {"ef"}},
        {"after a mark the first line joins",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text("ab"), mark, text("cd\nef")},
         S_OK,
         {"abcd", "ef"}},
        {"rollback restores the mark",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text("ab"), mark, text("cd\nef"), rollback},
         S_OK,
         {"ab"}},
        {"a trailing newline leaves an empty record",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text("ab\n")},
         S_OK,
         {"ab", ""}},
        {"empty text appends nothing", QBTS_DEFAULT_RECORD_LIMIT, {text("ab"), mark, text("")}, S_OK, {"ab"}},
        {"1024 bytes",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text(std::string(1024, 'x'))},
         S_OK,
         {std::string(1024, 'x')}},
        {"1025 bytes are refused",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text("ab"), mark, text(std::string(1025, 'x'))},
         E_INVALIDARG,
         {"ab"}},
        {"a lead byte takes its trail byte",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text("\x82\x0a"
               "b\nc")},
         S_OK,
         {"\x82\x0a"
          "b",
          "c"}},
        {"a lone lead byte ends the text", QBTS_DEFAULT_RECORD_LIMIT, {text("a\x82")}, S_OK, {"a"}},
        {"a join past the limit is refused",
         1024,
         {text(k1000), mark, text(std::string(25, 'b'))},
         E_INVALIDARG,
         {k1000}},
        {"and the next append rolls back to the mark",
         1024,
         {text(k1000), mark, text(std::string(25, 'b')), text("c")},
         S_OK,
         {k1000 + "c"}},
        {"packed records join then start new",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text("ab"), mark, packed({"cd", "ef", ""})},
         S_OK,
         {"abcd", "ef", ""}},
        {"packed records roll back first",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text("ab"), mark, packed({"cd"}), packed({"x", "y"})},
         S_OK,
         {"abx", "y"}},
        {"a new record after a mark",
         QBTS_DEFAULT_RECORD_LIMIT,
         {text("ab"), [](CQbtsStream& q) { return q.NewRecord(); }, mark, text("c")},
         S_OK,
         {"ab", "c"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQbtsStream stream(c.limit);
        HRESULT hr = S_OK;
        for (const Op& op : c.ops)
            hr = op(stream);
        // Only the last operation's answer is compared; a failure in an earlier one shows through
        // the records, except where a case expects it.
        EXPECT_EQ(hr, c.last);
        EXPECT_EQ(AllRecords(stream), c.records);
    }
}

TEST_F(QbtsStreamTest, ANewStreamHasNothingAndRefusesBadArguments) {
    CQbtsStream stream;
    // Marking and rolling back are allowed with no buffer yet, and the mark then stands for the
    // empty stream.
    EXPECT_EQ(stream.Mark(), S_OK);
    EXPECT_EQ(stream.Rollback(), S_OK);
    BYTE out[4] = {9, 9, 9, 9};
    // Record 0 of an empty stream answers length 0 and puts a zero byte in the buffer, where a
    // missing record of a filled stream answers -1.
    EXPECT_EQ(stream.GetRecord(0, 0, out, sizeof out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(stream.GetUsedLength(), 0u);
    EXPECT_EQ(stream.AppendText(nullptr), E_INVALIDARG);

    // Packed records that claim more bytes than they were given.
    std::string bytes = Packed({"abc"});
    // Packed {"abc"} is 7 bytes. Given 6, the record runs past the end; given all 7 with a count
    // of 2, the second record has no length to read.
    EXPECT_EQ(stream.AppendRecords(1, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size() - 1),
              E_INVALIDARG);
    EXPECT_EQ(stream.AppendRecords(2, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()),
              E_INVALIDARG);
    // The failed call with a count of 2 has already taken in the first record. A refused packed
    // append can therefore leave records behind, which the next append or a Rollback drops.
    EXPECT_EQ(AllRecords(stream), (Records{"abc"}));

    ASSERT_EQ(stream.AppendText("ab\ncde"), S_OK);
    // The stream uses only 4 + 6 + 7 = 17 bytes here, so the capacity is the size of the buffer
    // and not of its contents.
    EXPECT_EQ(stream.GetCapacity(), 256u);
    EXPECT_EQ(stream.GetRecord(0, 2, nullptr, 0), -1);
    EXPECT_EQ(stream.GetRecord(2, 0, nullptr, 0), -1);
    EXPECT_EQ(stream.GetRecord(0, 1, out, 2), -1);  // three bytes do not fit in two
    // A buffer of exactly the record's size is enough; no room for a terminator is asked for.
    EXPECT_EQ(stream.GetRecord(0, 1, out, 3), 3);

    // Since the mark: the mark record's gain first, then the new records.
    ASSERT_EQ(stream.Mark(), S_OK);
    ASSERT_EQ(stream.AppendText("fg\nhi"), S_OK);
    DWORD appended = 0, tail = 0;
    EXPECT_EQ(stream.GetSinceMark(&appended, &tail), 2u);
    EXPECT_EQ(appended, 2u);
    // A first argument of 1 counts from the mark: piece 0 is the "fg" that joined "cde", and piece
    // 1 is the new record "hi". With 0 the same records read "cdefg" and "hi".
    EXPECT_EQ(stream.GetRecord(1, 0, out, sizeof out), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "fg");
    EXPECT_EQ(stream.GetRecord(1, 1, out, sizeof out), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "hi");

    CQbtsStream copy(1024);
    EXPECT_EQ(copy.CopyFrom(&copy), E_INVALIDARG);
    ASSERT_EQ(copy.CopyFrom(&stream), S_OK);
    EXPECT_EQ(AllRecords(copy), (Records{"ab", "cdefg", "hi"}));
    // The copy takes over the source's limit in place of its own 1024. It takes the mark as well,
    // which is why the Rollback below cuts "cdefg" back to "cde".
    EXPECT_EQ(copy.GetRecordLimit(), QBTS_DEFAULT_RECORD_LIMIT);
    ASSERT_EQ(copy.Rollback(), S_OK);
    EXPECT_EQ(AllRecords(copy), (Records{"ab", "cde"}));
}

TEST_F(QbtsStreamTest, CountsDisplayCharacters) {
    // Code 0x01 takes two argument bytes and 0x02 takes three, and each counts as one character
    // together with them; 0x03 takes one and counts as none. A sequence cut off by the end gives
    // -1 for the whole text. The 0x02 case passes its length because the zero bytes would end a
    // plain literal.
    const struct {
        std::string bytes;
        int chars;
    } cases[] = {
        {"", 0},
        {"\x01"
         "ABC",
         2},  // the code with its two argument bytes, then C
        {"\x01"
         "A",
         -1},           // ends inside the code's arguments
        {"a\x82", -1},  // a lone lead byte
        {"\x82\xa0x", 2},
        {std::string("\x02\x00\x00\x00z", 5), 2},
        {"\x03\x01", 0},
        {"\x03\x07", 0},  // logged
        {"\x03", -1},
        {"\n\x1f", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(
            CountQbtsChars(reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<DWORD>(c.bytes.size())),
            c.chars);
        // The record form reads its length from the four bytes in front of the text, so both
        // functions must agree on the same content.
        const std::string record = Packed({c.bytes});
        EXPECT_EQ(CountQbtsRecordChars(reinterpret_cast<const BYTE*>(record.data())), c.chars);
    }
    EXPECT_EQ(CountQbtsChars(nullptr, 5), 0);
    EXPECT_EQ(CountQbtsRecordChars(nullptr), 0);
    EXPECT_TRUE(m_log.HasRecord("code 0x03 argument 7"));
}

TEST_F(QbtsStreamTest, WriteThenReadEndsAtTheMark) {
    CQbtsStream stream;
    ASSERT_EQ(stream.AppendText("ab\ncd"), S_OK);
    ASSERT_EQ(stream.Mark(), S_OK);
    ASSERT_EQ(stream.AppendText("ef\ngh"), S_OK);
    ASSERT_EQ(Write(stream), S_OK);
    // The header takes 16 bytes and a 2-byte CRC. The body holds the count (4), "ab" (6), "cdef"
    // (8) and "gh" (6), then its own CRC, 44 bytes in all. What came after the mark is stored too,
    // and it is Read that falls back to the mark.
    EXPECT_EQ(m_dir.Read("text.bin").size(), 18u + (4 + 6 + 8 + 6) + 2);

    CQbtsStream read;
    ASSERT_EQ(Read(&read), S_OK);
    EXPECT_EQ(AllRecords(read), (Records{"ab", "cd"}));
    EXPECT_EQ(read.GetMarkRecordCount(), 2u);
    EXPECT_EQ(read.GetMarkRecordLength(), 2u);
    // The mark came back too: the next append joins "cd".
    ASSERT_EQ(read.AppendText("x"), S_OK);
    EXPECT_EQ(AllRecords(read), (Records{"ab", "cdx"}));

    // A stream without a buffer stores its header alone; reading it empties the reader.
    ASSERT_EQ(Write(CQbtsStream()), S_OK);
    EXPECT_EQ(m_dir.Read("text.bin").size(), 18u);
    // The reader still holds "ab" and "cdx" while the block holds no records, and a reader that
    // holds more than the block is refused.
    read.Clear();
    ASSERT_EQ(Read(&read), S_OK);
    EXPECT_EQ(AllRecords(read), Records{});
}

TEST_F(QbtsStreamTest, ReadRefusesCorruptBlocksAndKeepsTheStream) {
    CQbtsStream source;
    ASSERT_EQ(source.AppendText("ab\ncd"), S_OK);
    ASSERT_EQ(source.Mark(), S_OK);
    ASSERT_EQ(Write(source), S_OK);
    const std::string good = m_dir.Read("text.bin");
    // The body is the count and two records of 4 + 2 bytes, 16 in all, between the 18 header bytes
    // and the 2-byte CRC.
    ASSERT_EQ(good.size(), 18u + 16 + 2);
    const size_t body = 18;

    // Rewrites a header field and both CRCs.
    const auto header = [&](size_t offset, DWORD value) {
        std::string bytes = good;
        PutAt(bytes, offset, value);
        // With a matching header CRC the block gets past the checksum, so the changed field itself
        // has to be refused. Offset 4 is the used length, 8 the mark's record count and 12 the
        // length of the mark's last record.
        StoreCrc(bytes, 0, 16);
        return bytes;
    };
    // Replaces the body and fixes the used length and both CRCs.
    const auto withBody = [&](const std::string& newBody) {
        // The two dots hold the place of the body CRC, which StoreCrc writes straight behind the
        // body.
        std::string bytes = good.substr(0, body) + newBody + "..";
        PutAt(bytes, 4, static_cast<DWORD>(newBody.size()));
        StoreCrc(bytes, 0, 16);
        StoreCrc(bytes, body, body + newBody.size());
        return bytes;
    };
    std::string count2 = Packed({"ab", "cd"});
    const auto records = [&](DWORD count, const std::string& packed) {
        std::string b(4, '\0');
        PutAt(b, 0, count);
        return b + packed;
    };
    // The header cases break one rule each: a mark of 3 in a stream of 2 records, a mark length of
    // 3 where "cd" has 2, and a mark count of 0 with the length 2 left in place. Cutting the
    // packed records to 10 bytes leaves the last length without its text. The last case answers
    // the file's own end error instead, because not even the header could be read.
    const struct {
        const char* name;
        std::string bytes;
        HRESULT hr;
    } cases[] = {
        {"wrong tag", "QBTX" + good.substr(4), E_QBTS_CORRUPT},
        {"header CRC",
         [&] {
             std::string b = good;
             b[16] ^= 1;
             return b;
         }(),
         E_QBTS_CORRUPT},
        {"body CRC",
         [&] {
             std::string b = good;
             // Body bytes 4 to 7 are the first record's length, so this changes a length while the
             // stored CRC stays the old one.
             b[body + 6] ^= 1;
             return b;
         }(),
         E_QBTS_CORRUPT},
        {"mark past the records", header(8, 3), E_QBTS_CORRUPT},
        {"mark record shorter than the mark", header(12, 3), E_QBTS_CORRUPT},
        {"a mark length without a mark", header(8, 0), E_QBTS_CORRUPT},
        {"bytes after the records", withBody(records(2, count2 + "zz")), E_QBTS_CORRUPT},
        {"a record past the body", withBody(records(3, count2)), E_QBTS_CORRUPT},
        {"a record length past the body", withBody(records(2, count2.substr(0, 10))), E_QBTS_CORRUPT},
        {"a used length below 4", withBody("ab"), E_QBTS_CORRUPT},
        {"a used length past the file", header(4, 0x01000000), E_QBTS_CORRUPT},
        {"a used length past the limit", header(4, QBTS_BUFFER_LIMIT + 1), E_QBTS_CORRUPT},
        {"a mark without a body",
         [&] {
             std::string b = header(4, 0);
             // Used length 0 ends the block after the header's CRC, yet the mark fields still name
             // 2 records.
             return b.substr(0, 18);
         }(),
         E_QBTS_CORRUPT},
        {"a body cut short", good.substr(0, 30), E_QBTS_CORRUPT},
        {"a header cut short", good.substr(0, 10), HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.Write("text.bin", c.bytes);
        CQbtsStream stream;
        // The stream starts with contents of its own so that a failed Read can be seen to leave
        // them alone.
        ASSERT_EQ(stream.AppendText("kept"), S_OK);
        EXPECT_EQ(Read(&stream), c.hr);
        EXPECT_EQ(AllRecords(stream), (Records{"kept"}));
    }

    // A reader that holds more than the block must be cleared first.
    m_dir.Write("text.bin", good);
    CQbtsStream longer;
    ASSERT_EQ(longer.AppendText(std::string(100, 'x').c_str()), S_OK);
    // The reader uses 4 + 4 + 100 = 108 bytes against the 16 of the block. The refusal is an
    // argument error and not a corrupt block, and the same file reads well after Clear.
    EXPECT_EQ(Read(&longer), E_INVALIDARG);
    longer.Clear();
    EXPECT_EQ(Read(&longer), S_OK);
    EXPECT_EQ(AllRecords(longer), (Records{"ab", "cd"}));
}

}  // namespace
