/*
 * Fades, lays out and draws dialogs, and runs their tasks from opening to end. RunPhase moves a
 * work one phase at a time; the virtual steps it calls drive the fade, take and give back the
 * input level, and leave the waiting to the derived dialog, which ends its wait with BeginClose.
 * The fade's alpha and vertical scale are the shared state: the phases change them, and DrawBody
 * applies them to the frames, the text and the check box. The wrapper functions at the end sit one
 * task above: a first move opens the dialog, then a watching move function takes over until the
 * dialog's task is no longer alive.
 */
#include "Common/WindowControl/DialogWork.h"

#include <algorithm>
#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputPlus.h"

namespace {

// Asked again on each fade step, so pressing fast-forward in the middle of a fade ends it on that
// step.
bool InrNoAnimation() {
    return !g_SystemInf.IsInterfaceAnimation() || GetFrameInput().IsDown(INPUT_FAST_FORWARD);
}

}  // namespace

void SDialogFade::Begin() {
    timer = 0;
    alpha = 0;
}

// Both directions count the timer upwards and only the results are mirrored. With a duration of
// 200 and the timer at 50, opening gives alpha 63 and scaleY 0.5 * 0.3 + 0.7 = 0.85, while closing
// gives alpha 192 and about 0.96. The duration must not be 0, because the timer is divided by it.
bool SDialogFade::Step(DWORD ms, DWORD duration, bool closing) {
    timer += ms;
    const bool done = timer >= duration || InrNoAnimation();
    // A long frame can overshoot the duration. Without this the alpha would wrap in its byte, and
    // the closing scale would take the root of a negative number.
    if (done) timer = duration;
    const DWORD opened = timer * 255 / duration;
    alpha = static_cast<BYTE>(closing ? 255 - opened : opened);
    const double t = static_cast<double>(timer) / duration;
    scaleX = 1.0f;
    scaleY = static_cast<float>(std::sqrt(closing ? 1.0 - t : t) * 0.3 + 0.7);
    return done;
}

// Sets the open end exactly, whatever rounding the last step left in the scale.
void SDialogFade::Full() {
    scaleX = scaleY = 1.0f;
    alpha = 255;
}

HRESULT InitDialogTextField(CTextField* field, CTextFieldCharTextureBuffer* buffer, GsUIF::CControl* control,
                            INT itemId) {
    HRESULT hr = field->Init(&g_Graphics, control, nullptr, itemId);
    if (SUCCEEDED(hr)) hr = buffer->Register(field);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"dialog: a text field could not be set up");
    return S_OK;
}

// A null source counts as side 0, so it is refused like a box that is too large. The checks come
// before the first assignment, so a refused call leaves the earlier image in place.
HRESULT SDialogCheckImage::Set(CVTexture* source, INT offsetX, INT offsetY, INT boxWidth, INT boxHeight,
                               const POINT* positions) {
    const INT side = source ? static_cast<INT>(source->GetSize()) : 0;
    if (boxWidth <= 0 || boxHeight <= 0 || boxWidth > side || boxHeight > side)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                     u"dialog: a check box of %d x %d does not fit its picture of side %d", boxWidth,
                     boxHeight, side);
    texture = source;
    x = offsetX;
    y = offsetY;
    width = boxWidth;
    height = boxHeight;
    // The positions are copied, so the caller's array need not outlive the call.
    for (DWORD i = 0; i < DIALOG_CHECK_PICTURES; ++i)
        pictures[i] = positions ? positions[i] : POINT{};
    return S_OK;
}

HRESULT SDialogCheckImage::Draw(const GsUIF::CItem* item, bool ticked, DWORD state, BYTE alpha) const {
    if (!texture || !item) return S_OK;
    // The first four pictures are the unticked box and the next four the ticked one, each in the
    // order of the item states: ticked and pressed is 4 + 2 = 6. A state above 3 falls back to the
    // disabled picture.
    const POINT& at = pictures[(ticked ? 4 : 0) + std::min<DWORD>(state, 3)];
    const RECT source{at.x + x, at.y + y, at.x + x + width, at.y + y + height};
    const HRESULT hr = DrawTexture(&g_Graphics, nullptr, item->GetAbsoluteX(), item->GetAbsoluteY(), texture,
                                   &source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, alpha, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"dialog: the check box could not be drawn");
    return S_OK;
}

