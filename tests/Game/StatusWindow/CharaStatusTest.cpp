#include "Game/StatusWindow/CharaStatus.h"

#include <gtest/gtest.h>

#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Game/StatusWindow/DeckSelect.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/DataRecords.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace StatusWindow;

// The sample's party (灯 group 0, 蓮 group 1, 朔 group 2) booted from its presets before the window
// world takes the registry over; the status window's and the voices' archives in its data folder,
// the system sounds playing into the test device; the window opened on the character screen.
class CharaStatusTest : public ::testing::Test {
protected:
    CharaStatusTest() : booted(Boot(data, members)) {
        EXPECT_TRUE(world.CopySampleArchive("gd.arc"));
        EXPECT_TRUE(world.CopySampleArchive("btg.arc"));
        EXPECT_TRUE(world.CopySampleArchive("dc.arc"));
        EXPECT_TRUE(world.CopySampleArchive("stvc.arc"));
        EXPECT_TRUE(world.CopySampleArchive("wnd.arc"));
        EXPECT_TRUE(TestSupport::StartTestSystemSounds(world.dir.Path()));
        m_Settings = g_SystemInf;
    }
    ~CharaStatusTest() override {
        EndTask(frame);
        world.Frame();
        TestSupport::StopTestSystemSounds();
        g_SystemInf = m_Settings;
        ResetExitErrorReport();
    }
    static bool Boot(TestSupport::CGameDataWorld& data, CCharData** members) {
        data.UseSampleArchive();
        EXPECT_EQ(data.Boot(), S_OK);
        const WCHAR* presets[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
        for (DWORD i = 0; i < STATUS_MEMBERS; ++i)
            EXPECT_EQ(ApplyCharacterPreset(presets[i], &members[i]), S_OK);
        return !::testing::Test::HasFailure();
    }
    static void Own(std::initializer_list<const WCHAR*> names) {
        for (const WCHAR* name : names)
            ASSERT_TRUE(SUCCEEDED(GetItemManager()->AddOwnedItemByName(name, false))) << Platform::Utf16ToUtf8(name);
    }
    static void Equip(CCharData* member, const WCHAR* name) {
        ASSERT_EQ(member->EquipItem(0, GetItemManager()->FindOwnedItem(name)), S_OK);
    }
    static std::u16string NameOf(const CItemData* memory) { return memory ? memory->GetRecord().name : u""; }

    // Opened on the character screen with the members given (the rest null), up to its main state.
    void Open(DWORD mode, DWORD count = STATUS_MEMBERS) {
        SStatusWindowRequest r;
        r.parent = world.Root();
        r.drawPriority = 110;
        r.firstScreen = STATUS_SCREEN_CHARA;
        r.mode = mode;
        for (DWORD i = 0; i < count; ++i)
            r.members[i] = members[i];
        r.selected = &selected;
        r.openTime = 100;
        r.control = &g_UIControl;
        r.pointerMode = &pointerMode;
        ASSERT_EQ(StartStatusWindow(&frame, &r), S_OK);
        auto* window = dynamic_cast<CTWork_StatusWindow*>(frame->GetWork());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(world.FrameUntilEvent([&] {
            screen = window->m_pScreen ? dynamic_cast<CTWork_CharaStatus*>(window->m_pScreen->GetWork()) : nullptr;
            return screen && screen->GetPhase() == CHARA_PHASE_MAIN;
        })) << "the screen never took input";
    }
    // A key (or click) in one frame, then frames until the screen is in the phase.
    void Press(ULONGLONG action, DWORD phase) {
        world.Press(action);
        world.Frame();
        ASSERT_TRUE(world.FrameUntilEvent([&] { return screen->GetPhase() == phase; }))
            << "phase " << screen->GetPhase() << ", not " << phase;
    }
    // The slot pressed by key, up to the list's input.
    void OpenList() {
        Press(INPUT_DECIDE, CHARA_PHASE_LIST);
    }
    std::vector<std::u16string> ListNames() const {
        std::vector<std::u16string> names;
        for (const CItemData* memory : screen->GetList())
            names.push_back(NameOf(memory));
        return names;
    }
    // The focus on row id (by the down key from row 1), then decided.
    void DecideRow(DWORD id, DWORD phase) {
        for (DWORD i = CHARA_BUTTON_ROW_FIRST; i < id; ++i) {
            world.Press(INPUT_DOWN);
            world.Frame();
        }
        Press(INPUT_DECIDE, phase);
    }
    void ForgetSounds() { StopStaticSe(STATIC_SE_ALL); }

    TestSupport::CGameDataWorld data;
    CCharData* members[STATUS_MEMBERS] = {};
    bool booted;
    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;  // the deck screen's texts, where the side menu leads
    CTaskInfo* frame = nullptr;
    CTWork_CharaStatus* screen = nullptr;
    DWORD selected = 0;
    BYTE pointerMode = 0;
    CSystemInf m_Settings;
};

TEST(CharaStatusValuesTest, GreysFollowTheSlide) {
    const struct {
        LONG slide;
        DWORD page, veil, text;
    } cases[] = {{0, 255, 0, 255}, {80, 177, 78, 155}, {160, 99, 156, 55}, {200, 99, 156, 55}};
    for (const auto& c : cases) {
        EXPECT_EQ(CharaPageGrey(c.slide), c.page) << c.slide;
        EXPECT_EQ(255 - CharaPageGrey(c.slide), c.veil) << c.slide;
        EXPECT_EQ(CharaTextGrey(c.slide), c.text) << c.slide;
    }
}

// Effect rows: kind 0 (and an unknown kind) shows dashes; odd kinds raise (green), even kinds lower
// (blue, the value negated); kinds 3..6 show as a multiplier.
TEST(CharaStatusValuesTest, DetailEffectsShowByKind) {
    const struct {
        DWORD kind;
        WORD stored;
        bool dashes, multiplier;
        LONG value;
        DWORD colour;
        INT labelY, labelWidth;
    } cases[] = {
        {0, 5, true, false, 0, 0, 0, 0},
        {9, 5, true, false, 0, 0, 0, 0},
        {1, 30, false, false, 30, 0x80FF80, 773, 66},
        {2, 30, false, false, -30, 0x8080FF, 793, 66},
        {3, 20, false, true, 20, 0x80FF80, 813, 51},
        {6, 10, false, true, -10, 0x8080FF, 873, 52},
        {8, static_cast<WORD>(-4), false, false, 4, 0x8080FF, 913, 66},
    };
    for (const auto& c : cases) {
        const SCharaDetailEffect e = CharaDetailEffect({c.kind, c.stored}, 255);
        EXPECT_EQ(e.dashes, c.dashes) << c.kind;
        if (c.dashes) continue;
        EXPECT_EQ(e.multiplier, c.multiplier) << c.kind;
        EXPECT_EQ(e.value, c.value) << c.kind;
        EXPECT_EQ(e.colour, c.colour) << c.kind;
        EXPECT_EQ(e.label.left, 470) << c.kind;
        EXPECT_EQ(e.label.top, c.labelY) << c.kind;
        EXPECT_EQ(e.label.right - e.label.left, c.labelWidth) << c.kind;
    }
    // A greyed member's window: grey 50, the half channels 25.
    EXPECT_EQ(CharaDetailEffect({1, 1}, CHARA_DETAIL_GREYED).colour, 0x193219u);
}

// Window 0 moves from (112, 266) with the list's slide and stands still from s = 140 on; the taken
// row reaches the slot after 120 ms, its trail 10, 20 and 30 ms behind.
TEST(CharaStatusValuesTest, TheDetailWindowAndTheTakenRowMoveInStraightLines) {
    const struct {
        LONG slide;
        POINT effects, explanation;
    } slides[] = {{0, {112, 266}, {112, 266}}, {70, {109, 333}, {109, 378}},
                  {140, {106, 400}, {106, 490}}, {160, {106, 400}, {106, 490}}};
    for (const auto& c : slides) {
        const POINT e = CharaDetailPartPosition(CHARA_DETAIL_EFFECTS, c.slide);
        const POINT x = CharaDetailPartPosition(CHARA_DETAIL_EXPLANATION, c.slide);
        EXPECT_EQ(e.x, c.effects.x) << c.slide;
        EXPECT_EQ(e.y, c.effects.y) << c.slide;
        EXPECT_EQ(x.x, c.explanation.x) << c.slide;
        EXPECT_EQ(x.y, c.explanation.y) << c.slide;
    }
    const struct {
        DWORD id, elapsed, point;
        POINT at;
    } flights[] = {{1, 0, 0, {518, 158}},   {1, 120, 0, {138, 229}}, {1, 120, 1, {170, 223}},
                   {3, 60, 0, {328, 230}},  {3, 20, 2, {518, 230}},  {7, 160, 3, {138, 229}}};
    for (const auto& c : flights) {
        const POINT at = CharaFlyingRowPoint(c.id, c.elapsed, c.point);
        EXPECT_EQ(at.x, c.at.x) << c.id << " " << c.elapsed << " " << c.point;
        EXPECT_EQ(at.y, c.at.y) << c.id << " " << c.elapsed << " " << c.point;
    }
}

// With one member both switch keys keep it and still play the cursor sound.
TEST_F(CharaStatusTest, OneMemberStaysOnTheSwitchKeys) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU, 1));
    EXPECT_EQ(screen->GetMemberCount(), 1u);
    for (ULONGLONG key : {INPUT_NEXT, INPUT_PREVIOUS}) {
        ForgetSounds();
        ASSERT_NO_FATAL_FAILURE(Press(key, CHARA_PHASE_MAIN));
        EXPECT_EQ(selected, 0u);
        EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_FOCUS)) << key;
    }
}

