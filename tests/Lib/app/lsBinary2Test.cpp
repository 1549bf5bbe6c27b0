/*
 * Builds small binary tables, sound or damaged on purpose, and checks what a loader makes of them:
 * the HRESULT, the record count and the decoded fields. It also writes fields with CLsBinary2 and
 * compares the file's bytes with the tool's output or with bytes laid out by hand. In both
 * directions a record is bracketed by its CRC: StartCrc first, then the fields in order, then
 * WriteCrc or CheckCrc. The fixture keeps the files it opens until TearDown, so one test can
 * write, read the bytes and reopen.
 */
#include "Lib/app/lsBinary2.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Lib/app/CRC.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/lib/LsBinWriter.h"

namespace {

using Tools::ELsCell;
using Tools::SLsCell;

// Expected for a CRC mismatch, a text count above 30000 and a record count the file has no room
// for. Bytes that run out during a read give kPastEnd instead, and the tests keep the two apart.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr HRESULT kPastEnd = MakeHr(0x80070026);

// The form in memory, not in the file: each field is read on its own, so padding between members
// doesn't matter. The arrays count their terminator, so name holds 7 characters and note 3.
struct STestRecord {
    WORD id;
    WCHAR name[8];
    DWORD value;
    WCHAR note[4];
};

class CTestLoader : public TLsBinary2<STestRecord> {
public:
    // Both off accepts any table; a test turns on one at a time to see the load fail at that hook.
    bool refuseTag = false;
    bool refuseVersion = false;

    // The tag's bytes are taken as a little-endian DWORD: 'C' is 0x43 and lands in the low byte.
    // Since just this value is refused, the refusal also proves which tag the hook was given.
    bool CheckTag(DWORD tag) override { return !refuseTag || tag != 0x52414843; }  // "CHAR"
    bool CheckVersion(WORD major, WORD) override { return !refuseVersion || major != 2; }
    // The base passes in the readers as member pointers, one for plain fields and one for text.
    // The order must match the cells Row() makes, since the file has nothing that names a field.
    // The first failure skips the rest and is returned as it is. Sizes are in bytes, so a WCHAR
    // array passes its whole sizeof.
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, STestRecord* r) override {
        HRESULT hr = (this->*field)(file, &r->id, sizeof r->id);
        if (SUCCEEDED(hr)) hr = (this->*text)(file, r->name, sizeof r->name);
        if (SUCCEEDED(hr)) hr = (this->*field)(file, &r->value, sizeof r->value);
        if (SUCCEEDED(hr)) hr = (this->*text)(file, r->note, sizeof r->note);
        return hr;
    }
};

// A record with no fields: two bytes a record, its CRC of nothing.
struct SEmpty {
    BYTE unused;
};

std::vector<SLsCell> Row(WORD id, std::u16string name, DWORD value, std::u16string note) {
    return {SLsCell::Number(ELsCell::U16, id), SLsCell::Text(std::move(name)),
            SLsCell::Number(ELsCell::U32, value), SLsCell::Text(std::move(note))};
}

// Row 1 fits its fields. Row 2 has the largest DWORD and a note too long for 3 characters; row 3
// has a name too long for 7 and an empty note. Version 2.1 is what CheckVersion can refuse.
Tools::SLsTable ThreeRows() {
    Tools::SLsTable table;
    table.tag = {'C', 'H', 'A', 'R'};
    table.version[0] = 2;
    table.version[1] = 1;
    table.rows = {Row(1, u"灯", 100, u"abc"), Row(2, u"蓮", 0xFFFFFFFF, u"abcdef"),
                  Row(3, u"ABCDEFGHIJ", 7, u"")};
    return table;
}