HRESULT DrawDialogWindow(CPolyWindow (&frames)[2], INT left, INT top, INT width, INT height,
                         const SDialogFade& fade) {
    // Only the first frame follows the player's window opacity: at fade alpha 128 and opacity 200
    // it is drawn at 128 * 200 / 255 = 100, the second at 128.
    const BYTE opacity[2] = {static_cast<BYTE>(fade.alpha * g_SystemInf.GetWindowOpacity() / 255),
                             fade.alpha};
    g_Graphics.SetDefaultFilter(0);
    HRESULT hr = S_OK;
    for (DWORD i = 0; SUCCEEDED(hr) && i < 2; ++i) {
        CPolyWindow& frame = frames[i];
        frame.SetSize(width, height);
        // The position is the window's centre and the offset below is the same half size, so the
        // fade scales about the centre. Both halves are rounded down alike, which keeps an odd
        // size from shifting the corner.
        frame.SetPosition(left + width / 2, top + height / 2);
        frame.SetOffsetXY(static_cast<float>(width / 2), static_cast<float>(height / 2));
        frame.SetScaleXY(fade.scaleX, fade.scaleY);
        frame.SetOpacity(opacity[i]);
        hr = frame.Draw(&g_Graphics, nullptr);
    }
    // The loop stops on a failure instead of returning, so point sampling is set again for later
    // drawing in that case too.
    g_Graphics.SetPointFilter(0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"dialog: its window frame could not be drawn");
    return S_OK;
}

STextFieldStyle DialogTextStyle(const WCHAR* text, COLORREF colour, COLORREF shadowColour, BYTE shadowAlpha,
                                DWORD placement) {
    STextFieldStyle style{};
    // Only the pointer is stored: the text must live as long as the style is used.
    style.text = text;
    style.fontId = 0;
    style.size = 22;
    style.weight = 0;
    style.charStyle.colour = colour;
    style.charStyle.flags = g_SystemInf.IsTextDecoration() ? TEXT_CHAR_SHADOW : 0;
    style.charStyle.quality = static_cast<BYTE>(g_SystemInf.GetTextQuality());
    style.charStyle.shadowX = style.charStyle.shadowY = 1;
    style.charStyle.shadowColour = shadowColour;
    style.charStyle.shadowAlpha = shadowAlpha;
    style.placement = placement;
    return style;
}

void SetDialogFrameLimits(SPolyWindowDesc* desc, CVTexture* texture) {
    // Static because the description keeps a pointer to it after this function returns.
    static const POINT kNoStatusOffsets[8] = {};
    desc->statusOffsets = kNoStatusOffsets;
    desc->statusCount = 8;
    desc->minWidth = desc->minHeight = 0;
    desc->maxWidth = 1600;
    desc->maxHeight = 1200;
    desc->texture = texture;
}

UINT DialogScreenWidth() {
    return g_Graphics.m_PresentParams.BackBufferWidth;
}

UINT DialogScreenHeight() {
    return g_Graphics.m_PresentParams.BackBufferHeight;
}

// The base work.

CWindowPhaseWork::~CWindowPhaseWork() {
    // CDialogWork's destructor runs first and nulls m_pRoot, so the item is not deleted twice.
    if (m_pRoot) g_UIControl.DeleteItem(m_pRoot);
}

HRESULT CWindowPhaseWork::Move(DWORD ms) {
    return RunPhase(ms);
}

// Handles one phase per call, so a phase set here or by BeginClose takes effect on the next call.
// In DIALOG_PHASE_NONE, before set-up and after the end, nothing happens.
HRESULT CWindowPhaseWork::RunPhase(DWORD ms) {
    switch (m_Phase) {
        case DIALOG_PHASE_OPEN: {
            ShowTask(m_pTask);
            if (m_pRoot) m_pRoot->Enable(false);
            const HRESULT hr = OpenWindow();
            // Set even when OpenWindow failed, so the opening is not repeated; the failure is
            // still returned.
            m_Phase = DIALOG_PHASE_FADE_IN;
            return hr;
        }
        case DIALOG_PHASE_FADE_IN:
            if (StepOpening(ms)) m_Phase = DIALOG_PHASE_OPENED;
            return S_OK;
        case DIALOG_PHASE_OPENED:
            if (m_pRoot) m_pRoot->Enable(true);
            WindowOpened();
            m_Phase = DIALOG_PHASE_WAIT;
            return S_OK;
        case DIALOG_PHASE_WAIT:
            // The phase is not touched after this call, because Wait may have changed it through
            // BeginClose.
            return Wait();
        case DIALOG_PHASE_CLOSE:
            CloseWindow();
            m_Phase = DIALOG_PHASE_FADE_OUT;
            return S_OK;
        case DIALOG_PHASE_FADE_OUT:
            if (StepClosing(ms)) m_Phase = DIALOG_PHASE_CLOSED;
            return S_OK;
        case DIALOG_PHASE_CLOSED:
            // Runs before the task is ended, so the work can still give back its input level and
            // pass on its result.
            WindowClosed();
            EndTaskKeepSlot(m_pTask);
            m_Phase = DIALOG_PHASE_NONE;
            return S_OK;
        default:
            return S_OK;
    }
}

