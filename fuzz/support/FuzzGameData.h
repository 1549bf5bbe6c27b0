// A data folder with a small cast for the fuzz targets that read saved game data: made once per
// process in the input folder (removed at exit), reached through the registry and loaded as the
// start-up loads it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/CharDataManager.h"
#include "fuzz/support/FuzzInput.h"
#include "tools/lib/LsBinWriter.h"

// Builds its tables from source text held in the constructor, writes them below the data folder,
// and then runs the global loaders over them. The order matters: the folder must exist before the
// first table is written, and the tables must be there before the loaders run. What is loaded ends
// up in global objects rather than in this class, which keeps only the folder path. The data is
// fixed, so a table that cannot be made or a load that fails traps instead of being reported.
class CFuzzGameData {
public:
    CFuzzGameData() : m_dir(FuzzSupport::DataFolder()) {
        std::filesystem::create_directories(m_dir / "dc");
        const char* define =
            "@columns u16 text text text text text text text text text text text u32 text text text text "
            "text text "
            "text text text text u32\n";
        // The rows name the tables written further down: the first character uses G1, S1, D1 and
        // E1, the second only G2 and S2, with "." and an empty text in the last two places.
        // Renaming a table means changing its row here too.
        Table("CharDefines.bin",
              std::string(define) +
                  "1, 灯, , 灯, 灯守り, a, b, m, , , , , 0, i, c, G1.bin, S1.bin, D1.bin, E1.bin, "
                  "s, , , , 0\n"
                  "2, 蓮, , 蓮, 蓮, a, b, m, , , , , 0, i, c, G2.bin, S2.bin, ., , s, , , , 4\n");
        Table("CharProfile.bin", "@columns text i16 text*\n灯, 1, 灯の話\n");
        // The texts 火, 守, 光 and 結 are names of entries in S1.bin, so the setting refers to skills
        // the first character has.
        Table("CharSetting.bin",
              "@columns text text u16 u16 u16 text text text text text text text text text text text text\n"
              "灯_1, 灯, 2, 5, 6, 火, 守, 光, 結, 守, 火, , , 光, , , \n");
        const char* growth = "@columns u16 i32 i16 u16 u16 u16 u16 u16 u16 u16 u16\n";
        Table("G1.bin", std::string(growth) +
                            "1, 100, 100, 0, 0, 1, 2, 3, 4, 5, 6\n2, 150, 110, 0, 0, 1, 2, 3, 4, 5, 6\n"
                            "3, 200, 120, 0, 0, 1, 2, 3, 4, 5, 6\n");
        Table("G2.bin",
              std::string(growth) + "1, 80, 90, 0, 0, 1, 2, 3, 4, 5, 6\n2, 90, 95, 0, 0, 1, 2, 3, 4, 5, 6\n");
        const char* skill =
            "@columns u16 text text u32 u16 u32 u32 u32 i32 u16 u16 u16 u16 u16 u16 u32 u32 u16 u32 u16 u32 "
            "u16 u16\n";
        Table("S1.bin", std::string(skill) +
                            "1, 火, 火, 0, 0, 0, 0, 0, 100, 10, 20, 0, 0, 3, 10, 0, 0, 0, 0, 0, 0, 0, 100\n"
                            "2, 守, 守, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 10, 0, 4, 20, 0, 0, 0, 0, 100\n"
                            "3, 光, 光, 0, 0, 0, 0, 9, 50, 0, 0, 0, 0, 3, 10, 0, 0, 0, 0, 0, 0, 0, 100\n"
                            "4, 結, 結, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 30, 0, 8, 1, 0, 0, 0, 0, 100\n");
        // Id 11 keeps clear of ids 1 to 4 in S1.bin, so no id occurs in both tables.
        Table("S2.bin", std::string(skill) +
                            "11, 斬, 斬, 0, 0, 0, 0, 2, 80, 0, 0, 0, 0, 3, 10, 0, 0, 0, 0, 0, 0, 0, 100\n");
        // Each row must fill all six columns, so unused places are left as empty cells: the third
        // row has one skill name and three blanks.
        Table(
            "D1.bin",
            "@columns u16 text text text text text\n1, 型, 火, 守, 光, 結\n2, , 守, 火, , \n3, , 光, , , \n");
        const char* explanation = "@columns text u16 text text text text\n";
        Table("E1.bin", std::string(explanation) + "火, 1, 火の技, , , \n守, 2, 守る, 二行目, , \n");
        Table("ItemData.bin",
              "@columns u16 text text u32 u32 u16 u32 u16 u32 u16\n1, 灯芯, 灯芯, 1, 1, 20, 0, 0, 0, 0\n"
              "2, 風, 風, 1, 7, 2000, 0, 0, 0, 0\n3, 鋼, 鋼, 1, 3, 10, 6, 5, 0, 0\n");
        // Shares the column line of E1.bin. Only the first of the three items gets an entry.
        Table("ItemExp.bin", std::string(explanation) + "灯芯, 1, ＨＰが上がる, , , \n");
        if (FAILED(g_GlobalSaveData.LoadGameData()) || FAILED(LoadGameData())) __builtin_trap();
        // Two named local variables, at the first and the last place, for the saved variables.
        g_LocalVariableNames.Add(u"lFlag", 0);
        g_LocalVariableNames.Add(u"lCount", 499);
    }
    CFuzzGameData(const CFuzzGameData&) = delete;
    CFuzzGameData& operator=(const CFuzzGameData&) = delete;

private:
    // Relies on m_dir being set and its "dc" folder existing. Writing is attempted only if the
    // source parses.
    void Table(const char* entry, const std::string& source) const {
        Tools::SLsTable table;
        std::string error;
        if (!Tools::ParseLsSource(source, &table, &error) ||
            !Tools::WriteLsTable((m_dir / "dc" / entry).string(), table, {}, &error))
            __builtin_trap();
    }

    std::filesystem::path m_dir;
};
