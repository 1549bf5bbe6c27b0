// Records stored by earlier builds read back and write the same bytes again: the files under
// tests/data/saves were written by the record writers before they moved to CSaveSync, from the
// records built here.
#include <gtest/gtest.h>

#include <string>

#include "Common/SystemOption/SystemInfFile.h"
#include "Common/TextControl/TextInfoBuffer.h"
#include "Lib/app/File.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoredFixture.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::StoredFixture;


// The five attribute buffers of a message, one block each, in this order in one file.
struct SMessageBlocks {
    CTextCharDefColorInfoBuffer colours;
    CTextFontInfoBuffer fonts;
    CTextHyperlinkInfoBuffer links;
    CTextIndentInfoBuffer indents;
    CTextRubyInfoBuffer rubies;

    // These values are the ones behind the stored file, so changing any of them breaks the
    // comparison with it. The second entries bring in the edge cases, such as a category of -1 and
    // a null text of length 0.
    void Fill() {
        const STextColorInfo colour[] = {{0, 1, 3, 0}, {2, 0, -1, 0}};
        const STextFontInfo font[] = {{-1, 0, 2, 3, 0xFFFE, 0xFF, 0xFF000000}, {7, 1, 0, 1, 24, 0x123456, 0}};
        const STextHyperlinkInfo link[] = {{9, 0, 4, 2, 1, 2, 5, "hello", 0}, {0x20, 3, 1, 1, 0, 0, 0, nullptr, 0}};
        const STextIndentInfo indent[] = {{0, 2, 0}, {4, 1, 0}};
        // The text is given as raw bytes and its length counts bytes, here four.
        const STextRubyInfo ruby[] = {{4, 1, 2, 2, 1, 4, "\x82\xa0\x82\xa2", 0}, {5, 0, 0, 0, 0, 0, nullptr, 0}};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(colours.Add(&colour[i]), S_OK);
            EXPECT_EQ(fonts.Add(&font[i]), S_OK);
            EXPECT_EQ(links.Add(&link[i]), S_OK);
            EXPECT_EQ(indents.Add(&indent[i]), S_OK);
            EXPECT_EQ(rubies.Add(&ruby[i]), S_OK);
        }
        // The font buffer gets no commit, yet both its entries are stored: the test finds a count
        // of 2 after reading.
        colours.CommitAll();
        links.CommitAll();
        indents.CommitAll();
        rubies.CommitAll();
    }
    // Each buffer in block order until one fails.
    template <class F>
    HRESULT Each(F f) {
        // This order is the layout of the file. Write and Read both pass through here, so a swap
        // would still read back what it wrote, and only the comparison with the stored bytes would
        // show it.
        HRESULT hr = f(colours);
        if (SUCCEEDED(hr)) hr = f(fonts);
        if (SUCCEEDED(hr)) hr = f(links);
        if (SUCCEEDED(hr)) hr = f(indents);
        if (SUCCEEDED(hr)) hr = f(rubies);
        return hr;
    }
    HRESULT Write(HANDLE f) {
        // The lambda is generic because the five buffers are of different types; Read takes them
        // without const since it fills them.
        return Each([f](const auto& buffer) { return buffer.Write(f, nullptr); });
    }
    HRESULT Read(HANDLE f) {
        return Each([f](auto& buffer) { return buffer.Read(f, nullptr); });
    }
};

// The three settings objects with some of every kind of field away from its default.
struct SSettings {
    CSystemInf record;
    CKeyAssignInfo keys;
    CAnalogKeySettingPack analog;

    // Customise leaves the keys and the analog pack alone, so what is written for them is their
    // state after construction.
    SSettings() { SetDefaultKeyAssign(&keys); }
    void Customise() {
        // The boot settings are changed in a copy and handed back whole, so the fields not named
        // here keep their values.
        SSystemBootSetting boot = *record.GetBootSetting();
        boot.adapter = 2;
        boot.vsync = 1;
        EXPECT_TRUE(record.SetBootSetting(&boot));
        // A negative position, to show that the sign survives the file.
        record.SetWindowPos(-40, 1200);
        record.SetVolume(3, 77);
        record.SetCharacterVoice(5, false);
        record.SetTextSpeed(33);
        record.SetVoiceKeepMode(2);
        record.SetShowBootDialog(false);
    }
};