// Members are healed on opening except in a battle's mode 2; in both battle modes the slot refuses.
TEST_F(CharaStatusTest, BattleModesHealAsTheyShouldAndRefuseTheSlot) {
    ASSERT_TRUE(booted);
    const struct {
        DWORD mode;
        bool healed, slotOpens;
    } cases[] = {{STATUS_MODE_MENU, true, true},
                 {STATUS_MODE_BATTLE, false, false},
                 {STATUS_MODE_BATTLE_LOCKED, true, false}};
    for (const auto& c : cases) {
        members[0]->SetHp(1);
        ASSERT_NO_FATAL_FAILURE(Open(c.mode));
        EXPECT_EQ(members[0]->GetHp() == members[0]->GetMaxHp(), c.healed) << "mode " << c.mode;
        ForgetSounds();
        world.Press(INPUT_DECIDE);
        world.Frame();
        ASSERT_TRUE(world.FrameUntilEvent([&] {
            return screen->GetPhase() == (c.slotOpens ? CHARA_PHASE_LIST : CHARA_PHASE_MAIN);
        })) << "mode " << c.mode;
        EXPECT_EQ(IsStaticSePlaying(SYSTEM_SE_REFUSED), !c.slotOpens) << "mode " << c.mode;
        EndTask(frame);
        world.Frame();
    }
}

