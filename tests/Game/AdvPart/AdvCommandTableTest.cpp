#include "Game/AdvPart/AdvCommandTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/cdreader/ScriptCommandTable.h"
#include "tests/support/LogLines.h"
#include "tests/support/ScriptCommandKit.h"
#include "tools/lib/TevaCompiler.h"

namespace {

using TestSupport::CScriptCommandWorld;

// The log line of the dispatcher's refusal of the command, or "".
std::string RefusalLine(const CScriptCommandWorld& w, const std::string& name) {
    for (const auto& line : w.tasks.log.Lines())
        if (line.text.find("command \"" + name + "\" at 0x") != std::string::npos) return line.text;
    return "";
}

// Every command of the list, on the adventure's own table, is sent one parameter too few and one
// too many (and one off its groups): the dispatcher refuses each before its handler runs, naming the
// command, and the offset it logs is the source line's through the compiler's line map.
TEST(AdvCommandTableTest, EveryCommandIsRefusedAtDispatchWithOneParameterTooFewOrTooMany) {
    // Line 2 becomes the command under test; its record is the stream's second.
    const std::string source = "Nop\nNop\nNop\n";
    Tools::STevaImage image;
    std::vector<Tools::STevaLine> lines;
    std::string error;
    ASSERT_TRUE(Tools::CompileTeva("main.teva", source, TestSupport::ScriptCommandVariables(), &image, &error,
                                   &lines))
        << error;
    const std::string map = Tools::TevaLineMap("main.teva", image, lines);

    const ScriptCommandHandler* adventure = GetAdvCommandTable();
    std::vector<ScriptCommandHandler> table(adventure, adventure + GetAdvCommandCount());
    // A command the adventure does not handle yet still reaches the dispatcher's check.
    for (const SScriptCommandInfo& row : SCRIPT_COMMANDS)
        if (!table[row.id]) table[row.id] = TestSupport::TestStepHandler;

    size_t refused = 0;
    for (const SScriptCommandInfo& row : SCRIPT_COMMANDS) {
        std::vector<size_t> counts;
        if (row.minParams > 0) counts.push_back(row.minParams - 1u);
        if (row.maxParams != SCRIPT_PARAMS_ANY) counts.push_back(row.maxParams + 1u);
        if (row.paramStep > 1) counts.push_back(row.minParams + 1u);
        for (const size_t n : counts) {
            // The record's count field for n parameters as scripts write them; a count below the
            // bias can't be written.
            const size_t first = row.wordParam ? 1 : row.countBias;
            if (n < first) continue;
            SCOPED_TRACE(std::string(row.name) + " with " + std::to_string(n));
            CScriptCommandWorld w;
            w.Load("main", source, [&](Tools::STevaImage& i) {
                TestSupport::SetRecordId(i, 1, row.id);
                TestSupport::SetRecordCount(i, 1, static_cast<WORD>(n - first));
            });
            ASSERT_EQ(w.Start("main", table), S_OK);
            EXPECT_FALSE(w.Frame());
            const std::string line = RefusalLine(w, row.name);
            ASSERT_NE(line, "");
            EXPECT_NE(line.find("of \"main\" has " + std::to_string(n) + " parameters, needs "), std::string::npos)
                << line;
            const size_t at = line.find(" at 0x") + 4;
            std::string where;
            ASSERT_TRUE(Tools::LocateTevaOffset(map, std::stoul(line.substr(at, 10), nullptr, 16), &where, &error))
                << error;
            EXPECT_EQ(where, "main.teva:2");
            ++refused;
        }
    }
    EXPECT_GT(refused, 0u);
}

// What the dispatcher allows is what the compiler writes: every count a row takes passes the check.
TEST(AdvCommandTableTest, CountsTheCompilerWritesPassTheDispatcher) {
    const struct {
        const char* command;
        DWORD locals;  // l0 after a frame: the command ran, then "Set l0, 1"
    } cases[] = {
        {"Switch l1, *h, -, 1, *h, -, 2, *h, -", 1},
        {"BitSet 1, l1, 3, 4", 1},
        {"SelSet l1, 2, 3, 4", 1},
        {"Value l1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CScriptCommandWorld w;
        w.Load("main", std::string(c.command) + "\n*h\nSet l0, 1\n*halt\nYield\nGoto *halt, -\n");
        ASSERT_EQ(w.Start(), S_OK);
        ASSERT_TRUE(w.Frame());
        EXPECT_EQ(w.Local(0), c.locals);
    }
}

}  // namespace
