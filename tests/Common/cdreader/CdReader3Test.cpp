/*
 * Checks the loader of compiled scripts and the cursor that walks them. Scripts are compiled or
 * assembled in memory, written as file bytes, sometimes with deliberate faults, and loaded into a
 * reader; a cursor attached to that reader then seeks by name or offset and steps through 8-byte
 * records. Names are kept in separate sorted tables for labels, functions and return points. A
 * load that fails leaves the reader empty, even if it held a script before.
 */
#include "Common/cdreader/CdReader3.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/WinFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/TevaKit.h"

namespace {

using TestSupport::CompileScript;
using TestSupport::LoadScriptBytes;
using TestSupport::LoadScriptImage;
using Tools::STevaFaults;
using Tools::STevaImage;

// Labels, a function and named and numbered return points over a few commands.
const char* const kScript = R"(
*start
Nop
call Twice(4) ^after_twice
Goto *ending, -
function Twice(n)
Add $n, $n
Return
endfunction
*ending
Call ^, *start, -
Wait 10, 0
)";

// The image's record offset of a name, as the compiler placed it.
DWORD CompiledOffset(const STevaImage& image, ECdNameTable table, const std::string& name) {
    // A plain search through the compiler's own list, independent of the sorted lookup being
    // tested.
    for (const auto& n : image.names[table])
        if (n.name == name) return n.value;
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and 0
    // returned.
    ADD_FAILURE() << name;
    return 0;
}