TEST_F(CharaStatusTest, PhasesPastTheTableAreRefused) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    EXPECT_EQ(screen->SetPhase(CHARA_PHASES), E_INVALIDARG);
    EXPECT_EQ(screen->GetPhase(), CHARA_PHASE_MAIN);
}

// A click on the portrait plays one of the member's voices; another while it plays does nothing,
// and one beside the portrait nothing at all.
TEST_F(CharaStatusTest, APortraitClickPlaysOneVoiceAtATime) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    const auto voiceLines = [&] {
        size_t n = 0;
        for (const auto& line : world.log.Lines())
            n += line.text.find("status voice : akari_") != std::string::npos;
        return n;
    };
    world.Pointer(449, 300);
    world.Frame();
    world.Press(INPUT_LEFT_CLICK);
    world.Frame();
    EXPECT_EQ(voiceLines(), 0u) << "beside the portrait";
    world.Pointer(600, 300);
    world.Frame();
    world.Press(INPUT_LEFT_CLICK);
    world.Frame();
    ASSERT_EQ(voiceLines(), 1u);
    ASSERT_TRUE(screen->Voice().IsPlaying());
    world.Press(INPUT_LEFT_CLICK);
    world.Frame();
    EXPECT_EQ(voiceLines(), 1u) << "a second voice while one plays";
}

