/*
 * Runs the skill notice as a phase machine: a preparation that waits for the status window's
 * images, a fade-in, a loop over the skills, and a fade-out. The front of m_List is the skill on
 * screen, and it is erased only after its button has slid out, so an empty list ends the loop.
 * m_Timer serves the fades and the slides in turn and is reset before each. Draw combines the
 * notice's alpha with the button's own, which lets a button fade away with the window when the
 * notice is closed early.
 */
#include "Game/GameMenu/NewSkillNotify.h"

#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Game/datachar/CharData.h"

namespace GameMenu {

const WCHAR* const NEW_SKILL_TEXT_FILE = u"AppGetText.vyk";

namespace {

constexpr RECT kTitleSource{112, 1, 112 + 330, 1 + 40};
// Source and paste position must agree: the member's line is pasted into the notice picture at (0,
// 204) and drawn from that same spot.
constexpr RECT kMemberSource{0, 204, 512, 204 + 40};
constexpr POINT kMemberAt{139, 261};
constexpr POINT kMemberPaste{0, 204};
constexpr UINT kGlyphTexture = 512;
constexpr UINT kSpriteQuads = 100;

}  // namespace

CTWork_NewSkillNotify::~CTWork_NewSkillNotify() {
    // The image resource belongs to the caller and must outlive this work; its pages are released
    // only if this notice made them.
    if (m_pImages && m_PagesMade) m_pImages->ReleasePages();
    m_Glyphs.ReleaseTextures();
    m_Window.Release();
}

HRESULT CTWork_NewSkillNotify::Setup(CTaskInfo* task, BYTE* decision, StatusWindow::CStatusWindowResource* images,
                                     const CNewSkillList* list) {
    if (!task || !images || !list) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill notice set-up");
    HideTask(task);
    m_Task = task;
    m_pImages = images;
    m_Decision = decision;
    m_DecisionWork = decision ? *decision : 0;
    // Copying the vector can throw; the exception is turned into an HRESULT here, the way Setup
    // reports its other failures.
    try {
        m_List = *list;
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : skill notice list");
    } catch (...) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill notice list");
    }
    const HRESULT hr = m_Sprite.Create(kSpriteQuads);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill notice sprite : hr=0x%08x", hr);
    m_Alpha = 0;
    m_Phase = NEW_SKILL_NOTIFY_TEXT;
    return S_OK;
}

// Every member's line is pasted at the same place, so a new one takes over the area of the last.
// The member's display name selects the picture.
HRESULT CTWork_NewSkillNotify::LoadMemberText(const SNewSkillEntry& entry) {
    if (!entry.member || !entry.skill)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill notice entry without a member or skill");
    return m_Window.Paste(NEW_SKILL_TEXT_FILE, entry.member->GetDisplayName2(), kMemberPaste.x, kMemberPaste.y);
}

// Sets the next phase itself. With two skills, the first call takes the first, the second call
// takes the other after the slide-out has erased its predecessor, and the third finds the list
// empty and goes to the close phase. The entry is a reference into m_List, so the list must not
// change in here.
HRESULT CTWork_NewSkillNotify::NextSkill() {
    if (m_List.empty()) {
        m_Phase = NEW_SKILL_NOTIFY_CLOSE;
        return S_OK;
    }
    const SNewSkillEntry& entry = m_List.front();
    HRESULT hr = LoadMemberText(entry);
    if (FAILED(hr)) return hr;
    m_MemberTextLoaded = true;
    m_Button.skill = entry.skill;
    const WCHAR* kind = SkillKindLabel(entry.skill->current.category);
    hr = m_Texts[0].SetText(entry.skill->current.name, 16, 0, 0, StatusWindow::STATUS_TEXT_ALIGNMENT);
    // A category without a label gives an empty second line instead of a null string.
    if (SUCCEEDED(hr)) hr = m_Texts[1].SetText(kind ? kind : u"", 14, 0, 0, StatusWindow::STATUS_TEXT_ALIGNMENT);
    if (FAILED(hr)) return hr;
    Log(SRC_LOC, LOG_REPORT, u"skill notice : \"%s\" of \"%s\"", entry.skill->current.name,
        entry.member->GetDisplayName2());
    m_Phase = NEW_SKILL_NOTIFY_BUTTON;
    return S_OK;
}

