#include "Game/AppendixPart/Bgm/AppendixBgm.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"

using GsUIF::CItem;
using GsUIF::SUIFNotify;

namespace {

constexpr RECT kHeader = {1, 1, 419, 47};
constexpr INT kTrackX[2] = {56, 456};
constexpr INT kTrackY = 105, kTrackStepY = 66, kTrackWidth = 330, kTrackHeight = 40;
constexpr INT kGridLine = 2;
constexpr INT kSlotX = 1, kSlotY = 146, kSlotStepX = 333, kSlotStepY = 43, kSlotLine = 3;
constexpr INT kFrameX = -1, kFrameY = -1;
constexpr RECT kFrame = {56, 48, 388, 90};
constexpr RECT kCurrentFrame = {444, 48, 776, 90};
constexpr INT kMarkX = -40, kMarkY = -1;
constexpr RECT kPlayingMark = {389, 48, 443, 90};
constexpr INT kCommentX = -2, kCommentY = 37;
constexpr INT kCommentAtlasX = 412, kCommentAtlasY = 318;
constexpr RECT kComment = {412, 318, 751, 378};
constexpr INT kGlowX = -7, kGlowY = -7;
constexpr RECT kTrackGlow = {67, 91, 411, 145};
constexpr RECT kCurrentGlow = {67, 318, 411, 372};
constexpr INT kSideGlowX = -46, kSideGlowY = -7;
constexpr RECT kCurrentSideGlow = {1, 318, 66, 372};
constexpr RECT kPlayingGlow = {412, 91, 477, 145};
constexpr INT kPlayerX = 298, kPlayerStepX = 51, kPlayerY = 487, kPlayerWidth = 51, kPlayerHeight = 42;
constexpr INT kPlayerSourceX = 777, kPlayerSourceStepX = 52, kPlayerSourceY = 1;
constexpr INT kPlayerGlowX = -6, kPlayerGlowY = -6;
constexpr RECT kPlayerGlow = {478, 91, 541, 145};
constexpr RECT kIndicator = {829, 44, 880, 86};
constexpr RECT kIndicatorBlink = {829, 87, 880, 129};

int MusicRoomItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_AppendixBgm*>(user);
    if (!work) return GsUIF::DefaultItemProc(item, message, parameter, user);
    return work->OnItemMessage(item, message, parameter);
}

bool InrOtherBgmPlaying(LONG keep) {
    for (LONG n = 1; n <= BGM_ROOM_LAST; ++n)
        if (n != keep && IsBgmPlaying(n)) return true;
    return false;
}

}  // namespace

CTWork_AppendixBgm::~CTWork_AppendixBgm() {
    ReleaseScreen();
    m_Playable.clear();
}

HRESULT CTWork_AppendixBgm::Setup(CTaskInfo* task, CAppendixCommonRes* res) {
    if (!task || !res) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : music room");
    HRESULT hr = SetupScreen(task, res, EXTRAS_MODE_MUSIC, MusicRoomItemProc);
    if (SUCCEEDED(hr)) hr = m_Common.SetPageCount(BGM_ROOM_PAGES);
    if (SUCCEEDED(hr)) hr = PostTextureJob();
    if (FAILED(hr)) return hr;
    m_Page = 0;
    m_PlayingGlow.SetPeriod(BGM_PLAYING_BLINK_MS);
    m_Indicator.SetPeriod(BGM_PLAYING_BLINK_MS);
    m_Current = 1;
    for (LONG n = 1; n <= BGM_ROOM_LAST; ++n) {
        if (!IsBgmPlaying(n)) continue;
        m_Current = static_cast<WORD>(n);
        break;
    }
    m_Playable.clear();
    for (DWORD p = 0; p < BGM_ROOM_PAGES; ++p) {
        const SMusicPage* page = GetMusicPage(p);
        if (!page) return E_FAIL;
        for (DWORD i = 0; i < std::min(page->count, BGM_PAGE_TRACKS); ++i) {
            if (!IsMusicTrackPlayable(page->tracks[i].bgm)) continue;
            try {
                m_Playable.push_back({page->tracks[i].bgm, static_cast<WORD>(p)});
            } catch (const std::bad_alloc&) {
                return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : music room playable list");
            }
        }
    }
    Log(SRC_LOC, LOG_REPORT, u"music room : current BGM %u, %u playable", m_Current,
        static_cast<DWORD>(m_Playable.size()));
    m_Phase = BGM_PHASE_LOAD;
    return S_OK;
}