// Akari's page: her portrait lights the right half, the page's header and panels the left; the
// veil stays off while nothing slides.
TEST_F(CharaStatusTest, AkarisPageShowsHerPortraitBesideThePanels) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    const auto litShare = [&](INT left, INT top, INT right, INT bottom) {
        size_t lit = 0, all = 0;
        for (INT y = top; y < bottom; ++y)
            for (INT x = left; x < right; ++x, ++all)
                lit += (screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF) != 0;
        return static_cast<double>(lit) / static_cast<double>(all);
    };
    EXPECT_GT(litShare(450, 128, 750, 500), 0.5) << "the portrait";
    EXPECT_GT(litShare(0, 0, 416, 45), 0.05) << "the header (frame art)";
    EXPECT_GT(litShare(76, 98, 452, 198), 0.05) << "panel 0 (frame art)";
}

// A member whose definition has no tab icon (here the wolf) gets no tab picture, and the screen
// goes on; Akari's tab shows.
TEST_F(CharaStatusTest, AMemberWithoutAnIconHasNoTabPicture) {
    ASSERT_TRUE(booted);
    const auto tabShare = [&] {
        const std::vector<DWORD> shown = world.Screen();
        size_t lit = 0;
        for (INT y = 540; y < 575; ++y)
            for (INT x = 6; x < 120; ++x)
                lit += (shown[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF) != 0;
        return static_cast<double>(lit) / (35.0 * 114.0);
    };
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    world.Frame();
    EXPECT_GT(tabShare(), 0.05) << "Akari's tab";
    EndTask(frame);
    world.Frame();
    CCharData* wolf = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"影狼_戦闘", &wolf), S_OK);
    members[0] = wolf;
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    world.Frame();
    EXPECT_EQ(tabShare(), 0.0) << "the wolf's tab";
}

// Carried memories come first in member order, even one the selected member may not carry; then
// the new ones it may carry, then the rest it may carry; one nobody carries and it may not carry
// is left out. Seven or fewer fit: no scrolling, and the last row leads down to remove.
TEST_F(CharaStatusTest, TheListOrdersCarriedThenNewThenTheRest) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Own({u"灯芯のメモリ", u"鋼のメモリ", u"夜露のメモリ", u"風のメモリ", u"月のメモリ"}));
    GetItemManager()->FindOwnedItem(u"月のメモリ")->SetNew(true);
    // 鋼 is Akari's kind only, carried by Saku; 夜露 is Ren's, carried by Akari.
    ASSERT_NO_FATAL_FAILURE(Equip(members[0], u"夜露のメモリ"));
    ASSERT_NO_FATAL_FAILURE(Equip(members[2], u"鋼のメモリ"));
    selected = 2;  // Saku: group 2, mask 1
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    const std::vector<std::u16string> expected = {u"夜露のメモリ", u"鋼のメモリ", u"月のメモリ", u"灯芯のメモリ",
                                                  u"風のメモリ"};
    EXPECT_EQ(ListNames(), expected);
    ASSERT_NO_FATAL_FAILURE(OpenList());
    EXPECT_TRUE(screen->IsListFixed());
    EXPECT_EQ(screen->GetVisibleRows(), 5u);
    EXPECT_EQ(screen->GetRowDownLink(5), static_cast<DWORD>(CHARA_BUTTON_REMOVE));
    EXPECT_EQ(screen->GetButton(1).mark, 1u) << "carried by Akari, group 0";
    EXPECT_EQ(screen->GetButton(2).mark, 3u) << "carried by Saku, group 2";
    EXPECT_EQ(screen->GetButton(3).mark, 0u);
    screen->ScrollBy(7);
    EXPECT_EQ(screen->GetListTop(), 0u) << "a list that fits does not scroll";
}

