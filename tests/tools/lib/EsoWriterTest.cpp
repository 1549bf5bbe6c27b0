/*
 * Parses effect sources written as text and builds the binary file from them, checking the exact
 * error for each kind of bad line and the size and magic of a good file. A parsed source is the
 * input of the builder, so parsing has to succeed before the size checks mean anything. Faults are
 * passed to the builder, not to the parser: one source gives both the whole file and the broken
 * one.
 */
#include "tools/lib/EsoWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(EsoWriterTest, SourcesThatDoNotParseNameTheirLine) {
    struct SCase {
        const char* source;
        const char* error;
    };
    const SCase cases[] = {
        {"0 0 1 visible 0 1\n", "line 1: a command before the first part"},
        {"part a\n\n0 0 1 glow 0 1\n", "line 3: unknown command: glow"},
        {"part a\n0 0 1 visible 0 1 2\n", "line 2: more values than the command's body holds"},
        {"part a\n0 0 1 position 1 x\n", "line 2: not a number: x"},
        {"part a\n0 0 1 visible 0.5\n", "line 2: not an integer: 0.5"},
        {"part a\nx 0 1 visible\n", "line 2: a command starts with its layer, start and end"},
        {"version 2\n", "line 1: version is 0 or 1"},
        {"size 1 8 8\n", "line 1: \"size\" before the first part"},
        {"part a\nblock 1 2\n", "line 2: \"block\" takes at most a byte count"},
        {"part 0123456789012345678901234567890123\n", "line 1: part name longer than its field"},
    };
    for (const SCase& c : cases) {
        Tools::SEsoSource source;
        std::string error;
        EXPECT_FALSE(Tools::ParseEsoSource(c.source, &source, &error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

TEST(EsoWriterTest, NamesAndNumbersGiveIdsAndFaultsBreakTheFile) {
    DWORD id = 0;
    ASSERT_TRUE(Tools::EsoCommandId("texture", &id));
    EXPECT_EQ(id, 2u);
    ASSERT_TRUE(Tools::EsoCommandId("markerpos", &id));
    EXPECT_EQ(id, 62u);
    // An id can also be written as a number: 0x46 is 70. A negative number is refused.
    ASSERT_TRUE(Tools::EsoCommandId("0x46", &id));
    EXPECT_EQ(id, 70u);
    EXPECT_FALSE(Tools::EsoCommandId("-1", &id));

    Tools::SEsoSource source;
    std::string error;
    ASSERT_TRUE(Tools::ParseEsoSource("part a\nsize 1 8 8\n0 0 1 visible 0 1\n", &source, &error)) << error;
    const Tools::Bytes whole = Tools::BuildEsoFile(source);
    // Lead, magic, five words, the part record, one block of one command with a two-word body.
    ASSERT_EQ(whole.size(), ESO_LEAD_BYTES + 24 + ESO_PART_RECORD_BYTES + 4 + ESO_COMMAND_HEADER_BYTES + 8);
    // Four bytes are compared, so the zero that ends the literal is part of the magic.
    EXPECT_EQ(std::memcmp(whole.data() + ESO_LEAD_BYTES, "ESO", 4), 0);
    Tools::SEsoFaults faults;
    faults.truncate = 50;
    faults.magic = "EZ";
    // The two faults work together because the magic lies near the start and survives the cut to
    // 50 bytes. A shorter magic is filled up with zeros to its four bytes.
    const Tools::Bytes broken = Tools::BuildEsoFile(source, faults);
    ASSERT_EQ(broken.size(), 50u);
    EXPECT_EQ(std::memcmp(broken.data() + ESO_LEAD_BYTES, "EZ\0\0", 4), 0);
}

}  // namespace
