/*
 * Runs the button bar as a small state machine fed from two sides. The item procedure records
 * focus and decisions in the work object, and the input step later joins them with shortcuts into
 * one code, which is offered to the parent before the caller gets it. Poll and Move share that
 * step: whichever comes first in a frame runs it, and Move closes the frame, so polls belong
 * before Move. Move also advances the show and hide phases, whose fade Draw applies to
 * backgrounds, buttons and focus frame. The auto-save notice at the end is a separate timed fade.
 */
#include "Common/WindowControl/SystemTrayWork.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Lib/dx/InputPlus.h"

using namespace GsUIF;

// The row index doubles as the item id of the button and as the bit number of its mask, so rows
// can't be reordered alone: row 5 has mask 0x20. The pin, in the last row, has mask 0, which keeps
// it out of the mask functions. Where both source cells of a row are equal, the lit state changes
// nothing on screen.
const STrayButtonDef SystemTrayButtons[TRAY_BUTTON_COUNT] = {
    {94, 57, 0x1, INPUT_AUTO_MODE, TRAY_AUTO_MODE, TRAY_AUTO_MODE, {1, 86}, {1, 140}, 0},
    {153, 49, 0x2, INPUT_SKIP_MODE, TRAY_SKIP_MODE, TRAY_SKIP_MODE, {59, 86}, {59, 140}, 0},
    {204, 44, 0x4, INPUT_BACK_LOG, TRAY_BACK_LOG, TRAY_BACK_LOG_CLICK, {109, 86}, {109, 86}, 0},
    {421, 56, 0x8, INPUT_SAVE, TRAY_SAVE, TRAY_SAVE_CLICK, {74, 104}, {74, 104}, 0},
    {479, 56, 0x10, INPUT_LOAD, TRAY_LOAD, TRAY_LOAD_CLICK, {131, 104}, {131, 104}, 0},
    {262, 72, 0x20, INPUT_QUICK_SAVE, TRAY_QUICK_SAVE, TRAY_QUICK_SAVE_CLICK, {154, 86}, {154, 86}, 0},
    {336, 72, 0x40, INPUT_QUICK_LOAD, TRAY_QUICK_LOAD, TRAY_QUICK_LOAD_CLICK, {1, 104}, {1, 104}, 0},
    {548, 74, 0x80, INPUT_SETTINGS, TRAY_SETTINGS, TRAY_SETTINGS_CLICK, {1, 122}, {1, 122}, 0},
    {679, 17, 0x100, INPUT_HIDE_WINDOWS, TRAY_HIDE_WINDOWS, TRAY_HIDE_WINDOWS, {129, 122}, {129, 122}, 1},
    {653, 22, 0, 0, TRAY_PIN, TRAY_PIN, {106, 122}, {83, 122}, 1},
};

// Row indexes sorted by x. The quick pair (5 and 6, at 262 and 336) stands left of save and load
// (3 and 4, at 421 and 479), and the pin (9) left of hide windows (8).
const DWORD SystemTrayButtonOrder[TRAY_BUTTON_COUNT] = {0, 1, 2, 5, 6, 3, 4, 7, 9, 8};

namespace {

constexpr DWORD kButtonFlags = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
constexpr DWORD kShowDuration = 100;
constexpr DWORD kHideDuration = 200;
constexpr DWORD kRestDuration = 1000;
constexpr WORD kCellAlpha = 255;
constexpr WORD kDisabledCellAlpha = 128;
constexpr SPolyWindowPart kSkip{0, 0, POLY_SIZE_SKIP};
constexpr SPolyWindowPart kStretch(LONG x, LONG y) {
    return {x, y, POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH};
}
// The focus frame reaches 13 pixels beside and 10 above its button.
constexpr LONG kFocusReachX = 13;
constexpr LONG kFocusReachY = 10;

// The background frames draw nothing; the focus frames are a three-part bar over the button.
SPolyWindowDesc InrFrameDesc(CVTexture* texture, bool focus) {
    SPolyWindowDesc desc{};
    for (SPolyWindowPart& part : desc.parts)
        part = kSkip;
    desc.minWidth = desc.minHeight = desc.maxWidth = desc.maxHeight = -1;
    desc.texture = texture;
    if (focus) {
        desc.margins[POLY_MARGIN_LEFT] = 17;
        desc.margins[POLY_MARGIN_RIGHT] = 17;
        desc.margins[POLY_MARGIN_TOP] = 27;
        desc.margins[POLY_MARGIN_HCENTER] = 64;
        desc.parts[POLY_PART_TOP_LEFT] = kStretch(1, 1);
        desc.parts[POLY_PART_TOP_RIGHT] = kStretch(82, 1);
        desc.parts[POLY_PART_TOP] = kStretch(18, 1);
        desc.minWidth = 10;
    }
    return desc;
}

// Takes p as a share of 256, so 256 gives the value itself and 128 gives 127 for 255. The product
// is made in 64 bits, so it can't overflow.
INT Scale256(INT value, INT p) {
    return static_cast<INT>((static_cast<LONGLONG>(value) * p) >> 8);
}

int InrBarProc(CItem* item, DWORD message, void* parameter, void* user);

}  // namespace

