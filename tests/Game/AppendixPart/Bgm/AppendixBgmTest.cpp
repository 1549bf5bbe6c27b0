#include "Game/AppendixPart/Bgm/AppendixBgm.h"

#include <gtest/gtest.h>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SoundControl/SndObject.h"
#include "Common/SoundControl/SoundBank.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/ExtrasKit.h"
#include "tests/support/RecordingSoundKit.h"

namespace {

using TestSupport::CExtrasWorld;
using AdvSound::SND_BANK_BGM;
using TestSupport::CRecordingSoundManager;

// The music room over a recording sound manager (the BGM requests) and the system sounds.
class AppendixBgmTest : public ::testing::Test {
protected:
    AppendixBgmTest() : extras(true) {}
    bool Start(std::initializer_list<LONG> playing = {}, std::initializer_list<DWORD> opened = {}) {
        for (LONG n : playing)
            ControlBgm(SOUND_OP_PLAY, n, true, 0, 256);
        for (DWORD n : opened)
            SetSongOpened(n);
        sound.requests.clear();
        if (!extras.StartMusicRoom()) return false;
        work = extras.bgm;
        return true;
    }
    SBgmButton* Track(WORD bgm) {
        for (DWORD i = 0; i < work->m_TrackCount; ++i)
            if (work->m_Tracks[i].bgm == bgm) return &work->m_Tracks[i];
        return nullptr;
    }
    SBgmButton& Player(DWORD id) { return work->m_Player[id - BGM_PLAYER_FIRST_ID]; }
    // Activates the item; framed until the room is idle again.
    bool Activate(SBgmButton& button) {
        CExtrasWorld::Activate(work->m_pRoot, button.item);
        return extras.world.FrameUntil([&] { return work->m_Phase == BGM_PHASE_IDLE; });
    }
    bool ShowPage(DWORD page) {
        work->m_Page = page;
        work->m_Phase = BGM_PHASE_PAGE;
        return extras.world.FrameUntil([&] { return work->m_Phase == BGM_PHASE_IDLE; });
    }
    std::vector<LONG> Played() const {
        std::vector<LONG> played;
        for (const SSoundRequest& request : sound.Of(SND_BANK_BGM))
            if (request.op == SOUND_OP_PLAY) played.push_back(request.number);
        return played;
    }

