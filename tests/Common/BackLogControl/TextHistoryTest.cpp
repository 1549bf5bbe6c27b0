/*
 * Checks how the text history turns messages into lines, drops the oldest ones, and survives a
 * trip through a real file. A message arrives as length-prefixed records and is cut into lines
 * that share its number and voices, with a separator before it when older lines exist. Write saves
 * only what stood in the history at the last MarkPageStart, so a test marks before it writes
 * lines. The corruption cases patch those saved bytes at fixed offsets and expect the read to
 * fail.
 */
#include "Common/BackLogControl/TextHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::PutAt;
using TestSupport::StoreCrc;

// Records {u32 length, bytes} end to end, as the message text keeps them.
std::vector<BYTE> Records(const std::vector<std::string>& lines) {
    // The list {"hi"} gives 02 00 00 00 68 69 on a little-endian machine, and an empty string
    // still gives its four length bytes.
    std::vector<BYTE> out;
    for (const std::string& line : lines) {
        const DWORD length = static_cast<DWORD>(line.size());
        const BYTE* p = reinterpret_cast<const BYTE*>(&length);
        out.insert(out.end(), p, p + sizeof length);
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// AddTextHistory works on g_CurrentTextHistory, so the global points to the given history for this
// one call and is then cleared. Unlike a direct AddMessage, this path also puts a separator before
// the message, unless that would be the oldest line. The fixed 3 and 7 are the text and name fonts
// the tests look for.
HRESULT Add(CTextRecord& history, const std::vector<std::string>& lines, const DWORD* voices = nullptr,
            DWORD voiceCount = 0, bool nameFlag = false, const CTextRubyInfoBuffer* ruby = nullptr,
            DWORD lineBase = 0, DWORD columnBase = 0) {
    const std::vector<BYTE> records = Records(lines);
    g_CurrentTextHistory = &history;
    const HRESULT hr = AddTextHistory(records.data(), static_cast<DWORD>(lines.size()), voiceCount, voices, 0,
                                      3, 7, nameFlag, ruby, lineBase, columnBase);
    g_CurrentTextHistory = nullptr;
    return hr;
}

std::string Text(const CTextLine* line) {
    return std::string(line->GetText(), static_cast<size_t>(line->GetTextLength()));
}

class TextHistoryTest : public ::testing::Test {
protected:
    TextHistoryTest() {
        history.SetCapacity(TEXT_HISTORY_CAPACITY);
        history.SetMaxLineBytes(TEXT_HISTORY_LINE_BYTES);
    }
    ~TextHistoryTest() override { g_CurrentTextHistory = nullptr; }

    // What the write gave, as bytes.
    std::string Written(const std::function<HRESULT(HANDLE)>& write) {
        const auto path = dir.File("out.bin").u16string();
        CRWFile file;
        EXPECT_EQ(file.Open(path.c_str(), true, true, true), S_OK);
        EXPECT_EQ(write(file.GetHandle()), S_OK);
        file.Close();
        return dir.Read("out.bin");
    }
    HRESULT ReadBack(const std::string& bytes, CTextRecord* into) {
        dir.Write("in.bin", bytes);
        const auto path = dir.File("in.bin").u16string();
        CRWFile file;
        EXPECT_EQ(file.Open(path.c_str(), true, false, false), S_OK);
        return into->Read(file.GetHandle());
    }

    TestSupport::CTempDir dir;
    TestSupport::LogCapture log;
    CTextRecord history;
};

TEST_F(TextHistoryTest, RecordsAreCutAtTheLineLimitWithoutSplittingACharacter) {
    const std::string lead = "\x82\xA0";       // a character whose trail byte is plain
    const std::string trailLike = "\x81\x97";  // its trail byte lies in the lead range
    // The limit is 72 bytes. After 71 letters a two-byte character would be split, so the cut
    // moves back to 71 and leaves 2 + 1 = 3 bytes. After 70 letters the character ends exactly at
    // 72, and code that looked only at the last byte before the cut would mistake its trail byte
    // for a lead byte.
    struct {
        const char* name;
        std::string record;
        std::vector<size_t> pieces;
    } cases[] = {
        {"150 single bytes", std::string(150, 'a'), {72, 72, 6}},
        {"a lead byte at the cut", std::string(71, 'a') + lead + "b", {71, 3}},
        {"a whole character at the cut", std::string(70, 'a') + trailLike + "cd", {72, 2}},
        {"exactly the limit", std::string(72, 'a'), {72}},
        {"an empty record", "", {0}},
    };
    const DWORD voices[] = {200001, 300002};
    for (const auto& c : cases) {
        CTextRecord h;
        h.SetCapacity(TEXT_HISTORY_CAPACITY);
        h.SetMaxLineBytes(TEXT_HISTORY_LINE_BYTES);
        ASSERT_EQ(Add(h, {c.record}, voices, 2), S_OK) << c.name;
        ASSERT_EQ(h.GetLineCount(), c.pieces.size()) << c.name << " (no separator at the oldest end)";
        std::string joined;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const CTextLine* line = h.GetLine(i);
            EXPECT_EQ(static_cast<size_t>(line->GetTextLength()), c.pieces[i]) << c.name << " piece " << i;
            EXPECT_EQ(line->GetKind(), i == 0 ? TEXT_LINE_FIRST : TEXT_LINE_CONTINUATION) << c.name;
            // The counter starts at 1 and is raised before use, so the first message of a new
            // history is number 2.
            EXPECT_EQ(line->GetMessageNumber(), 2) << c.name;
            EXPECT_EQ(line->GetFontId(), 3u) << c.name;
            ASSERT_EQ(line->GetVoiceCount(), 2u) << c.name;
            EXPECT_EQ(line->GetVoices()[1], 300002u) << c.name;
            EXPECT_EQ(line->GetReserved(), -1);
            joined += Text(line);
        }
        EXPECT_EQ(joined, c.record) << c.name;
    }
    EXPECT_EQ(history.GetLine(0), nullptr);
    EXPECT_EQ(history.SetMaxLineBytes(0), E_INVALIDARG);
}

TEST_F(TextHistoryTest, ANamedMessageTakesTheNameFontAndItsRubyByRecord) {
    CTextRubyInfoBuffer ruby;
    const STextRubyInfo entries[] = {
        {0, 5, 4, 2, 0, 4, "\x82\xA0\x82\xA2", 1},  // first text record, after the column base
        {0, 5, 1, 1, 0, 2, "\x82\xA4", 1},          // before the column base: earlier text
        {0, 6, 3, 1, 0, 2, "\x82\xA6", 0},          // second text record, column kept
    };
    for (const auto& e : entries)
        ASSERT_EQ(ruby.AddEntry(&e), S_OK);
    ASSERT_EQ(Add(history, {"Akari", "line one", "line two"}, nullptr, 0, true, &ruby, 5, 2), S_OK);
    ASSERT_EQ(history.GetLineCount(), 3u);
    const CTextLine* name = history.GetLine(0);
    EXPECT_EQ(name->GetFontId(), 7u);
    EXPECT_EQ(name->GetRuby().GetCount(), 0u);
    const CTextLine* first = history.GetLine(1);
    EXPECT_EQ(first->GetFontId(), 3u);
    ASSERT_EQ(first->GetRuby().GetCount(), 1u);
    EXPECT_EQ(first->GetRuby().GetEntry(0).line, 0);
    EXPECT_EQ(first->GetRuby().GetEntry(0).column, 2);
    const CTextLine* second = history.GetLine(2);
    ASSERT_EQ(second->GetRuby().GetCount(), 1u);
    EXPECT_EQ(second->GetRuby().GetEntry(0).column, 3);
    EXPECT_EQ(second->GetRuby().GetEntry(0).committed, 1) << "history ruby is stored with the line";
}

TEST_F(TextHistoryTest, SixHundredMessagesKeepCapacityLessOneLinesFromAMessageStart) {
    // The messages make 600 + 599 = 1199 lines. The 499 that stay are m350 to m599, 250 messages
    // with 249 separators between them, so even indexes are messages and odd ones separators.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(Add(history, {"m" + std::to_string(i)}), S_OK);
    EXPECT_EQ(history.GetLineCount(), 499u);
    EXPECT_EQ(history.GetLine(0)->GetKind(), TEXT_LINE_FIRST);
    EXPECT_EQ(Text(history.GetLine(498)), "m599");
    EXPECT_EQ(history.GetLine(497)->GetKind(), TEXT_LINE_SEPARATOR);

    CTextRecord empty;
    EXPECT_EQ(empty.AddSeparatorLines(0), S_OK);
    EXPECT_EQ(empty.GetLineCount(), 0u) << "a separator never stays at the oldest end";

    // A count of separators adds only what it exceeds the last message's records by.
    CTextRecord h;
    h.SetCapacity(TEXT_HISTORY_CAPACITY);
    const std::vector<BYTE> two = Records({"a", "b"});
    ASSERT_EQ(h.AddMessage(two.data(), 2, 0, nullptr, 0, 0, 0, false, nullptr, 0, 0), S_OK);
    // The last message has 2 records, so counts of 2 and 1 add nothing and 3 adds 3 - 2 = 1. A
    // count of 0 is a case of its own and adds one line, which makes the total 4.
    struct {
        DWORD n;
        size_t lines;
    } counts[] = {{2, 2}, {1, 2}, {3, 3}, {0, 4}};
    for (const auto& c : counts) {
        EXPECT_EQ(h.AddSeparatorLines(c.n), S_OK);
        EXPECT_EQ(h.GetLineCount(), c.lines) << c.n;
    }
    EXPECT_EQ(h.GetLine(3)->GetKind(), TEXT_LINE_SEPARATOR);
}

TEST_F(TextHistoryTest, TheMessageCounterSkipsZeroWhenItWraps) {
    CTextRecord small;
    const std::vector<BYTE> one = Records({"x"});
    // From its start at 1 the counter reaches 65535, the highest 16-bit value, after 65534
    // messages. The next step would be 0, so it goes on to 1 instead.
    for (int i = 0; i < 65534; ++i)
        ASSERT_EQ(small.AddMessage(one.data(), 1, 0, nullptr, 0, 0, 0, false, nullptr, 0, 0), S_OK);
    EXPECT_EQ(small.GetMessageCounter(), 65535);
    ASSERT_EQ(small.AddMessage(one.data(), 1, 0, nullptr, 0, -1, -1, false, nullptr, 0, 0), S_OK);
    EXPECT_EQ(small.GetMessageCounter(), 1);
    EXPECT_EQ(small.GetLine(small.GetLineCount() - 1)->GetMessageNumber(), 1);
    EXPECT_EQ(small.GetLine(small.GetLineCount() - 1)->GetFontId(), 0u) << "font -1 is font 0";
}

TEST_F(TextHistoryTest, WriteLeavesOutWhatFollowsTheMarkAndReadsBackAsMarked) {
    // Each message takes 3 lines: one for the short record, and 72 + 8 bytes for the eighty
    // letters. Three messages and the two separators between them give 11.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Add(history, {"old " + std::to_string(i), std::string(80, 'z')}), S_OK);
    history.MarkPageStart();
    const size_t marked = history.GetLineCount();
    ASSERT_EQ(marked, 11u);
    ASSERT_EQ(Add(history, {"a", "b", "c"}), S_OK);
    ASSERT_EQ(Add(history, {"d", "e"}), S_OK);
    ASSERT_EQ(history.GetLineCount(), 18u);
    EXPECT_EQ(history.GetUnmarkedCount(), 7u) << "two separators and five records";
    const std::string bytes = Written([&](HANDLE f) { return history.Write(f); });

    CTextRecord back;
    back.SetCapacity(TEXT_HISTORY_CAPACITY);
    ASSERT_EQ(ReadBack(bytes, &back), S_OK);
    ASSERT_EQ(back.GetLineCount(), marked);
    for (size_t i = 0; i < back.GetLineCount(); ++i) {
        EXPECT_EQ(Text(back.GetLine(i)), Text(history.GetLine(i))) << i;
        EXPECT_EQ(back.GetLine(i)->GetKind(), history.GetLine(i)->GetKind()) << i;
        EXPECT_EQ(back.GetLine(i)->GetMessageNumber(), history.GetLine(i)->GetMessageNumber()) << i;
    }
    // The counter saved is the one from the moment of the mark, 1 + 3 messages = 4, although
    // history itself has since gone on to 6.
    EXPECT_EQ(back.GetMessageCounter(), history.GetMarkedMessageCounter());
    EXPECT_EQ(back.GetMessageCounter(), 4);
    // This counts records and not lines: the last marked message had two records but filled three
    // lines.
    EXPECT_EQ(back.GetLastRecordCount(), 2u);
    EXPECT_EQ(back.GetUnmarkedCount(), 0u);

    // Nothing was marked in this history, so its file holds no lines, and reading it replaces the
    // eleven that back already had.
    CTextRecord fresh;
    ASSERT_EQ(Add(fresh, {"a", "b", "c"}), S_OK);
    const std::string none = Written([&](HANDLE f) { return fresh.Write(f); });
    ASSERT_EQ(ReadBack(none, &back), S_OK);
    EXPECT_EQ(back.GetLineCount(), 0u);

    // CopyFrom, unlike Write, also takes the unmarked lines, so the last line "e" arrives. The
    // message counter is not carried over and stays at 1.
    CTextRecord copy;
    copy.SetCapacity(TEXT_HISTORY_CAPACITY);
    ASSERT_EQ(copy.CopyFrom(&history), S_OK);
    ASSERT_EQ(copy.GetLineCount(), history.GetLineCount());
    EXPECT_EQ(Text(copy.GetLine(17)), "e");
    EXPECT_EQ(copy.GetMessageCounter(), 1);
    EXPECT_EQ(copy.CopyFrom(&copy), E_INVALIDARG);
}

// A history of one line of text, as bytes, with the offsets of its fields.
struct SStoredHistory {
    std::string bytes;
    // The offsets hold only for a message with exactly one voice, since each further four-byte id
    // would move kLength and all after it. They come to 24 for the line tag, 28 for the voice
    // count, 48 for the length, 52 for the head CRC and 54 for the text.
    static constexpr size_t kLine = 16;  // the line's chunk header
    static constexpr size_t kLineTag = kLine + 8;
    static constexpr size_t kVoiceCount = kLineTag + 4;
    static constexpr size_t kLength = kVoiceCount + 4 + 4 + 4 + 2 + 2 + 4;  // one voice: 48
    static constexpr size_t kHeadCrc = kLength + 4;
    static constexpr size_t kText = kHeadCrc + 2;
};

TEST_F(TextHistoryTest, CorruptBlocksAreRefusedAndLinesUpTo1024BytesReadBack) {
    CTextRecord one;
    one.SetMaxLineBytes(TEXT_LINE_MAX_BYTES);
    const DWORD voice = 1700001;
    ASSERT_EQ(Add(one, {"hello"}, &voice, 1), S_OK);
    one.MarkPageStart();
    SStoredHistory stored{Written([&](HANDLE f) { return one.Write(f); })};
    ASSERT_EQ(stored.bytes.substr(SStoredHistory::kLineTag, 4), "TLIN");
    CTextRecord back;
    ASSERT_EQ(ReadBack(stored.bytes, &back), S_OK);
    ASSERT_EQ(back.GetLineCount(), 1u);
    EXPECT_EQ(back.GetLine(0)->GetVoices()[0], voice) << "the id is kept; the back log skips its character";

    // A line of 1024 bytes, as a history with that limit saves it.
    CTextRecord longest;
    longest.SetMaxLineBytes(TEXT_LINE_MAX_BYTES);
    ASSERT_EQ(Add(longest, {std::string(1024, 'q')}), S_OK);
    longest.MarkPageStart();
    // A text of 1024 bytes must read back, while the table below expects 1025 to be refused, so
    // the two together pin the limit from both sides.
    ASSERT_EQ(ReadBack(Written([&](HANDLE f) { return longest.Write(f); }), &back), S_OK);
    ASSERT_EQ(back.GetLineCount(), 1u);
    EXPECT_EQ(back.GetLine(0)->GetTextLength(), 1024);

    // Stores a matching checksum for the line's head after a patch. Without it a bad tag, voice
    // count or length could be refused for its CRC alone, and the case would prove nothing about
    // the check it names.
    const auto restoreHeadCrc = [](std::string& b) {
        StoreCrc(b, SStoredHistory::kLineTag, SStoredHistory::kHeadCrc);
    };
    struct {
        const char* name;
        std::function<void(std::string&)> corrupt;
        size_t linesLeft;
    } cases[] = {
        {"history tag", [](std::string& b) { b[0] = 'X'; }, 0},
        {"history CRC", [](std::string& b) { b[6] ^= 1; }, 0},
        {"chunk marker", [](std::string& b) { b[SStoredHistory::kLine] ^= 1; }, 0},
        {"line tag",
         [&](std::string& b) {
             b[SStoredHistory::kLineTag] = 'X';
             restoreHeadCrc(b);
         },
         0},
        {"17 voices",
         [&](std::string& b) {
             PutAt<DWORD>(b, SStoredHistory::kVoiceCount, 17);
             restoreHeadCrc(b);
         },
         0},
        {"1025 text bytes",
         [&](std::string& b) {
             PutAt<DWORD>(b, SStoredHistory::kLength, 1025);
             restoreHeadCrc(b);
         },
         0},
        {"line CRC", [](std::string& b) { b[SStoredHistory::kLength] ^= 1; }, 0},
        {"text CRC", [](std::string& b) { b[SStoredHistory::kText] ^= 1; }, 0},
        {"cut short", [](std::string& b) { b.resize(b.size() - 3); }, 0},
    };
    for (const auto& c : cases) {
        std::string bytes = stored.bytes;
        c.corrupt(bytes);
        // Each case reads into a new history, so the line count afterwards shows what the failed
        // read itself left: nothing, because the only line is missing or damaged.
        CTextRecord h;
        EXPECT_TRUE(FAILED(ReadBack(bytes, &h))) << c.name;
        EXPECT_EQ(h.GetLineCount(), c.linesLeft) << c.name;
    }
    std::string countOnly = stored.bytes;
    // The count sits at offset 10, inside the header bytes that the CRC at 14 covers, so that CRC
    // is stored again after the change.
    PutAt<DWORD>(countOnly, 10, 0x7FFFFFFF);
    StoreCrc(countOnly, 0, 14);
    CTextRecord h;
    EXPECT_TRUE(FAILED(ReadBack(countOnly, &h))) << "a count past the lines ends at the file's end";
    // The good line read before the failure is kept. A failed read can therefore leave a partly
    // filled history, and a caller has to go by the result and not by the line count.
    EXPECT_EQ(h.GetLineCount(), 1u);
}

}  // namespace
