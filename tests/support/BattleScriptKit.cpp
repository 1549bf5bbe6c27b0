#include "tests/support/BattleScriptKit.h"

#include <gtest/gtest.h>

#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"
#include "tests/support/ParamKit.h"
#include "tools/lib/TevaCompiler.h"
#include "tools/lib/TevaWriter.h"

namespace TestSupport {

CBattleScriptWorld::CBattleScriptWorld() {
    EXPECT_EQ(world.localNames.Add(u"rv", static_cast<int>(BATTLE_TEST_RV)), S_OK);
    EXPECT_EQ(script.Init(&world.globals, &world.locals, 0x8000, GetBattleScriptCommandTable(),
                          BATTLE_SCRIPT_COMMAND_COUNT, nullptr),
              S_OK);
}

void CBattleScriptWorld::Write(const std::string& name, const std::string& source) const {
    std::vector<Tools::SVarInput> variables = ParamTestVariables();
    variables.push_back({0x8000 | BATTLE_TEST_RV, u"rv"});
    Tools::STevaImage image;
    std::string error;
    ASSERT_TRUE(Tools::CompileTeva(name + ".teva", source, variables, &image, &error, nullptr, nullptr,
                                   Tools::ETevaCommands::Battle))
        << error;
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) << error;
    world.folder.Dir().Write("bscp/" + name + ".bin", std::string(bytes.begin(), bytes.end()));
}

}  // namespace TestSupport