TEST_F(CharaStatusTest, EightMemoriesScrollByOneRowAtMost) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Own({u"灯芯のメモリ", u"油壺のメモリ", u"風のメモリ", u"月のメモリ", u"重石のメモリ",
                                 u"影のメモリ", u"薬草のメモリ", u"大灯籠のメモリ"}));
    selected = 2;
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    ASSERT_EQ(screen->GetList().size(), 6u) << "Saku may carry six of them";
    // Carried ones are listed whoever may carry them.
    ASSERT_NO_FATAL_FAILURE(Equip(members[0], u"重石のメモリ"));
    ASSERT_NO_FATAL_FAILURE(Equip(members[1], u"薬草のメモリ"));
    ASSERT_NO_FATAL_FAILURE(Equip(members[2], u"影のメモリ"));
    ASSERT_EQ(screen->RefreshMember(), S_OK);
    ASSERT_EQ(screen->GetList().size(), 8u);
    EXPECT_FALSE(screen->IsListFixed());
    for (LONG top : {-3, 0, 1, 5}) {
        screen->SetScrollTop(top);
        EXPECT_EQ(screen->GetListTop(), top <= 0 ? 0u : 1u) << top;
    }
    EXPECT_EQ(screen->GetButton(7).memory, screen->GetList()[7]);
    EXPECT_EQ(screen->GetRowDownLink(7), 7u) << "the last row of a scrolling list leads to itself";
}

// Taking one's own group's memory only plays sound 5; one another carries asks first: "いいえ"
// leaves everything, "はい" moves it from its carrier; remove heals and fills even with nothing on.
TEST_F(CharaStatusTest, MemoriesMoveBetweenCarriers) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Own({u"薬草のメモリ", u"霧除けのメモリ"}));
    ASSERT_NO_FATAL_FAILURE(Equip(members[1], u"霧除けのメモリ"));  // Ren, group 1
    ASSERT_NO_FATAL_FAILURE(Equip(members[2], u"薬草のメモリ"));    // Saku, group 2
    selected = 1;
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    ASSERT_EQ(ListNames(), (std::vector<std::u16string>{u"霧除けのメモリ", u"薬草のメモリ"}));
    ASSERT_NO_FATAL_FAILURE(OpenList());
    ForgetSounds();
    ASSERT_NO_FATAL_FAILURE(DecideRow(1, CHARA_PHASE_LIST));
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_REFUSED));
    EXPECT_EQ(NameOf(members[1]->GetEquippedItem(0)), u"霧除けのメモリ");

    ASSERT_NO_FATAL_FAILURE(DecideRow(2, CHARA_PHASE_QUERY));
    ASSERT_NE(screen->m_pQuery, nullptr) << "no question";
    screen->m_QueryAnswer = 2;  // "いいえ"
    EndTask(screen->m_pQuery);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return screen->GetPhase() == CHARA_PHASE_LIST; }));
    EXPECT_EQ(NameOf(members[1]->GetEquippedItem(0)), u"霧除けのメモリ");
    EXPECT_EQ(NameOf(members[2]->GetEquippedItem(0)), u"薬草のメモリ");

    g_SystemInf.SetConfirm(20, false);  // the question answers "はい" at once
    members[2]->SetHp(1);
    ASSERT_EQ(screen->OnRowPressed(2), S_OK);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return screen->GetPhase() == CHARA_PHASE_MAIN; }));
    EXPECT_EQ(NameOf(members[1]->GetEquippedItem(0)), u"薬草のメモリ");
    EXPECT_EQ(members[2]->GetEquippedItem(0), nullptr);
    EXPECT_EQ(members[2]->GetHp(), members[2]->GetMaxHp()) << "the former carrier is healed";
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_PLACED));

    selected = 2;
    ASSERT_EQ(screen->RefreshMember(), S_OK);
    members[2]->SetHp(1);
    members[2]->SetActiveGauge(0);
    ASSERT_EQ(screen->OnRowPressed(CHARA_BUTTON_REMOVE), S_OK);
    EXPECT_EQ(members[2]->GetHp(), members[2]->GetMaxHp());
    SCharStats stats{}, base{};
    members[2]->GetStats(&stats, &base);
    EXPECT_EQ(stats.activeGauge, stats.gaugeMax);
}


