/*
 * Runs a two-answer question scene as a window task: a cut-in animation, panels that slide in, two
 * answer buttons and a back-log button. CreateInquiryTask builds the work through Setup; from then
 * on each Move runs one phase function, which also picks the next phase. The phases load the
 * picture in a thread job, play the intro, wait for a choice, then write the answer, fade, slide
 * out and end the task. Button notifications arrive through InrItemProc and move the phase on, so
 * the next Move carries out the choice. Picks are kept in the global save data and colour the
 * buttons when the question returns.
 */
#include "Game/AdvPart/Inquiry.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/WindowControl/WindowTaskDraw.h"
#include "Game/GameMain/GameObjects.h"
#include "Lib/app/Curve.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/Random.h"

using namespace GsUIF;

namespace AdvPart {

namespace {

constexpr WCHAR kArchive[] = u"gd.arc";
constexpr WCHAR kImageName[] = u"Inquiry.vyk";
constexpr WCHAR kCutInName[] = u"ツッコミカットイン.eso";
constexpr WCHAR kCutInComponent[] = u"出力";
constexpr DWORD kImageBoost = 1000;
// Ample for one batch: Draw queues at most ten trail points and one panel before it flushes, and a
// button queues two quads.
constexpr DWORD kSpriteQuads = 100;
constexpr DWORD kIntroWaitMs = 400;
constexpr DWORD kSlideInMs = 130;
constexpr DWORD kFadeMs = 300;
constexpr DWORD kSlideOutMs = 150;
// Held fast-forward multiplies the cut-in's time step, so a 16 ms frame advances the animation by
// 64 ms.
constexpr DWORD kFastFactor = 4;
constexpr DWORD kTrailPoints = 10;
// A point lives 100 ms, so at 16 ms a frame about six points are alive at once and the limit of
// ten is reached only at shorter frames.
constexpr DWORD kTrailLifetime = 100;
constexpr INT kTrailX = 799;
constexpr INT kTrailY = 575;
constexpr DWORD kIdleMs = 1000;
constexpr DWORD kFlashMs = 600;
constexpr DWORD kButtonFlags = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
// A fresh press of any one of these skips the running intro or outro; fast-forward is tested apart
// in TestSkip because there holding it is enough.
constexpr ULONGLONG kSkipActions =
    INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK | INPUT_DECIDE | INPUT_CANCEL | INPUT_MENU;
constexpr DWORD kBarWaiting = TRAY_BUTTONS_ALL;
constexpr DWORD kBarAfter = 3;

// Where the trails draw relative to their points.
constexpr INT kTrailOffsets[2][2] = {{-282, -279}, {-146, -241}};

// One row a button. The row's index is at once the item id, the index into m_Buttons and kStates,
// and the number that linkUp and linkDown refer to, so rows cannot be reordered alone.
struct SButtonLayout {
    INT x, y, width, height;
    INT answer;  // -1: the back log
    const SInquiryImage* base;
    DWORD baseFrames;
    DWORD basePeriod;
    const SInquiryImage* glow;
    DWORD linkUp, linkDown;
};

// Offsets are relative to the button's corner, the rest is the place in the picture. The glow
// starts 7 left and 9 above and is 204 x 50 against the button's 190 x 32, so it reaches past the
// edges.
constexpr SInquiryImage kAnswerBase[1] = {{0, 0, 232, 1, 190, 32}};
constexpr SInquiryImage kAnswerGlow = {-7, -9, 232, 100, 204, 50};
constexpr SInquiryImage kBackLogBase[2] = {{0, 0, 225, 206, 143, 121}, {0, 0, 369, 206, 143, 121}};
constexpr SInquiryImage kBackLogGlow = {-2, -3, 366, 328, 146, 128};

// Every state of a button shows the same picture, one entry a state (normal, focused, pressed).
constexpr SInquiryImage kStates[INQUIRY_BUTTONS][3] = {
    {{0, 0, 232, 34, 190, 32}, {0, 0, 232, 34, 190, 32}, {0, 0, 232, 34, 190, 32}},
    {{0, 0, 232, 67, 190, 32}, {0, 0, 232, 67, 190, 32}, {0, 0, 232, 67, 190, 32}},
    {{17, 31, 232, 151, 107, 30}, {17, 31, 232, 151, 107, 30}, {17, 31, 232, 151, 107, 30}},
};

// Up from answer 0 is the back-log button above it; down from answer 1 and sideways leave the
// scene for the bar.
const SButtonLayout kLayout[INQUIRY_BUTTONS] = {
    {489, 371, 190, 32, 0, kAnswerBase, 1, 0, &kAnswerGlow, 2, 1},
    {489, 408, 190, 32, 1, kAnswerBase, 1, 0, &kAnswerGlow, 0, UIF_LINK_NONE},
    {651, 242, 142, 100, -1, kBackLogBase, 2, 500, &kBackLogGlow, UIF_LINK_NONE, 0},
};

// Right and bottom are exclusive: a picture at 232, 1 of 190 x 32 gives 232, 1, 422, 33.
RECT InrRect(const SInquiryImage& image) {
    return {image.srcX, image.srcY, image.srcX + image.width, image.srcY + image.height};
}

int InrItemProc(CItem* item, DWORD message, void* parameter, void* user);

// Keeps the buttons and the bar link in step with the task. The item rule depends on the task's
// shown state, so each state or show message evaluates it again.
int InrMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    CTWork_AdvInquiry* work = nullptr;
    if (CastTaskWork(&work, task->GetWork()) != S_OK) return 0;
    if (msg == TASKMSG_STATE || msg == TASKMSG_SHOW) {
        work->ApplyItemRule();
    } else if (msg == TASKMSG_PARENT && arg == 0) {
        // The pointer is cleared after detaching, so Release does not detach the same window a
        // second time.
        if (IsTaskAlive(work->m_pBarTask)) SystemTrayDetachWindow(work->m_pBarTask, task);
        work->m_pBarTask = nullptr;
    }
    return 0;
}

// Setup reads this record to tint earlier picks, and PhaseHide writes it once the scene is over.
CInquirySaveData& InrMemory() {
    return g_GlobalSaveData.GetInquiry();
}

}  // namespace