// The timer is capped at the slide's length, so the last step lands exactly on the end point.
// Sliding in, 65 of 130 ms gives t = 0.5 and x = 382 - 100 * 0.5 = 332, with y staying at 309.
bool CTWork_NewSkillNotify::InrSlide(DWORD frameTime, POINT from, POINT to, WORD alphaFrom, WORD alphaTo) {
    m_Timer = std::min(m_Timer + frameTime, NOTICE_FADE_MS);
    const float t = static_cast<float>(m_Timer) / NOTICE_FADE_MS;
    m_Button.x = static_cast<INT>(from.x + (to.x - from.x) * t);
    m_Button.y = static_cast<INT>(from.y + (to.y - from.y) * t);
    m_ButtonAlpha = static_cast<WORD>(LerpWord(alphaFrom, alphaTo, t));
    return m_Timer >= NOTICE_FADE_MS;
}

HRESULT CTWork_NewSkillNotify::Move(DWORD frameTime) {
    HRESULT hr = S_OK;
    switch (m_Phase) {
        case NEW_SKILL_NOTIFY_TEXT: {
            hr = m_Glyphs.Create(&g_Graphics, 1, &kGlyphTexture);
            for (StatusWindow::CStatusText& text : m_Texts)
                if (SUCCEEDED(hr)) hr = text.Init(&m_Glyphs);
            m_Phase = NEW_SKILL_NOTIFY_IMAGES;
            break;
        }
        case NEW_SKILL_NOTIFY_IMAGES:
            hr = m_pImages->PollLoad();
            // 1 is a success code too, so it has to be tested before SUCCEEDED; the phase stays
            // and the next move polls again.
            if (hr == 1) return S_OK;  // still loading
            if (SUCCEEDED(hr)) hr = m_pImages->CreatePages();
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill notice images : hr=0x%08x", hr);
            // Set only after CreatePages succeeded, since the destructor releases the pages by
            // this flag.
            m_PagesMade = true;
            m_Phase = NEW_SKILL_NOTIFY_WINDOW;
            break;
        case NEW_SKILL_NOTIFY_WINDOW:
            hr = m_Window.Load();
            // Has to follow CreatePages, because the button takes its texture from page 0.
            m_Button = {m_pImages->GetPageTexture(0), &m_Sprite, nullptr, &m_Texts[0], &m_Texts[1], 0, 0, 0xFFFFFF, 0};
            m_ButtonAlpha = 0;
            m_Phase = NEW_SKILL_NOTIFY_SHOW;
            break;
        case NEW_SKILL_NOTIFY_SHOW:
            ShowTask(m_Task);
            m_Alpha = 0;
            m_Timer = 0;
            PlaySystemSe(SYSTEM_SE_NOTICE);
            m_Phase = NEW_SKILL_NOTIFY_FADE_IN;
            break;
        case NEW_SKILL_NOTIFY_FADE_IN:
            if (StepNoticeFade(&m_Timer, &m_Alpha, frameTime, true)) m_Phase = NEW_SKILL_NOTIFY_NEXT;
            break;
        case NEW_SKILL_NOTIFY_NEXT:
            hr = NextSkill();
            break;
        // The last slide ended with the button at alpha 0, so a new skill isn't seen at the old
        // place before it is moved to the start point here.
        case NEW_SKILL_NOTIFY_BUTTON:
            m_Button.x = NEW_SKILL_BUTTON_IN.x;
            m_Button.y = NEW_SKILL_BUTTON_IN.y;
            m_ButtonAlpha = 0;
            m_Timer = 0;
            m_Phase = NEW_SKILL_NOTIFY_SLIDE_IN;
            break;
        case NEW_SKILL_NOTIFY_SLIDE_IN:
            if (InrSlide(frameTime, NEW_SKILL_BUTTON_IN, NEW_SKILL_BUTTON_REST, 0, 255)) m_Phase = NEW_SKILL_NOTIFY_WAIT;
            break;
        case NEW_SKILL_NOTIFY_WAIT: {
            if (IsModalTaskRunning()) break;
            const STaskFrameInput& input = GetFrameInput();
            // The closing keys are tested first, so a left and a right click in the same frame
            // close the notice.
            if (input.IsPressed(NEW_SKILL_CLOSE_KEYS)) {
                m_DecisionWork = input.IsPressed(NEW_SKILL_RIGHT_CLICK) ? 1 : 0;
                PlaySystemSe(SYSTEM_SE_CANCEL);
                m_Phase = NEW_SKILL_NOTIFY_CLOSE;
            } else if (input.IsPressed(NEW_SKILL_NEXT_KEYS)) {
                PlaySystemSe(SYSTEM_SE_DECIDE);
                // Each decision overwrites the one before, so the caller gets the last.
                m_DecisionWork = input.IsPressed(NEW_SKILL_MOUSE) ? 1 : 0;
                m_Phase = NEW_SKILL_NOTIFY_LEAVE;
            }
            break;
        }
        case NEW_SKILL_NOTIFY_LEAVE:
            // The slide-in left the timer at its end; without this the slide-out would finish on
            // its first step.
            m_Timer = 0;
            m_Phase = NEW_SKILL_NOTIFY_SLIDE_OUT;
            break;
        case NEW_SKILL_NOTIFY_SLIDE_OUT:
            if (!InrSlide(frameTime, NEW_SKILL_BUTTON_REST, NEW_SKILL_BUTTON_OUT, 255, 0)) break;
            if (!m_List.empty()) m_List.erase(m_List.begin());
            // Without a skill Draw leaves the button out, until NextSkill sets another.
            m_Button.skill = nullptr;
            m_Phase = NEW_SKILL_NOTIFY_NEXT;
            break;
        case NEW_SKILL_NOTIFY_CLOSE:
            m_Alpha = 255;
            m_Timer = 0;
            m_Phase = NEW_SKILL_NOTIFY_FADE_OUT;
            break;
        case NEW_SKILL_NOTIFY_FADE_OUT:
            if (!StepNoticeFade(&m_Timer, &m_Alpha, frameTime, false)) break;
            // The list and the decision are still read below, so the work must survive this call.
            EndTaskKeepSlot(m_Task);
            if (m_Decision) *m_Decision = m_DecisionWork;
            Log(SRC_LOC, LOG_REPORT, u"skill notice : closed, %u not shown", static_cast<DWORD>(m_List.size()));
            m_Phase = NEW_SKILL_NOTIFY_ENDED;
            break;
        default:
            break;
    }
    return hr;
}