// The scroll bar follows the list: off while seven or fewer fit; with eight its range is the count
// with a page of seven, the paging key and a click on its track beyond the thumb both move the
// list and the bar together.
TEST_F(CharaStatusTest, TheScrollBarFollowsTheList) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Own({u"灯芯のメモリ", u"油壺のメモリ", u"風のメモリ", u"月のメモリ", u"重石のメモリ",
                                 u"影のメモリ", u"薬草のメモリ", u"大灯籠のメモリ"}));
    selected = 2;
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    ASSERT_NO_FATAL_FAILURE(OpenList());
    ASSERT_TRUE(screen->IsListFixed());
    ASSERT_NE(screen->GetScrollBar().item, nullptr);
    EXPECT_TRUE(screen->GetScrollBar().item->IsDisabled()) << "a list that fits";
    Press(INPUT_CANCEL, CHARA_PHASE_MAIN);

    ASSERT_NO_FATAL_FAILURE(Equip(members[0], u"重石のメモリ"));
    ASSERT_NO_FATAL_FAILURE(Equip(members[1], u"薬草のメモリ"));
    ASSERT_NO_FATAL_FAILURE(Equip(members[2], u"影のメモリ"));
    ASSERT_EQ(screen->RefreshMember(), S_OK);
    ASSERT_NO_FATAL_FAILURE(OpenList());
    GsUIF::CScrollBarForm* form = screen->ScrollForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(screen->GetScrollBar().item->IsDisabled());
    EXPECT_EQ(form->GetCount(), 8);
    EXPECT_EQ(form->GetPageSize(), 7);
    ForgetSounds();
    ASSERT_NO_FATAL_FAILURE(Press(INPUT_NEXT, CHARA_PHASE_LIST));
    EXPECT_EQ(screen->GetListTop(), 1u);
    EXPECT_EQ(form->GetPosition(), 1);
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_FOCUS));
    ASSERT_NO_FATAL_FAILURE(Press(INPUT_PREVIOUS, CHARA_PHASE_LIST));
    ASSERT_EQ(screen->GetListTop(), 0u);
    EXPECT_EQ(form->GetPosition(), 0);
    // The track below the thumb, on the bar's column at (767, 110) 32 x 275.
    const GsUIF::SUIFRect& after = form->GetHitRect(GsUIF::UIF_SCROLL_HIT_AFTER);
    ASSERT_LT(after.top, after.bottom) << "the thumb fills the track";
    world.Pointer((after.left + after.right) / 2, (after.top + after.bottom) / 2);
    world.Frame();
    ForgetSounds();
    world.Press(INPUT_LEFT_CLICK);
    world.Frame();
    ASSERT_TRUE(world.FrameUntilEvent([&] { return screen->GetListTop() == 1; })) << "the click did not scroll";
    EXPECT_EQ(form->GetPosition(), 1);
    EXPECT_EQ(screen->GetButton(1).memory, screen->GetList()[1]);
}