// ----- trail and mark ---------------------------------------------------------------------

void CGsSpriteAfterimage::Setup(CVTexture* texture, const SInquiryImage& image, DWORD maxPoints, DWORD lifetime) {
    m_Points.clear();
    m_pTexture = texture;
    m_Image = image;
    m_MaxPoints = maxPoints;
    m_Lifetime = lifetime;
}

// A full trail gives up its oldest point for the new one. A limit of 0 has to return early,
// because the loop below would otherwise pop from an empty queue.
void CGsSpriteAfterimage::Add(INT x, INT y) {
    if (m_MaxPoints == 0) return;
    while (m_Points.size() >= m_MaxPoints)
        m_Points.pop_front();
    m_Points.push_back({x, y, 0, 1.0f});
}

// Fades each point linearly with age: with a lifetime of 100 ms, a point aged 25 ms has alpha
// 0.75. A lifetime of 0 avoids the division and drops every point.
void CGsSpriteAfterimage::Advance(DWORD ms) {
    for (SPoint& point : m_Points) {
        point.age += ms;
        point.alpha = m_Lifetime ? 1.0f - static_cast<float>(point.age) / m_Lifetime : 0.0f;
    }
    // This also removes the points whose alpha has just fallen to zero or below, so Queue does not
    // cast a negative value to WORD.
    while (!m_Points.empty() && m_Points.front().age >= m_Lifetime)
        m_Points.pop_front();
    // Points are added in order, so an older one always stands before a younger one.
}