void CWindowPhaseWork::BeginClose() {
    if (m_pRoot) m_pRoot->Enable(false);
    m_Phase = DIALOG_PHASE_CLOSE;
}

CDialogWork::~CDialogWork() {
    // The root goes before the input level it was placed on. The level is still held here only if
    // the dialog is destroyed before WindowClosed has run.
    if (m_pRoot) g_UIControl.DeleteItem(m_pRoot);
    m_pRoot = nullptr;
    if (m_InputLevel) g_UIControl.PopInputLevel(m_pToken);
}

HRESULT CDialogWork::OpenWindow() {
    m_Fade.Begin();
    return S_OK;
}

bool CDialogWork::StepOpening(DWORD ms) {
    return m_Fade.Step(ms, m_FadeMs, false);
}

bool CDialogWork::StepClosing(DWORD ms) {
    return m_Fade.Step(ms, m_FadeMs, true);
}

void CDialogWork::WindowOpened() {
    m_Fade.Full();
    OnOpened();
    Log(SRC_LOC, LOG_REPORT, u"dialog : taking input");
}

void CDialogWork::CloseWindow() {
    // Only the timer restarts. Begin would also set alpha to 0 and blank the dialog until the
    // first closing step.
    m_Fade.timer = 0;
    OnClosing();
}

void CDialogWork::WindowClosed() {
    if (m_InputLevel) g_UIControl.PopInputLevel(m_pToken);
    // Cleared so that the destructor does not pop the level a second time.
    m_InputLevel = false;
    OnClosed();
}

HRESULT CDialogWork::PushInputLevel(DWORD* token) {
    // Kept because the level must later be popped with the same token. m_InputLevel is set only
    // after a successful push, so a failed one is never popped.
    m_pToken = token;
    if (!g_UIControl.PushInputLevel(token))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"dialog: no input level could be opened for its buttons");
    m_InputLevel = true;
    return S_OK;
}

void CDialogWork::Place(INT width, INT height) {
    m_Width = width;
    m_Height = height;
    // With m_X at 400 and a width of 300, the left edge lands at 400 for anchor 0, 250 for anchor
    // 1 and 100 for anchor 2.
    m_OffsetX = m_Anchor == 1 ? -m_Width / 2 : (m_Anchor == 2 ? -m_Width : 0);
    m_OffsetY = -m_Height / 2;
}

HRESULT CDialogWork::CreateRoot(GsUIF::SUIFItemDesc desc, GsUIF::ItemProc procedure, void* user,
                                DWORD level) {
    // The description is passed by value, so forcing the root's size here does not change the
    // caller's record.
    desc.width = 800;
    desc.height = 600;
    const HRESULT hr = g_UIControl.CreateItem(&m_pRoot, nullptr, u"Item", &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"dialog: its control item could not be made");
    m_pRoot->SetUserData(user);
    m_pRoot->SetProcedure(procedure);
    m_pRoot->SetInputLevel(g_UIControl.GetInputLevel(level));
    return S_OK;
}

HRESULT CDialogWork::SetupFrames(const SPolyWindowDesc* frames) {
    for (DWORD i = 0; i < 2; ++i) {
        const HRESULT hr = m_Frames[i].Setup(&frames[i]);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"dialog: window frame %u could not be set up", i);
    }
    return S_OK;
}

HRESULT CDialogWork::SetupCheckBox(CVTexture* texture, INT x, INT y, INT width, INT height,
                                   const POINT* pictures) {
    const HRESULT hr = m_CheckImage.Set(texture, x, y, width, height, pictures);
    // Taken from the stored image, not from the argument, so a refused box does not pass its width
    // on to the button.
    m_Check.width = m_CheckImage.width;
    return hr;
}