class LsBinary2Test : public ::testing::Test {
protected:
    // Writing creates or empties the file; reading needs it to exist. The check is an EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value.
    HANDLE Open(const std::filesystem::path& path, bool write = false) {
        HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path.string()).c_str(),
                                  GENERIC_READ | (write ? GENERIC_WRITE : 0), 0, nullptr,
                                  write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        m_open.push_back(file);
        return file;
    }
    // A failed build is reported with the tool's message, and the test goes on with whatever bytes
    // there are.
    std::vector<BYTE> Build(const Tools::SLsTable& table, const Tools::SLsFaults& faults = {}) {
        std::vector<BYTE> bytes;
        std::string error;
        EXPECT_TRUE(Tools::BuildLsTable(table, faults, &bytes, &error)) << error;
        return bytes;
    }
    template <class Loader>
    HRESULT Load(Loader& loader, const std::vector<BYTE>& bytes) {
        // Open() adds to m_open, so the number differs at the next call: two loads in a row use
        // table0.bin and table1.bin.
        const auto path = m_dir.Write("table" + std::to_string(m_open.size()) + ".bin",
                                      std::string(bytes.begin(), bytes.end()));
        return loader.Load(Open(path));
    }
    // A fresh file for writing; Written() gives its bytes.
    HANDLE Scratch() {
        m_scratch = m_dir.File("scratch" + std::to_string(m_open.size()));
        return Open(m_scratch, true);
    }
    // Reads the file of the latest Scratch() call, so take the bytes before asking for another.
    std::vector<BYTE> Written() const {
        const std::string s = m_dir.Read(m_scratch.filename().string());
        return {s.begin(), s.end()};
    }
    // A second handle that starts at the first byte, while the one used for writing stands after
    // what it wrote.
    HANDLE Reopen() { return Open(m_scratch); }

    // Runs before the members are destroyed, so the handles are closed before m_dir goes.
    void TearDown() override {
        for (HANDLE h : m_open)
            CloseHandle(h);
    }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    std::vector<HANDLE> m_open;
    std::filesystem::path m_scratch;
};

TEST_F(LsBinary2Test, LoadsRecordsAndLooksThemUpByIndex) {
    CTestLoader loader;
    ASSERT_EQ(Load(loader, Build(ThreeRows())), S_OK);
    ASSERT_EQ(loader.GetCount(), 3u);
    EXPECT_EQ(std::memcmp(loader.GetHeader().tag, "CHAR", 4), 0);
    EXPECT_EQ(loader.GetHeader().version[0], 2);
    EXPECT_EQ(loader.GetHeader().version[1], 1);

    const STestRecord* r = loader.GetRecord(0);
    EXPECT_EQ(r->id, 1);
    EXPECT_EQ(std::u16string(r->name), u"灯");
    EXPECT_EQ(r->value, 100u);
    EXPECT_EQ(std::u16string(r->note), u"abc");
    r = loader.GetRecord(1);
    EXPECT_EQ(r->value, 0xFFFFFFFFu);
    EXPECT_EQ(std::u16string(r->note), u"abc");  // cut to the field, terminated
    r = loader.GetRecord(2);
    EXPECT_EQ(r->id, 3);
    // Ten characters meet a field of eight: seven are kept and the eighth place takes the
    // terminator.
    EXPECT_EQ(std::u16string(r->name), u"ABCDEFG");
    EXPECT_EQ(std::u16string(r->note), u"");
    EXPECT_EQ(loader.GetRecord(3), nullptr);

    loader.Release();
    EXPECT_EQ(loader.GetCount(), 0u);
    EXPECT_EQ(loader.GetRecord(0), nullptr);
    // A released header has four spaces for a tag, not zeros.
    EXPECT_EQ(std::memcmp(loader.GetHeader().tag, "    ", 4), 0);
}