// Only adds quads; the caller sets texture and blend mode before and draws after. The strongest
// opacity is 200 rather than 255, so a point with alpha 0.75 is queued at 150.
HRESULT CGsSpriteAfterimage::Queue(CGsSprite* sprite) const {
    const RECT source = InrRect(m_Image);
    for (const SPoint& point : m_Points) {
        const HRESULT hr = sprite->Add(point.x + m_Image.offsetX, point.y + m_Image.offsetY, &source,
                                       static_cast<WORD>(point.alpha * 200));
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Alternates between a pause of 1000 ms and a flash of 600 ms, with one timer for both. Time
// beyond either limit is dropped, since the timer restarts at 0.
void CCorrectAnswerMotion::Advance(DWORD ms) {
    m_Timer += ms;
    if (!m_Running) {
        if (m_Timer < kIdleMs) return;
        m_Timer = 0;
        m_Alpha = 0;
        m_OffsetX = m_OffsetY = 0;
        m_Running = true;
        // Picks one of three movements for the coming flash: 0 travels sideways, 1 stays in place,
        // 2 stands at a fixed offset of 16, -16.
        m_Kind = static_cast<DWORD>(rand() % 3);
        return;
    }
    if (m_Timer >= kFlashMs) {
        m_Timer = 0;
        m_Rotation = 0;
        m_Alpha = 0;
        m_OffsetX = m_OffsetY = 0;
        m_Scale = 1.0f;
        m_Running = false;
        return;
    }
    // Below 1 here, as the flash's end was handled above. At 300 ms t is 0.5 and the rotation 2.5.
    const float t = static_cast<float>(m_Timer) / kFlashMs;
    m_Rotation = 5 * t;
    m_Alpha = 255 - static_cast<DWORD>(255 * CosineEase(t));
    switch (m_Kind) {
        case 0:
            m_OffsetX = static_cast<INT>(185 * SineEase(t));
            m_OffsetY = 0;
            break;
        case 1:
            m_OffsetX = m_OffsetY = 0;
            break;
        default:
            m_OffsetX = 16;
            m_OffsetY = -16;
            break;
    }
}

// ----- the scene ----------------------------------------------------------------------------

const CTWork_AdvInquiry::PhaseFunc CTWork_AdvInquiry::kPhases[INQUIRY_PHASE_COUNT] = {
    &CTWork_AdvInquiry::PhaseNone,     &CTWork_AdvInquiry::PhaseLoad,      &CTWork_AdvInquiry::PhaseWaitImage,
    &CTWork_AdvInquiry::PhaseUpload,   &CTWork_AdvInquiry::PhaseCutIn,     &CTWork_AdvInquiry::PhaseShow,
    &CTWork_AdvInquiry::PhaseIntroWait, &CTWork_AdvInquiry::PhaseSlideIn,  &CTWork_AdvInquiry::PhaseCapture,
    &CTWork_AdvInquiry::PhaseReady,    &CTWork_AdvInquiry::PhaseNone,      &CTWork_AdvInquiry::PhaseDecided,
    &CTWork_AdvInquiry::PhaseFade,     &CTWork_AdvInquiry::PhaseOutroStart, &CTWork_AdvInquiry::PhaseSlideOut,
    &CTWork_AdvInquiry::PhaseHide,
};

// Builds the scene hidden and leaves the loading to the phases. The phase is set last, so a
// failure on the way leaves it at INQUIRY_PHASE_NONE, where Move loads nothing. The answer slot,
// bar task and surface stay the caller's and are used in later frames.
HRESULT CTWork_AdvInquiry::Setup(CTaskInfo* task, GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                                 DWORD* answer, INT value0, INT value1, INT question, INT correct,
                                 CTaskInfo* barTask, CSSurface* surface) {
    // Only the upper bound is checked: a negative value is accepted and means that no button
    // counts as the correct one.
    if (correct >= 2)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : question %d : correct answer %d", question, correct);
    if (!task || !control) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : question without a task");
    // Has to come before the members are assigned, since it detaches the old bar using the old
    // m_pTask and deletes the old item through the old control.
    Release();
    task->SetMoveFunc(RunWindowTaskMove<CTWork_AdvInquiry>, nullptr);
    task->SetDrawFunc(DrawWindowTaskWork<CTWork_AdvInquiry>, nullptr);
    task->SetMessageFunc(InrMessage);
    HideTask(task);
    m_pTask = task;
    m_pBarTask = barTask;
    m_pControl = control;
    m_pAnswer = answer;
    m_Values[0] = value0;
    m_Values[1] = value1;
    m_Question = question;
    m_Correct = correct;
    m_pSurface = surface;
    m_OffsetX = INQUIRY_HIDDEN_X;
    m_OffsetY = INQUIRY_HIDDEN_Y;
    m_Motion = CCorrectAnswerMotion();
    HRESULT hr = m_Sprite.Create(kSpriteQuads);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : question sprite : hr=0x%08x", hr);
    // The parent of all three buttons. It starts disabled, and ApplyItemRule switches it as a
    // whole.
    hr = CreatePlainItem(&m_pItem, control, parentItem, itemId, 0, 0, InrItemProc, this, UIF_ITEM_DISABLED);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : question item : hr=0x%08x", hr);
    for (DWORD i = 0; i < INQUIRY_BUTTONS; ++i) {
        const SButtonLayout& layout = kLayout[i];
        SUIFItemDesc desc{};
        desc.id = static_cast<WORD>(i);
        desc.flags = kButtonFlags;
        desc.x = layout.x;
        desc.y = layout.y;
        desc.width = layout.width;
        desc.height = layout.height;
        desc.linkUp = layout.linkUp;
        desc.linkDown = layout.linkDown;
        desc.linkLeft = desc.linkRight = UIF_LINK_NONE;
        SButton& button = m_Buttons[i];
        hr = control->CreateItem(&button.item, m_pItem, u"Button", &desc, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : question button %u : hr=0x%08x", i, hr);
        button.stateImages = kStates[i];
        button.baseImages = layout.base;
        button.glow = layout.glow;
        button.frameCount = layout.baseFrames;
        button.framePeriod = layout.basePeriod;
        button.alpha = 255;
        // A negative question number has no record, and the back-log button with its answer of -1
        // has none either, so both stay untinted.
        button.chosenBefore =
            question >= 0 && layout.answer >= 0 && InrMemory().Test(static_cast<DWORD>(question), layout.answer) ? 1 : 0;
        // The test for -1 matters: without it a question with correct == -1 would mark the
        // back-log button as correct.
        button.correct = layout.answer >= 0 && layout.answer == correct ? 1 : 0;
    }
    // Allowed but not yet active: the buttons stay disabled until PhaseReady adds INQUIRY_ACTIVE.
    m_Flags = INQUIRY_ALLOWED;
    ApplyItemRule();
    m_Phase = INQUIRY_PHASE_LOAD;
    return S_OK;
}

// Gives back what the scene holds and may be called again or on a half-built scene, since pointers
// and flags are reset on the way. The job goes first because it fills m_Image, which is released
// further down.
void CTWork_AdvInquiry::Release() {
    if (m_JobId != INQUIRY_NO_JOB) {
        g_ThreadWorker.Remove(m_JobId);
        g_ThreadWorker.Resume();
        m_JobId = INQUIRY_NO_JOB;
    }
    // The buttons were created under this item, so their pointers are dropped together with it.
    if (m_pControl && m_pItem) m_pControl->DeleteItem(m_pItem);
    m_pItem = nullptr;
    for (SButton& button : m_Buttons)
        button = SButton{};
    for (CGsSpriteAfterimage& trail : m_Trails)
        trail.Setup(nullptr, {}, 0, 0);
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    m_Image.Release();
    m_Sprite.Release();
    // Needs m_pTask, which names the window to take off the bar; a bar task that has ended is left
    // alone.
    if (m_pBarTask && m_pTask && IsTaskAlive(m_pBarTask)) SystemTrayDetachWindow(m_pBarTask, m_pTask);
    m_pBarTask = nullptr;
    if (m_CutInLoaded) {
        m_CutIn.ReleaseTextureList();
        m_CutIn.Stop();
        m_CutIn.Clear();
    }
    m_CutInLoaded = false;
    m_CutInPlaying = false;
    m_Flags = 0;
    m_Phase = INQUIRY_PHASE_NONE;
}

// The one place that enables the buttons. Three conditions must hold together: the task is alive
// and shown, the scene waits for a choice (INQUIRY_ACTIVE), and the owner permits input
// (INQUIRY_ALLOWED). Call it after changing any of them.
void CTWork_AdvInquiry::ApplyItemRule() {
    if (!m_pItem) return;
    const bool shown =
        m_pTask && (m_pTask->GetStateFlags() & (TASK_ALIVE | TASK_SHOWN)) == (TASK_ALIVE | TASK_SHOWN);
    m_pItem->Enable(shown && (m_Flags & INQUIRY_ACTIVE) && (m_Flags & INQUIRY_ALLOWED));
}

// Searches from the first button when going forward and from the last when going back, and returns
// null if none can take the focus.
GsUIF::CItem* CTWork_AdvInquiry::FindFocusButton(bool forward) const {
    for (DWORD k = 0; k < INQUIRY_BUTTONS; ++k) {
        CItem* item = m_Buttons[forward ? k : INQUIRY_BUTTONS - 1 - k].item;
        if (item && item->IsVisible() && !item->IsDisabled()) return item;
    }
    return nullptr;
}

// Tells whether the current animation is to be cut short. A skip sticks: the flag makes later
// calls return true as well, so one press during the intro wait also completes the slide-in.
// PhaseShow, PhaseReady and PhaseOutroStart clear it.
bool CTWork_AdvInquiry::TestSkip() {
    const STaskFrameInput& input = GetFrameInput();
    if (!g_SystemInf.IsInterfaceAnimation() || input.IsDown(INPUT_FAST_FORWARD) ||
        (m_Flags & INQUIRY_INTRO_SKIPPED) || input.IsPressed(kSkipActions)) {
        m_Flags |= INQUIRY_INTRO_SKIPPED;
        return true;
    }
    return false;
}

void CTWork_AdvInquiry::InrSetBarButtons(DWORD mask) {
    if (IsTaskAlive(m_pBarTask)) SystemTraySetWindowButtons(m_pBarTask, m_pTask, mask);
}

// Both trails get the same point; their different image offsets keep them apart on the screen.
// With the scene at rest the first one draws at 799 - 282 = 517, 575 - 279 = 296.
void CTWork_AdvInquiry::InrAddTrailPoints() {
    for (CGsSpriteAfterimage& trail : m_Trails)
        trail.Add(kTrailX + m_OffsetX, kTrailY + m_OffsetY);
}

// Runs the current phase first and the running animations after it, so a trail point added by a
// slide phase already ages by this frame's time. A failing phase returns before the animations
// advance.
HRESULT CTWork_AdvInquiry::Move(DWORD ms) {
    // An out-of-range phase falls back to the idle one instead of indexing past the table.
    const DWORD phase = m_Phase < INQUIRY_PHASE_COUNT ? m_Phase : INQUIRY_PHASE_NONE;
    const PhaseFunc run = kPhases[phase];
    const HRESULT hr = (this->*run)(ms);
    if (FAILED(hr)) return hr;
    m_Blink.Advance(ms);
    for (CGsSpriteAfterimage& trail : m_Trails)
        trail.Advance(ms);
    m_Motion.Advance(ms);
    for (SButton& button : m_Buttons) {
        // Frames change only while the button is neither focused nor pressed. The check for a
        // period of 0 keeps the loop below from running forever.
        if (button.state != 0 || button.frameCount <= 1 || button.framePeriod == 0) continue;
        button.frameTimer += ms;
        // A long frame can take several steps: 1200 ms at a period of 500 steps twice, which
        // brings two frames back to the first, and leaves 200 ms on the timer.
        while (button.frameTimer >= button.framePeriod) {
            button.frameTimer -= button.framePeriod;
            button.frame = (button.frame + 1) % button.frameCount;
        }
    }
    if (m_CutInPlaying) {
        const bool fast = GetFrameInput().IsDown(INPUT_FAST_FORWARD);
        if (m_CutIn.Update(static_cast<INT>(fast ? ms * kFastFactor : ms))) {
            m_CutIn.Stop();
            m_CutInPlaying = false;
        }
        CEsoCamera* camera = EsoCamera();
        camera->Update();
        camera->UpdateMove();
        camera->UpdateShake();
    }
    return S_OK;
}

HRESULT CTWork_AdvInquiry::PhaseNone(DWORD) {
    return S_OK;
}

// Posts the load and returns at once. The job id is kept so that PhaseWaitImage can poll it and
// Release can withdraw it; m_Image has to stay in place meanwhile.
HRESULT CTWork_AdvInquiry::PhaseLoad(DWORD) {
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, kArchive, kImageName);
    DWORD job = 0;
    if (SUCCEEDED(hr))
        hr = PostLoadVykImageJob(&m_Image, m_ImageSize, file.GetHandle(), 0, true, 0, 0, 0, kImageName, nullptr, 0,
                                 &job, kImageBoost);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", kImageName, kArchive, hr);
    m_JobId = job;
    m_Phase = INQUIRY_PHASE_WAIT_IMAGE;
    return S_OK;
}

HRESULT CTWork_AdvInquiry::PhaseWaitImage(DWORD) {
    const HRESULT job = QueryThreadJob(m_JobId);
    // Still running: the phase stays as it is and the next Move asks again.
    if (job == S_FALSE) return S_OK;
    // Cleared before the result is checked, so that Release does not remove a job that has
    // finished, even with an error.
    m_JobId = INQUIRY_NO_JOB;
    if (FAILED(job)) return LogHr(job, SRC_LOC, LOG_ERROR, u"error : %s not loaded : hr=0x%08x", kImageName, job);
    const HRESULT hr = g_Graphics.CreateTexture(&m_pTexture, m_Image.GetSize(), 1, 0, false, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s texture : hr=0x%08x", kImageName, hr);
    m_Phase = INQUIRY_PHASE_UPLOAD;
    return S_OK;
}

// Fills the texture one Move after its creation and only then hands it to the trails. They show
// the panels' pictures but with offsets of their own, relative to the trail points.
HRESULT CTWork_AdvInquiry::PhaseUpload(DWORD) {
    HRESULT hr = m_pTexture->SetSource(&m_Image);
    if (SUCCEEDED(hr)) hr = m_pTexture->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s upload : hr=0x%08x", kImageName, hr);
    for (DWORD i = 0; i < 2; ++i) {
        SInquiryImage image = INQUIRY_PANELS[i];
        image.offsetX = kTrailOffsets[i][0];
        image.offsetY = kTrailOffsets[i][1];
        m_Trails[i].Setup(m_pTexture, image, kTrailPoints, kTrailLifetime);
    }
    m_Phase = INQUIRY_PHASE_CUT_IN;
    return S_OK;
}

HRESULT CTWork_AdvInquiry::PhaseCutIn(DWORD) {
    HRESULT hr = m_CutIn.Init(false);
    if (SUCCEEDED(hr)) {
        // Set as soon as Init succeeds, not after Load, so that Release also cleans up when
        // loading or starting fails.
        m_CutInLoaded = true;
        EsoCamera()->Reset();
        SetEsoArchive(u"ef.arc", u"ef");
        hr = m_CutIn.Load(kCutInName, kCutInComponent);
    }
    if (SUCCEEDED(hr)) {
        m_CutIn.SetScale(1, 1, 1);
        if (CTest3DObject* root = m_CutIn.GetRootObject()) root->SetAlpha(1.0f);
        hr = m_CutIn.Start();
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s : \"%s\" : hr=0x%08x", kCutInName, kCutInComponent, hr);
    m_CutIn.SetViewRect(0, 204, 800, 192, 0.0f, 1.0f);
    // The view is 192 high and 192 x 3.125 = 600, so the vertical scale is applied together with
    // that rectangle.
    m_CutIn.SetScale(1, 3.125f, 1);
    // A step of 0 ms evaluates the first pose without letting time pass.
    m_CutIn.Update(0);
    m_CutInPlaying = true;
    m_Phase = INQUIRY_PHASE_SHOW;
    return S_OK;
}

// The task stays hidden until here, when picture and cut-in are ready, so no half-loaded scene is
// drawn.
HRESULT CTWork_AdvInquiry::PhaseShow(DWORD) {
    ShowTask(m_pTask);
    m_Flags &= ~INQUIRY_INTRO_SKIPPED;
    m_Timer = 0;
    m_OffsetX = INQUIRY_HIDDEN_X;
    m_OffsetY = INQUIRY_HIDDEN_Y;
    PlaySystemSe(SYSTEM_SE_ARRIVAL);
    m_Phase = INQUIRY_PHASE_INTRO_WAIT;
    return S_OK;
}

HRESULT CTWork_AdvInquiry::PhaseIntroWait(DWORD ms) {
    m_Timer += ms;
    if (TestSkip() || m_Timer >= kIntroWaitMs) {
        m_Timer = 0;
        m_Phase = INQUIRY_PHASE_SLIDE_IN;
    }
    return S_OK;
}

// Moves from the hidden offset to 0: at 65 of 130 ms the factor is 0.5 and half the offset is
// left. Clamping the timer makes the last step land exactly on 0, also after a skip or a long
// frame.
HRESULT CTWork_AdvInquiry::PhaseSlideIn(DWORD ms) {
    m_Timer += ms;
    if (TestSkip() || m_Timer >= kSlideInMs) m_Timer = kSlideInMs;
    const float f = 1.0f - static_cast<float>(m_Timer) / kSlideInMs;
    m_OffsetX = static_cast<INT>(INQUIRY_HIDDEN_X * f);
    m_OffsetY = static_cast<INT>(INQUIRY_HIDDEN_Y * f);
    InrAddTrailPoints();
    if (m_Timer >= kSlideInMs) m_Phase = INQUIRY_PHASE_CAPTURE;
    return S_OK;
}

HRESULT CTWork_AdvInquiry::PhaseCapture(DWORD) {
    TestSkip();
    // Without a surface the caller wants no thumbnail. A failed capture is only logged, so the
    // question goes on.
    if (m_pSurface) {
        const HRESULT hr = CaptureScreenForSave();
        if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"question : no capture : hr=0x%08x", hr);
    }
    m_Phase = INQUIRY_PHASE_READY;
    return S_OK;
}

// Opens the scene for input. The item is enabled before the first answer is given the focus, and
// the skip flag is cleared so that a skipped intro does not also skip the outro.
HRESULT CTWork_AdvInquiry::PhaseReady(DWORD) {
    if (m_pSurface) MakeSaveThumbnail(m_pSurface);
    m_Flags |= INQUIRY_ACTIVE;
    ApplyItemRule();
    m_OffsetX = m_OffsetY = 0;
    if (m_Buttons[0].item) m_Buttons[0].item->SetFocus(0);
    InrSetBarButtons(kBarWaiting);
    m_Flags &= ~INQUIRY_INTRO_SKIPPED;
    m_Phase = INQUIRY_PHASE_WAIT;
    Log(SRC_LOC, LOG_REPORT, u"question %d : buttons wait", m_Question);
    return S_OK;
}

// Carries out the choice noted by OnButtonNotify. The back log decides nothing: the scene returns
// to waiting with its buttons still active, and no answer is written.
HRESULT CTWork_AdvInquiry::PhaseDecided(DWORD) {
    if (m_Chosen == INQUIRY_BACK_LOG_BUTTON) {
        STaskResultMsg record{m_pTask, INQUIRY_MSG_BACK_LOG, m_DecidedByClick};
        // Set before the message goes out, so a parent that calls IsInquiryBusy while handling it
        // finds the scene waiting.
        m_Phase = INQUIRY_PHASE_WAIT;
        Log(SRC_LOC, LOG_REPORT, u"question : back log");
        // The record lives on this stack frame, so a receiver must not keep its address.
        m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&record));
        return S_OK;
    }
    // Disables the buttons at once, so no second choice can arrive during the outro.
    m_Flags &= ~INQUIRY_ACTIVE;
    ApplyItemRule();
    // The slot gets the value given for the button, not its index, and gets it before the outro
    // has played. A negative value is stored as its unsigned pattern: -1 reads back as 0xFFFFFFFF.
    if (m_pAnswer) *m_pAnswer = static_cast<DWORD>(m_Values[m_Chosen == 0 ? 0 : 1]);
    InrSetBarButtons(kBarAfter);
    m_Buttons[m_Chosen].state = 2;
    m_Timer = 0;
    if (m_CutInPlaying) m_CutIn.Stop();
    m_CutInPlaying = false;
    Log(SRC_LOC, LOG_REPORT, u"question %d : answer %u chosen by %s, value %d", m_Question, m_Chosen,
        m_DecidedByClick ? u"a click" : u"a key", m_Values[m_Chosen]);
    m_Phase = INQUIRY_PHASE_FADE;
    return S_OK;
}

