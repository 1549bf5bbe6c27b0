#include "Game/StatusWindow/EnemyStatus.h"

#include <gtest/gtest.h>

#include "Common/SoundControl/SoundBank.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/SoundKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace StatusWindow;

// The sample's party and its second enemy, 霧の番人 (set skills 0 濃霧, 1 霧の鎖 and 4 番人の盾),
// booted from their presets before the window world takes the registry over; the status window's
// and the voices' archives in its data folder; the window opened on the enemy screen.
class EnemyStatusTest : public ::testing::Test {
protected:
    EnemyStatusTest() : booted(Boot(data, members, &enemy)) {
        for (const char* archive : {"gd.arc", "btg.arc", "dc.arc", "stvc.arc", "wnd.arc"})
            EXPECT_TRUE(world.CopySampleArchive(archive)) << archive;
        EXPECT_TRUE(TestSupport::StartTestSystemSounds(world.dir.Path()));
    }
    ~EnemyStatusTest() override {
        EndTask(frame);
        world.Frame();
        TestSupport::StopTestSystemSounds();
        ResetExitErrorReport();
    }
    static bool Boot(TestSupport::CGameDataWorld& data, CCharData** members, CCharData** enemy) {
        data.UseSampleArchive();
        EXPECT_EQ(data.Boot(), S_OK);
        const WCHAR* presets[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
        for (DWORD i = 0; i < STATUS_MEMBERS; ++i) EXPECT_EQ(ApplyCharacterPreset(presets[i], &members[i]), S_OK);
        EXPECT_EQ(ApplyCharacterPreset(u"霧の番人_戦闘", enemy), S_OK);
        return !::testing::Test::HasFailure();
    }
    // The enemy's set skills 0..5 from the owned ones by name (null: none).
    void SetSkills(std::initializer_list<const WCHAR*> names) {
        LONG i = 0;
        for (const WCHAR* name : names) {
            ASSERT_EQ(enemy->SetEquippedSkill(i, name ? enemy->FindOwnedSkill(name) : nullptr), S_OK);
            ++i;
        }
        for (; i < 6; ++i) ASSERT_EQ(enemy->SetEquippedSkill(i, nullptr), S_OK);
    }
    // Opened on the enemy screen, up to its input.
    void Open(DWORD mode) {
        SStatusWindowRequest r;
        r.parent = world.Root();
        r.drawPriority = 110;
        r.firstScreen = STATUS_SCREEN_ENEMY;
        r.mode = mode;
        for (DWORD i = 0; i < STATUS_MEMBERS; ++i) r.members[i] = members[i];
        r.enemy = enemy;
        r.selected = &selected;
        r.openTime = 100;
        r.control = &g_UIControl;
        r.pointerMode = &pointerMode;
        ASSERT_EQ(StartStatusWindow(&frame, &r), S_OK);
        window = dynamic_cast<CTWork_StatusWindow*>(frame->GetWork());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(world.FrameUntilEvent([&] {
            screen = window->m_pScreen ? dynamic_cast<CTWork_EnemyStatus*>(window->m_pScreen->GetWork()) : nullptr;
            return screen && screen->GetPhase() == ENEMY_PHASE_INPUT;
        })) << "the screen never took input: " << LogTail();
    }
    void Close() {
        EndTask(frame);
        world.Frame();
        frame = nullptr;
        screen = nullptr;
    }
    void Press(ULONGLONG action) {
        world.Press(action);
        world.Frame();
    }
    bool WaitPhase(DWORD phase) {
        return world.FrameUntilEvent([&] { return screen->GetPhase() == phase; });
    }
    size_t Lines(const std::string& fragment) const {
        size_t n = 0;
        for (const auto& line : world.log.Lines()) n += line.text.find(fragment) != std::string::npos;
        return n;
    }
    std::string LogTail() const {
        std::string text;
        for (const auto& line : world.log.Lines()) text += line.text + "\n";
        return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
    }
    size_t VoiceLines() const { return Lines("status voice : warden_"); }
    INT Focused() const {
        const GsUIF::CItem* focus = g_UIControl.GetFocusItem();
        return focus && focus->GetParent() == screen->GetRoot() ? focus->GetDesc().id : -1;
    }

    TestSupport::CGameDataWorld data;
    CCharData* members[STATUS_MEMBERS] = {};
    CCharData* enemy = nullptr;
    bool booted;
    TestSupport::CWindowUiWorld world;
    CTaskInfo* frame = nullptr;
    CTWork_StatusWindow* window = nullptr;
    CTWork_EnemyStatus* screen = nullptr;
    DWORD selected = 0;
    BYTE pointerMode = 0;
};

// Opened from the menu or in the locked battle mode the enemy is healed and its gauge filled; in
// the battle's mode 2 its current values stay.
TEST_F(EnemyStatusTest, OnlyTheBattlesModeTwoShowsCurrentValues) {
    ASSERT_TRUE(booted);
    for (DWORD mode : {STATUS_MODE_MENU, STATUS_MODE_MENU_ENEMY, STATUS_MODE_BATTLE, STATUS_MODE_BATTLE_LOCKED}) {
        enemy->SetHp(1);
        enemy->SetActiveGauge(0);
        ASSERT_NO_FATAL_FAILURE(Open(mode));
        SCharStats current{}, base{};
        enemy->GetStats(&current, &base);
        const bool healed = mode != STATUS_MODE_BATTLE;
        EXPECT_EQ(current.hp == current.maxHp, healed) << "mode " << mode;
        EXPECT_EQ(current.activeGauge == current.gaugeMax, healed) << "mode " << mode;
        Close();
    }
}

// Missing skills hide their buttons; only the down links of buttons 2 and 3 and the right link of
// button 4 change, the up links of buttons 0 and 1 keep naming 4 and 5.
TEST_F(EnemyStatusTest, MissingSkillsBendOnlyTheirNeighboursLinks) {
    ASSERT_TRUE(booted);
    const DWORD none = GsUIF::UIF_LINK_NONE;
    const struct {
        std::vector<const WCHAR*> skills;
        DWORD down2, down3, right4;
    } cases[] = {
        {{u"濃霧", u"霧の鎖", u"番人の盾", u"濃霧", u"霧の鎖", u"番人の盾"}, 4, 5, 5},
        {{u"濃霧", u"霧の鎖", u"番人の盾", u"濃霧", nullptr, u"番人の盾"}, 0, 5, 5},
        {{u"濃霧", u"霧の鎖", u"番人の盾", u"濃霧", u"霧の鎖", nullptr}, 4, 1, none},
        {{u"濃霧", u"霧の鎖", u"番人の盾", u"濃霧"}, 0, 1, none},
    };
    for (const auto& c : cases) {
        SetSkills({});
        LONG i = 0;
        for (const WCHAR* name : c.skills) ASSERT_EQ(enemy->SetEquippedSkill(i++, name ? enemy->FindOwnedSkill(name) : nullptr), S_OK);
        ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
        const auto link = [&](DWORD id) { return screen->GetButton(id).item->GetDesc(); };
        EXPECT_EQ(link(2).linkDown, c.down2);
        EXPECT_EQ(link(3).linkDown, c.down3);
        EXPECT_EQ(link(4).linkRight, c.right4);
        EXPECT_EQ(link(0).linkUp, 4u);
        EXPECT_EQ(link(1).linkUp, 5u);
        for (DWORD id = 0; id < ENEMY_SKILL_BUTTONS; ++id)
            EXPECT_EQ((screen->GetButton(id).item->GetDesc().flags & GsUIF::UIF_ITEM_FOCUSABLE) != 0,
                      id < c.skills.size() && c.skills[id] != nullptr)
                << id;
        EXPECT_EQ(Focused(), 0);
        // Down from button 2 follows its link.
        Press(INPUT_DOWN);
        Press(INPUT_DOWN);
        EXPECT_EQ(Focused(), static_cast<INT>(c.down2));
        Close();
    }
}

// Without set skill 0 a held left opens the side menu; the menu's entries lead to their screens
// (the skill label to the skill screen, the deck label to the deck screen in party mode).
TEST_F(EnemyStatusTest, TheSideMenuLeadsEachLabelToItsScreen) {
    ASSERT_TRUE(booted);
    const struct {
        DWORD downs;  // from the first entry: skill, character, deck, help
        DWORD kind;
    } cases[] = {{0, STATUS_SCREEN_SKILL}, {1, STATUS_SCREEN_CHARA}, {2, STATUS_SCREEN_DECK}};
    for (const auto& c : cases) {
        SetSkills({nullptr, u"霧の鎖"});
        ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU_ENEMY));
        EXPECT_EQ(Focused(), -1) << "no button to focus";
        world.Hold(INPUT_LEFT);
        world.Frame();
        ASSERT_TRUE(WaitPhase(ENEMY_PHASE_MENU_WAIT));
        EXPECT_FALSE(screen->SideMenu().IsClosed());
        for (DWORD i = 0; i < c.downs; ++i) Press(INPUT_DOWN);
        Press(INPUT_DECIDE);
        ASSERT_TRUE(world.FrameUntilEvent([&] { return window->m_Kind != STATUS_SCREEN_ENEMY; }));
        EXPECT_EQ(window->m_Kind, c.kind);
        if (c.kind == STATUS_SCREEN_DECK) {
            EXPECT_EQ(window->m_DeckKind, STATUS_CODE_DECK_LAST - STATUS_CODE_DECK_FIRST);
        }
        Close();
    }
}