TEST_F(LsBinary2Test, TheEngineWritesWhatTheToolWrites) {
    const Tools::SLsTable table = ThreeRows();
    HANDLE file = Scratch();
    // Zeroed first because the whole file is compared below, including header bytes that are not
    // set here.
    SLsBinaryHeader header{};
    std::memcpy(header.tag, "CHAR", 4);
    header.version[0] = 2;
    header.version[1] = 1;
    header.count = 3;
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, &header, sizeof header, &done, nullptr));
    CLsBinary2 writer;
    for (const auto& row : table.rows) {
        writer.StartCrc();
        const WORD id = static_cast<WORD>(row[0].number);
        const DWORD value = static_cast<DWORD>(row[2].number);
        EXPECT_EQ(writer.WriteBlock(file, &id, sizeof id), S_OK);
        EXPECT_EQ(writer.WriteString(file, row[1].text.c_str()), S_OK);
        EXPECT_EQ(writer.WriteBlock(file, &value, sizeof value), S_OK);
        EXPECT_EQ(writer.WriteString(file, row[3].text.c_str()), S_OK);
        EXPECT_EQ(writer.WriteCrc(file), S_OK);
    }
    EXPECT_EQ(Written(), Build(table));
}

TEST_F(LsBinary2Test, TextFieldsHaveTheirExactBytes) {
    CLsBinary2 container;
    HANDLE file = Scratch();
    container.StartCrc();
    ASSERT_EQ(container.WriteString(file, u"abc"), S_OK);
    ASSERT_EQ(container.WriteString(file, u""), S_OK);
    ASSERT_EQ(container.WriteCrc(file), S_OK);

    // What the CRC covers: the text before its bytes are scrambled. The count 6 is three
    // characters at two bytes each, though each letter takes one byte in the file; the last four
    // zeros are the empty text's count.
    const std::vector<BYTE> plain = {6, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0};
    const WORD crc = static_cast<WORD>(Crc16Update(plain.data(), static_cast<DWORD>(plain.size()), nullptr));
    // n = 6, "abc" rotated, its four zero bytes, then the empty text's count of 0.
    std::vector<BYTE> expected = {6, 0, 0, 0};
    for (char c : std::string("abc"))
        expected.push_back(LsScrambleTextByte(static_cast<BYTE>(c)));
    expected.insert(expected.end(), 8, 0);
    // The CRC is stored high byte first, unlike the counts, which are little-endian.
    expected.push_back(static_cast<BYTE>(crc >> 8));
    expected.push_back(static_cast<BYTE>(crc));
    EXPECT_EQ(Written(), expected);
    // The expected bytes come from this same function, so they would match even if it changed
    // nothing; this rules that out.
    EXPECT_NE(LsScrambleTextByte('a'), 'a');

    // The empty text leaves the buffer as it was.
    HANDLE in = Reopen();
    WCHAR first[8] = {};
    WCHAR second[4] = {u'x', u'y', u'z', 0};
    container.StartCrc();
    EXPECT_EQ(container.ReadString(in, first, sizeof first), S_OK);
    EXPECT_EQ(container.ReadString(in, second, sizeof second), S_OK);
    EXPECT_EQ(container.CheckCrc(in), S_OK);
    EXPECT_EQ(std::u16string(first), u"abc");
    EXPECT_EQ(std::u16string(second), u"xyz");
}

TEST_F(LsBinary2Test, ADoubleByteCharacterAcrossAPieceReadsBackIntact) {
    // Text bytes are read in pieces of 2048: put the two bytes of a kanji on both sides.
    for (size_t before : {2046u, 2047u}) {
        SCOPED_TRACE(before);
        // With 2046 letters the kanji takes offsets 2046 and 2047 and just fits the first piece.
        // With 2047 it takes 2047 and 2048, so its second byte arrives with the next piece.
        const std::u16string text = std::u16string(before, u'a') + u"灯b";
        CLsBinary2 container;
        HANDLE file = Scratch();
        container.StartCrc();
        ASSERT_EQ(container.WriteString(file, text.c_str()), S_OK);
        ASSERT_EQ(container.WriteCrc(file), S_OK);

        // The filler makes sure that the terminator found below was put there by ReadString.
        std::vector<WCHAR> buffer(text.size() * 2 + 1, u'#');
        container.StartCrc();
        HANDLE in = Reopen();
        ASSERT_EQ(container.ReadString(in, buffer.data(), static_cast<INT>(buffer.size() * sizeof(WCHAR))),
                  S_OK);
        EXPECT_EQ(container.CheckCrc(in), S_OK);
        EXPECT_EQ(std::u16string(buffer.data()), text);
    }
}

