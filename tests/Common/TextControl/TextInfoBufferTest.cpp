/*
 * Checks how five buffers of positioned text entries store themselves as a binary block, read it
 * back and apply their entries to a text field. The typed suite runs the same two tests on each
 * buffer: SCase builds the entries, the fixture adds them, and CBlockFile carries the bytes
 * through a real file so that a test can compare or damage them. The remaining tests apply entries
 * to SGridField, whose character positions are known, and try text limits, owner marks, shifting
 * and merging. Where an entry type sets kCommits, entries added by Fill reach a block only after
 * CommitAll.
 */
#include "Common/TextControl/TextInfoBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/TextFieldKit.h"

namespace {

using TestSupport::PutAt;
using TestSupport::TextStyle;

// Writes and reads blocks through a file of a scratch folder.
class CBlockFile {
public:
    // Takes the write step as a callable that gets the open handle and returns an HRESULT.
    // Failures use EXPECT because ASSERT compiles only in functions that return void.
    template <class F>
    std::string Write(F write) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        EXPECT_EQ(write(file.GetHandle()), S_OK);
        // Closed before the file is read back by name, so the read sees the finished block.
        file.Close();
        return m_dir.Read("block.bin");
    }
    // Hands back the callable's own result unchecked, because the broken-block cases expect it to
    // be an error.
    template <class F>
    HRESULT Read(const std::string& bytes, F read) {
        m_dir.Write("block.bin", bytes);
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        return read(file.GetHandle());
    }

private:
    std::u16string Path() const { return m_dir.U16() + u"/block.bin"; }
    TestSupport::CTempDir m_dir;
};

const char kRubyText[] = "\x82\xa0";  // 'あ' in cp932

// Per buffer: an entry at a position, whether it commits and which other buffer's block it is not.
template <class B>
struct SCase;
template <>
struct SCase<CTextCharDefColorInfoBuffer> {
    static STextColorInfo Make(WORD line, WORD ch) { return {line, ch, 3, 0}; }
};
template <>
struct SCase<CTextFontInfoBuffer> {
    static STextFontInfo Make(WORD line, WORD ch) { return {-1, line, ch, 2, 0xFFFE, 0xFF, 0xFF000000}; }
};
template <>
struct SCase<CTextHyperlinkInfoBuffer> {
    static STextHyperlinkInfo Make(WORD line, WORD ch) { return {9, line, ch, 2, 1, 2, 5, "hello", 0}; }
};
template <>
struct SCase<CTextIndentInfoBuffer> {
    static STextIndentInfo Make(WORD line, WORD ch) { return {line, ch, 0}; }
};
template <>
struct SCase<CTextRubyInfoBuffer> {
    // The text length counts bytes, not characters: the single character of kRubyText takes 2.
    static STextRubyInfo Make(WORD line, WORD ch) { return {4, line, ch, 1, 1, 2, kRubyText, 0}; }
};

template <class B>
class TextInfoBufferTest : public ::testing::Test {
protected:
    // Read from the type that Make returns. decltype does not evaluate the call, so no entry is
    // built.
    static constexpr bool kCommits = decltype(SCase<B>::Make(0, 0))::kCommits;
    // Returns the stored block and checks that the byte count reported by Write equals the file's
    // size.
    std::string WriteOf(const B& buffer) {
        DWORD bytes = 0;
        const std::string block = m_File.Write([&](HANDLE f) { return buffer.Write(f, &bytes); });
        EXPECT_EQ(bytes, block.size());
        return block;
    }
    HRESULT ReadInto(B* buffer, const std::string& block) {
        return m_File.Read(block, [&](HANDLE f) { return buffer->Read(f, nullptr); });
    }
    // Adds entries at (0, 1), (1, 2) and (2, 3). The line equals the index, which lets a test
    // check the order after reading. A failed ASSERT leaves only Fill, not the calling test.
    void Fill(B* buffer) {
        for (WORD i = 0; i < 3; ++i) {
            const auto entry = SCase<B>::Make(i, static_cast<WORD>(i + 1));
            ASSERT_EQ(buffer->Add(&entry), S_OK);
        }
    }

    TestSupport::LogCapture m_Log;
    CBlockFile m_File;
};

using Buffers = ::testing::Types<CTextCharDefColorInfoBuffer, CTextFontInfoBuffer, CTextHyperlinkInfoBuffer,
                                 CTextIndentInfoBuffer, CTextRubyInfoBuffer>;
TYPED_TEST_SUITE(TextInfoBufferTest, Buffers);

