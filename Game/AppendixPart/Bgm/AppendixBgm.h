// The music room, extras mode 2: the game's music on three pages of up to twelve tracks, a chosen
// track played looping, and a small player (previous, play, stop, next) that walks through the
// playable tracks of all pages, turning the page as it goes. The music plays on when the room is
// left. Main thread only.
#pragma once

#include <vector>

#include "Game/AppendixPart/AppendixCommon.h"
#include "Game/AppendixPart/Bgm/BgmTable.h"

constexpr DWORD BGM_TRACK_FIRST_ID = 5;
constexpr DWORD BGM_PLAYER_FIRST_ID = 17;
constexpr DWORD BGM_PLAYER_BUTTONS = 4;
constexpr DWORD BGM_PLAYING_BLINK_MS = 1600;
constexpr LONG BGM_ROOM_STOP_FADE = 100;
constexpr LONG BGM_ROOM_LAST = 39;
constexpr const WCHAR* BGM_ATLAS_FILE = u"ApxBgm.vyk";
constexpr const WCHAR* BGM_TITLE_FILE = u"ApxBgmTitle.vyk";

enum EMusicRoomPhase : DWORD {
    BGM_PHASE_NONE = 0,
    BGM_PHASE_LOAD = 1,     // the job's atlas becomes a texture
    BGM_PHASE_BUILD = 2,
    BGM_PHASE_SHOW = 5,
    BGM_PHASE_FADE_IN = 6,
    BGM_PHASE_IDLE = 7,
    BGM_PHASE_PLAY = 8,     // the requested track starts once the others have stopped
    BGM_PHASE_SETTLE = 9,   // the buttons that lost the focus meanwhile back to normal
    BGM_PHASE_PREVIOUS = 10,
    BGM_PHASE_NEXT = 11,
    BGM_PHASE_PAGE = 12,    // the current page anew
    BGM_PHASE_CLOSE = 13,
    BGM_PHASE_FADE_OUT = 14,
};

enum EMusicPlayerButton : DWORD {
    BGM_PLAYER_PREVIOUS = 17,
    BGM_PLAYER_PLAY = 18,
    BGM_PLAYER_STOP = 19,
    BGM_PLAYER_NEXT = 20,
};

// A track or a player button.
struct SBgmButton {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;
    WORD bgm = 0;
    WORD comment = BGM_NO_COMMENT;
    RECT title{};
    BYTE playable = 0;
};

// A playable track and the page it stands on.
struct SBgmPlayable {
    WORD bgm;
    WORD page;
};

class CTWork_AppendixBgm : public CAppendixScreenWork {
public:
    ~CTWork_AppendixBgm() override;

    // Task and resource required (E_INVALIDARG): functions, root item, common items with three
    // pages, the atlas job, page 0, the current track (the lowest BGM playing, else 1), the
    // playable list, phase 1.
    HRESULT Setup(CTaskInfo* task, CAppendixCommonRes* res);
    HRESULT Update(DWORD ms) override;
    HRESULT DrawLayers() override;

    // Image 0 of "ApxBgm.vyk" into the job.
    HRESULT PostTextureJob();
    // The tracks of the current page (E_FAIL for a missing page or more than 12 tracks), their
    // titles decoded into the atlas and uploaded, the player buttons, the links.
    HRESULT BuildPage();
    // Image n of "ApxBgmTitle.vyk" as the comment panel; nothing for n above 38.
    HRESULT LoadComment(DWORD n);
    // The playable entry before or after the current BGM's, wrapping; null with an empty list.
    const SBgmPlayable* PreviousTrack() const;
    const SBgmPlayable* NextTrack() const;
    // The current BGM's index in the playable list, 0 when it is not in it.
    size_t FindCurrentTrack() const;
    void ResetGlowBlink() { m_Glow.SetPhase(0.5f); }
    // Nothing but a new hit test while the pointer leads; else the remembered id or the default.
    void RestoreFocus(DWORD defaultId);
    void OnItemActivated(DWORD id);
    int OnItemMessage(GsUIF::CItem* item, DWORD message, void* parameter);

    CSTexture m_AtlasImage;
    DWORD m_Page = 0;
    SBgmButton m_Tracks[BGM_PAGE_TRACKS];
    DWORD m_TrackCount = 0;
    SBgmButton m_Player[BGM_PLAYER_BUTTONS];
    WORD m_Current = 1;    // the BGM last played
    WORD m_Requested = 0;
    CCircularBlinkMotion m_PlayingGlow;
    CCircularBlinkMotion m_Indicator;
    std::vector<SBgmPlayable> m_Playable;

private:
    HRESULT InrIdle();
    void InrReady(DWORD defaultId);
    // Lock, disable, the other BGMs faded out, phase 8, the decide sound.
    void InrPlayRequested();
    HRESULT InrStepTrack(const SBgmPlayable* track);
    SBgmButton* InrButton(DWORD id);
    // Image of "ApxBgmTitle.vyk" into the atlas staging texture at (x, y).
    HRESULT InrDecodeTitle(DWORD image, INT x, INT y);
};

// The music room under the extras frame (move and draw priority 10), set up.
HRESULT CreateMusicRoomTask(CTaskInfo** slot, CTaskInfo* parent, CAppendixCommonRes* res);