HRESULT CTWork_AppendixBgm::PostTextureJob() {
    return CAppendixScreenWork::PostTextureJob({{&m_AtlasImage, EXTRAS_ARCHIVE, BGM_ATLAS_FILE, 0}});
}

void CTWork_AppendixBgm::InrReady(DWORD defaultId) {
    EnableRoot(true);
    RestoreFocus(defaultId);
    m_Focus.Unlock();
}

HRESULT CTWork_AppendixBgm::Update(DWORD ms) {
    HRESULT hr = S_OK;
    switch (m_Phase) {
        case BGM_PHASE_NONE:
            break;
        case BGM_PHASE_LOAD:
            hr = CheckTextureJob();
            if (hr == S_OK) m_Phase = BGM_PHASE_BUILD;
            break;
        case BGM_PHASE_BUILD:
            hr = BuildPage();
            if (SUCCEEDED(hr)) m_Phase = 3;
            break;
        case 3:
        case 4:
            ++m_Phase;
            break;
        case BGM_PHASE_SHOW:
            BeginFadeIn();
            m_Phase = BGM_PHASE_FADE_IN;
            break;
        case BGM_PHASE_FADE_IN:
            if (!StepFadeIn(ms)) break;
            InrReady(BGM_TRACK_FIRST_ID);
            Log(SRC_LOC, LOG_REPORT, u"music room : ready, page %u", m_Page);
            m_Phase = BGM_PHASE_IDLE;
            break;
        case BGM_PHASE_IDLE:
            hr = InrIdle();
            break;
        case BGM_PHASE_PLAY:
            // The requested track itself may play on (a step that came back to it): only the
            // others are waited for.
            if (InrOtherBgmPlaying(m_Requested)) break;
            // Nothing was ever requested when a step found no playable track.
            if (m_Requested != 0) {
                hr = ControlBgm(SOUND_OP_PLAY, m_Requested, true, 0, 256);
                if (FAILED(hr)) break;
                m_Current = m_Requested;
                Log(SRC_LOC, LOG_REPORT, u"music room : BGM %u plays", m_Current);
            }
            InrReady(BGM_TRACK_FIRST_ID);
            m_Phase = BGM_PHASE_SETTLE;
            break;
        case BGM_PHASE_SETTLE:
            for (SBgmButton* buttons : {m_Tracks, m_Player}) {
                const DWORD count = buttons == m_Tracks ? m_TrackCount : BGM_PLAYER_BUTTONS;
                for (DWORD i = 0; i < count; ++i) {
                    SBgmButton& button = buttons[i];
                    if ((button.state == 1 || button.state == 2) && button.item && !button.item->HasFocus())
                        button.state = 0;
                }
            }
            m_Phase = BGM_PHASE_IDLE;
            break;
        case BGM_PHASE_PREVIOUS:
            hr = InrStepTrack(PreviousTrack());
            break;
        case BGM_PHASE_NEXT:
            hr = InrStepTrack(NextTrack());
            break;
        case BGM_PHASE_PAGE:
            hr = BuildPage();
            if (FAILED(hr)) break;
            InrReady(BGM_TRACK_FIRST_ID);
            m_Phase = BGM_PHASE_IDLE;
            break;
        case BGM_PHASE_CLOSE:
            BeginClosing();
            m_Phase = BGM_PHASE_FADE_OUT;
            break;
        case BGM_PHASE_FADE_OUT:
            if (StepFadeOut(ms)) m_Phase = BGM_PHASE_NONE;
            break;
        default:
            hr = LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : music room phase %u", m_Phase);
            break;
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : music room phase %u : hr=0x%08x", m_Phase, hr);
    m_Glow.Advance(ms);
    m_PlayingGlow.Advance(ms);
    m_Indicator.Advance(ms);
    m_Common.Update(ms);
    return S_OK;
}

HRESULT CTWork_AppendixBgm::InrStepTrack(const SBgmPlayable* track) {
    if (track) {
        if (track->page != m_Page) {
            m_Page = track->page;
            const HRESULT hr = BuildPage();
            if (FAILED(hr)) return hr;
        }
        m_Requested = track->bgm;
        StopOtherBgm(m_Requested, BGM_ROOM_STOP_FADE);
        Log(SRC_LOC, LOG_REPORT, u"music room : step to BGM %u on page %u", m_Requested, m_Page);
    }
    m_Phase = BGM_PHASE_PLAY;
    return S_OK;
}

HRESULT CTWork_AppendixBgm::InrIdle() {
    if (IsModalTaskRunning()) return S_OK;
    if (TakeCancel()) {
        m_Phase = BGM_PHASE_CLOSE;
        return S_OK;
    }
    const STaskFrameInput& input = GetFrameInput();
    DWORD page = m_Page;
    if (input.IsPressed(INPUT_PREVIOUS) && m_Page > 0)
        page = m_Page - 1;
    else if (input.IsPressed(INPUT_NEXT) && m_Page + 1 < BGM_ROOM_PAGES)
        page = m_Page + 1;
    if (page == m_Page) return S_OK;
    m_Page = page;
    m_Focus.Lock();
    EnableRoot(false);
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_Phase = BGM_PHASE_PAGE;
    Log(SRC_LOC, LOG_REPORT, u"music room : page key, page %u", m_Page);
    return S_OK;
}

HRESULT CTWork_AppendixBgm::InrDecodeTitle(DWORD image, INT x, INT y) {
    // A decode reads the file from where its entry starts: each image opens it anew.
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, EXTRAS_ARCHIVE, BGM_TITLE_FILE);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", BGM_TITLE_FILE, EXTRAS_ARCHIVE, hr);
    DWORD size[2] = {};
    hr = LoadVykImageToTexture(&m_AtlasImage, size, file.GetHandle(), image, false, x, y, 0, BGM_TITLE_FILE, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s image %u : hr=0x%08x", BGM_TITLE_FILE, image, hr);
    return S_OK;
}

HRESULT CTWork_AppendixBgm::BuildPage() {
    const SMusicPage* page = GetMusicPage(m_Page);
    if (!page || page->count > BGM_PAGE_TRACKS)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : music room page %u", m_Page);
    for (SBgmButton* buttons : {m_Tracks, m_Player}) {
        const DWORD count = buttons == m_Tracks ? BGM_PAGE_TRACKS : BGM_PLAYER_BUTTONS;
        for (DWORD i = 0; i < count; ++i) {
            if (buttons[i].item && m_pControl->ContainsItem(buttons[i].item)) m_pControl->DeleteItem(buttons[i].item);
            buttons[i] = SBgmButton{};
        }
    }
    m_TrackCount = 0;
    HRESULT hr = S_OK;
    const int count = static_cast<int>(page->count);
    const DWORD below = m_Common.m_PageCount > 0 ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        SBgmButton& track = m_Tracks[i];
        const SMusicTrack& entry = page->tracks[i];
        track.bgm = entry.bgm;
        track.comment = entry.comment;
        track.playable = IsMusicTrackPlayable(entry.bgm) ? 1 : 0;
        const INT sx = kSlotX + kSlotStepX * (i % kSlotLine), sy = kSlotY + kSlotStepY * (i / kSlotLine);
        track.title = {sx, sy, sx + kTrackWidth, sy + kTrackHeight};
        SExtrasItemPlace place{kTrackX[i % kGridLine], kTrackY + kTrackStepY * (i / kGridLine), kTrackWidth,
                               kTrackHeight, 0, 0, 0, 0};
        bool wrapped = false;
        int n = GridPrevLineWrap(count, kGridLine, 0, i, &wrapped);
        place.up = wrapped ? 1 : BGM_TRACK_FIRST_ID + n;
        n = GridNextLineWrap(count, kGridLine, 0, i, &wrapped);
        place.down = wrapped ? static_cast<DWORD>(BGM_PLAYER_STOP) : BGM_TRACK_FIRST_ID + n;
        place.left = BGM_TRACK_FIRST_ID + GridPrevInLineWrap(count, kGridLine, 0, i, nullptr);
        place.right = BGM_TRACK_FIRST_ID + GridNextInLineWrap(count, kGridLine, 0, i, nullptr);
        hr = CreateExtrasItem(m_pControl, &track.item, m_pRoot, u"Button", static_cast<WORD>(BGM_TRACK_FIRST_ID + i), 1,
                              place);
        if (FAILED(hr)) return hr;
        ++m_TrackCount;
        hr = InrDecodeTitle(entry.title, sx, sy);
        if (FAILED(hr)) return hr;
    }
    if (!m_Textures.empty() && m_Textures[0]) hr = m_Textures[0]->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : music room atlas upload : hr=0x%08x", hr);
    const DWORD lastTrack = BGM_TRACK_FIRST_ID + (m_TrackCount > 0 ? m_TrackCount - 1 : 0);
    for (DWORD k = 0; k < BGM_PLAYER_BUTTONS; ++k) {
        SBgmButton& button = m_Player[k];
        const DWORD id = BGM_PLAYER_FIRST_ID + k;
        button.title = {kPlayerSourceX + kPlayerSourceStepX * static_cast<INT>(k), kPlayerSourceY,
                        kPlayerSourceX + kPlayerSourceStepX * static_cast<INT>(k) + kPlayerWidth,
                        kPlayerSourceY + kPlayerHeight};
        const DWORD left = id == BGM_PLAYER_PREVIOUS ? static_cast<DWORD>(BGM_PLAYER_NEXT) : GsUIF::UIF_LINK_PREVIOUS;
        const DWORD right = id == BGM_PLAYER_NEXT ? static_cast<DWORD>(BGM_PLAYER_PREVIOUS) : GsUIF::UIF_LINK_NEXT;
        hr = CreateExtrasItem(m_pControl, &button.item, m_pRoot, u"Button", static_cast<WORD>(id), 1,
                              {kPlayerX + kPlayerStepX * static_cast<INT>(k), kPlayerY, kPlayerWidth, kPlayerHeight,
                               lastTrack, below, left, right});
        if (FAILED(hr)) return hr;
    }
    hr = m_Common.SetPage(m_Page);
    if (FAILED(hr)) return hr;
    m_Common.SetVerticalLinks(BGM_PLAYER_STOP, BGM_TRACK_FIRST_ID);
    DWORD playable = 0;
    for (DWORD i = 0; i < m_TrackCount; ++i)
        playable += m_Tracks[i].playable;
    Log(SRC_LOC, LOG_REPORT, u"music room : page %u, %u tracks, %u playable", m_Page, m_TrackCount, playable);
    return S_OK;
}

