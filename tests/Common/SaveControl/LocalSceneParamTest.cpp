#include "Common/SaveControl/LocalSceneParam.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