// Cancel closes the whole window, but in the menu's enemy mode goes back to the skill screen.
TEST_F(EnemyStatusTest, ARightClickClosesOrGoesBackToTheSkillScreen) {
    ASSERT_TRUE(booted);
    size_t closes = 0;
    for (DWORD mode : {STATUS_MODE_MENU, STATUS_MODE_MENU_ENEMY, STATUS_MODE_BATTLE, STATUS_MODE_BATTLE_LOCKED}) {
        ASSERT_NO_FATAL_FAILURE(Open(mode));
        StopStaticSe(STATIC_SE_ALL);
        Press(INPUT_RIGHT_CLICK);
        EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_CLOSE));
        if (mode == STATUS_MODE_MENU_ENEMY) {
            ASSERT_TRUE(world.FrameUntilEvent([&] { return window->m_Kind == STATUS_SCREEN_SKILL; }));
            EXPECT_TRUE(IsTaskAlive(frame));
        } else {
            ASSERT_TRUE(world.FrameUntilEvent([&] { return Lines("status window : closed on screen 3") == closes + 1; }))
                << "mode " << mode;
            ++closes;
        }
        if (mode != STATUS_MODE_MENU_ENEMY) {
            EXPECT_EQ(pointerMode, 1) << "left with a click";
        }
        Close();
    }
}