HRESULT CTWork_AppendixBgm::LoadComment(DWORD n) {
    if (n > BGM_LAST_COMMENT) return S_OK;
    HRESULT hr = InrDecodeTitle(n, kCommentAtlasX, kCommentAtlasY);
    if (SUCCEEDED(hr) && !m_Textures.empty() && m_Textures[0]) hr = m_Textures[0]->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : music room comment %u : hr=0x%08x", n, hr);
    return S_OK;
}

size_t CTWork_AppendixBgm::FindCurrentTrack() const {
    for (size_t i = 0; i < m_Playable.size(); ++i)
        if (m_Playable[i].bgm == m_Current) return i;
    return 0;
}

const SBgmPlayable* CTWork_AppendixBgm::PreviousTrack() const {
    if (m_Playable.empty()) return nullptr;
    const size_t count = m_Playable.size();
    return &m_Playable[(FindCurrentTrack() + count - 1) % count];
}

const SBgmPlayable* CTWork_AppendixBgm::NextTrack() const {
    if (m_Playable.empty()) return nullptr;
    return &m_Playable[(FindCurrentTrack() + 1) % m_Playable.size()];
}

SBgmButton* CTWork_AppendixBgm::InrButton(DWORD id) {
    if (id >= BGM_TRACK_FIRST_ID && id < BGM_TRACK_FIRST_ID + m_TrackCount) return &m_Tracks[id - BGM_TRACK_FIRST_ID];
    if (id >= BGM_PLAYER_FIRST_ID && id < BGM_PLAYER_FIRST_ID + BGM_PLAYER_BUTTONS)
        return &m_Player[id - BGM_PLAYER_FIRST_ID];
    return nullptr;
}