HRESULT CTWork_NewSkillNotify::Draw() {
    const WORD alpha = static_cast<WORD>(m_Alpha);
    HRESULT hr = m_Window.DrawFrame(static_cast<BYTE>(m_Alpha));
    if (SUCCEEDED(hr)) hr = m_Window.AddPicture(&m_Sprite, NOTICE_TITLE_AT, kTitleSource, alpha);
    // Left out until the first member's line has been pasted into the picture.
    if (SUCCEEDED(hr) && m_MemberTextLoaded) hr = m_Window.AddPicture(&m_Sprite, kMemberAt, kMemberSource, alpha);
    // The button holds a pointer to this same sprite, so the notice's pictures are drawn before
    // the button uses it.
    if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill notice draw : hr=0x%08x", hr);
    if (!m_Button.skill) return S_OK;
    // Works on a copy, so m_Button stays as the phases set it. The alphas multiply: 128 and 128
    // give 16384 / 255 = 64, and a notice at 255 leaves the button's alpha unchanged.
    SSkillEntry entry = m_Button;
    entry.alpha = static_cast<WORD>(m_ButtonAlpha * m_Alpha / 255);
    return DrawSkillEntry(entry, 0, 0, false, 0, true);
}

}  // namespace GameMenu

HRESULT StartNewSkillNotify(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                            BYTE* decision, StatusWindow::CStatusWindowResource* images,
                            const GameMenu::CNewSkillList* list) {
    if (!images || !list)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill notice without images or list");
    using GameMenu::CTWork_NewSkillNotify;
    const SChildTaskDesc desc{.what = u"skill notice",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = GameMenu::NoticeMoveProc<CTWork_NewSkillNotify>,
                              .draw = GameMenu::NoticeDrawProc<CTWork_NewSkillNotify>};
    // Setup copies the list while this call runs, so the caller's list may go afterwards, but the
    // images must stay.
    const HRESULT hr = CreateChildTask<CTWork_NewSkillNotify>(
        SRC_LOC, slot, desc, nullptr,
        [&](CTaskInfo* task, CTWork_NewSkillNotify* work) { return work->Setup(task, decision, images, list); });
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}
