/*
 * Builds game-data tables cell by cell and puts them where the game's own loaders find them. The
 * row functions give cells in stored order, Table gathers rows, and BuildTable turns them into
 * bytes, damaged on request by an SLsFaults. CGameDataWorld writes those bytes as files under "dc"
 * in a temporary folder that the registry settings name, and Boot then runs the real loads. The
 * loads fill process-wide objects, so a world clears them at both ends of its life, and two worlds
 * must not overlap.
 */
#include "tests/support/GameDataKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/Initial/AppEnvironment.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/CharDataManager.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/RegistryText.h"
#include "tools/lib/FileBytes.h"

namespace TestSupport {

namespace {

using Tools::ELsCell;
using Tools::SLsCell;

SLsCell U16(long long v) {
    return SLsCell::Number(ELsCell::U16, v);
}
SLsCell U32(long long v) {
    return SLsCell::Number(ELsCell::U32, v);
}
SLsCell I32(long long v) {
    return SLsCell::Number(ELsCell::I32, v);
}
SLsCell Text(const std::u16string& t) {
    return SLsCell::Text(t);
}

}  // namespace

// Gives 24 cells, and their order is the format: five for id and names, seven fixed texts, a
// number, four texts ending in growth and skills, then deck, explanations and script, three empty
// texts and the flags. The parameters growth, skills, deck and explanations are entry names of
// other tables, such as "G1.bin".
LsRow DefineRow(WORD id, const std::u16string& name, const std::u16string& growth,
                const std::u16string& skills, const std::u16string& deck, const std::u16string& explanations,
                DWORD flags) {
    LsRow row{U16(id), Text(name), Text(u"AI"), Text(name + u"様"), Text(name + u"殿")};
    for (const auto* t : {u"二つ名", u"別名", u"menu.png", u"s4", u"s5", u"s6", u"s7"})
        row.push_back(Text(t));
    row.push_back(U32(7));
    for (const auto& t : {std::u16string(u"idle"), std::u16string(u"cast"), growth, skills})
        row.push_back(Text(t));
    for (const auto& t : {deck, explanations, std::u16string(u"script")})
        row.push_back(Text(t));
    for (int i = 0; i < 3; ++i)
        row.push_back(Text(u""));
    row.push_back(U32(flags));
    return row;
}

// A given count is stored as it is, so a test can make it disagree with the texts: two texts with
// a count of 5 still write two text cells.
LsRow ProfileRow(const std::u16string& name, const std::vector<std::u16string>& texts,
                 std::optional<SHORT> count) {
    LsRow row{Text(name),
              SLsCell::Number(ELsCell::I16, count ? *count : static_cast<long long>(texts.size()))};
    for (const auto& t : texts)
        row.push_back(Text(t));
    return row;
}

LsRow GrowthRow(WORD level, LONG maxHp, SHORT gaugeMax) {
    LsRow row{U16(level), I32(maxHp), SLsCell::Number(ELsCell::I16, gaugeMax)};
    // Eight cells holding 1 to 8, all different, so that a value read from the wrong column shows
    // up.
    for (int i = 0; i < 8; ++i)
        row.push_back(U16(i + 1));
    return row;
}

// Gives 23 cells. The third is a short name made from the first two UTF-16 units; a shorter name
// is used whole, since substr clips the length.
LsRow SkillRow(const SSkillSpec& s) {
    LsRow row{U16(s.id), Text(s.name), Text(s.name.substr(0, 2)), U32(0),       U16(0),
              U32(0),    U32(0),       U32(s.targetKind),         I32(s.attack)};
    for (WORD d : s.defence)
        row.push_back(U16(d));
    row.insert(row.end(), {U16(0), U16(s.uses), U16(s.cost), U32(s.targetFlags)});
    // Kind and value alternate in the row, kind 0, value 0, kind 1, value 1, although the spec
    // keeps them in two arrays.
    for (int i = 0; i < 2; ++i) {
        row.push_back(U32(s.effectKind[i]));
        row.push_back(U16(s.effectValue[i]));
    }
    row.insert(row.end(), {U32(0), U16(0), U16(s.reload)});
    return row;
}

LsRow DeckRow(WORD id, const std::u16string& name, const std::array<std::u16string, 4>& skills) {
    LsRow row{U16(id), Text(name)};
    for (const auto& s : skills)
        row.push_back(Text(s));
    return row;
}

LsRow ExplanationRow(const std::u16string& name, WORD count, const std::array<std::u16string, 4>& texts) {
    LsRow row{Text(name), U16(count)};
    for (const auto& t : texts)
        row.push_back(Text(t));
    return row;
}

LsRow PresetRow(const std::u16string& preset, const std::u16string& character, WORD level, WORD a, WORD b,
                const std::array<std::u16string, 12>& skills) {
    LsRow row{Text(preset), Text(character), U16(level), U16(a), U16(b)};
    for (const auto& s : skills)
        row.push_back(Text(s));
    return row;
}

// Four leading cells and three kind and value pairs make ten. Unused effects must still be passed,
// as {}, and are written as zeros so that the row keeps its length.
LsRow ItemRow(WORD id, const std::u16string& name, const std::array<SItemEffect, 3>& effects) {
    LsRow row{U16(id), Text(name), Text(name.substr(0, 2)), U32(1)};
    for (const SItemEffect& e : effects) {
        row.push_back(U32(e.kind));
        row.push_back(U16(e.value));
    }
    return row;
}

Tools::SLsTable Table(std::vector<LsRow> rows) {
    Tools::SLsTable table;
    table.rows = std::move(rows);
    return table;
}

Tools::SLsFaults BadCrcAt(DWORD row) {
    Tools::SLsFaults faults;
    faults.badCrcRow = row;
    return faults;
}

Tools::SLsFaults HeaderCount(DWORD count) {
    Tools::SLsFaults faults;
    faults.count = count;
    return faults;
}

Tools::SLsFaults CutTo(size_t bytes) {
    Tools::SLsFaults faults;
    faults.truncate = bytes;
    return faults;
}

// A failed build is reported with the writer's message but does not stop the test; the caller
// still gets whatever bytes there are.
std::vector<BYTE> BuildTable(const Tools::SLsTable& table, const Tools::SLsFaults& faults) {
    std::vector<BYTE> bytes;
    std::string error;
    EXPECT_TRUE(Tools::BuildLsTable(table, faults, &bytes, &error)) << error;
    return bytes;
}

// These objects outlive a single test, so whatever is left in one of them would be seen by the
// next test in the same process. A new global filled by the loads has to be cleared here too.
void ResetGameDataGlobals() {
    ResetGameData();
    g_CharProfileTable.Clear();
    g_GlobalSaveData.GetItemTable().Clear(true);
    g_GlobalSaveData.GetSkillRegistry().ReleaseAll();
    GetCharDataManager()->Init();
    g_StdPartyInfo.Clear();
    GetStdPartySaveData()->Clear();
}

HANDLE CScratchFile::InrOpen(bool write) {
    // The handle is shared for reading alone, so one still open from writing would make the next
    // open fail.
    Close();
    m_handle = CreateFileW(Platform::Utf8ToUtf16(m_path.string()).c_str(),
                           GENERIC_READ | (write ? GENERIC_WRITE : 0), FILE_SHARE_READ, nullptr,
                           write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(m_handle, INVALID_HANDLE_VALUE) << m_path;
    return m_handle;
}

HANDLE CScratchFile::OpenWrite() {
    return InrOpen(true);
}

HANDLE CScratchFile::OpenRead() {
    return InrOpen(false);
}

void CScratchFile::Close() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    // Resetting the handle lets Close run again harmlessly, as it does from InrOpen and from the
    // destructor.
    m_handle = INVALID_HANDLE_VALUE;
}

std::string CScratchFile::Bytes() const {
    std::string bytes;
    Tools::ReadFileText(m_path.string(), &bytes);
    return bytes;
}

void CScratchFile::SetBytes(const std::string& bytes) const {
    Tools::WriteFileBytes(m_path.string(), std::vector<BYTE>(bytes.begin(), bytes.end()));
}

// m_registry is built from m_dir, so m_dir has to stay declared before it. The registry text must
// be on disk before ReadRegistrySettings runs, and the "dc" folder is made even if the test writes
// no table.
CGameDataWorld::CGameDataWorld() : m_registry("TALVONEX_REGISTRY", m_dir.File("registry.reg").string()) {
    const std::string folder = m_dir.Path().string() + "/";
    m_dir.Write("registry.reg", ProgramRegistryText(folder));
    EXPECT_TRUE(ReadRegistrySettings());
    std::filesystem::create_directories(m_dir.Path() / "dc");
    ResetGameDataGlobals();
}

CGameDataWorld::~CGameDataWorld() {
    // Runs before the members are destroyed, so the globals are emptied while the folder and the
    // environment setting still exist.
    ResetGameDataGlobals();
}

void CGameDataWorld::WriteTable(const std::string& entry, const Tools::SLsTable& table,
                                const Tools::SLsFaults& faults) {
    WriteBytes(entry, BuildTable(table, faults));
}

void CGameDataWorld::WriteBytes(const std::string& entry, const std::vector<BYTE>& bytes) {
    // The string is built from a range, so zero bytes inside the table are kept.
    m_dir.Write("dc/" + entry, std::string(bytes.begin(), bytes.end()));
}

void CGameDataWorld::RemoveTable(const std::string& entry) {
    // Removing an entry that is not there is no error.
    std::filesystem::remove(m_dir.File("dc/" + entry));
}

void CGameDataWorld::WriteCast() {
    // The entry names in these rows must match the files written below. 蓮 and 影 share G2 and S2,
    // so a change to either table affects both.
    WriteTable("CharDefines.bin", Table({DefineRow(1, u"灯", u"G1.bin", u"S1.bin", u"D1.bin", u"E1.bin"),
                                         DefineRow(2, u"蓮", u"G2.bin", u"S2.bin", u".", u"E2.bin", 4),
                                         DefineRow(3, u"影", u"G2.bin", u"S2.bin", u"", u"", 2)}));
    // 影 has no profile row, which leaves a character without one for tests to use.
    WriteTable("CharProfile.bin",
               Table({ProfileRow(u"灯", {u"灯の話"}), ProfileRow(u"蓮", {u"一", u"二", u"三"})}));
    WriteTable("G1.bin", Table({GrowthRow(1, 100, 100), GrowthRow(2, 150, 110), GrowthRow(3, 200, 120)}));
    WriteTable("G2.bin", Table({GrowthRow(1, 80, 90), GrowthRow(2, 90, 95)}));
    // Skills take the spec's defaults of 3 uses and cost 10 unless set; 結 alone in this table
    // differs, with 1 use and cost 30.
    WriteTable("S1.bin",
               Table({SkillRow({.id = 1, .name = u"火", .attack = 100, .defence = {10, 20, 0}}),
                      SkillRow({.id = 2, .name = u"守", .effectKind = {4, 0}, .effectValue = {20, 0}}),
                      SkillRow({.id = 3, .name = u"光", .attack = 50, .targetKind = 9}),
                      SkillRow({.id = 4, .name = u"結", .uses = 1, .cost = 30})}));
    WriteTable("S2.bin", Table({SkillRow({.id = 11, .name = u"斬", .attack = 80}),
                                SkillRow({.id = 12, .name = u"閃", .attack = 60, .defence = {30, 30, 30}})}));
    // The deck rows name skills of S1 by their text, so renaming a skill there means renaming it
    // here and in the presets too. Rows 2 and 3 have empty names.
    WriteTable("D1.bin",
               Table({DeckRow(1, u"型", {u"火", u"守", u"光", u"結"}),
                      DeckRow(2, u"", {u"守", u"火", u"", u""}), DeckRow(3, u"", {u"光", u"", u"", u""})}));
    // The count is the number of lines in use: 守 has two texts and a count of 2. 光 and 結 have no
    // row.
    WriteTable("E1.bin", Table({ExplanationRow(u"火", 1, {u"火の技", u"", u"", u""}),
                                ExplanationRow(u"守", 2, {u"守る", u"二行目", u"", u""})}));
    WriteTable("E2.bin", Table({ExplanationRow(u"斬", 1, {u"斬る", u"", u"", u""})}));
    // Each preset has twelve skill places, with empty texts for the free ones. The last place of
    // 灯_1 names a skill that S1 does not have.
    WriteTable(
        "CharSetting.bin",
        Table({PresetRow(u"灯_1", u"灯", 2, 5, 6,
                         {u"火", u"守", u"光", u"結", u"守", u"火", u"", u"", u"光", u"", u"", u"無い"}),
               PresetRow(u"蓮_1", u"蓮", 1, 0, 0,
                         {u"斬", u"閃", u"", u"", u"", u"", u"", u"", u"", u"", u"", u""})}));
    WriteTable("ItemData.bin",
               Table({ItemRow(1, u"灯芯", {{{1, 20}, {}, {}}}), ItemRow(2, u"風", {{{7, 2000}, {}, {}}}),
                      ItemRow(3, u"鋼", {{{3, 10}, {6, 5}, {}}})}));
    WriteTable("ItemExp.bin", Table({ExplanationRow(u"灯芯", 1, {u"ＨＰが上がる", u"", u"", u""})}));
}

void CGameDataWorld::UseSampleArchive() {
    const char* bin = std::getenv("TALVONEX_BIN_DIR");
    // ASSERT_NE returns from this function alone, so the calling test goes on without the archive
    // unless it checks for the failure.
    ASSERT_NE(bin, nullptr);
    std::filesystem::copy_file(std::filesystem::path(bin) / "data" / "dc.arc", m_dir.File("dc.arc"),
                               std::filesystem::copy_options::overwrite_existing);
}

HRESULT CGameDataWorld::Boot() {
    const HRESULT hr = g_GlobalSaveData.LoadGameData();
    // The first failure is handed back as it is and the second load is not tried.
    if (FAILED(hr)) return hr;
    return LoadGameData();
}

}  // namespace TestSupport