// Window 1 shows the memory of the hovered row and nothing on the remove button; window 0 shows
// the equipped memory and stands below the list while it is open, back at (112, 266) after.
TEST_F(CharaStatusTest, TheDetailWindowsShowTheEquippedAndTheHoveredMemory) {
    ASSERT_TRUE(booted);
    ASSERT_NO_FATAL_FAILURE(Own({u"灯芯のメモリ", u"鋼のメモリ", u"油壺のメモリ"}));
    ASSERT_NO_FATAL_FAILURE(Equip(members[0], u"灯芯のメモリ"));
    ASSERT_NO_FATAL_FAILURE(Open(STATUS_MODE_MENU));
    EXPECT_EQ(NameOf(screen->GetDetail(0).GetMemory()), u"灯芯のメモリ");
    EXPECT_EQ(screen->GetDetail(0).GetPartPosition(CHARA_DETAIL_EFFECTS).y, 266);
    ASSERT_NO_FATAL_FAILURE(OpenList());
    world.Frame();
    EXPECT_EQ(screen->GetDetail(0).GetPartPosition(CHARA_DETAIL_EFFECTS).y, 400);
    EXPECT_EQ(screen->GetDetail(0).GetPartPosition(CHARA_DETAIL_EXPLANATION).y, 490);
    ASSERT_EQ(screen->GetHovered(), 1);
    EXPECT_EQ(screen->GetDetail(1).GetMemory(), screen->GetButton(1).memory);
    world.Press(INPUT_DOWN);
    world.Frame();
    world.Frame();
    ASSERT_EQ(screen->GetHovered(), 2);
    EXPECT_EQ(screen->GetDetail(1).GetMemory(), screen->GetButton(2).memory);
    world.Press(INPUT_UP);
    world.Frame();
    world.Press(INPUT_UP);
    world.Frame();
    world.Frame();
    ASSERT_EQ(screen->GetHovered(), static_cast<INT>(CHARA_BUTTON_REMOVE));
    EXPECT_EQ(screen->GetDetail(1).GetMemory(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Press(INPUT_CANCEL, CHARA_PHASE_MAIN));
    world.Frame();
    EXPECT_EQ(screen->GetDetail(0).GetPartPosition(CHARA_DETAIL_EFFECTS).y, 266);
}

// The side tab slides the side menu out: three entries without an enemy (the enemy one left out),
// four with one; its deck entry leaves for the deck screen's party view, and cancel comes back.
TEST_F(CharaStatusTest, TheSideMenuLeadsToTheDeckScreen) {
    ASSERT_TRUE(booted);
    for (DWORD mode : {STATUS_MODE_MENU_ENEMY, STATUS_MODE_MENU}) {
        ASSERT_NO_FATAL_FAILURE(Open(mode));
        world.Press(INPUT_LEFT);
        world.Frame();
        ASSERT_NO_FATAL_FAILURE(Press(INPUT_DECIDE, CHARA_PHASE_SIDE_WAIT));
        EXPECT_EQ(screen->SideMenu().GetCount(), mode == STATUS_MODE_MENU ? 3u : 4u) << "mode " << mode;
        if (mode == STATUS_MODE_MENU_ENEMY) {
            ASSERT_NO_FATAL_FAILURE(Press(INPUT_CANCEL, CHARA_PHASE_MAIN));
            EndTask(frame);
            world.Frame();
        }
    }
    world.Press(INPUT_DOWN);
    world.Frame();
    world.Press(INPUT_DECIDE);
    world.Frame();
    auto* window = dynamic_cast<CTWork_StatusWindow*>(frame->GetWork());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(world.FrameUntilEvent([&] {
        auto* deck = window->m_pScreen ? dynamic_cast<CTWork_DeckSelect*>(window->m_pScreen->GetWork()) : nullptr;
        return deck && deck->m_Mode == DECK_SELECT_PARTY;
    })) << "the deck entry did not lead to the party view";
}
}  // namespace
