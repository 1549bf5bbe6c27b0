/*
 * Runs the item notice as a phase machine that Move advances by at most one step a call.
 * StartNewItemNotify creates the task, and Setup copies the item and arms the first phase while
 * the task is hidden; the text and the window picture then get a move each before the task is
 * shown. m_Alpha and m_Timer are shared by both fades, and Draw takes its opacity from m_Alpha
 * alone. The answer is held in m_DecisionWork from the key press until the fade-out ends, and only
 * then reaches the caller's byte.
 */
#include "Game/GameMenu/NewItemNotify.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/TextControl/TextStyle.h"

namespace GameMenu {

namespace {

// Each RECT is written as origin plus size, so the band is 512 by 40. The name field has the
// plate's left edge, width and height but starts 8 pixels lower, at 322 against 314; move the two
// together.
constexpr RECT kBandSource{0, 163, 512, 163 + 40};
constexpr POINT kBandAt{139, 266};
constexpr RECT kPlateSource{112, 83, 112 + 251, 83 + 34};
constexpr POINT kPlateAt{273, 314};
constexpr RECT kName{273, 322, 273 + 251, 322 + 34};
constexpr WORD kNameSize = 16;
constexpr DWORD kNamePlacement = 0x39;  // centred across the field, at its bottom
constexpr UINT kGlyphTexture = 256;
constexpr UINT kSpriteQuads = 100;

}  // namespace

// Members are destroyed after this body in reverse order of declaration, so m_Name goes before the
// m_Glyphs buffer it is registered with.
CTWork_NewItemNotify::~CTWork_NewItemNotify() {
    m_Glyphs.ReleaseTextures();
    m_Window.Release();
    m_Player.Close();
}

// The phase is set last: a set-up that fails leaves it at NEW_ITEM_NOTIFY_ENDED, where Move does
// nothing.
HRESULT CTWork_NewItemNotify::Setup(CTaskInfo* task, BYTE* decision, const CItemData* item, LONG soundId) {
    if (!task || !item) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : item notice set-up");
    HideTask(task);
    HRESULT hr = m_Item.CopyFrom(item);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : item notice : item copy");
    m_Task = task;
    m_SoundId = soundId;
    m_Decision = decision;
    // Starts from the caller's value; the byte itself stays unwritten until the notice has closed.
    m_DecisionWork = decision ? *decision : 0;
    hr = m_Sprite.Create(kSpriteQuads);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : item notice sprite : hr=0x%08x", hr);
    m_Alpha = 0;
    m_Phase = NEW_ITEM_NOTIFY_TEXT;
    return S_OK;
}

// Each step runs only if the ones before it succeeded, so hr holds the first failure. The defaults
// go into the style before the text, size and placement, which would otherwise be overwritten. The
// text comes from the work's own item copy, so the caller's item isn't needed here.
HRESULT CTWork_NewItemNotify::SetupText() {
    HRESULT hr = m_Glyphs.Create(&g_Graphics, 1, &kGlyphTexture);
    if (SUCCEEDED(hr)) hr = m_Name.Init(&g_Graphics, nullptr, nullptr, 0);
    if (SUCCEEDED(hr)) hr = m_Name.SetSize(800, 600);
    if (SUCCEEDED(hr)) hr = m_Glyphs.Register(&m_Name);
    STextFieldStyle style{};
    if (SUCCEEDED(hr)) hr = InitDefaultTextStyle(&style, 0);
    style.text = m_Item.GetRecord().shortName;
    style.size = kNameSize;
    style.placement = kNamePlacement;
    if (SUCCEEDED(hr)) hr = m_Name.SetText(&style);
    if (SUCCEEDED(hr)) hr = m_Name.SetPosition(kName.left, kName.top);
    if (SUCCEEDED(hr)) hr = m_Name.SetSize(kName.right - kName.left, kName.bottom - kName.top);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : item notice text : hr=0x%08x", hr);
    return S_OK;
}

HRESULT CTWork_NewItemNotify::Move(DWORD frameTime) {
    HRESULT hr = S_OK;
    switch (m_Phase) {
        case NEW_ITEM_NOTIFY_TEXT:
            hr = SetupText();
            m_Phase = NEW_ITEM_NOTIFY_PREPARE;
            break;
        // Does no work; it puts one move between the text set-up and the picture load.
        case NEW_ITEM_NOTIFY_PREPARE:
            m_Phase = NEW_ITEM_NOTIFY_IMAGE;
            break;
        case NEW_ITEM_NOTIFY_IMAGE:
            hr = m_Window.Load();
            m_Phase = NEW_ITEM_NOTIFY_SHOW;
            break;
        case NEW_ITEM_NOTIFY_SHOW:
            // Shown only once text and window have been set up, and with alpha 0, so the fade
            // starts from nothing.
            ShowTask(m_Task);
            m_Alpha = 0;
            m_Timer = 0;
            if (m_SoundId < 0) {
                PlaySystemSe(SYSTEM_SE_NOTICE);
            } else {
                Log(SRC_LOC, LOG_REPORT, u"item notice : sound effect %d", m_SoundId - 1);
                // The caller's ids count from one: id 5 plays effect 4.
                PlaySeFromArchiveStream(&m_Player, static_cast<DWORD>(m_SoundId - 1), false, 255);
            }
            Log(SRC_LOC, LOG_REPORT, u"item notice : open \"%s\" (%d)", m_Item.GetRecord().name, m_SoundId);
            m_Phase = NEW_ITEM_NOTIFY_FADE_IN;
            break;
        case NEW_ITEM_NOTIFY_FADE_IN:
            if (StepNoticeFade(&m_Timer, &m_Alpha, frameTime, true)) m_Phase = NEW_ITEM_NOTIFY_WAIT;
            break;
        case NEW_ITEM_NOTIFY_WAIT: {
            // Tested before the input, so a press made while a modal task runs doesn't also
            // dismiss the notice.
            if (IsModalTaskRunning()) break;
            const STaskFrameInput& input = GetFrameInput();
            if (!input.IsPressed(NEW_ITEM_NOTIFY_KEYS)) break;
            // The mouse bits are part of the dismissing mask, so a click together with a key still
            // gives 1.
            m_DecisionWork = input.IsPressed(NEW_ITEM_NOTIFY_MOUSE) ? 1 : 0;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_Phase = NEW_ITEM_NOTIFY_CLOSE;
            break;
        }
        case NEW_ITEM_NOTIFY_CLOSE:
            m_Alpha = 255;
            // The fade-in left the timer at its end; without the reset the fade-out would have no
            // time to run.
            m_Timer = 0;
            m_Phase = NEW_ITEM_NOTIFY_FADE_OUT;
            break;
        case NEW_ITEM_NOTIFY_FADE_OUT:
            if (!StepNoticeFade(&m_Timer, &m_Alpha, frameTime, false)) break;
            // The lines below still use the work, so ending the task must not free it on the spot.
            EndTaskKeepSlot(m_Task);
            if (m_Decision) *m_Decision = m_DecisionWork;
            Log(SRC_LOC, LOG_REPORT, u"item notice : closed \"%s\"", m_Item.GetRecord().name);
            m_Phase = NEW_ITEM_NOTIFY_ENDED;
            break;
        default:
            break;
    }
    return hr;
}

// The order sets what covers what: the frame, then title, band and plate through the sprite, and
// the name last, on top of its plate.
HRESULT CTWork_NewItemNotify::Draw() {
    const WORD alpha = static_cast<WORD>(m_Alpha);
    HRESULT hr = m_Window.DrawFrame(static_cast<BYTE>(m_Alpha));
    if (SUCCEEDED(hr)) hr = m_Window.AddPicture(&m_Sprite, NOTICE_TITLE_AT, NOTICE_TITLE_SOURCE, alpha);
    if (SUCCEEDED(hr)) hr = m_Window.AddPicture(&m_Sprite, kBandAt, kBandSource, alpha);
    if (SUCCEEDED(hr)) hr = m_Window.AddPicture(&m_Sprite, kPlateAt, kPlateSource, alpha);
    if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (SUCCEEDED(hr)) hr = DrawTextField(&m_Name, m_Alpha);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : item notice draw : hr=0x%08x", hr);
    return S_OK;
}

}  // namespace GameMenu

HRESULT StartNewItemNotify(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                           BYTE* decision, const CItemData* item, LONG soundId) {
    if (!item) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : item notice without an item");
    using GameMenu::CTWork_NewItemNotify;
    const SChildTaskDesc desc{.what = u"item notice",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = GameMenu::NoticeMoveProc<CTWork_NewItemNotify>,
                              .draw = GameMenu::NoticeDrawProc<CTWork_NewItemNotify>};
    // The callback captures this function's parameters by reference, so it must run before
    // CreateChildTask returns. E_FAIL is turned into E_OUTOFMEMORY; other codes pass unchanged.
    const HRESULT hr = CreateChildTask<CTWork_NewItemNotify>(
        SRC_LOC, slot, desc, nullptr, [&](CTaskInfo* task, CTWork_NewItemNotify* work) {
            return work->Setup(task, decision, item, soundId);
        });
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}