// A click plays a voice only on the portrait, and not while one plays.
TEST_F(EnemyStatusTest, OnlyAPortraitClickPlaysAVoice) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    const POINT outside[] = {{449, 300}, {750, 300}, {600, 127}, {600, 500}};
    for (const POINT& p : outside) {
        world.Pointer(p.x, p.y);
        world.Frame();
        Press(INPUT_LEFT_CLICK);
        EXPECT_EQ(VoiceLines(), 0u) << p.x << "," << p.y;
    }
    world.Pointer(450, 128);
    world.Frame();
    Press(INPUT_LEFT_CLICK);
    ASSERT_EQ(VoiceLines(), 1u);
    ASSERT_TRUE(screen->Voice().IsPlaying());
    Press(INPUT_LEFT_CLICK);
    EXPECT_EQ(VoiceLines(), 1u) << "a second voice over the first";
}

// The hide-windows key shows information picture 3; any press hides it again with sound 4.
TEST_F(EnemyStatusTest, TheInformationPictureHidesOnAnyPress) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    for (ULONGLONG key : {INPUT_DECIDE, INPUT_CANCEL, INPUT_HIDE_WINDOWS}) {
        Press(INPUT_HIDE_WINDOWS);
        ASSERT_TRUE(WaitPhase(ENEMY_PHASE_INFO));
        EXPECT_TRUE(screen->InfoView().IsShown());
        EXPECT_TRUE(screen->IsDimmed());
        StopStaticSe(STATIC_SE_ALL);
        Press(key);
        ASSERT_TRUE(WaitPhase(ENEMY_PHASE_INPUT));
        EXPECT_FALSE(screen->InfoView().IsShown());
        EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_CLOSE)) << key;
        EXPECT_TRUE(IsTaskAlive(frame)) << "the press only hid the picture";
    }
}

