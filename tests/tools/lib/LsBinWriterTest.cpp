/*
 * Parses table sources into typed cells and builds the binary table from cells, checking values at
 * the edges of their ranges and the inputs that have to be refused. The parser tests go from text
 * to SLsTable; the builder tests fill SLsTable by hand, so they reach the builder's own checks
 * without the parser in front.
 */
#include "tools/lib/LsBinWriter.h"

#include <gtest/gtest.h>

namespace {

using Tools::ELsCell;

TEST(LsSourceTest, DirectivesRowsAndQuotedCells) {
    Tools::SLsTable table;
    std::string error;
    // The starred column type repeats for the rest of a row, so three column types accept five
    // cells in the first row and four in the second. The comma that ends the first row opens one
    // more cell, which is an empty text.
    ASSERT_TRUE(
        Tools::ParseLsSource("# items\n"
                             "@tag \"IT  \"\n"
                             "@version 3 0x10\r\n"
                             "@columns u8 i16 text*\n"
                             "\n"
                             "255, -32768, 灯, \"a, \"\"b\"\" \" ,\n"
                             "0, 0x7FFF, \"町の娘。\\n\\\\x\", a\\nb\n",
                             &table, &error))
        << error;
    EXPECT_EQ(std::string(table.tag.begin(), table.tag.end()), "IT  ");
    EXPECT_EQ(table.version[0], 3);
    EXPECT_EQ(table.version[1], 16);
    ASSERT_EQ(table.rows.size(), 2u);
    const auto& first = table.rows[0];
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0].type, ELsCell::U8);
    EXPECT_EQ(first[0].number, 255);
    EXPECT_EQ(first[1].type, ELsCell::I16);
    EXPECT_EQ(first[1].number, -32768);
    EXPECT_EQ(first[2].text, u"灯");
    EXPECT_EQ(first[3].text, u"a, \"b\" ");
    EXPECT_EQ(first[4].type, ELsCell::Text);
    EXPECT_EQ(first[4].text, u"");
    ASSERT_EQ(table.rows[1].size(), 4u);
    EXPECT_EQ(table.rows[1][1].number, 0x7FFF);
    // In quotes \n breaks the line and \\ is a backslash; outside them both stand as they are.
    EXPECT_EQ(table.rows[1][2].text, u"町の娘。\n\\x");
    EXPECT_EQ(table.rows[1][3].text, u"a\\nb");
}

TEST(LsSourceTest, RefusesWhatItCannotWrite) {
    // The number cases lie just outside their types: 256 for u8, -129 for i8 and 0x100000000 for
    // u32. The others break the layout, such as too many or too few cells, a star before the last
    // column, or cells before any column line.
    const char* cases[] = {
        "@columns u8\n256\n",
        "@columns i8\n-129\n",
        "@columns u32\n0x100000000\n",
        "@columns u16\n1e3\n",
        "@columns u16\n\n1, 2\n",
        "@columns u16 text\n1\n",
        "@columns text\n\"open\n",
        "@columns text\n\"a\" b\n",
        "@columns text*  u8\n",
        "@columns f32\n",
        "1, 2\n",
        "@tag ABC\n",
        "@version 1\n",
        "@columns u8\n1\n@columns u16\n",
        "@size 4\n",
        "@columns text\n\xE7\x81\n",
    };
    for (const char* source : cases) {
        SCOPED_TRACE(source);
        Tools::SLsTable table;
        std::string error;
        EXPECT_FALSE(Tools::ParseLsSource(source, &table, &error));
        // rfind with position 0 tests that the message begins with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

TEST(LsTableTest, RefusesTextsAndFaultsItCannotWrite) {
    Tools::SLsTable table;
    // This letter has no cp932 form, so the text cannot be stored.
    table.rows = {{Tools::SLsCell::Text(u"é")}};
    std::vector<BYTE> bytes;
    std::string error;
    EXPECT_FALSE(Tools::BuildLsTable(table, {}, &bytes, &error));
    table.rows = {{Tools::SLsCell::Text(std::u16string(15001, u'a'))}};
    EXPECT_FALSE(Tools::BuildLsTable(table, {}, &bytes, &error));
    // 15000 bytes is the longest text that is accepted; the case before it is one longer.
    table.rows = {{Tools::SLsCell::Text(std::u16string(15000, u'a'))}};
    EXPECT_TRUE(Tools::BuildLsTable(table, {}, &bytes, &error)) << error;
    Tools::SLsFaults faults;
    // The table has a single row, and rows count from 0, so row 1 does not exist.
    faults.badCrcRow = 1;
    EXPECT_FALSE(Tools::BuildLsTable(table, faults, &bytes, &error));
    // Cleared first, so that the refusal below comes from the text length and not from the row
    // fault.
    faults = {};
    faults.textLength = 3;  // below the text's 15000 bytes
    EXPECT_FALSE(Tools::BuildLsTable(table, faults, &bytes, &error));
}

}  // namespace