void CTWork_AppendixBgm::RestoreFocus(DWORD defaultId) {
    if (m_pRes->m_PointerFlag) {
        m_pControl->RequestHitTest();
        return;
    }
    DWORD id = m_Focus.HasStoredId() ? m_Focus.GetStoredId() : defaultId;
    if (id < BGM_TRACK_FIRST_ID) {
        m_Common.FocusItem(id);
        return;
    }
    if (id < BGM_PLAYER_FIRST_ID) {
        if (m_TrackCount == 0) return;
        id = BGM_TRACK_FIRST_ID + std::min<DWORD>(id - BGM_TRACK_FIRST_ID, m_TrackCount - 1);
    }
    if (SBgmButton* button = InrButton(id); button && button->item) button->item->SetFocus(0);
}

void CTWork_AppendixBgm::InrPlayRequested() {
    m_Focus.Lock();
    EnableRoot(false);
    StopOtherBgm(m_Requested, BGM_ROOM_STOP_FADE);
    m_Phase = BGM_PHASE_PLAY;
    PlaySystemSe(SYSTEM_SE_DECIDE);
}

void CTWork_AppendixBgm::OnItemActivated(DWORD id) {
    if (id >= BGM_TRACK_FIRST_ID && id < BGM_TRACK_FIRST_ID + m_TrackCount) {
        const SBgmButton& track = m_Tracks[id - BGM_TRACK_FIRST_ID];
        m_Requested = track.bgm;
        if (IsBgmPlaying(track.bgm) || !track.playable) {
            PlaySystemSe(SYSTEM_SE_FOCUS);
            Log(SRC_LOC, LOG_REPORT, u"music room : BGM %u %s", track.bgm, track.playable ? u"plays already" : u"is locked");
            return;
        }
        m_Current = m_Requested;
        InrPlayRequested();
        return;
    }
    switch (id) {
        case BGM_PLAYER_PREVIOUS:
        case BGM_PLAYER_NEXT:
            m_Focus.Lock();
            EnableRoot(false);
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_Phase = id == BGM_PLAYER_PREVIOUS ? BGM_PHASE_PREVIOUS : BGM_PHASE_NEXT;
            break;
        case BGM_PLAYER_PLAY:
            if (IsBgmPlaying(0)) break;
            m_Requested = m_Current;
            InrPlayRequested();
            break;
        case BGM_PLAYER_STOP:
            StopOtherBgm(0, BGM_ROOM_STOP_FADE);
            Log(SRC_LOC, LOG_REPORT, u"music room : stop");
            break;
        default:
            break;
    }
}

