/*
 * Runs a choice window: a column of buttons from which the player picks one, with the picked
 * entry's number written to the caller's result. Setup copies the choices and creates a
 * full-screen parent item. Move then steps a phase machine through loading the image on the worker
 * thread, uploading it, making the texts and placing and fading in the buttons, and then waits.
 * The item procedure records focus and the decision in the shared work object; a decision moves
 * the phase on, and later Move calls write the result, fade the buttons out and end the task. Draw
 * paints from the same item records, so the phases must run in order.
 */
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/Dest.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/Utilitys/Utility.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/WindowControl/WindowTaskDraw.h"
#include "Lib/dx/InputPlus.h"

using namespace GsUIF;

namespace {

constexpr const WCHAR* kArchive = u"wnd.arc";
constexpr const WCHAR* kImageName = u"Dest.vyk";
constexpr DWORD kImageBoost = 1000;
constexpr DWORD kButtonFlags = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
constexpr INT kButtonX = 100;
constexpr INT kButtonWidth = 600;
constexpr INT kButtonHeight = 44;
// Button height 44 plus a gap of 5.
constexpr INT kButtonStep = 49;
// The y coordinate around which the column of buttons is centred, whatever their number.
constexpr INT kColumnCentre = 300;
constexpr DWORD kEaseDuration = 200;
// Extra delay from one button to the next. It is in the same unit as the elapsed time given to
// Move, as is kEaseDuration.
constexpr INT kEaseStagger = 50;
constexpr COLORREF kGreyText = 0x7F7F7F;
constexpr COLORREF kWhite = 0xFFFFFF;
// The cursor highlight: left cap, middle and right cap of the choice image.
constexpr SSpritePart kHighlight[3] = {
    {0, 0, 1, 137, 40, 50, 0}, {0, 0, 41, 137, 20, 50, 0}, {0, 0, 61, 137, 40, 50, 0}};
constexpr SPolyWindowPart kSkipPart{0, 0, POLY_SIZE_SKIP};
constexpr POINT kNoStatusOffsets[8] = {};

// Frame 0 draws nothing; frame 1 is the button plate: two caps and a stretched top row.
SPolyWindowDesc InrFrameDesc(CVTexture* texture, DWORD index) {
    // A zeroed part is not the same as a skipped one, so the parts are first set to the skip size.
    // Frame 0 keeps them that way; frame 1 then fills in three.
    SPolyWindowDesc desc{};
    for (SPolyWindowPart& part : desc.parts)
        part = kSkipPart;
    // The eight status offsets are all zero, so the plate looks the same whatever status
    // InrDrawItem sets; a button's look shows through its text colour and the highlight. The array
    // has static lifetime, so the pointer stays valid after the description is returned.
    desc.statusOffsets = kNoStatusOffsets;
    desc.statusCount = 8;
    desc.minWidth = desc.minHeight = desc.maxHeight = -1;
    desc.maxWidth = 1600;
    desc.texture = texture;
    if (index == 1) {
        const LONG margins[POLY_MARGIN_COUNT] = {252, 59, 45, 0, 252, 0};
        std::copy(std::begin(margins), std::end(margins), desc.margins);
        desc.parts[POLY_PART_TOP_LEFT] = {1, 1, 0};
        desc.parts[POLY_PART_TOP_RIGHT] = {1, 91, 0};
        desc.parts[POLY_PART_TOP] = {1, 46, POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH};
        desc.minWidth = 563;
        desc.maxWidth = 600;
    }
    return desc;
}

constexpr char16_t kNoChoice[] = u"選択可能な選択肢が１つもありません。\n";

int InrDestProc(CItem* item, DWORD message, void* parameter, void* user);

// Keeps the item's enabled state in step with the task. Switching off disables the item at once,
// while switching on goes through ApplyItemRule, because the window may still be loading or the
// caller may have blocked input.
int InrDestMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    CTWork_Dest* work = nullptr;
    if (CastTaskWork(&work, task->GetWork()) != S_OK) return 0;
    if (msg == TASKMSG_STATE || msg == TASKMSG_SHOW) {
        if (arg == 0) {
            if (work->m_pItem) work->m_pItem->Enable(false);
        } else {
            work->ApplyItemRule();
        }
    } else if (msg == TASKMSG_PARENT && arg == 0) {
        // The tray window may have ended before this one, so it is checked before the detach.
        // Clearing the pointer keeps Release from detaching a second time.
        if (IsTaskAlive(work->m_pBarTask)) SystemTrayDetachWindow(work->m_pBarTask, task);
        work->m_pBarTask = nullptr;
    }
    return 0;
}

}  // namespace