TEST(CdReaderTest, NamesOfEveryTableAreFoundWhereTheCompilerPutThem) {
    const STevaImage image = CompileScript(kScript);
    CCdReader3Factor reader;
    ASSERT_EQ(LoadScriptImage(image, &reader), S_OK);
    EXPECT_EQ(reader.GetStreamSize(), image.stream.size());
    // A function's name leads to the first command of its body. A return point leads to the call
    // it was written on, not to the command after it. The unnamed ^ is stored as "@1" and shares
    // its record with the label "ending".
    const struct {
        ECdNameTable table;
        const char16_t* name;
        const char* stored;
        WORD commandAtIt;
    } cases[] = {
        {CD_TABLE_LABEL, u"start", "start", SCMD_NOP},
        {CD_TABLE_LABEL, u"ending", "ending", SCMD_CALL},
        {CD_TABLE_FUNCTION, u"Twice", "Twice", SCMD_ADD},
        {CD_TABLE_RETURN_POINT, u"after_twice", "after_twice", SCMD_CALL_FUNCTION},
        {CD_TABLE_RETURN_POINT, u"@1", "@1", SCMD_CALL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // FindOffset() gives -1 for a miss, so the expected offset is compared as a signed value.
        EXPECT_EQ(reader.FindOffset(c.table, c.name),
                  static_cast<LONG>(CompiledOffset(image, c.table, c.stored)));
        // A new cursor for each name, so that a seek cannot pass on the position left by the one
        // before.
        CCdReader31 cursor;
        cursor.SetReader(&reader);
        const bool found = c.table == CD_TABLE_LABEL      ? cursor.SeekLabel(c.name)
                           : c.table == CD_TABLE_FUNCTION ? cursor.SeekFunction(c.name)
                                                          : cursor.SeekReturnPoint(c.name);
        ASSERT_TRUE(found);
        EXPECT_EQ(cursor.GetCommandId(), c.commandAtIt);
    }
    // A name of another table is not found, and a miss leaves the cursor.
    CCdReader31 cursor;
    cursor.SetReader(&reader);
    // "ending" is not the first record, so a failed seek that went back to the start would be
    // noticed below.
    ASSERT_TRUE(cursor.SeekLabel(u"ending"));
    const DWORD at = cursor.GetOffset();
    EXPECT_FALSE(cursor.SeekLabel(u"Twice"));
    EXPECT_FALSE(cursor.SeekReturnPoint(u"start"));
    EXPECT_EQ(cursor.GetOffset(), at);
}

TEST(CdReaderTest, NearNamesDoNotMatchAndPrefixesSortFirst) {
    STevaImage image;
    image.AddRecord(SCMD_NOP, 0, 0);
    image.AddRecord(SCMD_YIELD, 0, 0);
    // Exactly as long as the limit to which a searched name is cut.
    const std::string longName(1024, 'x');
    // Unsigned bytes: cp932 lead bytes sort after every ASCII byte.
    for (const std::string name : {"ab", "abd", "b", "\x83\x41", "a\xE0\x40", longName.c_str()})
        image.names[CD_TABLE_LABEL].push_back({name, 8});
    CCdReader3Factor reader;
    ASSERT_EQ(LoadScriptImage(image, &reader), S_OK);

    const BYTE* const* index = reader.GetNameIndex(CD_TABLE_LABEL);
    std::vector<std::string> order;
    // In an index entry the name's length is at byte 4 and its characters start at byte 8. They
    // are copied by length, with no terminator expected.
    for (DWORD i = 0; i < reader.GetNameCount(CD_TABLE_LABEL); ++i)
        order.emplace_back(reinterpret_cast<const char*>(index[i]) + 8, CdGetU32(index[i] + 4));
    // "ab" comes before "abd" as its prefix, and "a\xE0\x40" after "abd" because 0xE0 is above
    // 'b'. The names were added in a different order.
    EXPECT_EQ(order, (std::vector<std::string>{"ab", "abd", "a\xE0\x40", "b", longName, "\x83\x41"}));

    const std::u16string tooLong = std::u16string(1024, u'x') + u"yz";  // cut to 1024 bytes
    // Names are compared in cp932: ア becomes 83 41 and U+6F3E becomes E0 40, both of which are in
    // the table. The over-long name loses its "yz" and then equals the stored one.
    const struct {
        const char16_t* name;
        bool found;
    } cases[] = {
        {u"ab", true},      {u"abd", true}, {u"b", true},    {u"ア", true},
        {u"a\u6F3E", true}, {u"a", false},  {u"abc", false}, {u"abdd", false},
        {u"", false},       {u"c", false},  {u"ab ", false}, {tooLong.c_str(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(FindNameIndex(index, reader.GetNameCount(CD_TABLE_LABEL), c.name) >= 0, c.found);
    }
    // A null name counts as not found.
    EXPECT_EQ(FindNameIndex(index, reader.GetNameCount(CD_TABLE_LABEL), nullptr), -1);
}

TEST(CdReaderTest, EmptyScriptLoadsAndFindsNothing) {
    CCdReader3Factor reader;
    ASSERT_EQ(LoadScriptImage(STevaImage{}, &reader), S_OK);
    EXPECT_TRUE(reader.IsLoaded());
    EXPECT_EQ(reader.GetStreamSize(), 0u);
    EXPECT_EQ(reader.FindOffset(CD_TABLE_LABEL, u"start"), -1);
    CCdReader31 cursor;
    cursor.SetReader(&reader);
    // With no records there is nothing under the cursor: the id reads as 0, and each step counts
    // as a wrap that stays at offset 0.
    EXPECT_EQ(cursor.GetRecord(), nullptr);
    EXPECT_EQ(cursor.GetCommandId(), 0);
    EXPECT_EQ(cursor.Next(), 1u);
    EXPECT_EQ(cursor.GetOffset(), 0u);
}

TEST(CdReaderTest, AChangedByteInAnyRegionIsRefused) {
    TestSupport::LogCapture log;
    STevaImage image = CompileScript(kScript);
    // The script has no text of its own, and an empty data region would leave no bytes to change.
    image.AddString("text");
    std::vector<BYTE> bytes;
    Tools::STevaLayout layout;
    ASSERT_TRUE(Tools::BuildTevaFile(image, {}, &bytes, &layout));
    // In the order of the regions in the layout, whose index selects the name.
    const char* const names[] = {"header", "labels", "functions", "return points", "stream", "data"};
    for (size_t region = 0; region < Tools::TEVA_REGIONS; ++region) {
        SCOPED_TRACE(names[region]);
        ASSERT_GT(layout.size[region], 2u);
        // The first and the last byte of each region are tried, so a check that misses either end
        // is noticed.
        for (const size_t at : {layout.start[region], layout.start[region] + layout.size[region] - 1}) {
            std::vector<BYTE> changed = bytes;
            // Flipping one bit changes the byte whatever its value was.
            changed[at] ^= 0x10;
            CCdReader3Factor reader;
            EXPECT_EQ(LoadScriptBytes(changed, &reader), E_CD_CORRUPT);
            EXPECT_FALSE(reader.IsLoaded());
        }
    }
}

// Files whose CRCs are right but whose sizes and values do not fit: refused before anything is
// read out of bounds, the reader empty and the handle closed.
TEST(CdReaderTest, MalformedFilesWithGoodCrcsAreRefused) {
    TestSupport::LogCapture log;
    const STevaImage good = CompileScript(kScript);
    const DWORD streamSize = static_cast<DWORD>(good.stream.size());
    // Copies the good image and moves only its first label, so the label is the sole reason for a
    // refusal.
    const auto withLabelValue = [&](DWORD value) {
        STevaImage image = good;
        image.names[CD_TABLE_LABEL][0].value = value;
        return image;
    };
    STevaImage ragged = good;
    // A record is 8 bytes, so 4 more leave half a record at the end.
    ragged.stream.resize(ragged.stream.size() + 4);
    STevaFaults unchecked;
    unchecked.unchecked = true;
    // Each row starts from the same base and applies one change, which keeps the faults apart.
    const auto fault = [&](auto change) {
        STevaFaults f = unchecked;
        change(f);
        return f;
    };
    const struct {
        const char* name;
        STevaImage image;
        STevaFaults faults;
    } cases[] = {
        {"records short of the table size", good,
         fault([](STevaFaults& f) { f.tablePadding[CD_TABLE_LABEL] = 3; })},
        {"records past the table size", good, fault([](STevaFaults& f) { f.counts[CD_TABLE_FUNCTION] = 2; })},
        {"a record past an empty table", good,
         fault([](STevaFaults& f) { f.counts[CD_TABLE_FUNCTION] = 0; })},
        {"count above what the table holds", good,
         fault([](STevaFaults& f) { f.counts[CD_TABLE_LABEL] = 0x40000000; })},
        {"data block larger than the file", good, fault([](STevaFaults& f) { f.dataSize = 0xFFFFFFF0; })},
        {"sizes that wrap 32 bits", good, fault([](STevaFaults& f) {
             // The two sizes add up to 0x100000000, which is 0 in 32 bits. A sum kept in a DWORD
             // would look small enough to fit.
             f.streamSize = 0x80000000;
             f.dataSize = 0x80000000;
         })},
        {"stream of half a record", ragged, unchecked},
        {"label at the end of the stream", withLabelValue(streamSize), unchecked},
        {"label past the stream", withLabelValue(streamSize + 8), unchecked},
        {"label between records", withLabelValue(4), unchecked},
        {"wrong magic", good, fault([](STevaFaults& f) { f.magic = "TEVB"; })},
        {"wrong version", good, fault([](STevaFaults& f) { f.version = 0x00010001; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes;
        ASSERT_TRUE(Tools::BuildTevaFile(c.image, c.faults, &bytes));
        CCdReader3Factor reader;
        HANDLE handle = nullptr;
        // A size has to be passed here to reach the handle parameter behind it.
        EXPECT_EQ(LoadScriptBytes(bytes, &reader, 0xFFFFFFFF, &handle), E_CD_CORRUPT);
        EXPECT_FALSE(reader.IsLoaded());
        EXPECT_EQ(reader.GetStream(), nullptr);
        EXPECT_FALSE(CloseHandle(handle));  // already closed by the reader
    }
}

TEST(CdReaderTest, ShortFilesAreReadErrorsAndALoadedReaderIsReplaced) {
    TestSupport::LogCapture log;
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Tools::BuildTevaFile(CompileScript(kScript), {}, &bytes));
    CCdReader3Factor reader;
    // The reader is filled first, so that the failed loads below have to empty it.
    ASSERT_EQ(LoadScriptBytes(bytes, &reader), S_OK);
    // Told more than the file holds: the read runs short.
    for (const size_t keep : {size_t{10}, size_t{60}, bytes.size() - 1}) {
        SCOPED_TRACE(keep);
        HANDLE handle = nullptr;
        // The file holds only the first keep bytes, while the reader is told the full size.
        EXPECT_EQ(LoadScriptBytes({bytes.begin(), bytes.begin() + keep}, &reader,
                                  static_cast<DWORD>(bytes.size()), &handle),
                  HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
        EXPECT_FALSE(reader.IsLoaded());
        // Checked before another file is opened, since Windows may give a closed handle's value
        // out again.
        EXPECT_FALSE(CloseHandle(handle));
    }
    // Cut after its header, a table larger than the file, or told less than the header's sizes
    // need: the data ends early.
    const std::vector<BYTE> header(bytes.begin(), bytes.begin() + CD_HEADER_SIZE + CD_CRC_SIZE);
    EXPECT_EQ(LoadScriptBytes(header, &reader), HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
    STevaFaults largeTable;
    largeTable.unchecked = true;
    // The header now promises a table of 65536 bytes, more than the whole file holds.
    largeTable.tableSizes[CD_TABLE_LABEL] = 0x10000;
    std::vector<BYTE> large;
    ASSERT_TRUE(Tools::BuildTevaFile(CompileScript(kScript), largeTable, &large));
    EXPECT_EQ(LoadScriptBytes(large, &reader), HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
    // Here all the bytes are present and only the size passed in is one short.
    EXPECT_EQ(LoadScriptBytes(bytes, &reader, static_cast<DWORD>(bytes.size() - 1)),
              HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
    // Loading from memory is not supported, even for bytes that load well from a file.
    EXPECT_EQ(reader.ReadMemory(bytes.data(), static_cast<DWORD>(bytes.size())), E_NOTIMPL);
}

TEST(CdReaderTest, CursorWrapsAtTheEndAndSeeksOnlyToRecords) {
    TestSupport::LogCapture log;
    // Four records of 8 bytes: the commands at 0 and 8, the two parameters of the second at 16 and
    // 24, and the end at 32.
    STevaImage image;
    image.AddRecord(SCMD_NOP, 0, 0);
    image.AddRecord(SCMD_WAIT, 2, 0);
    image.AddRecord(CD_PARAM_INT, 0, 10);
    image.AddRecord(CD_PARAM_INT, 0, 1);
    image.AddString("abc");
    CCdReader3Factor reader;
    ASSERT_EQ(LoadScriptImage(image, &reader), S_OK);
    CCdReader31 cursor;
    cursor.SetReader(&reader);

    // Next() returns 0 for a normal step and 1 when it wraps to the start. GetLastId() then holds
    // the command just left.
    EXPECT_EQ(cursor.Next(), 0u);
    EXPECT_EQ(cursor.GetLastId(), SCMD_NOP);
    EXPECT_EQ(cursor.GetCommandId(), SCMD_WAIT);
    EXPECT_EQ(cursor.GetParamCount(), 2);
    EXPECT_EQ(cursor.GetRecordsAfter(), 2u);
    // Parameters are records too, so these two steps stop on them, at 16 and 24.
    cursor.Next();
    cursor.Next();
    EXPECT_EQ(cursor.Next(), 1u);  // past the last record: back to the first
    EXPECT_EQ(cursor.GetOffset(), 0u);
    // Wrapping also clears the last id.
    EXPECT_EQ(cursor.GetLastId(), 0);

    // The end, 32, is accepted although no record lies there. 40 is past it, 12 falls inside a
    // record, and 0xFFFFFFF8 is a multiple of 8 but far outside.
    const struct {
        DWORD offset;
        bool taken;
        DWORD result;
    } seeks[] = {{8, true, 8}, {32, true, 32}, {40, false, 0}, {12, false, 0}, {0xFFFFFFF8, false, 0}};
    for (const auto& s : seeks) {
        SCOPED_TRACE(s.offset);
        // Starting from 16 shows that a refused offset sends the cursor to 0, unlike a failed
        // search by name, which leaves it in place.
        cursor.SeekOffset(16);
        EXPECT_EQ(cursor.SeekOffset(s.offset), s.taken);
        EXPECT_EQ(cursor.GetOffset(), s.result);
    }
    // One line for each of the three refused offsets and none for the accepted ones.
    EXPECT_EQ(TestSupport::CountLines(log, "is not a record of the stream"), 3u);
    // At the end of the stream there is no record; the next step wraps.
    cursor.SeekOffset(32);
    EXPECT_EQ(cursor.GetRecord(), nullptr);
    EXPECT_EQ(cursor.Next(), 1u);

    // Strings are read from the data block, which has its own position apart from the record
    // cursor. The block holds "abc" here.
    char text[8];
    EXPECT_TRUE(cursor.ReadString(text, 2));
    EXPECT_STREQ(text, "ab");
    EXPECT_FALSE(cursor.ReadString(text, 2));  // one byte left
    EXPECT_STREQ(text, "");
    // The failed read emptied the buffer but did not move the position, so the last byte can still
    // be read.
    EXPECT_EQ(cursor.GetDataOffset(), 2u);
    EXPECT_TRUE(cursor.ReadString(text, 1));
    EXPECT_STREQ(text, "c");
}

}  // namespace