class StoredRecordFixtureTest : public ::testing::Test {
protected:
    // The same file that m_dir knows as record.bin, as the full UTF-16 path that Open is given.
    std::u16string Path() const { return m_dir.U16() + u"/record.bin"; }
    template <class F>
    std::string Written(F write) {
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, true, true), S_OK);
        EXPECT_EQ(write(file.GetHandle()), S_OK);
        // Closed before the bytes are fetched through m_dir, so that the comparison sees the
        // finished file.
        file.Close();
        return m_dir.Read("record.bin");
    }
    template <class F>
    HRESULT ReadBack(const std::string& bytes, F read) {
        // Replaces whatever an earlier Written left under this name, so the read starts from the
        // given bytes.
        m_dir.Write("record.bin", bytes);
        CRWFile file;
        EXPECT_EQ(file.Open(Path().c_str(), true, false, false), S_OK);
        return read(file.GetHandle());
    }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
};

TEST_F(StoredRecordFixtureTest, MessageAttributeBlocksKeepTheirBytes) {
    SMessageBlocks built;
    built.Fill();
    const std::string stored = StoredFixture("saves/text-info-blocks.bin");
    // Every comparison below rests on the fixture, so the test stops if it is empty.
    ASSERT_FALSE(stored.empty());
    // The first comparison pins the writer against the stored bytes. The second, after the read,
    // pins the reader: a value it lost or altered would change what is written again.
    EXPECT_EQ(Written([&](HANDLE f) { return built.Write(f); }), stored);

    SMessageBlocks read;
    ASSERT_EQ(ReadBack(stored, [&](HANDLE f) { return read.Read(f); }), S_OK);
    EXPECT_EQ(Written([&](HANDLE f) { return read.Write(f); }), stored);
    ASSERT_EQ(read.fonts.GetCount(), 2u);
    EXPECT_EQ(read.fonts.GetEntry(1).colourCode, 0x123456u);
    EXPECT_EQ(read.colours.GetEntry(1).category, -1);
    ASSERT_EQ(read.links.GetCount(), 2u);
    // The string is built from the stored length, so the check does not count on a terminator
    // after the text.
    EXPECT_EQ(std::string(read.links.GetEntry(0).text, read.links.GetEntry(0).textLength), "hello");
    EXPECT_EQ(read.indents.GetEntry(1).indent, 1);
    ASSERT_EQ(read.rubies.GetCount(), 2u);
    EXPECT_EQ(read.rubies.GetEntry(0).owner, 4u);
    EXPECT_EQ(std::string(read.rubies.GetEntry(0).text, read.rubies.GetEntry(0).textLength), "\x82\xa0\x82\xa2");
    EXPECT_EQ(read.rubies.GetEntry(1).baseCount, 0);
}

TEST_F(StoredRecordFixtureTest, SystemSettingsFileKeepsItsBytes) {
    SSettings built;
    built.Customise();
    const std::string stored = StoredFixture("saves/system-inf.bin");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(Written([&](HANDLE f) {
                  return WriteSystemInfStream(f, &built.record, &built.keys, &built.analog, nullptr);
              }),
              stored);

    // A second object that was never customised, so the values checked below have to come from the
    // file.
    SSettings read;
    DWORD size = 0;
    ASSERT_EQ(ReadBack(stored,
                       [&](HANDLE f) { return ReadSystemInfStream(f, &read.record, &read.keys, &read.analog, &size); }),
              S_OK);
    EXPECT_EQ(size, stored.size());
    EXPECT_EQ(read.record.GetWindowX(), -40);
    EXPECT_EQ(read.record.GetWindowY(), 1200);
    EXPECT_EQ(read.record.GetBootSetting()->adapter, 2u);
    EXPECT_EQ(read.record.GetTextSpeed(), 33u);
    EXPECT_EQ(Written([&](HANDLE f) {
                  return WriteSystemInfStream(f, &read.record, &read.keys, &read.analog, nullptr);
              }),
              stored);
}

}  // namespace
