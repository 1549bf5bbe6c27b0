#include "Common/SaveControl/LocalSceneParam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/LogCapture.h"

namespace {

TEST(LocalSceneParamTest, NamesAreCutAt128CharactersAndResetGivesMain) {
    CLocalSceneParam scene;
    EXPECT_EQ(std::u16string(scene.GetScenarioName()), u"main");
    const std::u16string exact(128, u'a'), longer(129, u'b');
    EXPECT_EQ(scene.SetScenarioName(exact.c_str()), S_OK);
    EXPECT_EQ(std::u16string(scene.GetScenarioName()), exact);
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
    for (DWORD i = 3; i >= 1; --i) {
        ASSERT_EQ(scene.PopCallFrame(&out), S_OK);
        EXPECT_EQ(std::u16string(out.scenario), u"main" + std::u16string(i, u'x'));
        EXPECT_EQ(std::u16string(out.label), u"@" + std::u16string(i, u'1'));
        EXPECT_EQ(out.sourceLine, i);
        EXPECT_EQ(out.popsArguments, i % 2);
    }
    EXPECT_EQ(scene.PopCallFrame(&out), E_CALL_STACK_EMPTY);
    EXPECT_EQ(scene.PopCallFrame(nullptr), E_INVALIDARG);
    EXPECT_EQ(scene.PushCallFrame(nullptr), E_INVALIDARG);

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

}  // namespace