// Fades out every button but the chosen one. At 150 of 300 ms the alpha is 255 - 127 = 128; the
// clamped timer ends it at exactly 0 and keeps the subtraction from going below.
HRESULT CTWork_AdvInquiry::PhaseFade(DWORD ms) {
    m_Timer += ms;
    if (TestSkip() || m_Timer >= kFadeMs) m_Timer = kFadeMs;
    for (DWORD i = 0; i < INQUIRY_BUTTONS; ++i) {
        if (i != m_Chosen) m_Buttons[i].alpha = static_cast<WORD>(255 - m_Timer * 255 / kFadeMs);
    }
    if (m_Timer >= kFadeMs) m_Phase = INQUIRY_PHASE_OUTRO_START;
    return S_OK;
}

HRESULT CTWork_AdvInquiry::PhaseOutroStart(DWORD) {
    // A press that cut the fade short does not count for the slide-out, which needs a skip of its
    // own.
    m_Flags &= ~INQUIRY_INTRO_SKIPPED;
    m_Timer = 0;
    m_OffsetX = m_OffsetY = 0;
    m_Phase = INQUIRY_PHASE_SLIDE_OUT;
    return S_OK;
}

// The slide-in reversed: the factor grows from 0 to 1, so at 75 of 150 ms the scene is halfway to
// its hidden offset.
HRESULT CTWork_AdvInquiry::PhaseSlideOut(DWORD ms) {
    m_Timer += ms;
    if (TestSkip() || m_Timer >= kSlideOutMs) m_Timer = kSlideOutMs;
    const float f = static_cast<float>(m_Timer) / kSlideOutMs;
    m_OffsetX = static_cast<INT>(INQUIRY_HIDDEN_X * f);
    m_OffsetY = static_cast<INT>(INQUIRY_HIDDEN_Y * f);
    InrAddTrailPoints();
    if (m_Timer >= kSlideOutMs) m_Phase = INQUIRY_PHASE_HIDE;
    return S_OK;
}