TEST_F(EnemyStatusTest, PhasesAndStatesPastTheirRangesAreRefused) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    EXPECT_EQ(screen->SetPhase(ENEMY_PHASES), E_INVALIDARG);
    EXPECT_EQ(screen->GetPhase(), ENEMY_PHASE_INPUT);
    EXPECT_EQ(screen->SetItemState(0, 3), E_FAIL);
    EXPECT_EQ(screen->SetItemState(0, 2), S_OK);
    EXPECT_EQ(screen->ShowProfile(1), E_FAIL) << "the enemy keeps one profile text";
}

TEST(EnemyStatusLabelTest, TargetRangesHaveTheirLabels) {
    EXPECT_EQ(std::u16string(EnemyTargetRangeLabel(0)), u"自分");
    EXPECT_EQ(std::u16string(EnemyTargetRangeLabel(2)), u"任意エリア");
    EXPECT_EQ(std::u16string(EnemyTargetRangeLabel(9)), u"全体");
    EXPECT_EQ(EnemyTargetRangeLabel(10), nullptr);
}

// The page by regions: the plates of buttons 0 and 1 (霧の番人 sets one attack, red, and one
// other kind, blue) and the card's border beside the focused button; without
// skill 0 the no-skill note stands in the skill panel and no card is drawn.
TEST_F(EnemyStatusTest, ThePageShowsPortraitButtonsAndCard) {
    ASSERT_TRUE(booted);
    const auto at = [&](const std::vector<DWORD>& s, INT x, INT y) { return s[static_cast<size_t>(y) * 800 + x]; };
    const auto r = [](DWORD p) { return static_cast<INT>((p >> 16) & 0xFF); };
    const auto b = [](DWORD p) { return static_cast<INT>(p & 0xFF); };
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    ASSERT_TRUE(world.FrameUntilEvent([&] { return screen->GetAlpha() >= 1.0f; }));
    world.Frame();
    std::vector<DWORD> s = world.Screen();
    const DWORD plate0 = at(s, 215, 207), plate1 = at(s, 461, 207);
    // An attack's plate is red, any other kind's blue.
    for (const auto& [id, plate] : {std::pair{0, plate0}, std::pair{1, plate1}}) {
        const bool attack = screen->GetButton(id).skill->current.category == 0;
        EXPECT_EQ(r(plate) > b(plate), attack) << id << " " << std::hex << plate;
    }
    EXPECT_NE(r(plate0) > b(plate0), r(plate1) > b(plate1)) << "one attack and one other kind";
    const DWORD border = at(s, 507, 300);
    EXPECT_GT(r(border), 150) << std::hex << border;
    EXPECT_GT(b(border), 100) << std::hex << border;
    Close();

    SetSkills({});
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    ASSERT_TRUE(world.FrameUntilEvent([&] { return screen->GetAlpha() >= 1.0f; }));
    world.Frame();
    s = world.Screen();
    const DWORD note = at(s, 185, 275);
    EXPECT_GT(r(note), b(note)) << "the no-skill note's plate " << std::hex << note;
    EXPECT_NE(at(s, 507, 300), border) << "a card without a skill";
}

}  // namespace