int CTWork_AppendixBgm::OnItemMessage(CItem* item, DWORD message, void* parameter) {
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    if (TakeCommonNotify(message, notify, &m_Page, BGM_PHASE_PAGE, BGM_PHASE_CLOSE)) return 0;
    if (message == GsUIF::UIF_MSG_FOCUS_OFFER && parameter) {
        if (m_TrackCount > 0 && m_Tracks[0].item)
            static_cast<GsUIF::SUIFFocusOffer*>(parameter)->target = m_Tracks[0].item;
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    }
    if (message != GsUIF::UIF_MSG_NOTIFY || !notify || !notify->sender || notify->sender->GetParent() != m_pRoot)
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    const DWORD id = notify->sender->GetDesc().id;
    SBgmButton* button = InrButton(id);
    if (!button) return GsUIF::DefaultItemProc(item, message, parameter, this);
    switch (notify->code) {
        case 1:
            button->state = 0;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            m_pRes->m_PointerFlag = 0;
            button->state = 1;
            m_Focus.Store(static_cast<INT>(id));
            ResetGlowBlink();
            if (!m_Focus.IsLocked()) PlaySystemSe(SYSTEM_SE_FOCUS);
            if (id < BGM_PLAYER_FIRST_ID) LoadComment(button->comment);
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            button->state = 2;
            ResetGlowBlink();
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            button->state = 1;
            ResetGlowBlink();
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            m_Focus.Clear();
            ResetGlowBlink();
            if (!m_Focus.IsLocked()) button->state = 0;
            break;
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            m_pRes->m_PointerFlag = notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0;
            button->state = 1;
            ResetGlowBlink();
            m_PlayingGlow.SetPhase(0.5f);
            m_Indicator.SetPhase(0.5f);
            OnItemActivated(id);
            break;
        default:
            break;
    }
    return 0;
}