// Draws from back to front: frames, message, check box. The message's own alpha is multiplied by
// the fade's, so 200 at fade 127 is drawn at 99. A null m_pCheckFlag means the dialog has no check
// box.
HRESULT CDialogWork::DrawBody(INT textX) {
    HRESULT hr = DrawDialogWindow(m_Frames, Left(), Top(), m_Width, m_Height, m_Fade);
    if (FAILED(hr)) return hr;
    hr = m_pField->SetPosition(textX, Top() + 40);
    if (SUCCEEDED(hr)) hr = DrawTextField(m_pField, m_TextAlpha * m_Fade.alpha / 255);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"dialog: its message could not be drawn");
    if (m_pCheckFlag) return m_CheckImage.Draw(m_Check.item, *m_pCheckFlag != 0, m_Check.state, m_Fade.alpha);
    return S_OK;
}

// The wrappers.

void CDialogWrapperWork::EndDialog() {
    // The dialog is ended before the screen copy beneath it is released.
    EndTask(m_pDialog);
    m_Copy.Release();
}

namespace {

CDialogWrapperWork* InrWrapper(CTaskInfo* task) {
    CDialogWrapperWork* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr == S_OK) return work;
    // S_FALSE is a success code, so it is turned into a real error before reporting. Callers that
    // get null need only return TASK_ERROR.
    ReportExitErrorHr(SRC_LOC, hr == S_FALSE ? E_TASK_NO_WORK : hr);
    return nullptr;
}

// The dialog has gone: a ticked box switches its confirmation off.
bool InrDialogGone(CDialogWrapperWork* work) {
    if (IsTaskAlive(work->m_pDialog)) return false;
    // The tick is read only now, since the player can change it for as long as the dialog lives.
    DisableConfirmation(work->m_ConfirmId, work->m_CheckFlag != 0);
    return true;
}

STaskResult InrOpen(CTaskInfo* task, CDialogWrapperWork* work) {
    const HRESULT hr = work->OpenDialog(task);
    // Only S_OK counts as opened; another success code is reported as E_TASK_NO_WORK.
    if (hr == S_OK) return TASK_DONE;
    ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_TASK_NO_WORK);
    return TASK_ERROR;
}

STaskResult InrEsWatch(CTaskInfo* task) {
    CDialogWrapperWork* work = InrWrapper(task);
    if (!work) return TASK_ERROR;
    if (InrDialogGone(work)) EndTaskKeepSlot(task);
    return TASK_DONE;
}

STaskResult InrInterEnd(CTaskInfo* task) {
    EndTaskKeepSlot(task);
    return TASK_DONE;
}

STaskResult InrInterWatch(CTaskInfo* task) {
    CDialogWrapperWork* work = InrWrapper(task);
    if (!work) return TASK_ERROR;
    if (!InrDialogGone(work)) return TASK_DONE;
    // The answer is handed over before either ending below, while the wrapper and its work still
    // exist.
    work->OnDialogGone();
    if (work->m_OpensWithPicture)
        EndTaskKeepSlot(task);
    else
        task->SetMoveFunc(InrInterEnd, nullptr);
    return TASK_DONE;
}

STaskResult InrInterSecondMove(CTaskInfo* task) {
    CDialogWrapperWork* work = InrWrapper(task);
    if (!work) return TASK_ERROR;
    const STaskResult result = InrOpen(task, work);
    if (result == TASK_DONE) task->SetMoveFunc(StepToResumeFunc, InrInterWatch);
    return result;
}

}  // namespace

// Opens the dialog once: on success the watch replaces this function, so later moves only check
// whether the dialog is still alive.
STaskResult DialogEsFirstMove(CTaskInfo* task) {
    CDialogWrapperWork* work = InrWrapper(task);
    if (!work) return TASK_ERROR;
    const STaskResult result = InrOpen(task, work);
    if (result == TASK_DONE) task->SetMoveFunc(InrEsWatch, nullptr);
    return result;
}

// Starts the screen copy first, then splits. A dialog is left to InrInterSecondMove on a later
// move, while a work with m_OpensWithPicture set opens in this same move and goes straight to the
// watch.
STaskResult DialogInterFirstMove(CTaskInfo* task) {
    CDialogWrapperWork* work = InrWrapper(task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = work->m_Copy.Start(task);
    if (hr != S_OK) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_TASK_NO_WORK);
        return TASK_ERROR;
    }
    if (!work->m_OpensWithPicture) {
        task->SetMoveFunc(InrInterSecondMove, nullptr);
        return TASK_DONE;
    }
    const STaskResult result = InrOpen(task, work);
    if (result == TASK_DONE) task->SetMoveFunc(InrInterWatch, nullptr);
    return result;
}