TEST_F(LsBinary2Test, AChangedCrcByteEmptiesTheTable) {
    CTestLoader loader;
    ASSERT_EQ(Load(loader, Build(ThreeRows())), S_OK);
    Tools::SLsFaults faults;
    // The same loader already holds a good table, and at least one sound row comes before the bad
    // one. Neither the old records nor those read so far may remain.
    faults.badCrcRow = 2;
    EXPECT_EQ(Load(loader, Build(ThreeRows(), faults)), kCorrupt);
    EXPECT_EQ(loader.GetCount(), 0u);
    EXPECT_EQ(loader.GetRecord(0), nullptr);
}

TEST_F(LsBinary2Test, LimitsOfCountsAndLengths) {
    Tools::SLsTable oneText;
    oneText.rows = {{SLsCell::Text(u"x")}};
    Tools::SLsTable threeRows = ThreeRows();
    Tools::SLsTable empty;
    // Rows without cells are stored as a bare CRC, which keeps even 70000 records small.
    const auto emptyRows = [](size_t n) {
        Tools::SLsTable t;
        t.rows.resize(n);
        return t;
    };
    struct SCase {
        const char* what;
        Tools::SLsTable table;
        Tools::SLsFaults faults;
        HRESULT hr;
        DWORD count;  // records loaded
    };
    std::vector<SCase> cases = {
        {"count 0", empty, {}, S_OK, 0},
        {"text count 30000", oneText, {}, S_OK, 1},
        {"text count 30001", oneText, {}, kCorrupt, 0},
        {"65535 records", emptyRows(65535), {}, S_OK, 65535},
        {"70000 records read as 65535", emptyRows(70000), {}, S_OK, 65535},
        {"a count the file can't hold", emptyRows(2), {}, kCorrupt, 0},
        {"a record cut short", threeRows, {}, kPastEnd, 0},
        {"a header of 31 bytes", threeRows, {}, E_FAIL, 0},
    };
    // Faults are set by position in the list above, so a case added in the middle shifts these
    // indexes.
    cases[1].faults.textLength = 30000;
    cases[2].faults.textLength = 30001;
    // Three empty records need 6 bytes and two rows give 4, hence kCorrupt. In the next case three
    // full rows are read and the fourth finds no bytes, hence kPastEnd.
    cases[5].faults.count = 3;
    cases[6].faults.count = 4;
    cases[7].faults.truncate = 31;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The shape of the first row picks the loader: no cells, one text, or the four of
        // STestRecord. The test for no rows must come first, since rows[0] doesn't exist then.
        if (c.table.rows.empty() || c.table.rows[0].empty()) {
            TLsBinary2<SEmpty> loader;
            EXPECT_EQ(Load(loader, Build(c.table, c.faults)), c.hr);
            EXPECT_EQ(loader.GetCount(), c.count);
        } else if (c.table.rows[0].size() == 1) {
            struct SText {
                WCHAR text[4];
            };
            class CTextLoader : public TLsBinary2<SText> {
                HRESULT ReadRecord(HANDLE file, LsReadField, LsReadText text, SText* r) override {
                    return (this->*text)(file, r->text, sizeof r->text);
                }
            } loader;
            EXPECT_EQ(Load(loader, Build(c.table, c.faults)), c.hr);
            EXPECT_EQ(loader.GetCount(), c.count);
            // A refused table has no record 0, and GetRecord would give null.
            if (c.count) {
                EXPECT_EQ(std::u16string(loader.GetRecord(0)->text), u"x");
            }
        } else {
            CTestLoader loader;
            EXPECT_EQ(Load(loader, Build(c.table, c.faults)), c.hr);
            EXPECT_EQ(loader.GetCount(), c.count);
        }
    }
}