HRESULT CTWork_AppendixBgm::DrawLayers() {
    if (m_Textures.empty() || !m_Textures[0]) return S_OK;
    const WORD a = m_Alpha;
    const WORD glow = m_Glow.GetValue();
    m_Sprite.SetTexture(m_Textures[0]);
    m_Sprite.SetBlendMode(0);
    m_Sprite.Add(0, 0, &kHeader, a);
    for (DWORD i = 0; i < m_TrackCount; ++i) {
        const SBgmButton& track = m_Tracks[i];
        if (!track.item) continue;
        const INT x = track.item->GetAbsoluteX(), y = track.item->GetAbsoluteY();
        const bool current = track.bgm == m_Current;
        m_Sprite.Add(x + kFrameX, y + kFrameY, current ? &kCurrentFrame : &kFrame, a);
        if (track.playable) m_Sprite.Add(x, y, &track.title, a);
        if (current) m_Sprite.Add(x + kMarkX, y + kMarkY, &kPlayingMark, a);
    }
    for (DWORD i = 0; i < m_TrackCount; ++i) {
        const SBgmButton& track = m_Tracks[i];
        if (!track.item || !track.playable || track.state == 0 || track.comment > BGM_LAST_COMMENT) continue;
        m_Sprite.Add(track.item->GetAbsoluteX() + kCommentX, track.item->GetAbsoluteY() + kCommentY, &kComment, a);
    }
    HRESULT hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    m_Sprite.SetTexture(m_Textures[0]);
    m_Sprite.SetBlendMode(1);
    for (DWORD i = 0; i < m_TrackCount; ++i) {
        const SBgmButton& track = m_Tracks[i];
        if (!track.item) continue;
        const INT x = track.item->GetAbsoluteX(), y = track.item->GetAbsoluteY();
        const bool current = track.bgm == m_Current;
        if (current)
            m_Sprite.Add(x + kSideGlowX, y + kSideGlowY, &kPlayingGlow,
                         ExtrasGlowAlpha(a, 1, m_PlayingGlow.GetValue()));
        if (track.state != 1 && track.state != 2) continue;
        const WORD alpha = track.state == 2 ? 255 : ExtrasGlowAlpha(a, 1, glow);
        m_Sprite.Add(x + kGlowX, y + kGlowY, current ? &kCurrentGlow : &kTrackGlow, alpha);
        if (current) m_Sprite.Add(x + kSideGlowX, y + kSideGlowY, &kCurrentSideGlow, alpha);
    }
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    // The player: its buttons, then their glows and, while music plays, the indicator on play.
    m_Sprite.SetTexture(m_Textures[0]);
    m_Sprite.SetBlendMode(0);
    for (const SBgmButton& button : m_Player)
        if (button.item) m_Sprite.Add(button.item->GetAbsoluteX(), button.item->GetAbsoluteY(), &button.title, a);
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    m_Sprite.SetTexture(m_Textures[0]);
    m_Sprite.SetBlendMode(1);
    for (const SBgmButton& button : m_Player) {
        if (!button.item || (button.state != 1 && button.state != 2)) continue;
        m_Sprite.Add(button.item->GetAbsoluteX() + kPlayerGlowX, button.item->GetAbsoluteY() + kPlayerGlowY,
                     &kPlayerGlow, button.state == 2 ? 255 : ExtrasGlowAlpha(a, 1, glow));
    }
    const SBgmButton& play = m_Player[BGM_PLAYER_PLAY - BGM_PLAYER_FIRST_ID];
    if (play.item && IsBgmPlaying(0)) {
        const INT x = play.item->GetAbsoluteX(), y = play.item->GetAbsoluteY();
        m_Sprite.Add(x, y, &kIndicator, a);
        m_Sprite.Add(x, y, &kIndicatorBlink, ExtrasGlowAlpha(a, 1, m_Indicator.GetValue()));
    }
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CreateMusicRoomTask(CTaskInfo** slot, CTaskInfo* parent, CAppendixCommonRes* res) {
    return CreateExtrasScreenTask<CTWork_AppendixBgm>(
        SRC_LOC, slot, parent, u"music room",
        [res](CTaskInfo* task, CTWork_AppendixBgm* work) { return work->Setup(task, res); });
}