// Needs exactly one of the nine bits: 0x20 gives 5, while 0 or a combination such as 0x18 gives
// -1.
INT SystemTrayButtonIndexFromMask(DWORD mask) {
    for (INT i = 0; i < 9; ++i) {
        if (mask == (1u << i)) return i;
    }
    return -1;
}

// Uses bits 8 and 9 of the mode as the shift: 0 gives 0x8, 0x100 gives 0x10, 0x200 gives 0x20 and
// 0x300 gives 0x40.
DWORD FocusDirectionBits(DWORD mode) {
    return 0x8u << ((mode >> 8) & 0x3);
}

// Releases first, so it can be run again on the same object. A failure returns with the items made
// so far still held, and Release removes them.
HRESULT CTWork_SystemTray::Setup(CTaskInfo* task, const SSystemTrayCreateParams& params) {
    Release();
    if (!task || !params.control) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_AvailableButtons = params.availableButtons;
    m_pTask = task;
    // The image is borrowed from the shared loader and must be loaded before this call. Release
    // just drops the pointer.
    m_pTexture = GetSystemTrayTexture();
    if (!m_pTexture) return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    m_X = TRAY_X;
    m_Y = TRAY_Y;
    m_pControl = params.control;
    m_ItemId = params.itemId;

    SUIFItemDesc desc{};
    desc.id = static_cast<WORD>(params.itemId);
    desc.x = m_X;
    desc.y = m_Y;
    desc.width = TRAY_WIDTH;
    desc.height = TRAY_HEIGHT;
    desc.linkUp = desc.linkLeft = UIF_LINK_PREVIOUS;
    desc.linkDown = desc.linkRight = UIF_LINK_NEXT;
    HRESULT hr = m_pControl->CreateItem(&m_pItem, nullptr, u"Item", &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The procedure gets this object back as its user pointer, so the object must stay at its
    // address as long as the item lives.
    m_pItem->SetUserData(this);
    m_pItem->SetProcedure(InrBarProc);
    m_pItem->SetInputLevel(0);
    m_EnabledButtons = TRAY_BUTTONS_ALL;

    for (DWORD i = 0; i < TRAY_BUTTON_COUNT; ++i) {
        SUIFItemDesc button{};
        // The procedure turns the id of a notify's sender straight back into an index of
        // m_Buttons, so the id has to stay the row index.
        button.id = static_cast<WORD>(i);
        button.flags = kButtonFlags;
        button.x = SystemTrayButtons[i].x;
        button.width = SystemTrayButtons[i].width;
        button.height = TRAY_HEIGHT;
        hr = m_pControl->CreateItem(&m_Buttons[i].item, m_pItem, u"Button", &button, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    // Links the buttons left and right into a ring in screen order. It needs a loop of its own
    // because the order runs ahead of the rows: at k = 3 it already touches button 5. Adding the
    // count before subtracting 1 keeps the unsigned value from wrapping: k = 0 gives 9, so the
    // left neighbour of auto mode is hide windows.
    for (DWORD k = 0; k < TRAY_BUTTON_COUNT; ++k) {
        CItem* item = m_Buttons[SystemTrayButtonOrder[k]].item;
        item->SetLinkUp(UIF_LINK_NONE);
        item->SetLinkDown(UIF_LINK_NONE);
        item->SetLinkLeft(SystemTrayButtonOrder[(k + TRAY_BUTTON_COUNT - 1) % TRAY_BUTTON_COUNT]);
        item->SetLinkRight(SystemTrayButtonOrder[(k + 1) % TRAY_BUTTON_COUNT]);
    }

    for (DWORD i = 0; i < 2 && SUCCEEDED(hr); ++i) {
        const SPolyWindowDesc back = InrFrameDesc(m_pTexture, false);
        const SPolyWindowDesc focus = InrFrameDesc(m_pTexture, true);
        hr = m_BackFrames[i].Setup(&back);
        if (SUCCEEDED(hr)) hr = m_FocusFrames[i].Setup(&focus);
    }
    if (SUCCEEDED(hr)) hr = m_Sprite.Create(100);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    m_Duration = kRestDuration;
    m_Elapsed = 0;
    m_Progress = 0;
    m_SlideX = m_SlideY = 0;
    // The hidden offset is zero, so hiding the bar is purely a fade. The slide values are still
    // computed throughout and would take effect with other offsets.
    m_HiddenX = m_HiddenY = 0;
    m_Fade = 0;
    m_HiddenFade = 255;
    m_Focused = -1;
    m_Decided = -1;
    m_CallerDisabled = 0;
    m_HoldTime = 0;
    // The hidden fade is set here and not left to the first phase step, so that a draw before the
    // first Move doesn't flash the bar.
    if (g_SystemInf.IsSystemTrayAutoHide()) {
        m_SlideX = m_HiddenX;
        m_SlideY = m_HiddenY;
        m_Fade = m_HiddenFade;
        m_Phase = TRAY_PHASE_START_HIDDEN;
    } else {
        m_Phase = TRAY_PHASE_START_SHOWN;
    }
    return S_OK;
}

void CTWork_SystemTray::Release() {
    // Must come before the pointers are cleared. The one delete is for the bar item, the parent of
    // the buttons, whose pointers are merely dropped below.
    if (m_pControl && m_pItem) m_pControl->DeleteItem(m_pItem);
    m_pItem = nullptr;
    for (SButton& button : m_Buttons)
        button = SButton{};
    m_pControl = nullptr;
    m_pTexture = nullptr;
    m_Sprite.Release();
    m_Windows.clear();
    m_Disallowed = 0;
}

// Inactive means owner flag 20 set and flag 21 clear, the pair that IsHiddenInactive tests. With
// auto-hide on, activating leaves flag 20 alone, because RunPhase sets and clears it with the
// phases. A bar the caller has disabled stays disabled when it becomes active again.
void CTWork_SystemTray::ApplyItemState(bool active) {
    if (!m_pItem) return;
    if (active) {
        if (!g_SystemInf.IsSystemTrayAutoHide()) m_pItem->SetOwnerFlag20(false);
        m_pItem->SetOwnerFlag21(true);
        m_pItem->Enable(!m_CallerDisabled);
    } else {
        m_pItem->SetOwnerFlag20(true);
        m_pItem->SetOwnerFlag21(false);
        m_pItem->Enable(false);
    }
}

// The selection says which buttons to touch and the mask what they should become; buttons outside
// the selection keep their state. The result is stored both in the item and in m_EnabledButtons,
// since InputStep checks shortcuts against the latter. The pin has no bit and is not affected.
void CTWork_SystemTray::EnableButtons(DWORD mask, DWORD selection) {
    for (DWORD bit = 0x1; bit <= 0x100; bit <<= 1) {
        if (!(selection & bit)) continue;
        const INT index = SystemTrayButtonIndexFromMask(bit);
        bool allowed = true;
        switch (index) {
            case 3:
                allowed = (m_AvailableButtons & TRAY_AVAILABLE_SAVE) != 0;
                break;
            case 4:
                allowed = (m_AvailableButtons & TRAY_AVAILABLE_LOAD) != 0;
                break;
            case 5:
                allowed = (m_AvailableButtons & TRAY_AVAILABLE_QUICK_SAVE) != 0;
                break;
            case 6:
                // The quick save count is read at the moment of the call, so the buttons need a
                // recompute after it changes between zero and non-zero.
                allowed = (m_AvailableButtons & TRAY_AVAILABLE_QUICK_LOAD) != 0 &&
                          g_QuickSaveDeque.GetValidCount() != 0;
                break;
            default:
                break;
        }
        const bool enable = (mask & bit) && allowed;
        if (m_Buttons[index].item) m_Buttons[index].item->Enable(enable);
        m_EnabledButtons = enable ? (m_EnabledButtons | bit) : (m_EnabledButtons & ~bit);
    }
}

// Each entry holds what its window forbids, and the union is taken: windows forbidding 0x8 and
// 0x10 together disable save and load. With no window registered, availability alone decides.
void CTWork_SystemTray::UpdateButtonStates() {
    m_Disallowed = 0;
    for (const auto& [window, disallowed] : m_Windows)
        m_Disallowed |= disallowed;
    EnableButtons(~m_Disallowed, TRAY_BUTTONS_ALL);
}

// Walks the screen order from the left or from the right end, skipping buttons that are missing,
// invisible or disabled.
GsUIF::CItem* CTWork_SystemTray::FindSelectableButton(bool first) const {
    for (DWORD k = 0; k < TRAY_BUTTON_COUNT; ++k) {
        const DWORD index = SystemTrayButtonOrder[first ? k : TRAY_BUTTON_COUNT - 1 - k];
        CItem* item = m_Buttons[index].item;
        if (item && item->IsVisible() && !item->IsDisabled()) return item;
    }
    return nullptr;
}

// True means that the parent took the code and the caller must not act on it. The record lives on
// the stack and is read back right after the send, so the parent has to answer during the message.
// An error is passed on just when the code was taken.
bool CTWork_SystemTray::Offer(DWORD code, INT* error) {
    STrayCodeMsg record{m_pTask, code, 0};
    if (!m_pTask || m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&record)) == 0)
        return false;
    if (record.result < 0 && error) *error = LogHr(record.result, SRC_LOC, LOG_ERROR, u"error");
    return true;
}

// Tests the resting place of the bar whatever its phase, which is how the pointer brings a faded
// bar back. Right and bottom edges are exclusive.
bool CTWork_SystemTray::IsPointerInside() const {
    const POINT pointer = GetFrameInput().pointer;
    const INT x = pointer.x, y = pointer.y;
    return x >= m_X && y >= m_Y && x < m_X + TRAY_WIDTH && y < m_Y + TRAY_HEIGHT;
}

// A bar that auto-hide has faded out still has flag 21 set and is not inactive by this test, so
// its shortcuts go on working.
bool CTWork_SystemTray::IsHiddenInactive() const {
    if (!m_pItem) return true;
    const DWORD flags = m_pItem->GetDesc().flags;
    return (flags & UIF_ITEM_OWNER_20) && !(flags & UIF_ITEM_OWNER_21);
}

// Works in two stages: first what happened on the bar itself goes into result, then shortcuts and
// result are matched to one code and offered. While a modal task runs it leaves before touching
// anything, so the auto wait stands still and a recorded decision is kept.
INT CTWork_SystemTray::InputStep(DWORD elapsed) {
    INT result = TRAY_NONE;
    if (IsModalTaskRunning()) return result;
    const STaskFrameInput& input = GetFrameInput();
    const bool shown = m_pTask && (m_pTask->GetStateFlags() & TASK_SHOWN);
    // Covers the gaps between the buttons too: a click there counts as used, so Poll won't let it
    // end skip or auto mode.
    if (shown && IsPointerInside() && input.IsPressed(INPUT_LEFT_CLICK)) result = TRAY_TAKEN;
    if (m_AutoWait) {
        // The frame that uses up the wait makes no offer. With 50 ms left and 16 ms frames the
        // wait goes 34, 18, 2, 0, with three offers.
        if (m_AutoWait > elapsed) {
            m_AutoWait -= elapsed;
            Offer(TRAY_AUTO_WAITING, nullptr);
        } else {
            m_AutoWait = 0;
        }
    }
    // The decision is taken out and cleared at once, so it can't fire again in the next frame. It
    // counts below just if a button still has the focus.
    const INT decided = m_Decided;
    const bool byClick = m_DecidedByClick != 0;
    m_Decided = -1;
    m_DecidedByClick = 0;
    if (m_Focused >= 0) {
        if (m_pControl && m_pControl->IsCaptured()) result = TRAY_TAKEN;
        if (decided >= 0) {
            const STrayButtonDef& def = SystemTrayButtons[decided];
            result = byClick ? def.clickCode : def.keyCode;
            // After a key decision the focus is given up, which also lets an auto-hiding bar fade
            // again. A click leaves the focus where it is.
            if (!byClick && m_pControl) {
                m_pControl->SetFocusItem(nullptr, 0);
                m_Focused = -1;
            }
        }
    }
    // An inactive or disabled bar reports nothing, whatever was gathered above, and its shortcuts
    // are dead as well.
    if (!m_pItem || IsHiddenInactive() || m_pItem->IsDisabled()) return TRAY_NONE;
    const bool wheel = g_SystemInf.IsWheelOpensBackLog() && input.wheel.notches > 0;

    auto enabled = [this](DWORD index) { return (m_EnabledButtons & SystemTrayButtons[index].mask) != 0; };
    auto pressed = [&input](DWORD index) { return input.IsPressed(SystemTrayButtons[index].action); };
    INT code = TRAY_NONE;
    // The pin is tested by its code first, because with mask 0 the enabled test would fail for it.
    if (result == TRAY_PIN) {
        code = TRAY_PIN;
    } else if (enabled(8) &&
               (pressed(8) || input.IsPressed(INPUT_MIDDLE_CLICK) || result == TRAY_HIDE_WINDOWS)) {
        code = TRAY_HIDE_WINDOWS;
    } else {
        // The paired buttons in the order they are tried: settings, save, load, quick save,
        // quick load, auto, skip, back log.
        static constexpr DWORD kOrder[] = {7, 3, 4, 5, 6, 0, 1, 2};
        // The first match wins, so with the save and load shortcuts pressed in one frame save is
        // reported. TRAY_TAKEN (1) matches no row, as the codes in the table start at 2.
        for (DWORD index : kOrder) {
            if (!enabled(index)) continue;
            const STrayButtonDef& def = SystemTrayButtons[index];
            if (pressed(index) || result == def.keyCode) {
                code = def.keyCode;
            } else if (result == def.clickCode || (index == 2 && wheel)) {
                code = def.clickCode;
            }
            if (code != TRAY_NONE) break;
        }
        if (code == TRAY_NONE && input.IsPressed(INPUT_MENU)) code = TRAY_MENU;
        if (code == TRAY_NONE && input.IsPressed(INPUT_RIGHT_CLICK)) code = TRAY_RIGHT_CLICK;
    }
    if (code == TRAY_NONE) return result;
    INT error = 0;
    // When the parent takes the code, the bar's own action is skipped and the caller sees
    // TRAY_TAKEN or the parent's error. Otherwise a pin use switches the setting here, and the
    // caller still gets TRAY_PIN with the switch already done.
    if (Offer(code, &error)) return error < 0 ? error : TRAY_TAKEN;
    if (code == TRAY_PIN) g_SystemInf.SetSystemTrayAutoHide(!g_SystemInf.IsSystemTrayAutoHide());
    return code;
}

HRESULT CTWork_SystemTray::Poll(INT* code, bool keepModes) {
    INT result = 0;
    if (!m_Polled) {
        result = InputStep(GetFrameInput().gameDelta);
        if (result < 0) return result;
        // Runs when the bar found nothing. One input ends one mode: with both on and both settings
        // set, the first ends skip and auto mode goes on. Reporting TRAY_TAKEN marks the input as
        // used.
        if (!keepModes && result == TRAY_NONE) {
            if (g_ScenarioSkipMode && IsInterruptInput() && g_SystemInf.IsClickStopsSkip()) {
                g_ScenarioSkipMode = 0;
                result = TRAY_TAKEN;
            } else if (g_ScenarioAutoMode && IsInterruptInput() && g_SystemInf.IsClickStopsAuto()) {
                g_ScenarioAutoMode = 0;
                result = TRAY_TAKEN;
            }
        }
        m_PollResult = result;
        m_Polled = true;
    } else {
        // A code is handed out once per frame: after a first answer of 7 (save), a second poll
        // gets 1.
        result = m_PollResult != 0 ? TRAY_TAKEN : TRAY_NONE;
    }
    // Using a function of the bar ends the modes that clicks may stop. The mode's own code is
    // spared, so its flag is unchanged when the caller handles that button.
    if (result != TRAY_NONE && result != TRAY_TAKEN && result != TRAY_AUTO_WAITING) {
        if (g_SystemInf.IsClickStopsAuto() && result != TRAY_AUTO_MODE) g_ScenarioAutoMode = 0;
        if (g_SystemInf.IsClickStopsSkip() && result != TRAY_SKIP_MODE) g_ScenarioSkipMode = 0;
    }
    if (code) *code = result;
    return S_OK;
}

HRESULT CTWork_SystemTray::Move(DWORD elapsed) {
    // In a frame without a poll the input step still has to run, for the auto wait and the offers
    // to the parent. Its code is then dropped unless it is an error.
    if (!m_Polled) {
        const INT result = InputStep(elapsed);
        if (result < 0) return static_cast<HRESULT>(result);
    }
    if (m_pTask && (m_pTask->GetStateFlags() & TASK_SHOWN)) RunPhase(elapsed);
    m_Blink.Advance(elapsed);
    // Opens the next frame for a full poll. A poll made after this point would run a second input
    // step and leave the next frame's first poll with just 1 or 0.
    m_Polled = false;
    return S_OK;
}

// The START phases set up their values and continue straight into the phase that follows, in the
// same call. The other phases return, so the loop ends after at most one such step.
void CTWork_SystemTray::RunPhase(DWORD elapsed) {
    const bool autoHide = g_SystemInf.IsSystemTrayAutoHide();
    const auto wantsShow = [this] { return IsPointerInside() || m_Focused >= 0; };
    for (;;) {
        switch (m_Phase) {
            case TRAY_PHASE_START_SHOW:
                m_Duration = kShowDuration;
                // Coming from an interrupted hide, m_Progress is the share still visible, and the
                // show starts from there without a jump. Half hidden is 128, so 50 of the 100 ms
                // count as done and the next formula gives 128 again. From fully hidden it is 0
                // and the show takes its whole time.
                m_Elapsed = static_cast<DWORD>(m_Progress) * kShowDuration / 256;
                if (m_pItem) m_pItem->SetOwnerFlag20(false);
                m_Phase = TRAY_PHASE_SHOW;
                continue;
            case TRAY_PHASE_SHOW: {
                m_Elapsed += elapsed;
                if (m_Elapsed >= m_Duration) {
                    m_Elapsed = m_Duration;
                    m_Phase = TRAY_PHASE_START_SHOWN;
                }
                // Here m_Progress is the share still hidden, the reverse of its meaning while
                // hiding. After 25 of 100 ms it is 192 and the fade 191. The clamp above keeps it
                // from going below 0.
                m_Progress = 256 - static_cast<INT>(m_Elapsed * 256 / m_Duration);
                m_SlideX = Scale256(m_HiddenX, m_Progress);
                m_SlideY = Scale256(m_HiddenY, m_Progress);
                m_Fade = Scale256(m_HiddenFade, m_Progress);
                return;
            }
            case TRAY_PHASE_START_SHOWN:
                m_Duration = kRestDuration;
                m_Elapsed = 0;
                m_SlideX = m_SlideY = 0;
                m_Fade = 0;
                m_Progress = 0;
                if (m_pItem) m_pItem->SetOwnerFlag20(false);
                m_Phase = TRAY_PHASE_SHOWN;
                continue;
            case TRAY_PHASE_SHOWN:
                if (autoHide && !wantsShow()) m_Phase = TRAY_PHASE_START_HIDE;
                return;
            case TRAY_PHASE_START_HIDE:
                m_Duration = kHideDuration;
                m_Elapsed = 0;
                if (m_pItem) m_pItem->SetOwnerFlag20(true);
                m_Phase = TRAY_PHASE_HIDE;
                continue;
            case TRAY_PHASE_HIDE: {
                // The hold time is spent in this phase alone: until it has run out m_Elapsed stays
                // put and the bar remains fully visible, then the 200 ms fade begins.
                if (m_HoldTime > elapsed) {
                    m_HoldTime -= elapsed;
                } else {
                    m_HoldTime = 0;
                    m_Elapsed += elapsed;
                    if (m_Elapsed >= m_Duration) {
                        m_Elapsed = m_Duration;
                        m_Phase = TRAY_PHASE_START_HIDDEN;
                    }
                }
                const INT d = static_cast<INT>(m_Elapsed * 256 / m_Duration);
                m_SlideX = Scale256(m_HiddenX, d);
                m_SlideY = Scale256(m_HiddenY, d);
                m_Fade = Scale256(m_HiddenFade, d);
                m_Progress = 256 - d;
                // Turns the fade around as soon as the pointer or focus returns, even in the frame
                // that completed it, where it replaces the hidden phase set above.
                if (!IsHiddenInactive() && wantsShow()) m_Phase = TRAY_PHASE_START_SHOW;
                return;
            }
            case TRAY_PHASE_START_HIDDEN:
                m_Duration = kRestDuration;
                m_Elapsed = 0;
                m_SlideX = m_HiddenX;
                m_SlideY = m_HiddenY;
                m_Fade = m_HiddenFade;
                if (m_pItem) m_pItem->SetOwnerFlag20(true);
                m_Phase = TRAY_PHASE_HIDDEN;
                continue;
            case TRAY_PHASE_HIDDEN:
                // A pending hold wakes the bar by itself. It is then shown, passes into hiding and
                // spends the hold there.
                if (!IsHiddenInactive() && (wantsShow() || m_HoldTime != 0)) m_Phase = TRAY_PHASE_START_SHOW;
                return;
            default:
                return;
        }
    }
}

// Derived afresh at each draw from the modes and the setting, so the lit bit that the procedure
// sets on a decision lasts no longer than the next draw. The pin is lit while auto-hide is off.
void CTWork_SystemTray::UpdateLitBits() {
    for (DWORD i = 0; i < TRAY_BUTTON_COUNT; ++i) {
        bool lit = false;
        if (i == 0) lit = g_ScenarioAutoMode != 0;
        if (i == 1) lit = g_ScenarioSkipMode != 0;
        if (i == TRAY_PIN_BUTTON) lit = !g_SystemInf.IsSystemTrayAutoHide();
        m_Buttons[i].look = lit ? (m_Buttons[i].look | TRAY_LOOK_LIT) : (m_Buttons[i].look & ~TRAY_LOOK_LIT);
    }
}

HRESULT CTWork_SystemTray::Draw() {
    const INT visible = 255 - m_Fade;
    UpdateLitBits();
    // The opacity setting dims the first background frame but not the second, the buttons or the
    // focus frame. With a fade of 127 and a setting of 100, visible is 128 and the two frames get
    // 50 and 128. The cap at 255 keeps the value within a byte.
    const DWORD setting = g_SystemInf.GetWindowOpacity() < 255 ? g_SystemInf.GetWindowOpacity() : 255;
    const BYTE backOpacity[2] = {static_cast<BYTE>(visible * static_cast<INT>(setting) / 255),
                                 static_cast<BYTE>(visible)};
    for (DWORD i = 0; i < 2; ++i) {
        CPolyWindow& frame = m_BackFrames[i];
        frame.SetPosition(m_X + m_SlideX, m_Y + m_SlideY);
        frame.SetSize(TRAY_WIDTH, TRAY_HEIGHT);
        frame.SetOpacity(backOpacity[i]);
        const HRESULT hr = frame.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) return hr;
    }
    if (m_pTexture) {
        m_Sprite.SetTexture(m_pTexture);
        m_Sprite.SetBlendMode(0);
        for (DWORD i = 0; i < TRAY_BUTTON_COUNT; ++i) {
            const STrayButtonDef& def = SystemTrayButtons[i];
            // The save and load bits decide whether the quick buttons are drawn, while their own
            // bits decide whether they are enabled. Quick save can therefore appear dimmed.
            if ((i == 3 || i == 5) && !(m_AvailableButtons & TRAY_AVAILABLE_SAVE)) continue;
            if ((i == 4 || i == 6) && !(m_AvailableButtons & TRAY_AVAILABLE_LOAD)) continue;
            const CItem* item = m_Buttons[i].item;
            DWORD look = m_Buttons[i].look & 0x3;
            // The disabled look is worked out for this draw and not stored, so the button's
            // earlier look returns once it is usable again.
            if (!item || item->IsDisabled() || !item->IsInputLevelActive()) look = TRAY_LOOK_DISABLED;
            const POINT source = (m_Buttons[i].look & TRAY_LOOK_LIT) ? def.lit : def.normal;
            const RECT cell{source.x, source.y, source.x + def.width, source.y + TRAY_HEIGHT};
            const WORD alpha = look == TRAY_LOOK_DISABLED ? kDisabledCellAlpha : kCellAlpha;
            m_Sprite.Add(m_X + def.x + m_SlideX, m_Y + m_SlideY, &cell,
                         static_cast<WORD>(alpha * visible / 255));
        }
        const HRESULT hr = m_Sprite.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) return hr;
    }
    if (m_Focused >= 0 && static_cast<DWORD>(m_Focused) < TRAY_BUTTON_COUNT) {
        const STrayButtonDef& def = SystemTrayButtons[m_Focused];
        CPolyWindow& frame = m_FocusFrames[def.focusFrame];
        const bool pressed = (m_Buttons[m_Focused].look & 0x3) == TRAY_LOOK_PRESSED;
        // Steady while pressed, otherwise blinking in the upper half of the range: a blink value
        // of 0 gives 127 and 255 gives 254 on a fully visible bar.
        const INT opacity = pressed ? visible : (m_Blink.GetValue() / 2 + 127) * visible / 255;
        frame.SetBlend(1);
        frame.SetPosition(m_X + def.x - kFocusReachX + m_SlideX, m_Y - kFocusReachY + m_SlideY);
        // The height grows by the reach once, since the frame starts 10 pixels higher and ends
        // level with the button. The width grows on both sides: auto mode's 57 pixels become 83.
        frame.SetSize(def.width + 2 * kFocusReachX, TRAY_HEIGHT + kFocusReachY);
        frame.SetOpacity(static_cast<BYTE>(opacity));
        const HRESULT hr = frame.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

namespace {

// Serves the bar item and, through notifies, its buttons. Decisions are merely recorded here;
// InputStep acts on them, so codes leave the bar at one fixed point of the frame.
int InrBarProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_SystemTray*>(user);
    if (!work) return DefaultItemProc(item, message, parameter, user);
    switch (message) {
        case UIF_MSG_FOCUS_LOST:
        case UIF_MSG_FOCUS_GAINED:
            return 0;
        case UIF_MSG_FOCUS_OFFER: {
            auto* offer = static_cast<SUIFFocusOffer*>(parameter);
            if (offer) offer->target = work->FindSelectableButton(!offer->backward);
            return 0;
        }
        case UIF_MSG_FOCUS_ADJUST: {
            auto* adjust = static_cast<SUIFFocusAdjust*>(parameter);
            if (!adjust || adjust->target) return DefaultItemProc(item, message, parameter, user);
            // The parent writes its choice into the record during the send. Without a task or an
            // answer the target stays null.
            SWindowFocusMsg record{work->m_pTask, TRAY_FOCUS_HANDOVER, FocusDirectionBits(adjust->direction),
                                   nullptr};
            if (work->m_pTask)
                work->m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&record));
            adjust->target = record.target;
            return 0;
        }
        case UIF_MSG_NOTIFY: {
            const auto* notify = static_cast<const SUIFNotify*>(parameter);
            if (!notify || !notify->sender || notify->sender->GetParent() != item) return 0;
            const DWORD index = notify->sender->GetDesc().id;
            if (index >= TRAY_BUTTON_COUNT) return 0;
            DWORD& look = work->m_Buttons[index].look;
            // The look holds the state in its low two bits and the lit bit beside them, so focus
            // and press changes carry the lit bit over.
            const DWORD lit = look & TRAY_LOOK_LIT;
            switch (notify->code) {
                case UIF_NOTIFY_FOCUS_POINTER:
                case UIF_NOTIFY_FOCUS_KEY:
                    look = lit | TRAY_LOOK_FOCUSED;
                    work->m_Focused = static_cast<INT>(index);
                    // From here the focus itself keeps the bar shown. When it leaves, the fade
                    // starts without a remaining hold.
                    work->m_HoldTime = 0;
                    work->m_Blink.SetPhase(0.5f);
                    return 0;
                case UIF_NOTIFY_PRESSED:
                    look = lit | TRAY_LOOK_PRESSED;
                    work->m_Blink.SetPhase(0.5f);
                    return 0;
                case UIF_NOTIFY_LEFT_PRESSED:
                    look = lit | TRAY_LOOK_NORMAL;
                    work->m_Blink.SetPhase(0.5f);
                    return 0;
                case UIF_NOTIFY_FOCUS_LOST:
                    look = lit | TRAY_LOOK_NORMAL;
                    work->m_Focused = -1;
                    return 0;
                case UIF_NOTIFY_FOCUS_ARRIVING:
                    PlaySystemSe(SYSTEM_SE_FOCUS);
                    return 0;
                case UIF_NOTIFY_CLICKED:
                    look = TRAY_LOOK_LIT | TRAY_LOOK_FOCUSED;
                    work->m_Blink.SetPhase(0.5f);
                    work->m_Decided = static_cast<INT>(index);
                    work->m_DecidedByClick = 1;
                    return 0;
                case UIF_NOTIFY_DECIDE:
                    look = TRAY_LOOK_LIT | TRAY_LOOK_NORMAL;
                    work->m_Blink.SetPhase(0.5f);
                    work->m_Decided = static_cast<INT>(index);
                    work->m_DecidedByClick = 0;
                    return 0;
                case UIF_NOTIFY_CANCEL:
                    PlaySystemSe(SYSTEM_SE_CANCEL);
                    return 1;
                default:
                    return 0;
            }
        }
        default:
            return DefaultItemProc(item, message, parameter, user);
    }
}

}  // namespace