// Prepares the work but loads nothing; the image comes later through RunPhase. The pointers to the
// control, buffer, result, tray task and surface are kept, so what they point to must outlive the
// window's use of them. A count of 0 passes the argument check but ends in E_FAIL, since no choice
// is selectable.
HRESULT CTWork_Dest::Setup(CTaskInfo* task, DWORD count, const SDestChoice* choices, GsUIF::CControl* control,
                           CTextFieldCharTextureBuffer* buffer, INT* result, CTaskInfo* barTask,
                           CSSurface* surface) {
    // Must come before the new pointers are stored, because it uses the old control and task to
    // take down what an earlier Setup made.
    Release();
    if (!task || count > DEST_MAX_CHOICES || !choices || !control || !buffer || !result)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_pBuffer = buffer;
    m_pControl = control;
    m_pResult = result;
    m_pTask = task;
    m_pBarTask = barTask;
    m_pSurface = surface;
    m_Selected = -1;
    m_Quality = static_cast<BYTE>(g_SystemInf.GetTextQuality());
    HRESULT hr = m_Sprite.Create(100);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    bool selectable = false;
    for (DWORD i = 0; i < count; ++i) {
        const SDestChoice& choice = choices[i];
        if (choice.state > DEST_LEFT_OUT) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
        // Left-out choices take no slot, so the slots in m_Items are contiguous and can differ
        // from the caller's numbering.
        if (choice.state == DEST_LEFT_OUT) continue;
        SItem& item = m_Items[m_Count++];
        for (DWORD k = 0; k < 60 && choice.text[k]; ++k)
            item.text[k] = choice.text[k];
        // Remembers the position in the caller's list, which is what the result reports. With the
        // states selectable, left out, greyed, the slots 0 and 1 hold the indices 0 and 2.
        item.index = i;
        item.state = choice.state;
        selectable = selectable || choice.state == DEST_SELECTABLE;
    }
    // With nothing but greyed or left-out entries the player could not leave the window, so it is
    // refused here.
    if (!selectable) {
        Log(SRC_LOC, LOG_ERROR, u"%s", kNoChoice);
        return E_FAIL;
    }

    SUIFItemDesc desc{};
    desc.id = DEST_ITEM_ID;
    // The parent starts disabled and covers the whole back buffer. ApplyItemRule enables it once
    // the buttons have come in.
    desc.flags = UIF_ITEM_DISABLED;
    desc.width = static_cast<INT>(g_Graphics.m_PresentParams.BackBufferWidth);
    desc.height = static_cast<INT>(g_Graphics.m_PresentParams.BackBufferHeight);
    desc.linkUp = desc.linkLeft = UIF_LINK_PREVIOUS;
    desc.linkDown = desc.linkRight = UIF_LINK_NEXT;
    hr = m_pControl->CreateItem(&m_pItem, nullptr, u"Item", &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_pItem->SetUserData(this);
    m_pItem->SetProcedure(InrDestProc);

    task->SetMoveFunc(RunWindowTaskMove<CTWork_Dest>, nullptr);
    task->SetDrawFunc(DrawWindowTaskWork<CTWork_Dest>, nullptr);
    task->SetMessageFunc(InrDestMessage);
    // Hidden until DEST_PHASE_START_APPEAR, so nothing is shown while the image, texts and buttons
    // are still being made.
    HideTask(task);
    m_Phase = DEST_PHASE_LOAD_IMAGE;
    // Input is allowed by default but not ready yet. EnableDestInput changes the first flag, the
    // phase machine the second.
    m_Flags = (m_Flags | DEST_INPUT_ALLOWED) & ~DEST_INPUT_READY;
    ApplyItemRule();
    return S_OK;
}

// Can be called in any phase and again after itself, because pointers and the job number are
// tested and cleared. Setup relies on this.
void CTWork_Dest::Release() {
    // The job loads into m_Image, so it has to be withdrawn before the image is released below.
    if (m_JobId) {
        g_ThreadWorker.Remove(m_JobId);
        g_ThreadWorker.Resume();
        m_JobId = 0;
    }
    if (m_pControl && m_pItem) m_pControl->DeleteItem(m_pItem);
    m_pItem = nullptr;
    for (SItem& item : m_Items) {
        // The button pointers are just dropped here; the buttons were created under m_pItem, which
        // has gone by this point.
        item.field.Release();
        item.button = nullptr;
    }
    m_Count = 0;
    m_Selected = -1;
    m_Flags = 0;
    // The texture goes before m_Image because SetSource gave it that image as its source.
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    m_Image.Release();
    m_Sprite.Release();
    // Needs m_pTask, so it must stay above the lines that clear the two task pointers.
    if (m_pBarTask && m_pTask && IsTaskAlive(m_pBarTask)) SystemTrayDetachWindow(m_pBarTask, m_pTask);
    m_pTask = nullptr;
    m_pBarTask = nullptr;
}

// The one place that decides whether the window takes input: the buttons have come in, the caller
// allows it, and the task is both alive and shown. Call it after changing one of these conditions,
// or the item keeps its old state.
void CTWork_Dest::ApplyItemRule() {
    if (!m_pItem) return;
    const bool active =
        m_pTask && (m_pTask->GetStateFlags() & (TASK_ALIVE | TASK_SHOWN)) == (TASK_ALIVE | TASK_SHOWN);
    m_pItem->Enable((m_Flags & DEST_INPUT_READY) && (m_Flags & DEST_INPUT_ALLOWED) && active);
}

// Searches from the top, or from the bottom when first is false, and passes over hidden and
// disabled buttons, which includes greyed choices. Null when none fits, as is the case before the
// buttons have been placed.
GsUIF::CItem* CTWork_Dest::FindSelectableItem(bool first) const {
    for (DWORD k = 0; k < m_Count; ++k) {
        CItem* button = m_Items[first ? k : m_Count - 1 - k].button;
        if (button && button->IsVisible() && !button->IsDisabled()) return button;
    }
    return nullptr;
}

// Latches: once animation is off or fast forward has been seen down, the flag stays set until
// DEST_PHASE_FOCUS_FIRST clears it. A short press during the fade-in therefore completes it for
// the buttons still waiting too.
bool CTWork_Dest::TakeNoAnimation() {
    if (!g_SystemInf.IsInterfaceAnimation() || GetFrameInput().IsDown(INPUT_FAST_FORWARD))
        m_Flags |= DEST_NO_ANIMATION;
    return (m_Flags & DEST_NO_ANIMATION) != 0;
}

// Advances one button's fade and works out its scale and its opacity from 0 to 256; true once the
// fade has ended. Time left over when a delay runs out is not carried into the fade: a delay of 50
// with steps of 16 goes 34, 18, 2, -14, and the fade begins on the following call.
bool CTWork_Dest::Ease(SItem& item, DWORD elapsed) const {
    bool finished = false;
    if (m_Flags & DEST_NO_ANIMATION) {
        item.elapsed = item.duration;
        item.delay = 0;
        finished = true;
    } else if (item.delay > 0) {
        item.delay -= static_cast<INT>(elapsed);
        item.elapsed = 0;
    } else {
        item.elapsed = item.elapsed + elapsed >= item.duration ? item.duration : item.elapsed + elapsed;
        finished = item.elapsed >= item.duration;
    }
    // A duration of 0 counts as finished, which also avoids dividing by zero.
    const double t = item.duration ? static_cast<double>(item.elapsed) / item.duration : 1.0;
    double scale = 1.0;
    double opacity = 0.0;
    switch (item.kind) {
        // Fade in, growing quickly at first: at t = 0.25 the scale is 0.8 + 0.2 * 0.5 = 0.9 and
        // the opacity 64.
        case 0:
            scale = t < 1.0 ? 0.8 + 0.2 * std::sqrt(t) : 1.0;
            opacity = t * 256.0;
            break;
        // Fade out, the mirror of kind 0: at t = 0.75 the scale is back to 0.9 and the opacity
        // down to 64.
        case 1:
            scale = 0.8 + 0.2 * std::sqrt(1.0 - t);
            opacity = (1.0 - t) * 256.0;
            break;
        // Fade out at full size, used for the chosen button.
        default:
            opacity = (1.0 - t) * 256.0;
            break;
    }
    item.scaleX = item.scaleY = static_cast<float>(scale);
    item.opacity = static_cast<INT>(opacity);
    return finished;
}

// Creates a button per slot, centred on kColumnCentre. Three choices take 3 * 49 - 5 = 142 in
// height, so firstY is 300 - 71 = 229, the rows start at 229, 278 and 327, and the last ends at
// 371.
HRESULT CTWork_Dest::InrPlaceButtons() {
    const INT firstY =
        m_Count == 1 ? kColumnCentre - 22 : kColumnCentre - (kButtonStep * static_cast<INT>(m_Count) - 5) / 2;
    for (DWORD i = 0; i < m_Count; ++i) {
        SItem& item = m_Items[i];
        SUIFItemDesc desc{};
        // The id is the slot number; InrDestProc uses it to find the entry again.
        desc.id = static_cast<WORD>(i);
        desc.flags = item.state == DEST_GREYED ? (kButtonFlags | UIF_ITEM_DISABLED) : kButtonFlags;
        desc.x = kButtonX;
        desc.y = firstY + kButtonStep * static_cast<INT>(i);
        desc.width = kButtonWidth;
        desc.height = kButtonHeight;
        desc.linkUp = UIF_LINK_PREVIOUS;
        desc.linkDown = UIF_LINK_NEXT;
        desc.linkLeft = desc.linkRight = UIF_LINK_NONE;
        const HRESULT hr = m_pControl->CreateItem(&item.button, m_pItem, u"Button", &desc, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        item.look = item.state == DEST_GREYED ? 3 : 0;
        // Replaces the 0, 0 given when the text was made. Ten above a text of size 24 leaves ten
        // below it in a button 44 high.
        item.field.SetPosition(desc.x + 40, desc.y + 10);
        item.decided = 0;
        item.delay = 0;
    }
    return S_OK;
}

HRESULT CTWork_Dest::Move(DWORD elapsed) {
    m_Blink.Advance(elapsed);
    return RunPhase(elapsed);
}

// Does at most one phase per call and returns, so loading is spread over several frames. A failure
// leaves the phase as it was and is passed to the caller.
HRESULT CTWork_Dest::RunPhase(DWORD elapsed) {
    switch (m_Phase) {
        case DEST_PHASE_LOAD_IMAGE: {
            CPartialFile file;
            HRESULT hr = OpenDataEntry(&file, kArchive, kImageName);
            if (SUCCEEDED(hr))
                hr = PostLoadVykImageJob(&m_Image, m_ImageSize, file.GetHandle(), 0, true, 0, 0, 0,
                                         kImageName, nullptr, 0, &m_JobId, kImageBoost);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            m_Phase = DEST_PHASE_WAIT_IMAGE;
            return S_OK;
        }
        case DEST_PHASE_WAIT_IMAGE: {
            DWORD r1 = 0, r2 = 0;
            const DWORD result = g_ThreadWorker.Query(m_JobId, &r1, &r2);
            if (result != TJ_OK) {
                // The job number is cleared once the job is over or lost, so that Release does not
                // try to remove it.
                m_JobId = 0;
                return LogHr(WorkerResultToHr(result), SRC_LOC, LOG_ERROR, u"error");
            }
            if (r1 == TJR_PENDING) return S_OK;
            m_JobId = 0;
            if (r1 != TJR_SUCCESS) {
                // r2 carries the job's error code. If the job failed yet r2 holds a success code,
                // E_FAIL is used so the failure is not reported as success.
                const HRESULT hr = FAILED(static_cast<HRESULT>(r2)) ? static_cast<HRESULT>(r2) : E_FAIL;
                return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            }
            const HRESULT hr = g_Graphics.CreateTexture(&m_pTexture, m_Image.GetSize(), 1, 0, false, nullptr);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            m_TextsMade = 0;
            m_Phase = DEST_PHASE_UPLOAD_IMAGE;
            return S_OK;
        }
        case DEST_PHASE_UPLOAD_IMAGE: {
            HRESULT hr = m_pTexture->SetSource(&m_Image);
            if (SUCCEEDED(hr)) hr = m_pTexture->Upload(true);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            m_Phase = DEST_PHASE_MAKE_TEXTS;
            return S_OK;
        }
        case DEST_PHASE_MAKE_TEXTS: {
            // Makes one text per call to spread the work. After the last text the phase moves on
            // in the same call.
            if (m_TextsMade < m_Count) {
                SItem& item = m_Items[m_TextsMade++];
                STextFieldStyle style{};
                style.text = item.text;
                style.fontId = 0;
                style.size = 24;
                style.weight = 400;
                style.charStyle = {kWhite, 0xB0000, m_Quality, 0, 2, 2, 0, 200, 1, 1, 0, 256, 0};
                style.placement = 0x38;
                HRESULT hr = item.field.Init(&g_Graphics, nullptr, nullptr, 0);
                if (SUCCEEDED(hr)) hr = item.field.SetSize(800, 600);
                if (SUCCEEDED(hr)) hr = item.field.SetPosition(0, 0);
                if (SUCCEEDED(hr)) hr = m_pBuffer->Register(&item.field);
                if (SUCCEEDED(hr)) hr = item.field.SetText(&style);
                if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            }
            if (m_TextsMade >= m_Count) m_Phase = DEST_PHASE_PLACE_BUTTONS;
            return S_OK;
        }
        case DEST_PHASE_PLACE_BUTTONS: {
            for (DWORD i = 0; i < 2; ++i) {
                // The frames take the texture from here, so this phase has to follow its creation
                // and upload.
                const SPolyWindowDesc desc = InrFrameDesc(m_pTexture, i);
                const HRESULT hr = m_Frames[i].Setup(&desc);
                if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            }
            const HRESULT hr = InrPlaceButtons();
            if (FAILED(hr)) return hr;
            m_Phase = DEST_PHASE_START_APPEAR;
            return S_OK;
        }
        case DEST_PHASE_START_APPEAR:
            TakeNoAnimation();
            for (DWORD i = 0; i < m_Count; ++i) {
                SItem& item = m_Items[i];
                item.duration = kEaseDuration;
                item.elapsed = 0;
                // Buttons start one after another: with three choices the delays are 0, 50 and
                // 100.
                item.delay = kEaseStagger * static_cast<INT>(i);
                item.kind = 0;
                item.originX = kButtonWidth / 2.0f;
                item.originY = kButtonHeight / 2.0f;
                // A step of 0 sets the starting scale and opacity before ShowTask, so the first
                // frame drawn does not use stale values. With animation off it jumps straight to
                // the end state.
                Ease(item, 0);
            }
            ShowTask(m_pTask);
            m_Phase = DEST_PHASE_APPEAR;
            return S_OK;
        case DEST_PHASE_APPEAR: {
            TakeNoAnimation();
            bool all = true;
            for (DWORD i = 0; i < m_Count; ++i)
                all = Ease(m_Items[i], elapsed) && all;
            if (!all) return S_OK;
            // The save thumbnail shows the choices as the player sees them, once they have come in.
            if (m_pSurface) {
                // A failed capture is just logged; the choice window goes on without it.
                const HRESULT captured = CaptureScreenForSave();
                if (FAILED(captured))
                    Log(SRC_LOC, LOG_WARNING, u"choice window : no capture : hr=0x%08x", captured);
            }
            m_Phase = DEST_PHASE_INPUT_READY;
            return S_OK;
        }
        case DEST_PHASE_INPUT_READY:
            if (m_pSurface) MakeSaveThumbnail(m_pSurface);
            m_Flags |= DEST_INPUT_READY;
            m_Phase = DEST_PHASE_FOCUS_FIRST;
            ApplyItemRule();
            return S_OK;
        case DEST_PHASE_FOCUS_FIRST:
            ShowTask(m_pTask);
            // A greyed first choice can't hold the focus: the first selectable one takes it.
            if (CItem* first = FindSelectableItem(true)) first->SetFocus(0);
            if (IsTaskAlive(m_pBarTask)) SystemTraySetWindowButtons(m_pBarTask, m_pTask, TRAY_BUTTONS_ALL);
            // Clears the latch from the fade-in, so that the fade-out decides afresh whether to
            // animate.
            m_Flags &= ~DEST_NO_ANIMATION;
            m_Phase = DEST_PHASE_WAIT;
            return S_OK;
        case DEST_PHASE_DECIDED:
            // Input is closed before the result is written, so that a further click does not
            // change m_Selected during the fade-out.
            m_Flags &= ~DEST_INPUT_READY;
            ApplyItemRule();
            if (m_Selected >= 0 && static_cast<DWORD>(m_Selected) < m_Count)
                *m_pResult = static_cast<INT>(m_Items[m_Selected].index);
            if (IsTaskAlive(m_pBarTask)) SystemTraySetWindowButtons(m_pBarTask, m_pTask, 0x3);
            if (m_Selected >= 0) m_Items[m_Selected].decided = 1;
            m_Phase = DEST_PHASE_MARK_DECIDED;
            return S_OK;
        case DEST_PHASE_MARK_DECIDED:
            // Last check before the fade-out; DEST_PHASE_VANISH does not ask again, so fast
            // forward pressed after this has no effect on it.
            TakeNoAnimation();
            if (m_Selected >= 0) m_Items[m_Selected].decided = 1;
            m_Phase = DEST_PHASE_START_VANISH;
            return S_OK;
        case DEST_PHASE_START_VANISH: {
            DWORD order = 0;
            for (DWORD i = 0; i < m_Count; ++i) {
                SItem& item = m_Items[i];
                item.duration = kEaseDuration;
                item.elapsed = 0;
                item.originX = kButtonWidth / 2.0f;
                item.originY = kButtonHeight / 2.0f;
                if (static_cast<INT>(i) == m_Selected) {
                    item.kind = 2;
                    // The chosen button waits until the others have gone. With three choices these
                    // start at 0 and 50 and end by about 250, while the chosen one starts at 350.
                    item.delay = 200 + kEaseStagger * static_cast<INT>(m_Count);
                } else {
                    item.kind = 1;
                    item.delay = kEaseStagger * static_cast<INT>(order++);
                }
                Ease(item, 0);
            }
            m_Phase = DEST_PHASE_VANISH;
            return S_OK;
        }
        case DEST_PHASE_VANISH: {
            bool all = true;
            for (DWORD i = 0; i < m_Count; ++i)
                all = Ease(m_Items[i], elapsed) && all;
            if (all) m_Phase = DEST_PHASE_VANISHED;
            return S_OK;
        }
        case DEST_PHASE_VANISHED:
            m_Phase = DEST_PHASE_CLOSE;
            return S_OK;
        case DEST_PHASE_CLOSE:
            // The flag and phase are written before the task is ended, so that no member is
            // touched after that call.
            m_Flags |= DEST_CLOSED;
            m_Phase = DEST_PHASE_NONE;
            EndTaskKeepSlot(m_pTask);
            return S_OK;
        default:
            return S_OK;
    }
}

// Draws a button in layers: two frames, the text, then the highlight. Look 0 is plain, 1 focused
// with a blinking highlight, 2 pressed or decided with a steady one, 3 greyed.
HRESULT CTWork_Dest::InrDrawItem(SItem& item, DWORD look) {
    if (!item.button) return S_OK;
    const INT x = item.button->GetAbsoluteX(), y = item.button->GetAbsoluteY();
    // Frame 0 follows the player's window opacity, frame 1 just the fade. With a setting of 128
    // and a fade of 128 they get 64 and 127. The limit of 255 keeps the value within a byte.
    const BYTE frameOpacity[2] = {
        static_cast<BYTE>(
            std::min<INT>(255, static_cast<INT>(g_SystemInf.GetWindowOpacity()) * item.opacity / 256)),
        static_cast<BYTE>(std::min<INT>(255, 255 * item.opacity / 256))};
    for (DWORD i = 0; i < 2; ++i) {
        CPolyWindow& frame = m_Frames[i];
        // The position is the button's middle and the same distance is given as the offset, so
        // that the fade scales about the middle and not about the corner.
        frame.SetPosition(x + static_cast<LONG>(item.originX), y + static_cast<LONG>(item.originY));
        frame.SetOffsetXY(item.originX, item.originY);
        frame.SetScaleXY(item.scaleX, item.scaleY);
        frame.SetSize(kButtonWidth, kButtonHeight);
        frame.SetOpacity(frameOpacity[i]);
        frame.SetStatus(look);
        const HRESULT drawn = frame.Draw(&g_Graphics, nullptr);
        if (FAILED(drawn)) return LogHr(drawn, SRC_LOC, LOG_ERROR, u"error");
    }
    const COLORREF colour = look == 3 ? kGreyText : kWhite;
    // The text attributes are changed just when the colour differs from the last one applied,
    // which spares the work on most frames.
    if (item.lastColour != colour) {
        STextAttrChange change{};
        change.count = 0xFFFFFFFF;
        change.charStyle.colour = colour;
        change.mask = TEXT_ATTR_COLOUR;
        const HRESULT changed = item.field.ChangeCharAttributes(&change);
        if (FAILED(changed)) return LogHr(changed, SRC_LOC, LOG_ERROR, u"error");
        item.lastColour = colour;
    }
    HRESULT hr = DrawTextField(&item.field, static_cast<UINT>(item.opacity));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if ((look == 1 || look == 2) && m_pTexture) {
        // The focused highlight pulses in its upper range: a blink value of 0 gives 127 at full
        // fade, 255 gives 254. The pressed one takes the fade's opacity as it is, up to 256, hence
        // the limit in the call below.
        const INT alpha = look == 2 ? item.opacity : (m_Blink.GetValue() / 2 + 127) * item.opacity / 255;
        m_Sprite.SetTexture(m_pTexture);
        m_Sprite.SetBlendMode(1);
        SpriteAddFrame3H(&m_Sprite, x + 1, y - 2, kButtonWidth - 3, kWhite,
                         static_cast<WORD>(alpha > 255 ? 255 : alpha), kHighlight[0], kHighlight[1],
                         kHighlight[2]);
        hr = m_Sprite.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CTWork_Dest::Draw() {
    // The focused button, or the chosen one when none has focus, is drawn last so that its
    // highlight lies above its neighbours.
    const INT last = m_Focused >= 0 ? m_Focused : m_Selected;
    for (DWORD i = 0; i < m_Count; ++i) {
        if (static_cast<INT>(i) == last) continue;
        const HRESULT hr = InrDrawItem(m_Items[i], m_Items[i].look);
        if (FAILED(hr)) return hr;
    }
    if (last >= 0 && static_cast<DWORD>(last) < m_Count) {
        SItem& item = m_Items[last];
        // A decided button keeps the highlight even if losing the focus has set its look back to
        // 0.
        return InrDrawItem(item, item.decided ? 1 : item.look);
    }
    return S_OK;
}

namespace {

// Handles notifications from the buttons on behalf of their parent item. It changes just the
// looks, the focus, the blink and, on a decision, the phase; RunPhase does the rest on a later
// Move.
int InrDestProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_Dest*>(user);
    if (!work) return DefaultItemProc(item, message, parameter, user);
    int result = 0;
    const SUIFNotify* notify = TakeButtonNotify(work->m_pTask, item, message, parameter, user, &result);
    if (!notify) return result;
    const DWORD index = notify->sender->GetDesc().id;
    // Guards the array access below against a sender whose id is not a slot number.
    if (index >= work->m_Count) return 0;
    CTWork_Dest::SItem& entry = work->m_Items[index];
    switch (notify->code) {
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
            entry.look = 1;
            work->m_Focused = static_cast<INT>(index);
            work->m_Blink.SetPhase(0.5f);
            PlaySystemSe(SYSTEM_SE_FOCUS);
            return 0;
        case UIF_NOTIFY_PRESSED:
            entry.look = 2;
            work->m_Blink.SetPhase(0.5f);
            return 0;
        case UIF_NOTIFY_LEFT_PRESSED:
            entry.look = 1;
            work->m_Blink.SetPhase(0.5f);
            return 0;
        case UIF_NOTIFY_FOCUS_LOST:
            entry.look = 0;
            work->m_Focused = -1;
            return 0;
        case 1:
            work->m_Focused = -1;
            return 0;
        case UIF_NOTIFY_CLICKED:
        case UIF_NOTIFY_DECIDE:
            work->m_Selected = static_cast<INT>(index);
            work->m_Blink.SetPhase(0.5f);
            entry.look = 2;
            // The caller's result is not written yet; that happens when RunPhase reaches this
            // phase.
            work->m_Phase = DEST_PHASE_DECIDED;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            return 0;
        // Plays the sound and leaves the phase alone, so cancelling does not close the window or
        // write a result.
        case UIF_NOTIFY_CANCEL:
            PlaySystemSe(SYSTEM_SE_CANCEL);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// Creates the child task and lets Setup fill its work. The window joins the tray after Setup has
// succeeded, so a failed one is not attached.
HRESULT CreateDestWindow(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                         DWORD count, const SDestChoice* choices, CTextFieldCharTextureBuffer* buffer,
                         INT* result, CTaskInfo* barTask, CSSurface* surface) {
    if (count > DEST_MAX_CHOICES || !choices || !buffer || !result)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const SChildTaskDesc desc{.what = u"choice window",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority};
    SChildTask<CTWork_Dest> child;
    HRESULT hr = CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo* task, CTWork_Dest* work) {
        return work->Setup(task, count, choices, &g_UIControl, buffer, result, barTask, surface);
    });
    if (FAILED(hr)) return hr;
    SystemTrayAttachWindowOrLog(barTask, child.task, u"choice window");
    return S_OK;
}

// True in each phase but the waiting one, so loading, fading and the time after closing count as
// transition. False for a null task or one with other work.
bool IsDestWindowInTransition(CTaskInfo* task) {
    if (!task) return false;
    CTWork_Dest* work = nullptr;
    if (CastTaskWork(&work, task->GetWork()) != S_OK) return false;
    return work->m_Phase != DEST_PHASE_WAIT;
}

// The permission is stored even while the window is still loading, and takes effect when input
// becomes ready. S_FALSE from the lookup is turned into an error, since a caller testing with
// FAILED would take it for success.
HRESULT EnableDestInput(CTaskInfo* task, bool allow) {
    if (!task) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTWork_Dest* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr != S_OK) return hr == S_FALSE ? E_TASK_NO_WORK : hr;
    work->m_Flags = allow ? (work->m_Flags | DEST_INPUT_ALLOWED) : (work->m_Flags & ~DEST_INPUT_ALLOWED);
    work->ApplyItemRule();
    return S_OK;
}

GsUIF::CItem* FindDestSelectableItem(CTaskInfo* task, bool first) {
    if (!task) return nullptr;
    CTWork_Dest* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work->FindSelectableItem(first);
}
