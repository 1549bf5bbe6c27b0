/*
 * Checks that a message's text pack survives being written to a file chunk and read back, that
 * damaged chunks are refused, and that a reset or an overlong value leaves the right fields. Fill
 * builds a message with text before and after its mark, WriteOf turns a pack into bytes, and
 * ReadInto feeds bytes, edited or not, to another pack. Only what was there at the mark is
 * written. The last test reaches a pack through the scene globals, which it sets and clears
 * itself.
 */
#include "Common/TextControl/AdvTextInfoPack.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

using TestSupport::GetAt;
using TestSupport::PutAt;

// Offsets in a written pack: the chunk header, then the block.
constexpr size_t kBlock = 8;
// Byte 16 of the file; the count is a DWORD and sets how many 4-byte voice ids follow the fixed
// fields.
constexpr size_t kVoiceCount = kBlock + 8;
constexpr size_t kScriptFile = kBlock + 16;
// 8 + 4 + 437 = 449, the end of the fixed part. With one voice the checksummed bytes run on to
// 453.
constexpr size_t kFieldsEnd = kBlock + 4 + 437;

class AdvTextInfoPackTest : public ::testing::Test {
protected:
    // The file is closed before it is read back, so the bytes compared are those a later reader
    // would get.
    std::string WriteOf(const CAdvTextInfoPack& pack) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        EXPECT_EQ(pack.Write(file.GetHandle()), S_OK);
        file.Close();
        return m_Dir.Read("pack.bin");
    }
    // Returns the result of the read unchecked, since several tests expect it to fail.
    HRESULT ReadInto(CAdvTextInfoPack* pack, const std::string& bytes) {
        m_Dir.Write("pack.bin", bytes);
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        return pack->Read(file.GetHandle());
    }
    // A message of two lines with a voice, ruby and a colour, the ruby committed.
    void Fill(CAdvTextInfoPack* pack) {
        pack->SetDisplayFlags(1);
        pack->SetHasName(true);
        ASSERT_EQ(pack->SetScriptPosition(42, u"prologue"), S_OK);
        ASSERT_EQ(pack->SetStyleName(u"night"), S_OK);
        ASSERT_EQ(pack->AddVoice(100003), S_OK);
        pack->SetSpeakerCategory(2);
        pack->SetFontOverride(1);
        pack->SetWindowPosition(5, 6);
        pack->SetWindowSize(700, 120);
        pack->SetFace(9);
        pack->SetCharaEffect(4);
        // The line break splits the text into two records of 5 characters each, "akari" and
        // "hello".
        ASSERT_EQ(pack->GetStream().AppendText("akari\nhello"), S_OK);
        const STextRubyInfo ruby{0, 1, 0, 2, 1, 2, "\x82\xa0", 0};
        ASSERT_EQ(pack->GetRuby2().Add(&ruby), S_OK);
        const STextColorInfo colour{1, 0, 3, 0};
        ASSERT_EQ(pack->GetColour().Add(&colour), S_OK);
        // Fixes the point up to which the pack is saved; what is added below stays in the live
        // pack only.
        ASSERT_EQ(pack->Mark(), S_OK);
        // Added after the mark: neither the text nor the entry is saved.
        ASSERT_EQ(pack->GetStream().AppendText(" more"), S_OK);
        ASSERT_EQ(pack->GetRuby2().Add(&ruby), S_OK);
        pack->SyncTextEnd();
    }
    std::u16string Path() const { return m_Dir.U16() + u"/pack.bin"; }

    TestSupport::LogCapture m_Log;
    TestSupport::CTempDir m_Dir;
};