// May be called at any step: a notice that is still showing or fading out starts again from
// opacity 0.
void CTWork_AutoSaveNotify::Restart() {
    m_Time = 0;
    m_Opacity = 0;
    ShowTask(m_pTask);
    m_Step = ENoticeStep::kFadeIn;
}

// Each call handles one step and changes to the next at most once. Time beyond the end of a step
// is dropped, so a long frame lengthens the notice and never skips a part of it.
void CTWork_AutoSaveNotify::Step(DWORD elapsed) {
    m_Time += elapsed;
    switch (m_Step) {
        case ENoticeStep::kFadeIn:
            if (m_Time < 200) {
                // 50 ms gives 63. The test above keeps the value below 255 until the step ends.
                m_Opacity = static_cast<WORD>(m_Time * 255 / 200);
            } else {
                m_Opacity = 255;
                m_Time = 0;
                m_Step = ENoticeStep::kHold;
            }
            return;
        case ENoticeStep::kHold:
            if (m_Time >= 3000) {
                m_Time = 0;
                m_Step = ENoticeStep::kFadeOut;
            }
            return;
        case ENoticeStep::kFadeOut:
            if (m_Time < 1000) {
                m_Opacity = static_cast<WORD>(255 - m_Time * 255 / 1000);
            } else {
                m_Opacity = 0;
                // The step is cleared before the task is hidden and ended, so a further call
                // changes nothing until Restart.
                m_Step = ENoticeStep::kNone;
                HideTask(m_pTask);
                EndTask(m_pTask);
            }
            return;
        case ENoticeStep::kNone:
            return;
    }
}