    CRecordingSoundManager sound;
    CExtrasWorld extras;
    CTWork_AppendixBgm* work = nullptr;
};

// On entry the lowest BGM playing becomes the current track, 1 when none plays.
TEST_F(AppendixBgmTest, TheLowestPlayingBgmIsTheCurrentTrack) {
    const struct {
        std::initializer_list<LONG> playing;
        WORD current;
    } rows[] = {{{}, 1}, {{7, 4}, 4}, {{15}, 15}};
    for (const auto& row : rows) {
        StopOtherBgm(0, 0);
        ASSERT_TRUE(Start(row.playing));
        EXPECT_EQ(work->m_Current, row.current);
        EndTask(extras.screen);
        extras.world.Frame();
        extras.res.Release();
    }
}

// BGM 33 to 36 stay locked until the story opens them: no title, the cursor sound only, and the
// player's previous and next skip them; next on the last playable track wraps to BGM 2 on page 0.
TEST_F(AppendixBgmTest, LockedTracksAreSkippedAndNextWrapsToTheFirstPage) {
    ASSERT_TRUE(Start({32}));
    EXPECT_EQ(work->m_Playable.size(), 31u);
    ASSERT_TRUE(ShowPage(2));
    SBgmButton* locked = Track(33);
    ASSERT_NE(locked, nullptr);
    EXPECT_FALSE(locked->playable);
    EXPECT_TRUE(Track(32)->playable);
    extras.ClearSe();
    ASSERT_TRUE(Activate(*locked));
    EXPECT_TRUE(extras.SystemSeOnly(SYSTEM_SE_FOCUS));
    EXPECT_TRUE(Played().empty());

    ASSERT_TRUE(Activate(Player(BGM_PLAYER_NEXT)));
    EXPECT_EQ(work->m_Current, 2u);
    EXPECT_EQ(work->m_Page, 0u);
    EXPECT_EQ(work->m_Common.m_Page, 0u);
    EXPECT_EQ(Played(), std::vector<LONG>{2});
    EXPECT_FALSE(sound.Playing(SND_BANK_BGM, 32));
    ASSERT_TRUE(Activate(Player(BGM_PLAYER_PREVIOUS)));
    EXPECT_EQ(work->m_Current, 32u) << "previous skips the locked tracks back";
    EXPECT_EQ(work->m_Page, 2u);
}

// With every song opened the last playable track is BGM 34, and next from it still wraps to 2.
TEST_F(AppendixBgmTest, OpenedSongsArePlayableAndNextFromTheLastWraps) {
    ASSERT_TRUE(Start({34}, {33, 34, 35, 36}));
    EXPECT_EQ(work->m_Playable.size(), 35u);
    EXPECT_EQ(work->m_Playable.back().bgm, 34u);
    EXPECT_EQ(work->m_Page, 0u);
    ASSERT_TRUE(Activate(Player(BGM_PLAYER_NEXT)));
    EXPECT_EQ(work->m_Current, 2u);
    EXPECT_EQ(work->m_Page, 0u);
    ASSERT_TRUE(ShowPage(2));
    ASSERT_TRUE(Activate(*Track(33)));
    EXPECT_EQ(work->m_Current, 33u);
    EXPECT_TRUE(sound.Playing(SND_BANK_BGM, 33));
    EXPECT_FALSE(sound.Playing(SND_BANK_BGM, 2)) << "the other track was stopped";
}

// The playing track and play while music plays only answer with the cursor sound; after stop,
// play restarts the track last played.
TEST_F(AppendixBgmTest, PlayRestartsTheLastTrackOnlyAfterStop) {
    ASSERT_TRUE(Start({5}));
    extras.ClearSe();
    ASSERT_TRUE(Activate(*Track(5)));
    EXPECT_TRUE(extras.SystemSeOnly(SYSTEM_SE_FOCUS));
    ASSERT_TRUE(Activate(Player(BGM_PLAYER_PLAY)));
    EXPECT_TRUE(Played().empty()) << "play while music plays";

    ASSERT_TRUE(Activate(Player(BGM_PLAYER_STOP)));
    EXPECT_FALSE(sound.Playing(SND_BANK_BGM, 5));
    ASSERT_TRUE(Activate(Player(BGM_PLAYER_PLAY)));
    EXPECT_EQ(Played(), std::vector<LONG>{5});
    EXPECT_TRUE(sound.Playing(SND_BANK_BGM, 5));
}

// The keys turn the pages without wrapping.
TEST_F(AppendixBgmTest, TheKeysTurnPagesWithoutWrapping) {
    ASSERT_TRUE(Start());
    const struct {
        DWORD page;
        ULONGLONG key;
        DWORD next;
    } rows[] = {{0, INPUT_PREVIOUS, 0}, {0, INPUT_NEXT, 1}, {2, INPUT_NEXT, 2}, {2, INPUT_PREVIOUS, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "page " << row.page);
        ASSERT_TRUE(ShowPage(row.page));
        extras.world.Press(row.key);
        extras.world.Frame();
        ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase == BGM_PHASE_IDLE; }));
        EXPECT_EQ(work->m_Page, row.next);
    }
    work->m_Page = BGM_ROOM_PAGES;
    EXPECT_EQ(work->BuildPage(), E_FAIL);
}

// The room as a player sees it: the current track's lit frame and playing mark, and the comment
// panel under a focused track that has a comment (and none under one without).
TEST_F(AppendixBgmTest, TheScreenShowsThePlayingMarkAndTheCommentPanel) {
    ASSERT_TRUE(Start({33}, {33}));
    ASSERT_TRUE(ShowPage(2));
    SBgmButton* ending = Track(33);
    ASSERT_NE(ending, nullptr);
    const INT x = ending->item->GetAbsoluteX(), y = ending->item->GetAbsoluteY();
    ASSERT_EQ(work->m_Current, 33u);
    const auto pixel = [&](const std::vector<DWORD>& screen, INT px, INT py) {
        return screen.at(static_cast<size_t>(py) * 800 + px) & 0xFFFFFF;
    };
    const struct {
        WORD focus;
        bool panel;
    } rows[] = {{32, false}, {33, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "focus on BGM " << row.focus);
        for (SBgmButton& track : work->m_Tracks)
            track.state = 0;
        CExtrasWorld::Activate(work->m_pRoot, Track(row.focus)->item, GsUIF::UIF_NOTIFY_FOCUS_KEY);
        extras.world.Frame();
        const std::vector<DWORD> screen = extras.world.Screen();
        // The panel hangs 37 below the track, over the gap between two rows: its left edge 2 left
        // of the track and its picture just inside.
        const DWORD edge = pixel(screen, x - 2, y + 51), inside = pixel(screen, x + 3, y + 51);
        if (row.panel) {
            EXPECT_GT(edge & 0xFF, 0xA0u) << std::hex << edge << ": the panel's frame";
            EXPECT_NE(inside, 0u) << "the comment's picture";
        } else {
            EXPECT_EQ(edge, 0u) << std::hex << edge;
            EXPECT_EQ(inside, 0u) << std::hex << inside;
        }
        // The playing mark, 40 left of the current track: its gold note.
        const DWORD note = pixel(screen, x - 40 + 19, y - 1 + 30);
        EXPECT_GT((note >> 16) & 0xFF, 0xC0u) << std::hex << note;
        EXPECT_GT((note >> 8) & 0xFF, 0xA0u) << std::hex << note;
    }
}

}  // namespace