TEST_F(AdvTextInfoPackTest, APackComesBackFromItsChunkUpToItsMark) {
    CAdvTextInfoPack pack;
    Fill(&pack);
    // Index 1 is the second record. Its 10 characters are "hello" plus the " more" added after the
    // mark, because the live pack counts unsaved text too.
    EXPECT_EQ(pack.GetLastRecordIndex(), 1);
    EXPECT_EQ(pack.GetLastRecordChars(), 10);
    const std::string bytes = WriteOf(pack);
    EXPECT_EQ(GetAt<WORD>(bytes, 0), DATA_CHUNK_MARKER);
    // The size in the header leaves out the header's own 8 bytes.
    EXPECT_EQ(GetAt<DWORD>(bytes, 2), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(kBlock, 4), "ATxI");

    CAdvTextInfoPack back;
    ASSERT_EQ(ReadInto(&back, bytes), S_OK);
    EXPECT_EQ(back.GetDisplayFlags(), 0u);  // not saved
    EXPECT_TRUE(back.HasName());
    EXPECT_EQ(back.GetMessageNumber(), 42u);
    EXPECT_EQ(std::u16string(back.GetScriptFile()), u"prologue");
    EXPECT_EQ(std::u16string(back.GetStyleName()), u"night");
    EXPECT_EQ(back.GetVoiceCount(), 1u);
    EXPECT_EQ(back.GetVoice(0), 100003u);
    EXPECT_EQ(back.GetSpeakerCategory(), 2);
    EXPECT_EQ(back.GetFontOverride(), 1);
    EXPECT_EQ(back.GetWindowPosition().y, 6);
    EXPECT_EQ(back.GetWindowSize().cx, 700);
    EXPECT_EQ(back.GetFace(), 9u);
    EXPECT_EQ(back.GetCharaEffect(), 4u);
    EXPECT_EQ(back.GetStream().GetRecordCount(), 2u);
    EXPECT_EQ(back.GetStream().GetRecord(0, 1, nullptr, 0), 5);
    // Fill added two ruby entries; the one after the mark was not written.
    EXPECT_EQ(back.GetRuby2().GetCount(), 1u);
    EXPECT_EQ(back.GetColour().GetCount(), 1u);
    // Reading does not set the last record's length; it stays 0 until SyncTextEnd works it out
    // from the text, and then gives 5 for "hello" without " more".
    EXPECT_EQ(back.GetLastRecordChars(), 0);
    back.SyncTextEnd();
    EXPECT_EQ(back.GetLastRecordChars(), 5);
    EXPECT_EQ(back.GetLastRecordLength(), 5u);

    // A copy writes the same block.
    CAdvTextInfoPack copy;
    ASSERT_EQ(copy.CopyFrom(&back), S_OK);
    // Comparing the written bytes covers the saved fields in one go, including those without a
    // check above.
    EXPECT_EQ(WriteOf(copy), WriteOf(back));
    EXPECT_EQ(copy.CopyFrom(&copy), E_INVALIDARG);
}

TEST_F(AdvTextInfoPackTest, StoredCountsAndNamesAreHeldToTheirFields) {
    CAdvTextInfoPack pack;
    Fill(&pack);
    const std::string bytes = WriteOf(pack);
    // Stores a fresh checksum over an edited block, so that the read gets past the checksum and
    // the handling of the field itself is tested. The voice count is taken from the edited bytes,
    // as it decides where the block's checksummed part ends.
    const auto withCrc = [](std::string b) {
        TestSupport::StoreCrc(b, kBlock, kFieldsEnd + 4 * GetAt<DWORD>(b, kVoiceCount));
        return b;
    };
    CAdvTextInfoPack back;
    std::string edited = bytes;
    // One more than the sixteen voices a pack can hold.
    PutAt<DWORD>(edited, kVoiceCount, 17);
    EXPECT_EQ(ReadInto(&back, edited), E_TEXT_PACK_CORRUPT);
    edited = bytes;
    edited[kBlock] = 'X';
    EXPECT_EQ(ReadInto(&back, edited), E_TEXT_PACK_CORRUPT);
    edited = bytes;
    // Flips one bit in the second character, turning "prologue" into "psologue". The name is still
    // well formed, so only the checksum can give the change away.
    edited[kScriptFile + 2] ^= 1;
    EXPECT_EQ(ReadInto(&back, edited), E_TEXT_PACK_CORRUPT);

    // A script name that fills its field without a terminator is cut at the field's end.
    edited = bytes;
    // Runs one unit past TEXT_PACK_SCRIPT_CHARS, so the terminator's place is overwritten as well.
    for (size_t i = 0; i <= TEXT_PACK_SCRIPT_CHARS; ++i)
        PutAt<WCHAR>(edited, kScriptFile + 2 * i, u'a');
    ASSERT_EQ(ReadInto(&back, withCrc(edited)), S_OK);
    EXPECT_EQ(std::u16string(back.GetScriptFile()), std::u16string(TEXT_PACK_SCRIPT_CHARS, u'a'));

    // Voices: 0 ignored, one held not added again, the seventeenth refused.
    CAdvTextInfoPack voices;
    EXPECT_EQ(voices.AddVoice(0), S_OK);
    EXPECT_EQ(voices.AddVoice(5), S_OK);
    EXPECT_EQ(voices.AddVoice(5), S_OK);
    EXPECT_EQ(voices.GetVoiceCount(), 1u);
    // Ids 6 to 20 are fifteen more, which with the 5 already held makes sixteen.
    for (DWORD id = 6; id < 21; ++id)
        ASSERT_EQ(voices.AddVoice(id), S_OK);
    EXPECT_EQ(voices.AddVoice(99), E_FAIL);
    // The same id was accepted as a duplicate above; in a full pack the refusal comes first.
    EXPECT_EQ(voices.AddVoice(5), E_FAIL);
    EXPECT_EQ(voices.GetVoice(15), 20u);
    // An index past the last voice gives 0, which cannot be mistaken for a voice because AddVoice
    // never stores 0.
    EXPECT_EQ(voices.GetVoice(16), 0u);

    // Style names of up to 64 units; script names cut at 128 with the number kept.
    EXPECT_EQ(voices.SetStyleName(std::u16string(64, u's').c_str()), S_OK);
    // A style name that is too long is refused and the previous one stays, whereas a script name
    // that is too long is stored cut and reported with its own code.
    EXPECT_EQ(voices.SetStyleName(std::u16string(65, u's').c_str()), E_INVALIDARG);
    EXPECT_EQ(std::u16string(voices.GetStyleName()).size(), 64u);
    EXPECT_EQ(voices.SetScriptPosition(7, std::u16string(130, u'f').c_str()), E_TEXT_PACK_NAME_CUT);
    EXPECT_EQ(voices.GetMessageNumber(), 7u);
    EXPECT_EQ(std::u16string(voices.GetScriptFile()).size(), 128u);
}

