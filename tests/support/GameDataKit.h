// Game-data tests: table rows in file order, and a data folder whose "dc.arc" entries are loose
// files, reached through the registry as at start-up. The world empties the game data's global
// tables, characters, party, items and acquired skills when it starts and when it ends.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tools/lib/LsBinWriter.h"

namespace TestSupport {

using LsRow = std::vector<Tools::SLsCell>;

LsRow DefineRow(WORD id, const std::u16string& name, const std::u16string& growth,
                const std::u16string& skills, const std::u16string& deck = u".",
                const std::u16string& explanations = u"", DWORD flags = 0);
// The stored count is the number of texts unless given.
LsRow ProfileRow(const std::u16string& name, const std::vector<std::u16string>& texts,
                 std::optional<SHORT> count = std::nullopt);
LsRow GrowthRow(WORD level, LONG maxHp, SHORT gaugeMax);

struct SSkillSpec {
    WORD id = 0;
    std::u16string name;
    LONG attack = 0;
    std::array<WORD, 3> defence{};
    WORD uses = 3;
    WORD cost = 10;
    WORD reload = 100;
    DWORD targetKind = 0;
    DWORD targetFlags = 0;
    std::array<DWORD, 2> effectKind{};
    std::array<WORD, 2> effectValue{};
};
LsRow SkillRow(const SSkillSpec& skill);
LsRow DeckRow(WORD id, const std::u16string& name, const std::array<std::u16string, 4>& skills);
LsRow ExplanationRow(const std::u16string& name, WORD count, const std::array<std::u16string, 4>& texts);
LsRow PresetRow(const std::u16string& preset, const std::u16string& character, WORD level, WORD a, WORD b,
                const std::array<std::u16string, 12>& skills);
struct SItemEffect {
    DWORD kind = 0;
    WORD value = 0;
};
LsRow ItemRow(WORD id, const std::u16string& name, const std::array<SItemEffect, 3>& effects);

Tools::SLsTable Table(std::vector<LsRow> rows);
// Broken variants of a table.
Tools::SLsFaults BadCrcAt(DWORD row);
Tools::SLsFaults HeaderCount(DWORD count);
Tools::SLsFaults CutTo(size_t bytes);
std::vector<BYTE> BuildTable(const Tools::SLsTable& table, const Tools::SLsFaults& faults = {});

// Empties every global object of the game data.
void ResetGameDataGlobals();

// A file written through one handle and read back through another; handles close with it.
class CScratchFile {
public:
    explicit CScratchFile(std::filesystem::path path) : m_path(std::move(path)) {}
    ~CScratchFile() { Close(); }
    CScratchFile(const CScratchFile&) = delete;
    CScratchFile& operator=(const CScratchFile&) = delete;

    // Created anew for writing, or opened for reading; the previous handle is closed first.
    HANDLE OpenWrite();
    HANDLE OpenRead();
    void Close();
    std::string Bytes() const;
    void SetBytes(const std::string& bytes) const;
    const std::filesystem::path& Path() const { return m_path; }

private:
    HANDLE InrOpen(bool write);

    std::filesystem::path m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

class CGameDataWorld {
public:
    CGameDataWorld();
    ~CGameDataWorld();
    CGameDataWorld(const CGameDataWorld&) = delete;
    CGameDataWorld& operator=(const CGameDataWorld&) = delete;

    // A loose entry of "dc.arc".
    void WriteTable(const std::string& entry, const Tools::SLsTable& table,
                    const Tools::SLsFaults& faults = {});
    void WriteBytes(const std::string& entry, const std::vector<BYTE>& bytes);
    void RemoveTable(const std::string& entry);

    // The fixture cast (every table the boot load and the characters name):
    //   灯 (id 1): growth G1 (levels 1..3: HP 100/150/200, gauge 100/110/120), skills S1 (火 id 1,
    //      守 id 2, 光 id 3, 結 id 4), deck table D1 (deck 型), explanations E1
    //   蓮 (id 2, no column bonus): growth G2 (levels 1, 2), skills S2 (斬 id 11, 閃 id 12),
    //      deck ".", explanations E2
    //   影 (id 3, a guest): growth G2, skills S2, no deck table, no explanations
    //   presets 灯_1 (灯 level 2, values 5 and 6, a grid naming the unknown skill 無い) and 蓮_1
    //   items 灯芯 (max HP +20), 風 (gauge max +2000), 鋼 (attack +10, defence -5), with
    //   explanations
    void WriteCast();
    // The sample game's "dc.arc" from the build tree, in place of loose tables.
    void UseSampleArchive();
    // The start-up's loads: the item table of the global save, then the boot load.
    HRESULT Boot();

    const CTempDir& Dir() const { return m_dir; }
    // A scratch file of the world's folder.
    std::filesystem::path File(const std::string& name) const { return m_dir.File(name); }

private:
    CTempDir m_dir;
    CScopedEnv m_registry;
};

}  // namespace TestSupport
