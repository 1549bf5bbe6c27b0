/*
 * Tests of the scene state a save carries: its names, titles, call stack and display values, and
 * the record they become in a file. The plain tests work on one object in memory. The fixture
 * tests write a scene to a scratch file and read it into a second object, sometimes after editing
 * the bytes between the two. The file is one fixed-size parameter record followed by a call list,
 * which is a header and one record for each frame, and the byte edits depend on that layout.
 */
#include "Common/SaveControl/LocalSceneParam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Common/SaveRecord/SaveDataChunk.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFileKit.h"

namespace {

TEST(LocalSceneParamTest, NamesAreCutAt128CharactersAndResetGivesMain) {
    CLocalSceneParam scene;
    EXPECT_EQ(std::u16string(scene.GetScenarioName()), u"main");
    const std::u16string exact(128, u'a'), longer(129, u'b');
    EXPECT_EQ(scene.SetScenarioName(exact.c_str()), S_OK);
    EXPECT_EQ(std::u16string(scene.GetScenarioName()), exact);
    // The over-long name is stored in its cut form and the call still fails, so a failure here
    // does not mean that the old name was kept.
    EXPECT_EQ(scene.SetRecoveryName(longer.c_str()), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(scene.GetRecoveryName()), longer.substr(0, 128));
    EXPECT_EQ(scene.SetScenarioName(nullptr), E_INVALIDARG);
    scene.Reset();
    EXPECT_EQ(std::u16string(scene.GetScenarioName()), u"main");
    EXPECT_EQ(std::u16string(scene.GetRecoveryName()), u"");
}

SScriptCallFrame Frame(const std::u16string& scenario, const std::u16string& label, DWORD line) {
    SScriptCallFrame frame{};
    scenario.copy(frame.scenario, SCENE_NAME_MAX);
    label.copy(frame.label, SCENE_NAME_MAX);
    frame.sourceLine = line;
    frame.popsArguments = line % 2;
    return frame;
}

TEST(LocalSceneParamTest, CallFramesPopInReverseOrderAndResetEmptiesTheStack) {
    TestSupport::LogCapture log;
    CLocalSceneParam scene;
    for (DWORD i = 1; i <= 3; ++i) {
        const SScriptCallFrame frame =
            Frame(u"main" + std::u16string(i, u'x'), u"@" + std::u16string(i, u'1'), i);
        ASSERT_EQ(scene.PushCallFrame(&frame), S_OK);
    }
    EXPECT_EQ(scene.GetCallStackDepth(), 3u);
    SScriptCallFrame out;
    // i is unsigned, so the loop has to end at 1; a test for i >= 0 would hold forever.
    for (DWORD i = 3; i >= 1; --i) {
        ASSERT_EQ(scene.PopCallFrame(&out), S_OK);
        EXPECT_EQ(std::u16string(out.scenario), u"main" + std::u16string(i, u'x'));
        EXPECT_EQ(std::u16string(out.label), u"@" + std::u16string(i, u'1'));
        EXPECT_EQ(out.sourceLine, i);
        EXPECT_EQ(out.popsArguments, i % 2);
    }
    EXPECT_EQ(scene.PopCallFrame(&out), E_CALL_STACK_EMPTY);
    // The stack is empty at this point, so the code shows that the null pointer is judged before
    // the depth.
    EXPECT_EQ(scene.PopCallFrame(nullptr), E_INVALIDARG);
    EXPECT_EQ(scene.PushCallFrame(nullptr), E_INVALIDARG);

    // The stack is filled again and the digest, offset and task value are made non-zero, since a
    // Reset that did nothing would otherwise pass the checks that follow.
    const SScriptCallFrame frame = Frame(u"main", u"r", 1);
    ASSERT_EQ(scene.PushCallFrame(&frame), S_OK);
    const BYTE digest[SCENE_DIGEST_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    scene.SetScenarioDigest(digest);
    scene.SetScriptOffset(0x48);
    scene.SetScriptTaskValue(7);
    EXPECT_EQ(std::memcmp(scene.GetScenarioDigest(), digest, SCENE_DIGEST_SIZE), 0);
    scene.Reset();
    const BYTE zero[SCENE_DIGEST_SIZE] = {};
    EXPECT_EQ(std::memcmp(scene.GetScenarioDigest(), zero, SCENE_DIGEST_SIZE), 0);
    EXPECT_EQ(scene.GetCallStackDepth(), 0u);
    EXPECT_EQ(scene.GetScriptOffset(), 0u);
    EXPECT_EQ(scene.GetScriptTaskValue(), 0u);
    EXPECT_EQ(scene.GetFontScale(), 100u);
    EXPECT_EQ(scene.GetFontColor(), 0xFFFFFFu);
    EXPECT_EQ(scene.GetFontSubColor(), 0u);
    EXPECT_EQ(scene.GetWindowIndex(), 0);
}

// A scene written to a scratch file and read back into a fresh one.
class SceneRecordTest : public ::testing::Test {
protected:
    // The file is closed whatever the result, so that the test can take its bytes or open it
    // again; the scene's own code is what comes back.
    HRESULT Write(const CLocalSceneParam& scene) {
        const HRESULT hr = scene.Write(m_file.OpenWrite());
        m_file.Close();
        return hr;
    }
    // Reads into an object of the caller's, which a test may fill beforehand to see what the read
    // replaces.
    HRESULT Read(CLocalSceneParam& scene) {
        const HRESULT hr = scene.Read(m_file.OpenRead());
        m_file.Close();
        return hr;
    }

    TestSupport::LogCapture m_log;
    // Has to stay above m_file, whose initialiser asks it for a path: members are built in the
    // order of declaration and destroyed in reverse.
    TestSupport::CTempDir m_dir;
    TestSupport::CScratchFile m_file{m_dir.File("scene.bin")};
};

TEST_F(SceneRecordTest, RecordAndEmptyListHaveTheirSizesAndTheTitleKeeps18CharactersInAFile) {
    CLocalSceneParam scene;
    // Thirty different characters in a row, so a shifted copy is noticed as well as a wrong
    // length.
    std::u16string title;
    for (char16_t c = u'あ'; title.size() < 30; ++c)
        title += c;
    scene.SetSceneTitle(title.c_str(), 30);
    ASSERT_EQ(scene.SetFontScale(250), S_OK);
    scene.SetFontColor(0x123456);
    scene.SetFontSubColor2(0x654321);
    // The mode comes back as 5 further down: the upper digit of 0x35 does not reach the getter.
    scene.SetBustupMode(0x35);
    ASSERT_EQ(Write(scene), S_OK);
    const std::string bytes = m_file.Bytes();
    // Without frames the call list is still written, as its header alone, so this is the size of a
    // file with an empty stack.
    ASSERT_EQ(bytes.size(), SCENE_PARAM_RECORD_SIZE + SCENE_CALL_LIST_HEADER_SIZE);
    EXPECT_EQ(bytes.substr(0, 4), "LSNP");
    EXPECT_EQ(bytes.substr(SCENE_PARAM_RECORD_SIZE, 4), "CLST");

    CLocalSceneParam back;
    // The target already has a frame, so a depth of 0 after the read shows that an empty list
    // replaces the stack instead of leaving it.
    const SScriptCallFrame stale = Frame(u"old", u"x", 1);
    ASSERT_EQ(back.PushCallFrame(&stale), S_OK);
    ASSERT_EQ(Read(back), S_OK);
    EXPECT_EQ(std::u16string(back.GetSceneTitle()), title.substr(0, 18));
    EXPECT_EQ(back.GetCallStackDepth(), 0u);
    EXPECT_EQ(back.GetFontScale(), 250u);
    EXPECT_EQ(back.GetFontColor(), 0x123456u);
    EXPECT_EQ(back.GetBlock().values[SCENE_VALUE_FONT_SUB_COLOR2], 0x654321u);
    EXPECT_EQ(back.GetBustupMode(), 5u);
}

TEST_F(SceneRecordTest, FramesAndTitleStackComeBackWholeBottomFirst) {
    CLocalSceneParam scene;
    // Longer than the 18 characters the record keeps of the current title, so getting all 30 back
    // shows that the title stack has wider entries.
    const std::u16string longTitle(30, u'題');
    scene.SetSceneTitle(longTitle.c_str(), 30);
    ASSERT_EQ(scene.PushSceneTitle(), S_OK);
    // Takes the place of the long title, which from here on exists only on the title stack.
    scene.SetSceneTitle(u"next", 4);
    for (DWORD i = 1; i <= 2; ++i) {
        const SScriptCallFrame frame = Frame(std::u16string(64, static_cast<char16_t>(u'a' + i)), u"@r", i);
        ASSERT_EQ(scene.PushCallFrame(&frame), S_OK);
    }
    ASSERT_EQ(Write(scene), S_OK);
    EXPECT_EQ(m_file.Bytes().size(),
              SCENE_PARAM_RECORD_SIZE + SCENE_CALL_LIST_HEADER_SIZE + 2 * SCENE_CALL_FRAME_RECORD_SIZE);
    CLocalSceneParam back;
    ASSERT_EQ(Read(back), S_OK);
    ASSERT_EQ(back.GetCallStackDepth(), 2u);
    SScriptCallFrame top;
    ASSERT_EQ(back.PopCallFrame(&top), S_OK);
    EXPECT_EQ(std::u16string(top.scenario), std::u16string(64, u'c'));
    EXPECT_EQ(top.sourceLine, 2u);
    EXPECT_EQ(top.popsArguments, 0u);
    ASSERT_EQ(back.PopSceneTitle(), S_OK);
    EXPECT_EQ(std::u16string(back.GetSceneTitle()), longTitle);
}

TEST(LocalSceneParamTest, TitleStackHoldsTenAndRefusesAnEleventhAsItWas) {
    TestSupport::LogCapture log;
    CLocalSceneParam scene;
    for (int i = 0; i < 10; ++i) {
        const std::u16string title(1, static_cast<char16_t>(u'0' + i));
        scene.SetSceneTitle(title.c_str(), 1);
        ASSERT_EQ(scene.PushSceneTitle(), S_OK);
    }
    // A copy of the whole block, so that the comparison also notices a push that changed a count
    // or an entry before it was refused.
    const SSceneParamBlock before = scene.GetBlock();
    EXPECT_EQ(scene.PushSceneTitle(), E_FAIL);
    EXPECT_EQ(std::memcmp(&before, &scene.GetBlock(), sizeof before), 0);
    for (int i = 9; i >= 0; --i) {
        ASSERT_EQ(scene.PopSceneTitle(), S_OK);
        EXPECT_EQ(std::u16string(scene.GetSceneTitle()), std::u16string(1, static_cast<char16_t>(u'0' + i)));
    }
    // The title stack shares the empty code of the call stack, while a full one gives plain
    // E_FAIL.
    EXPECT_EQ(scene.PopSceneTitle(), E_CALL_STACK_EMPTY);
}

TEST(LocalSceneParamTest, FontScaleAndTextOutputTakeOnlyTheirRange) {
    TestSupport::LogCapture log;
    const struct {
        DWORD scale;
        HRESULT hr;
    } cases[] = {{9, E_INVALIDARG}, {10, S_OK}, {1000, S_OK}, {1001, E_INVALIDARG}};
    for (const auto& c : cases) {
        // A fresh scene for each case, because a refused scale must leave the default of 100,
        // which an earlier accepted value would hide.
        CLocalSceneParam scene;
        EXPECT_EQ(scene.SetFontScale(c.scale), c.hr) << c.scale;
        EXPECT_EQ(scene.GetFontScale(), c.hr == S_OK ? c.scale : 100u) << c.scale;
    }
    CLocalSceneParam scene;
    EXPECT_EQ(scene.SetTextOutput(1), E_INVALIDARG);
    EXPECT_EQ(scene.SetTextOutput(0), S_OK);
}

// Bytes edited in a written record, its CRC made right again where asked.
TEST_F(SceneRecordTest, BadRecordsAreRefusedWithTheirCodes) {
    CLocalSceneParam scene;
    const SScriptCallFrame frame = Frame(u"main", u"@r", 1);
    ASSERT_EQ(scene.PushCallFrame(&frame), S_OK);
    ASSERT_EQ(Write(scene), S_OK);
    const std::string good = m_file.Bytes();
    // The call list begins where the parameter record ends, so this is both the record's size and
    // the offset of the list's tag. The record's CRC is its last two bytes, hence the ranges that
    // stop at list - 2.
    const size_t list = SCENE_PARAM_RECORD_SIZE;
    // Where the CRC is made right, the tag or the version itself has to be refused; where it is
    // left stale, the CRC has to catch the byte. Damage in the parameter record gives
    // E_SAVE_BAD_CHUNK, damage in the call list E_SAVE_CORRUPT.
    const struct {
        const char* name;
        size_t offset;
        char value;
        size_t crcBegin, crcEnd;  // crcEnd 0: the CRC is left wrong
        HRESULT hr;
    } cases[] = {
        {"version 2", 4, 2, 0, list - 2, E_SAVE_BAD_CHUNK},
        {"record tag", 0, 'X', 0, list - 2, E_SAVE_BAD_CHUNK},
        {"record byte", 300, 7, 0, 0, E_SAVE_BAD_CHUNK},
        {"list tag", list, 'X', list, list + 12, E_SAVE_CORRUPT},
        {"frame byte", list + 20, 7, 0, 0, E_SAVE_CORRUPT},
    };
    for (const auto& c : cases) {
        // One capture for each case, so the version message can't be a record left by another.
        TestSupport::LogCapture log;
        std::string bytes = good;
        bytes[c.offset] = c.value;
        if (c.crcEnd) TestSupport::StoreCrc(bytes, c.crcBegin, c.crcEnd);
        m_file.SetBytes(bytes);
        CLocalSceneParam back;
        EXPECT_EQ(Read(back), c.hr) << c.name;
        if (c.offset == 4) {
            EXPECT_TRUE(log.HasRecord("invalid format version : 2"));
        }
    }
    // Cut short: the file's end, not a crash.
    m_file.SetBytes(good.substr(0, good.size() - 3));
    // The cut falls in the record of the one frame, so the parameter record and the list header
    // are still whole and the read runs out only after them.
    CLocalSceneParam back;
    EXPECT_EQ(Read(back), HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
}

// Names stored without a terminator end inside their fields when read back.
TEST_F(SceneRecordTest, StoredNamesWithoutTerminatorsEndInsideTheirFields) {
    CLocalSceneParam scene;
    ASSERT_EQ(Write(scene), S_OK);
    std::string bytes = m_file.Bytes();
    // Puts no zero after the characters, so a reader that looks for a terminator would run on into
    // the next field.
    const auto fill = [&](size_t offset, size_t units) {
        for (size_t i = 0; i < units; ++i)
            TestSupport::PutAt<WORD>(bytes, offset + 2 * i, u'名');
    };
    // 18 characters of two bytes from offset 8 end at 44, exactly where the scenario name starts.
    fill(8, 18);      // title
    fill(44, 64);     // scenario name
    fill(196, 64);    // recovery name
    fill(368, 37);    // title stack entry 0
    // Sets the stored depth of the title stack to 1, so that the pop below reaches the filled
    // entry. Ten entries of 37 characters take 740 bytes from 368, which puts the depth at 1108.
    // The CRC is stored after this because it covers all the edits.
    TestSupport::PutAt<DWORD>(bytes, 1108, 1);
    TestSupport::StoreCrc(bytes, 0, SCENE_PARAM_RECORD_SIZE - 2);
    m_file.SetBytes(bytes);

    CLocalSceneParam back;
    // The target starts with names longer than the stored 64 characters, so a read that did not
    // end them would leave x characters behind the new ones.
    std::u16string junk(128, u'x');
    ASSERT_EQ(back.SetScenarioName(junk.c_str()), S_OK);
    ASSERT_EQ(back.SetRecoveryName(junk.c_str()), S_OK);
    back.SetSceneTitle(junk.c_str(), 36);
    ASSERT_EQ(Read(back), S_OK);
    EXPECT_EQ(std::u16string(back.GetSceneTitle()), std::u16string(18, u'名'));
    EXPECT_EQ(std::u16string(back.GetScenarioName()), std::u16string(64, u'名'));
    EXPECT_EQ(std::u16string(back.GetRecoveryName()), std::u16string(64, u'名'));
    // The entry was filled with 37 characters and gives back 36, its last place going to the
    // terminator, whereas the title and the two names keep all 18 and 64.
    ASSERT_EQ(back.PopSceneTitle(), S_OK);
    EXPECT_EQ(std::u16string(back.GetSceneTitle()), std::u16string(36, u'名'));
}

}  // namespace