TEST_F(LsBinary2Test, RefusedTagsVersionsAndArguments) {
    CTestLoader loader;
    loader.refuseTag = true;
    EXPECT_EQ(Load(loader, Build(ThreeRows())), E_FAIL);
    // Turned off again so that the next E_FAIL can come from the version alone.
    loader.refuseTag = false;
    loader.refuseVersion = true;
    EXPECT_EQ(Load(loader, Build(ThreeRows())), E_FAIL);
    EXPECT_EQ(loader.Load(INVALID_HANDLE_VALUE), E_INVALIDARG);

    CLsBinary2 container;
    HANDLE file = Scratch();
    BYTE byte = 0;
    WCHAR text[2] = {};
    EXPECT_EQ(container.ReadBlock(file, nullptr, 1), E_INVALIDARG);
    EXPECT_EQ(container.ReadBlock(INVALID_HANDLE_VALUE, &byte, 1), E_INVALIDARG);
    // A size of zero or less is a successful no-op, though the file has nothing to read.
    EXPECT_EQ(container.ReadBlock(file, &byte, 0), S_OK);
    EXPECT_EQ(container.WriteBlock(file, &byte, -1), S_OK);
    EXPECT_EQ(container.ReadString(file, nullptr, 4), E_INVALIDARG);
    EXPECT_EQ(container.WriteString(file, nullptr), E_INVALIDARG);
    // Nothing has been written so far, so even the text's count is past the end.
    EXPECT_EQ(container.ReadString(file, text, sizeof text), kPastEnd);
    DWORD length = 0;
    EXPECT_EQ(WideByteLength(u"abcdef", 7, &length), S_OK);
    // Six letters give 6: neither the terminator nor the two bytes of a WCHAR are counted.
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(WideByteLength(nullptr, 7, &length), E_INVALIDARG);
}

TEST_F(LsBinary2Test, SaveBlockFieldsRoundTripUnderTheirCrc) {
    const DWORD value = 0x12345678;
    CLsBinary2 writer;
    HANDLE file = Scratch();
    writer.StartCrc();
    ASSERT_EQ(writer.WriteBlock(file, &value, sizeof value), S_OK);
    ASSERT_EQ(writer.WriteString(file, u"灯守り"), S_OK);
    ASSERT_EQ(writer.WriteCrc(file), S_OK);
    // A text the reader could never take back is not written.
    EXPECT_EQ(writer.WriteString(file, std::u16string(15001, u'a').c_str()), E_INVALIDARG);
    std::vector<BYTE> bytes = Written();

    for (bool tamper : {false, true}) {
        SCOPED_TRACE(tamper);
        // Byte 2 belongs to the DWORD, stored as 78 56 34 12: 0x34 becomes 0x74. No count is
        // touched, so both reads still succeed and the text is intact; the CRC alone shows the
        // change.
        if (tamper) bytes[2] ^= 0x40;
        const auto path = m_dir.Write(tamper ? "tampered" : "block", std::string(bytes.begin(), bytes.end()));
        HANDLE in = Open(path);
        CLsBinary2 reader;
        DWORD read = 0;
        WCHAR text[8] = {};
        reader.StartCrc();
        ASSERT_EQ(reader.ReadBlock(in, &read, sizeof read), S_OK);
        ASSERT_EQ(reader.ReadString(in, text, sizeof text), S_OK);
        EXPECT_EQ(reader.CheckCrc(in), tamper ? kCorrupt : S_OK);
        EXPECT_EQ(std::u16string(text), u"灯守り");
    }

    // The longest text the reader takes is written.
    HANDLE longest = Scratch();
    // 15000 characters make a count of 30000, the highest one accepted; 15001 would make 30002.
    EXPECT_EQ(writer.WriteString(longest, std::u16string(15000, u'a').c_str()), S_OK);
}

}  // namespace