HRESULT CTWork_AdvInquiry::PhaseHide(DWORD) {
    TestSkip();
    m_Flags |= INQUIRY_HIDDEN;
    m_OffsetX = INQUIRY_HIDDEN_X;
    m_OffsetY = INQUIRY_HIDDEN_Y;
    m_Phase = INQUIRY_PHASE_NONE;
    EndTaskKeepSlot(m_pTask);
    // Stores which button was picked, 0 or 1, and not the script's value, because Setup looks the
    // record up by button. Questions with a negative number are not remembered.
    if (m_Question >= 0) InrMemory().Set(static_cast<DWORD>(m_Question), m_Chosen == 0 ? 0 : 1);
    return S_OK;
}

// Draws in two passes, bodies and marks first and glows second, so that a glow lies over
// neighbouring buttons too. Each blend mode or filter gets its own Draw, as queued quads share one
// state.
HRESULT CTWork_AdvInquiry::InrDrawButtons() {
    HRESULT hr = S_OK;
    for (SButton& button : m_Buttons) {
        if (!button.item) continue;
        const INT x = button.item->GetAbsoluteX() + m_OffsetX;
        const INT y = button.item->GetAbsoluteY() + m_OffsetY;
        const SInquiryImage& base = button.baseImages[button.frame < button.frameCount ? button.frame : 0];
        const RECT baseSource = InrRect(base);
        m_Sprite.SetTexture(m_pTexture);
        m_Sprite.SetBlendMode(0);
        m_Sprite.Add(x + base.offsetX, y + base.offsetY, &baseSource, button.alpha);
        const SInquiryImage& face = button.stateImages[button.state < 3 ? button.state : 0];
        const RECT faceSource = InrRect(face);
        m_Sprite.AddTransformed(x + face.offsetX, y + face.offsetY, &faceSource, 0, 0, 1, 1, 0,
                                button.chosenBefore ? INQUIRY_CHOSEN_COLOUR : 0xFFFFFF, button.alpha);
        hr = m_Sprite.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) return hr;
        // The mark appears only on the correct answer, and only if the player picked it in an
        // earlier run of the question.
        if (!button.correct || !button.chosenBefore) continue;
        g_Graphics.SetDefaultFilter(0);
        const RECT markSource = InrRect(INQUIRY_MARK);
        m_Sprite.SetTexture(m_pTexture);
        m_Sprite.SetBlendMode(1);
        // The mark follows the button's fade as well as its own: a button alpha of 128 and a
        // motion alpha of 100 give 128 x 100 / 255 = 50.
        m_Sprite.AddTransformed(
            x + m_Motion.m_OffsetX + static_cast<INT>(INQUIRY_MARK_PIVOT_X),
            y + m_Motion.m_OffsetY + INQUIRY_MARK.offsetY + static_cast<INT>(INQUIRY_MARK_PIVOT_Y),
            &markSource, INQUIRY_MARK_PIVOT_X, INQUIRY_MARK_PIVOT_Y, m_Motion.m_Scale, m_Motion.m_Scale,
            m_Motion.m_Rotation, 0xFFFFFF, static_cast<WORD>(button.alpha * m_Motion.m_Alpha / 255));
        hr = m_Sprite.Draw(&g_Graphics, nullptr);
        // Restored before the result is checked, so a failed draw does not leave the mark's filter
        // set for later sprites.
        g_Graphics.SetPointFilter(0);
        if (FAILED(hr)) return hr;
    }
    for (SButton& button : m_Buttons) {
        if (!button.item || (button.state != 1 && button.state != 2)) continue;
        const INT x = button.item->GetAbsoluteX() + m_OffsetX + button.glow->offsetX;
        const INT y = button.item->GetAbsoluteY() + m_OffsetY + button.glow->offsetY;
        const RECT source = InrRect(*button.glow);
        m_Sprite.SetTexture(m_pTexture);
        m_Sprite.SetBlendMode(1);
        // A focused button pulses from 127 upwards, a blink value of 200 giving 127 + 100 = 227; a
        // pressed or chosen one glows steadily at 255.
        m_Sprite.Add(x, y, &source, button.state == 1 ? static_cast<WORD>(127 + m_Blink.GetValue() / 2) : 255);
        hr = m_Sprite.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Draws back to front: the cut-in, then each panel on top of its own trail, then the buttons.
HRESULT CTWork_AdvInquiry::Draw() {
    if (m_CutInPlaying) {
        g_Graphics.ResetViewport();
        g_Graphics.SetDefaultTransforms();
        g_Graphics.ApplyDefaultStates();
        g_Graphics.EnableMultiSampleAntiAlias(true);
        const HRESULT hr = m_CutIn.Draw();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : question cut-in : hr=0x%08x", hr);
        // The sprites draw texel for texel: none of the animation's states may stay.
        g_Graphics.DisableMultiSampleAntiAlias();
        g_Graphics.ResetViewport();
        g_Graphics.SetDefaultTransforms();
        g_Graphics.ApplyDefaultStates();
    }
    // The cut-in can do without the picture, but everything below samples it.
    if (!m_pTexture) return S_OK;
    for (DWORD i = 0; i < 2; ++i) {
        const SInquiryImage& panel = INQUIRY_PANELS[i];
        const RECT source = InrRect(panel);
        m_Sprite.SetTexture(m_pTexture);
        m_Sprite.SetBlendMode(0);
        HRESULT hr = m_Trails[i].Queue(&m_Sprite);
        if (SUCCEEDED(hr)) hr = m_Sprite.Add(panel.offsetX + m_OffsetX, panel.offsetY + m_OffsetY, &source, 255);
        if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : question panel %u : hr=0x%08x", i, hr);
    }
    const HRESULT hr = InrDrawButtons();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : question buttons : hr=0x%08x", hr);
    return S_OK;
}

// Turns a button's notifications into its picture state: 0 normal, 1 focused, 2 pressed or chosen.
// Each change but the loss of focus also sets the shared blink to the same phase, so the pulse
// starts alike every time.
int CTWork_AdvInquiry::OnButtonNotify(DWORD id, DWORD code) {
    if (id >= INQUIRY_BUTTONS) return 0;
    SButton& button = m_Buttons[id];
    switch (code) {
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
            button.state = 1;
            button.frame = 0;
            button.frameTimer = 0;
            m_Blink.SetPhase(0.5f);
            PlaySystemSe(SYSTEM_SE_FOCUS);
            return 0;
        case UIF_NOTIFY_PRESSED:
            button.state = 2;
            m_Blink.SetPhase(0.5f);
            return 0;
        case UIF_NOTIFY_LEFT_PRESSED:
            button.state = 1;
            m_Blink.SetPhase(0.5f);
            return 0;
        case UIF_NOTIFY_FOCUS_LOST:
            button.state = 0;
            return 0;
        case UIF_NOTIFY_CLICKED:
        case UIF_NOTIFY_DECIDE:
            m_Chosen = id;
            m_Blink.SetPhase(0.5f);
            m_DecidedByClick = code == UIF_NOTIFY_CLICKED ? 1 : 0;
            button.state = 2;
            // Only notes the decision; PhaseDecided acts on it in the next Move. From here on
            // IsInquiryBusy reports true.
            m_Phase = INQUIRY_PHASE_DECIDED;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            return 0;
        // Cancelling leaves the question open: it plays the sound, and it is the one case that
        // returns 1.
        case UIF_NOTIFY_CANCEL:
            PlaySystemSe(SYSTEM_SE_CANCEL);
            return 1;
        default:
            return 0;
    }
}

namespace {

// The user pointer is the work that Setup passed in. Notifications go on to it by the sender's id,
// which is the button's row in kLayout; for other messages the helper's result is returned.
int InrItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_AdvInquiry*>(user);
    if (!work) return DefaultItemProc(item, message, parameter, user);
    int result = 0;
    const SUIFNotify* notify = TakeButtonNotify(work->m_pTask, item, message, parameter, user, &result);
    if (!notify) return result;
    return work->OnButtonNotify(notify->sender->GetDesc().id, notify->code);
}

}  // namespace