TEST_F(AdvTextInfoPackTest, AResetEmptiesTheMessageAndKeepsTheWindow) {
    CAdvTextInfoPack pack;
    Fill(&pack);
    pack.Reset();
    EXPECT_EQ(pack.GetStream().GetRecordCount(), 0u);
    EXPECT_EQ(pack.GetRuby2().GetCount(), 0u);
    EXPECT_EQ(pack.GetColour().GetCount(), 0u);
    EXPECT_EQ(pack.GetVoiceCount(), 0u);
    EXPECT_EQ(pack.GetTextFlags(), 0u);
    EXPECT_EQ(pack.GetMessageNumber(), 0u);
    EXPECT_EQ(pack.GetFace(), 0u);
    EXPECT_EQ(pack.GetCharaEffect(), 0u);
    // For the speaker category and the font override the empty value is -1, not 0.
    EXPECT_EQ(pack.GetSpeakerCategory(), -1);
    EXPECT_EQ(pack.GetFontOverride(), -1);
    EXPECT_EQ(pack.GetLastRecordLength(), 0u);
    // Kept.
    EXPECT_EQ(pack.GetDisplayFlags(), 1u);
    EXPECT_EQ(std::u16string(pack.GetScriptFile()), u"prologue");
    EXPECT_EQ(std::u16string(pack.GetStyleName()), u"night");
    EXPECT_EQ(pack.GetWindowPosition().x, 5);
    EXPECT_EQ(pack.GetWindowSize().cy, 120);
}

TEST_F(AdvTextInfoPackTest, TheScriptReachesTheScenesOnlyPack) {
    CLocalSceneParam scene;
    CAdvTextInfoPack packs[1];
    EXPECT_EQ(GetCurrentTextInfoPack(), nullptr);
    g_CurrentSceneParam = &scene;
    g_CurrentTextInfoPacks = packs;
    EXPECT_EQ(GetCurrentTextInfoPack(), &packs[0]);
    EXPECT_EQ(packs[0].AddVoice(3), S_OK);
    // Any pack index but the scene's only one must leave pack 0 alone, so the voice is still
    // there; -1 resets it.
    ResetTextInfoPack(2);
    EXPECT_EQ(packs[0].GetVoiceCount(), 1u);
    ResetTextInfoPack(-1);
    EXPECT_EQ(packs[0].GetVoiceCount(), 0u);
    // Both globals point at locals of this test, so they are cleared before those go out of scope.
    g_CurrentSceneParam = nullptr;
    g_CurrentTextInfoPacks = nullptr;
}

}  // namespace