TYPED_TEST(TextInfoBufferTest, OnlyCommittedEntriesAreStoredAndComeBackCommittedInOrder) {
    TypeParam buffer;
    this->Fill(&buffer);
    const std::string uncommitted = this->WriteOf(buffer);
    // The entry count is the DWORD at offset 4, behind the 4 magic bytes. Uncommitted entries are
    // left out, so it is 0 for the committing buffers and 3 for the others.
    EXPECT_EQ(TestSupport::GetAt<DWORD>(uncommitted, 4), this->kCommits ? 0u : 3u);
    // The condition depends on the template parameter, so a false branch is not instantiated and
    // those buffers need no CommitAll.
    if constexpr (TestFixture::kCommits) {
        ASSERT_EQ(buffer.CommitAll(), S_OK);
    }
    const std::string block = this->WriteOf(buffer);
    EXPECT_EQ(block.substr(0, 4), uncommitted.substr(0, 4));
    EXPECT_EQ(TestSupport::GetAt<DWORD>(block, 4), 3u);

    TypeParam back;
    ASSERT_EQ(this->ReadInto(&back, block), S_OK);
    ASSERT_EQ(back.GetCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.GetEntry(i).line, i);
        if constexpr (TestFixture::kCommits) {
            EXPECT_EQ(back.GetEntry(i).committed, 1);
        }
    }
    // Writing the entries again must give the same bytes, which covers the fields that are not
    // compared one by one.
    EXPECT_EQ(this->WriteOf(back), block);

    // A copy keeps the flags; a copy of itself is refused.
    TypeParam copy;
    ASSERT_EQ(copy.CopyFrom(&back), S_OK);
    EXPECT_EQ(this->WriteOf(copy), block);
    EXPECT_EQ(copy.CopyFrom(&copy), E_INVALIDARG);
    EXPECT_EQ(copy.Add(nullptr), E_INVALIDARG);
}