// Creates the task with its work and puts the window on the bar only after Setup has succeeded.
// The answer slot must stay valid until the choice is made, since PhaseDecided writes through it
// frames later.
HRESULT CreateInquiryTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                          DWORD* answer, INT value0, INT value1, INT question, INT correct, CTaskInfo* barTask,
                          CSSurface* surface) {
    if (!answer) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : question %d without an answer slot", question);
    const SChildTaskDesc desc{.what = u"question scene",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority};
    bool prepared = false;
    SChildTask<CTWork_AdvInquiry> child;
    const HRESULT hr = CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo* task, CTWork_AdvInquiry* work) {
        prepared = true;
        return work->Setup(task, &g_UIControl, nullptr, INQUIRY_ITEM_ID, answer, value0, value1, question, correct,
                           barTask, surface);
    });
    // The flag tells whether Setup was reached: if so its own error is returned, otherwise
    // creation failed earlier and the caller gets E_OUTOFMEMORY.
    if (FAILED(hr)) return prepared ? hr : E_OUTOFMEMORY;
    SystemTrayAttachWindowOrLog(barTask, child.task, u"question scene");
    return S_OK;
}

// True in every phase but the waiting one, thus during loading, intro and outro and also once the
// scene is done. A null task or one with other work counts as not busy.
bool IsInquiryBusy(CTaskInfo* task) {
    CTWork_AdvInquiry* work = nullptr;
    if (!task || CastTaskWork(&work, task->GetWork()) != S_OK) return false;
    return work->m_Phase != INQUIRY_PHASE_WAIT;
}

// Lets the owner block the buttons without touching the scene's progress. The flag is remembered:
// allowing them during the intro enables nothing until PhaseReady. S_FALSE means there was no task
// to change.
HRESULT SetInquiryButtonsAllowed(CTaskInfo* task, bool on) {
    if (!task) return S_FALSE;
    CTWork_AdvInquiry* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    // S_FALSE is reserved for a null task, so a task without work is reported as an error of its
    // own.
    if (hr != S_OK) return hr == S_FALSE ? E_TASK_NO_WORK : hr;
    work->m_Flags = on ? (work->m_Flags | INQUIRY_ALLOWED) : (work->m_Flags & ~INQUIRY_ALLOWED);
    work->ApplyItemRule();
    return S_OK;
}

GsUIF::CItem* FindInquiryFocusButton(CTaskInfo* task, bool forward) {
    if (!task) return nullptr;
    CTWork_AdvInquiry* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work->FindFocusButton(forward);
}

}  // namespace AdvPart
