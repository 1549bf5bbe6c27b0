#include "tests/support/BattleMenuKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Game/datachar/CharDataManager.h"
#include "tests/support/BattleKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/ToolRun.h"

namespace TestSupport {

namespace {

std::vector<SBattleNote>& HeardNotes() {
    static std::vector<SBattleNote> notes;
    return notes;
}

int RecordNote(CTaskInfo*, DWORD msg, DWORD_PTR arg) {
    if (msg == TASKMSG_RESULT && arg) {
        const auto* note = reinterpret_cast<const SBattleNotify*>(arg);
        HeardNotes().push_back({note->type, note->a, note->b});
    }
    return 0;
}

}  // namespace

CBattleMenuWorld::CBattleMenuWorld() {
    g_BattleCtrl.ResetAll();
    HeardNotes().clear();
    data.UseSampleArchive();
    std::filesystem::copy_file(BinDir() / "data" / "btg.arc", data.File("btg.arc"));
    EXPECT_EQ(data.Boot(), S_OK);
    EXPECT_EQ(LoadBattleTextures(), S_OK);
    EXPECT_TRUE(StepUntil([] { return IsBattleTextureSetLoaded(); }, [] { Sleep(1); }));
    EXPECT_EQ(CreateBattleTextures(), S_OK);
    EXPECT_TRUE(StartTestSystemSounds(data.Dir().Path()));
    SChildTask<CWork_Battle> made;
    const SChildTaskDesc desc{.what = u"battle", .parent = ui.Root(), .move = TaskDoneFunc, .shown = true};
    EXPECT_EQ(CreateChildTask<CWork_Battle>(SRC_LOC, &battle, desc, &made), S_OK);
    if (battle) battle->SetMessageFunc(RecordNote);
}

CBattleMenuWorld::~CBattleMenuWorld() {
    StopTestSystemSounds();
    ClearBattleTextures();
    ResetBattleQuadDraw();
    g_BattleCtrl.ResetAll();
}

CBattleChar* CBattleMenuWorld::Fighter(DWORD side, DWORD slot, const WCHAR* preset, LONG row) {
    CCharData* source = nullptr;
    EXPECT_EQ(ApplyCharacterPreset(preset, &source), S_OK);
    CBattleChar* fighter = g_BattleCtrl.GetCharacterSlot(side, slot);
    if (!source || !fighter) return nullptr;
    EXPECT_EQ(fighter->CopyFrom(source), S_OK);
    fighter->SetSide(static_cast<LONG>(side));
    fighter->SetArea(row);
    fighter->FillActiveGauge();
    return fighter;
}

std::vector<SBattleNote> CBattleMenuWorld::Notes() {
    std::vector<SBattleNote> notes;
    notes.swap(HeardNotes());
    return notes;
}

std::vector<DWORD> CBattleMenuWorld::Codes() {
    std::vector<DWORD> codes;
    for (const SBattleNote& note : Notes())
        codes.push_back(note.code);
    return codes;
}

std::vector<ESystemSe> CBattleMenuWorld::Heard() {
    std::vector<ESystemSe> playing;
    for (DWORD i = 0; i < STATIC_SE_COUNT; ++i)
        if (IsStaticSePlaying(i)) playing.push_back(static_cast<ESystemSe>(i));
    StopStaticSe(STATIC_SE_ALL);
    return playing;
}

namespace {

DWORD CountPixels(const std::vector<DWORD>& screen, INT x, INT y, INT width, INT height, bool (*counts)(DWORD)) {
    DWORD n = 0;
    for (INT row = std::max(y, 0); row < std::min(y + height, 600); ++row)
        for (INT column = std::max(x, 0); column < std::min(x + width, 800); ++column)
            if (counts(screen[static_cast<size_t>(row) * 800 + column])) ++n;
    return n;
}

}  // namespace

DWORD CBattleMenuWorld::LitPixels(INT x, INT y, INT width, INT height) {
    return CountPixels(ui.Screen(), x, y, width, height, [](DWORD p) {
        return ((p >> 16) & 0xFF) > 24 || ((p >> 8) & 0xFF) > 24 || (p & 0xFF) > 24;
    });
}

DWORD CBattleMenuWorld::MarkedPixels(INT x, INT y, INT width, INT height) {
    return CountPixels(ui.Screen(), x, y, width, height, [](DWORD p) {
        return ((p >> 16) & 0xFF) >= 112 || ((p >> 8) & 0xFF) >= 112 || (p & 0xFF) >= 112;
    });
}

}  // namespace TestSupport