TYPED_TEST(TextInfoBufferTest, ABrokenBlockIsRefusedAndKeepsTheEntriesReadBeforeIt) {
    TypeParam buffer;
    this->Fill(&buffer);
    if constexpr (TestFixture::kCommits) buffer.CommitAll();
    const std::string block = this->WriteOf(buffer);
    const size_t header = 10;
    // The three entries differ only in position and carry texts of equal length, so they take
    // equal space and a division finds where each one starts.
    const size_t entry = (block.size() - header) / 3;
    // Each edit damages one place, and kept is the number of whole entries read before it. The
    // header CRC case turns the count from 3 into 2 (3 ^ 1), which is still plausible, so the
    // checksum has to catch it. The short block ends 3 bytes into the third entry: two entries
    // stay, and the error differs from that of a corrupt block.
    const struct {
        const char* name;
        std::function<void(std::string&)> edit;
        HRESULT expected;
        size_t kept;
    } cases[] = {
        {"magic", [](std::string& b) { b[0] = 'X'; }, E_TEXT_INFO_CORRUPT, 0},
        {"header CRC", [](std::string& b) { b[4] ^= 1; }, E_TEXT_INFO_CORRUPT, 0},
        {"second entry", [&](std::string& b) { b[header + entry + 1] ^= 0x40; }, E_TEXT_INFO_CORRUPT, 1},
        {"short", [&](std::string& b) { b.resize(header + 2 * entry + 3); }, MakeHr(0x80070026), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the edits from adding up.
        std::string bytes = block;
        c.edit(bytes);
        TypeParam back;
        EXPECT_EQ(this->ReadInto(&back, bytes), c.expected);
        EXPECT_EQ(back.GetCount(), c.kept);
    }
}

// Four paragraphs of six characters.
constexpr const char16_t* kGrid = u"AAAAAA\nAAAAAA\nAAAAAA\nAAAAAA";

struct SGridField {
    SGridField() {
        EXPECT_EQ(field.SetSize(400, 200), S_OK);
        const STextFieldStyle style = TextStyle(kGrid);
        EXPECT_EQ(field.AddText(&style), S_OK);
    }
    // The character at (paragraph, index).
    const CTextField::CChar& At(DWORD paragraph, DWORD index) const {
        return *field.GetChars()[field.FindChar(paragraph, index)];
    }
    // Declared before the field, so the fonts are constructed first and destroyed last.
    TestSupport::CTextFonts fonts;
    CTextField field;
};

// Returns the id itself as the colour, so the test needs no palette.
DWORD GridResolver(DWORD id, void*) {
    return id;
}

TEST(TextInfoBufferApplyTest, EveryBufferAppliesTheEntriesAtOrAfterThePosition) {
    TestSupport::LogCapture log;
    SGridField grid;
    grid.field.SetColourResolver(GridResolver, nullptr);
    // With (2, 5) as the start, these are the start itself, a later line with a smaller column,
    // and the character just before. Comparing columns without lines would wrongly drop (3, 0).
    const WORD positions[][2] = {{2, 5}, {3, 0}, {2, 4}};

    CTextCharDefColorInfoBuffer colours;
    CTextIndentInfoBuffer indents;
    CTextRubyInfoBuffer rubies;
    CTextFontInfoBuffer fonts;
    CTextHyperlinkInfoBuffer links;
    // Raised twice per position, so colours get 0x10, 0x12, 0x14 and fonts 0x11, 0x13, 0x15. A
    // value found on a character therefore names the entry that set it.
    DWORD id = 0x10;
    for (const auto& p : positions) {
        // The cast is needed because braces do not allow narrowing a DWORD variable to INT.
        const STextColorInfo colour{p[0], p[1], static_cast<INT>(id++), 0};
        const STextIndentInfo indent{p[0], p[1], 0};
        const STextRubyInfo ruby{0, p[0], p[1], 1, 0, 1, "A", 0};
        const STextFontInfo font{-1, p[0], p[1], 1, 0xFFFF, id++, 0xFF000000};
        const STextHyperlinkInfo link{1, p[0], p[1], 1, 0, 0, 0, nullptr, 0};
        ASSERT_EQ(colours.Add(&colour), S_OK);
        ASSERT_EQ(indents.Add(&indent), S_OK);
        ASSERT_EQ(rubies.Add(&ruby), S_OK);
        ASSERT_EQ(fonts.Add(&font), S_OK);
        ASSERT_EQ(links.Add(&link), S_OK);
    }
    const STextCharStyle style = TextStyle(u"").charStyle;
    ASSERT_EQ(colours.Apply(&grid.field, 2, 5), S_OK);
    ASSERT_EQ(indents.Apply(&grid.field, 2, 5), S_OK);
    ASSERT_EQ(rubies.Apply(&grid.field, 2, 5, TestSupport::kBoxFontId, 8, 600, &style), S_OK);
    ASSERT_EQ(fonts.Apply(&grid.field, 2, 5, 0, 0, false, 5, 8, 8, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(links.Apply(&grid.field, 2, 5), S_OK);
    ASSERT_EQ(grid.field.UpdateColours(), S_OK);

    // Colour entries: (2, 5) and (3, 0) apply, (2, 4) does not.
    EXPECT_EQ(grid.At(2, 4).GetColourId(), -1);
    EXPECT_EQ(grid.At(2, 5).GetColourId(), 0x10);
    EXPECT_EQ(grid.At(3, 0).GetColourId(), 0x12);
    // Indents compare their value with the character.
    ASSERT_NE(grid.field.FindIndent(2), nullptr);
    EXPECT_EQ(grid.field.FindIndent(2)->count, 5);
    EXPECT_NE(grid.field.FindIndent(3), nullptr);
    // One character "A" for each of the two entries that apply.
    EXPECT_EQ(grid.field.GetRubyChars().size(), 2u);
    // Font colours: the resolved colour of the entry's code.
    EXPECT_EQ(grid.At(2, 4).GetBaseColour(), 0xFFFFFFu);
    EXPECT_EQ(grid.At(2, 5).GetBaseColour(), 0x11u);
    EXPECT_EQ(grid.At(3, 0).GetBaseColour(), 0x13u);

    // An entry that changes nothing still runs the change; size code 0 is refused.
    CTextFontInfoBuffer nothing;
    const STextFontInfo none{-1, 0, 0, 1, 0xFFFF, TEXT_COLOUR_NONE, TEXT_COLOUR_NONE};
    ASSERT_EQ(nothing.Add(&none), S_OK);
    // The flag must be clear first, or finding it set afterwards would prove nothing about Apply.
    ASSERT_FALSE(grid.field.GetDirtyFlags() & TEXT_FIELD_DIRTY_LAYOUT);
    ASSERT_EQ(nothing.Apply(&grid.field, 0, 0, 0, 0, false, 5, 8, 8, 0, 0, 0, 0), S_OK);
    EXPECT_TRUE(grid.field.GetDirtyFlags() & TEXT_FIELD_DIRTY_LAYOUT);
    CTextFontInfoBuffer zero;
    const STextFontInfo sizeZero{-1, 0, 0, 1, 0, TEXT_COLOUR_NONE, TEXT_COLOUR_NONE};
    ASSERT_EQ(zero.Add(&sizeZero), S_OK);
    EXPECT_EQ(zero.Apply(&grid.field, 0, 0, 0, 0, false, 5, 8, 8, 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(colours.Apply(nullptr, 0, 0), E_INVALIDARG);
}

TEST(TextInfoBufferApplyTest, RubyTextsAndOwnerEntriesKeepTheirLimits) {
    TestSupport::LogCapture log;
    CBlockFile file;
    const std::string longest(1024, 'A');
    // Exactly at the limit. The last field is already 1, and the entry is stored below without a
    // CommitAll.
    STextRubyInfo ruby{1, 0, 0, 1, 0, 1024, longest.c_str(), 1};
    CTextRubyInfoBuffer buffer;
    ASSERT_EQ(buffer.AddEntry(&ruby), S_OK);
    // Texts longer than 1024 bytes are refused however they come.
    ruby.textLength = 1025;
    EXPECT_EQ(buffer.AddEntry(&ruby), E_FAIL);
    // Close to the top of the DWORD range: a check that first added 4 would wrap to 0 and let it
    // through.
    ruby.textLength = 0xFFFFFFFC;
    EXPECT_EQ(buffer.AddEntry(&ruby), E_FAIL);
    ruby.text = nullptr;
    ruby.textLength = 2;
    EXPECT_EQ(buffer.AddEntry(&ruby), E_INVALIDARG);
    // The stated length alone is too large; the string itself has one character.
    STextHyperlinkInfo link{1, 0, 0, 1, 0, 0, 5000, "x", 0};
    CTextHyperlinkInfoBuffer links;
    EXPECT_EQ(links.Add(&link), E_FAIL);
    ASSERT_EQ(buffer.GetCount(), 1u);

    // 1024 bytes are read back, but too long to apply.
    const std::string block = file.Write([&](HANDLE f) { return buffer.Write(f, nullptr); });
    CTextRubyInfoBuffer back;
    ASSERT_EQ(file.Read(block, [&](HANDLE f) { return back.Read(f, nullptr); }), S_OK);
    SGridField grid;
    const STextCharStyle style = TextStyle(u"").charStyle;
    EXPECT_EQ(back.Apply(&grid.field, 0, 0, 0, 8, 600, &style), E_FAIL);
    // 1025 stored bytes are a broken block.
    std::string longer = block;
    // Behind the 10-byte header, the entry's text length lies at offset 12 and its text at 16. One
    // more "A" makes the text match the new length, and the CRC is stored again in the last two
    // bytes, so only the limit can refuse the block.
    PutAt<DWORD>(longer, 10 + 12, 1025);
    longer.insert(10 + 16, "A");
    TestSupport::StoreCrc(longer, 10, longer.size() - 2);
    EXPECT_EQ(file.Read(longer, [&](HANDLE f) { return back.Read(f, nullptr); }), E_TEXT_INFO_CORRUPT);

    // An owner mark has no text, is stored with length 0 and stays where shifts and removals go.
    CTextRubyInfoBuffer owned;
    // A base count of 0 makes this an owner mark; its three bytes of text are dropped on Add.
    const STextRubyInfo mark{7, 0, 0, 0, 0, 3, "abc", 0};
    const STextRubyInfo mine{7, 0, 2, 1, 0, 1, "A", 0};
    const STextRubyInfo other{8, 1, 2, 1, 0, 1, "B", 0};
    for (const STextRubyInfo* e : {&mark, &mine, &other})
        ASSERT_EQ(owned.Add(e), S_OK);
    EXPECT_EQ(owned.GetEntry(0).textLength, 0u);
    owned.ShiftPositions(2, 3);
    EXPECT_EQ(owned.GetEntry(0).line, 0);
    EXPECT_EQ(owned.GetEntry(1).line, 2);
    EXPECT_EQ(owned.GetEntry(1).column, 5);
    EXPECT_EQ(owned.GetEntry(2).line, 3);
    EXPECT_EQ(owned.GetEntry(2).column, 2);
    // Takes out the text of owner 7 but leaves that owner's mark at index 0, beside the entry of
    // owner 8.
    owned.RemoveByOwner(7);
    ASSERT_EQ(owned.GetCount(), 2u);
    EXPECT_EQ(owned.GetEntry(0).baseCount, 0);

    // Merging: the source's owner marks clear their owner's entries here (owner 0 all of them),
    // then the source's entries come in shifted.
    CTextRubyInfoBuffer target;
    ASSERT_EQ(target.Add(&other), S_OK);
    ASSERT_EQ(target.Add(&mine), S_OK);
    CTextRubyInfoBuffer source;
    const STextRubyInfo clearAll{0, 0, 0, 0, 0, 0, nullptr, 0};
    ASSERT_EQ(source.Add(&clearAll), S_OK);
    ASSERT_EQ(source.Add(&mine), S_OK);
    // Both old target entries go, because the mark has owner 0. The two left are the mark and the
    // source's text, moved from (0, 2) to (1, 6); without the clearing there would be four.
    ASSERT_EQ(target.MergeShifted(&source, 1, 4), S_OK);
    ASSERT_EQ(target.GetCount(), 2u);
    EXPECT_EQ(target.GetEntry(1).owner, 7u);
    EXPECT_EQ(target.GetEntry(1).line, 1);
    EXPECT_EQ(target.GetEntry(1).column, 6);
    EXPECT_EQ(target.GetEntry(1).committed, 0);
}

}  // namespace
