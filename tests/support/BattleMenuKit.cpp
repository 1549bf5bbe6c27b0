/*
 * Sets up the surroundings of the battle's command screens and lets a test observe them in three
 * ways: reports, sounds and pixels. A task standing for the battle receives the sub-tasks'
 * messages and stores them in a global list, which Notes and Codes empty as they read. The pixel
 * counts read the window world's screen and change nothing in the reports or sounds.
 */
#include "tests/support/BattleMenuKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "Common/TextControl/FontTable.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "tests/support/EventWait.h"

namespace TestSupport {

namespace {

// The message function is a plain function without a pointer to the world, so the list is static.
// It outlives a world, which is why the constructor clears it.
std::vector<SBattleNote>& HeardNotes() {
    static std::vector<SBattleNote> notes;
    return notes;
}

int RecordNote(CTaskInfo*, DWORD msg, DWORD_PTR arg) {
    if (msg == TASKMSG_RESULT && arg) {
        // The argument is a pointer passed as an integer. Its values are copied, so a note stays
        // valid after the sender's structure is gone.
        const auto* note = reinterpret_cast<const SBattleNotify*>(arg);
        HeardNotes().push_back({note->type, note->a, note->b});
    }
    return 0;
}

}  // namespace

CBattleMenuWorld::CBattleMenuWorld() {
    g_BattleCtrl.ResetAll();
    // The battle's labels write in the system's gothic face, font 0.
    ReleaseFontTable();
    SFontEntry gothic{0, {}, {}, SHIFTJIS_CHARSET, VARIABLE_PITCH};
    std::u16string_view(u"ＭＳ Ｐゴシック").copy(gothic.face, LF_FACESIZE - 1);
    EXPECT_EQ(g_FontTable.AddFont(&gothic, nullptr), S_OK);
    HeardNotes().clear();
    EXPECT_EQ(LoadBattleTextures(), S_OK);
    EXPECT_TRUE(StepUntil([] { return IsBattleTextureSetLoaded(); }, [] { Sleep(1); }));
    EXPECT_EQ(CreateBattleTextures(), S_OK);
    EXPECT_TRUE(StartTestSystemSounds(cast.world.Dir().Path()));
    SChildTask<CWork_Battle> made;
    const SChildTaskDesc desc{.what = u"battle", .parent = ui.Root(), .move = TaskDoneFunc, .shown = true};
    EXPECT_EQ(CreateChildTask<CWork_Battle>(SRC_LOC, &battle, desc, &made), S_OK);
    if (battle) battle->SetMessageFunc(RecordNote);
}

CBattleMenuWorld::~CBattleMenuWorld() {
    StopTestSystemSounds();
    ReleaseFontTable();
    ClearBattleTextures();
    ResetBattleQuadDraw();
    g_BattleCtrl.ResetAll();
}

CBattleChar* CBattleMenuWorld::Fighter(DWORD side, DWORD slot, const WCHAR* preset, LONG row) {
    CBattleChar* fighter = g_BattleCtrl.GetCharacterSlot(side, slot);
    if (!fighter || FAILED(cast.Setup(fighter, preset, static_cast<LONG>(side), row))) {
        ADD_FAILURE() << "no fighter";
        return nullptr;
    }
    fighter->FillActiveGauge();
    return fighter;
}

// The swap leaves the shared list empty, so a second call straight after returns nothing.
std::vector<SBattleNote> CBattleMenuWorld::Notes() {
    std::vector<SBattleNote> notes;
    notes.swap(HeardNotes());
    return notes;
}

// Reads through Notes and so uses up the reports: a test that needs the arguments too must call
// Notes instead, not afterwards.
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
    // Stopping everything keeps a sound found now from being found again by the next call.
    StopStaticSe(STATIC_SE_ALL);
    return playing;
}

namespace {

// The rectangle is clipped to the 800 by 600 screen: x = -10 with width 30 counts columns 0 to 19,
// and one wholly outside gives 0.
DWORD CountPixels(const std::vector<DWORD>& screen, INT x, INT y, INT width, INT height, bool (*counts)(DWORD)) {
    DWORD n = 0;
    for (INT row = std::max(y, 0); row < std::min(y + height, 600); ++row)
        for (INT column = std::max(x, 0); column < std::min(x + width, 800); ++column)
            if (counts(screen[static_cast<size_t>(row) * 800 + column])) ++n;
    return n;
}

}  // namespace

DWORD CBattleMenuWorld::LitPixels(INT x, INT y, INT width, INT height) {
    // The bound is exclusive: 0x181818 (24 in each channel) is dark, 0x190000 is lit.
    return CountPixels(ui.Screen(), x, y, width, height, [](DWORD p) {
        return ((p >> 16) & 0xFF) > 24 || ((p >> 8) & 0xFF) > 24 || (p & 0xFF) > 24;
    });
}

DWORD CBattleMenuWorld::MarkedPixels(INT x, INT y, INT width, INT height) {
    // Here the bound is inclusive: 0x700000 (red 112) counts, 0x6F6F6F doesn't.
    return CountPixels(ui.Screen(), x, y, width, height, [](DWORD p) {
        return ((p >> 16) & 0xFF) >= 112 || ((p >> 8) & 0xFF) >= 112 || (p & 0xFF) >= 112;
    });
}

}  // namespace TestSupport
