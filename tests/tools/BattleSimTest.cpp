// The balancing tool over the built sample: a few battles, a table of the shape it promises, and
// every battle ended with one of the three results.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tools/battlesim/BattleSimTable.h"

namespace {

// getline produces no field after a trailing tab and none at all for an empty line: "a\tb\t"
// splits into two fields, not three. A row whose last cell is empty therefore fails the column
// count check below.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');)
        fields.push_back(field);
    return fields;
}

TEST(BattleSimTest, PlaysEveryBattleToAnEndAndTablesThemPerEnemyAndLevel) {
    TestSupport::CTempDir dir;
    const std::string out = dir.File("table.txt").string();
    // The command goes through the shell: quotes keep the paths whole, and the table is read back
    // from the redirected standard output. The lone 1 after the seed is the number of battles,
    // which column 2 has to repeat.
    const std::string command = TestSupport::ToolPath("battlesim/battlesim") + " --data '" +
                                (TestSupport::BinDir() / "data").string() +
                                "' --enemy 影狼_戦闘 --level 1 --level 2 --seed 7 1 > '" + out + "'";
    const int status = std::system(command.c_str());
    // The exit code means something only if the process ended by itself, so this check has to come
    // before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status)) << command;
    ASSERT_EQ(WEXITSTATUS(status), 0) << command;

    std::vector<std::vector<std::string>> lines;
    {
        std::FILE* file = std::fopen(out.c_str(), "r");
        ASSERT_NE(file, nullptr);
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, file)) {
            std::string line(buffer);
            // fgets keeps the newline, which would otherwise stick to the last field and break the
            // comparison with the last column name.
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(Split(line));
        }
        std::fclose(file);
    }
    ASSERT_EQ(lines.size(), 3u) << "a header and a row per level";
    ASSERT_EQ(lines[0].size(), BattleSim::BATTLE_SIM_COLUMN_COUNT);
    for (size_t i = 0; i < lines[0].size(); ++i)
        EXPECT_EQ(lines[0][i], BattleSim::BATTLE_SIM_COLUMNS[i]);
    for (size_t row = 1; row < lines.size(); ++row) {
        const std::vector<std::string>& r = lines[row];
        ASSERT_EQ(r.size(), BattleSim::BATTLE_SIM_COLUMN_COUNT);
        EXPECT_EQ(r[0], "影狼_戦闘");
        // Row 0 is the header, so the row index equals the level only because the command asks for
        // levels 1 and 2 in that order.
        EXPECT_EQ(std::stoul(r[1]), row);
        EXPECT_EQ(std::stoul(r[2]), 1u);
        // Columns 3 to 5 count the three results. With one battle played, one of them is 1 and the
        // others are 0.
        EXPECT_EQ(std::stoul(r[3]) + std::stoul(r[4]) + std::stoul(r[5]), 1u) << "every battle ended";
        const double mean = std::stod(r[6]);
        EXPECT_GT(mean, 0.0);
        EXPECT_GE(std::stod(r[7]), mean);
        const double hpPercent = std::stod(r[9]);
        EXPECT_GE(hpPercent, 0.0);
        EXPECT_LE(hpPercent, 100.0);
    }
}

}  // namespace
