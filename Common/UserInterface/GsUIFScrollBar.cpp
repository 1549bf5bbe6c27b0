/*
 * Turns key, pointer, wheel and focus messages into a scroll position from 0 to the count, and
 * reports it to the parent item. ScrollBarItemProc hands each message to the form kept as the
 * item's user data, and the form acts by m_State: 1 and 2 idle, without and with a current part, 3
 * part held, 4 held with the pointer off it, 5 dragging, 6 drag suspended, 7 scrolling by key.
 * Position and thumb offset are converted into each other, and the hit rectangles follow from the
 * offset. A notification can delete the item and with it the form, so a false answer ends the
 * method as kGone with no further member access.
 */
#include "Common/UserInterface/GsUIFScrollBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"

namespace GsUIF {

using Inr::Told;

namespace {

// Pixels by which the pointer may stray from the track on each side before a drag is suspended.
constexpr INT kDragMargin = 32;

// Logs at the caller's location and returns false, so that a bad argument can be reported and
// refused in one statement.
bool Fail(const SSrcLoc* location) {
    Log(location, LOG_ERROR, u"error");
    return false;
}

// Left and top belong to the rectangle, right and bottom do not, so adjoining parts share no pixel
// and an empty or inverted rectangle contains no point.
bool Inside(const SUIFRect& rect, INT x, INT y) {
    return x >= rect.left && y >= rect.top && x < rect.right && y < rect.bottom;
}

// True for the five hit indices below UIF_SCROLL_HIT_NONE; callers use it to avoid naming "no
// part" in a notification.
bool ValidPart(DWORD hit) {
    return hit < UIF_SCROLL_HIT_NONE;
}

}  // namespace

// The options must be stored before the layout, which reads the orientation from them. The thumb
// size of the create record is applied only with UIF_SCROLL_FIXED_THUMB; otherwise the thumb
// follows the page size.
bool CScrollBarForm::Init(const SUIFScrollBarCreate* create) {
    if (!create || create->arrowSize < 0 || create->thumbSize < 0) return Fail(SRC_LOC);
    m_Options = create->options;
    const SUIFItemDesc& desc = m_pItem->GetDesc();
    if (!ScrollBarLayoutParts(create->arrowSize, 0, 0, this, desc.width, desc.height, -1)) return false;
    return !(m_Options & UIF_SCROLL_FIXED_THUMB) || SetThumbSize(create->thumbSize);
}

// Stores position and size relative to the item, with inverted sides turned into zero. The hit
// rectangles are not refreshed here, so UpdateLayout has to follow, as in ScrollBarLayoutParts.
bool CScrollBarForm::SetPartRect(DWORD part, const SUIFRect* rect) {
    if (part >= 3 || !rect) return Fail(SRC_LOC);
    m_Parts[part] = {rect->left, rect->top, std::max(rect->right - rect->left, 0),
                     std::max(rect->bottom - rect->top, 0)};
    return true;
}

bool CScrollBarForm::GetPartRect(DWORD part, SUIFRect* rect) const {
    if (part >= 3 || !rect) return Fail(SRC_LOC);
    const SPart& p = m_Parts[part];
    *rect = {p.x, p.y, p.x + p.width, p.y + p.height};
    return true;
}

INT CScrollBarForm::TrackLength() const {
    const SPart& track = m_Parts[UIF_SCROLL_PART_TRACK];
    return Vertical() ? track.height : track.width;
}

// The highest position. With 100 positions and a page of 10 it is 90 when limited by the page,
// since the last page then starts there, and 100 otherwise. It is 0 when the page fills the whole
// count.
INT CScrollBarForm::Range(bool pageLimited) const {
    return pageLimited ? m_Count - m_Page : m_Count;
}

// Scales the position to pixels, rounding halves up: position 45 of 90 with 180 movable pixels
// gives 90. SetPosition allows values up to m_Count, so a position beyond a page-limited range is
// held at the end of the track.
INT CScrollBarForm::OffsetFromPosition() const {
    const INT range = Range(m_Options & UIF_SCROLL_PAGE_LIMITED);
    if (range <= 0) return 0;
    const double ratio = static_cast<double>(std::min(m_Position, range)) / range;
    return static_cast<INT>(std::floor(ratio * m_Movable + 0.5));
}

// The inverse of OffsetFromPosition. When there are more positions than pixels some cannot be
// reached this way: with a range of 1000 over 100 pixels, each pixel is 10 positions.
INT CScrollBarForm::PositionFromOffset() const {
    if (m_Movable <= 0) return 0;
    const INT range = Range(m_Options & UIF_SCROLL_PAGE_LIMITED);
    return static_cast<INT>(std::floor(static_cast<double>(m_ThumbOffset) * range / m_Movable + 0.5));
}

// The thumb takes the share of the track that the page has of the count: page 10 of 100 on a 200
// pixel track gives 20, leaving 180 to move. m_MinThumb keeps it from getting too small to grab.
// The division relies on m_Count being at least 1, which SetCount ensures.
void CScrollBarForm::UpdateThumb() {
    const INT length = TrackLength();
    if (!(m_Options & UIF_SCROLL_FIXED_THUMB)) {
        // Widened to 64 bits because the page shifted by 16 and multiplied by the track length can
        // exceed 32 bits.
        const long long scaled = (static_cast<long long>(m_Page) << 16) * length / m_Count;
        m_ThumbSize = std::max(static_cast<INT>(scaled >> 16), m_MinThumb);
    }
    // A thumb longer than a shrunken track leaves nothing to move, never a negative length.
    m_Movable = std::max(length - m_ThumbSize, 0);
    m_ThumbOffset = OffsetFromPosition();
}

// The rectangles are kept in absolute coordinates, the ones pointer messages are compared with, so
// they must be rebuilt whenever the thumb, a part or the item's absolute position changes. The
// track is cut in three at the thumb: before, thumb and after.
void CScrollBarForm::UpdateHitRects() {
    const INT baseX = m_pItem->GetAbsoluteX(), baseY = m_pItem->GetAbsoluteY();
    auto partRect = [&](DWORD part) {
        const SPart& p = m_Parts[part];
        return SUIFRect{baseX + p.x, baseY + p.y, baseX + p.x + p.width, baseY + p.y + p.height};
    };
    m_HitRects[UIF_SCROLL_HIT_INCREMENT] = partRect(UIF_SCROLL_PART_INCREMENT);
    m_HitRects[UIF_SCROLL_HIT_DECREMENT] = partRect(UIF_SCROLL_PART_DECREMENT);
    const SUIFRect track = partRect(UIF_SCROLL_PART_TRACK);
    const INT length = TrackLength();
    const INT thumbStart = m_ThumbOffset, thumbEnd = m_ThumbOffset + m_ThumbSize;
    if (Vertical()) {
        m_HitRects[UIF_SCROLL_HIT_THUMB] = {track.left, track.top + thumbStart, track.right,
                                            track.top + thumbEnd};
        m_HitRects[UIF_SCROLL_HIT_AFTER] = {track.left, track.top + thumbEnd, track.right,
                                            track.top + length};
        m_HitRects[UIF_SCROLL_HIT_BEFORE] = {track.left, track.top, track.right, track.top + thumbStart};
    } else {
        m_HitRects[UIF_SCROLL_HIT_THUMB] = {track.left + thumbStart, track.top, track.left + thumbEnd,
                                            track.bottom};
        m_HitRects[UIF_SCROLL_HIT_AFTER] = {track.left + thumbEnd, track.top, track.left + length,
                                            track.bottom};
        m_HitRects[UIF_SCROLL_HIT_BEFORE] = {track.left, track.top, track.left + thumbStart, track.bottom};
    }
}

// The thumb comes first, because the hit rectangles are cut at its offset and size.
void CScrollBarForm::UpdateLayout() {
    UpdateThumb();
    UpdateHitRects();
}

// Page and position are pulled back into the new count before the layout uses them: going from 100
// to 20 turns a page of 30 into 20 and a position of 50 into 20. The parent is not notified.
void CScrollBarForm::SetCount(INT count) {
    m_Count = std::clamp(count, 1, UIF_SCROLL_MAX_COUNT);
    m_Page = std::min(m_Page, m_Count);
    m_Position = std::clamp(m_Position, 0, m_Count);
    UpdateLayout();
}

// Limited by the current count, so a caller changing both has to set the count first.
void CScrollBarForm::SetPageSize(INT page) {
    m_Page = std::clamp(page, 1, m_Count);
    UpdateLayout();
}

// Sets the exact thumb length with UIF_SCROLL_FIXED_THUMB, otherwise only the minimum for the
// proportional one. Both are cut to the current track length, so the track must be laid out
// before; the minimum stays at least 1 pixel.
bool CScrollBarForm::SetThumbSize(INT size) {
    if (size < 0) return Fail(SRC_LOC);
    const INT length = TrackLength();
    if (m_Options & UIF_SCROLL_FIXED_THUMB) {
        m_ThumbSize = std::min(size, length);
    } else {
        m_MinThumb = std::max(std::min(size, length), 1);
    }
    UpdateLayout();
    return true;
}

// Sets the position without notifying the parent; notifications come from the input paths.
void CScrollBarForm::SetPosition(INT position) {
    m_Position = std::clamp(position, 0, m_Count);
    m_ThumbOffset = OffsetFromPosition();
    UpdateHitRects();
}

// Moves the position and tells whether it changed, leaving the notification to the caller. The sum
// is clamped in 64 bits, so a huge delta just stops at an end. A position already past the limit
// is pulled back even when scrolling forward: 95 with a limit of 90 and a delta of 1 becomes 90,
// which counts as a change.
bool CScrollBarForm::ScrollBy(long long delta, bool pageLimited) {
    const long long limit = std::max(Range(pageLimited), 0);
    const INT position = static_cast<INT>(std::clamp(m_Position + delta, 0LL, limit));
    const bool changed = position != m_Position;
    m_Position = position;
    m_ThumbOffset = OffsetFromPosition();
    UpdateHitRects();
    return changed;
}

// Arrows move by one, or by a page while INPUT_DECIDE is held; the track on either side of the
// thumb moves by a page. The thumb gives 0, as it is moved by dragging.
long long CScrollBarForm::PartStep(DWORD hit, DWORD held) const {
    const bool byPage = (held & INPUT_DECIDE) != 0;
    switch (hit) {
        case UIF_SCROLL_HIT_INCREMENT:
            return byPage ? m_Page : 1;
        case UIF_SCROLL_HIT_DECREMENT:
            return byPage ? -m_Page : -1;
        case UIF_SCROLL_HIT_AFTER:
            return m_Page;
        case UIF_SCROLL_HIT_BEFORE:
            return -m_Page;
        default:
            return 0;
    }
}

// The first matching index wins where rectangles overlap, as the arrows do in a bar shorter than
// both together.
DWORD CScrollBarForm::HitIndex(INT x, INT y) const {
    for (DWORD hit = 0; hit < 5; ++hit) {
        if (!Inside(m_HitRects[hit], x, y)) continue;
        // Grabbing by the centre makes the free track count as the thumb, so a press there starts
        // a drag instead of a page step.
        if ((m_Options & UIF_SCROLL_GRAB_CENTRE) && hit >= UIF_SCROLL_HIT_AFTER) return UIF_SCROLL_HIT_THUMB;
        return hit;
    }
    return UIF_SCROLL_HIT_NONE;
}

// False means that the item is gone; callers must then return without using the form.
bool CScrollBarForm::NotifyPart(DWORD code, DWORD part, BYTE fromPointer) {
    SUIFPartNotify notify{{code, m_pItem}, part, fromPointer};
    return Inr::NotifyParent(m_pItem, &notify);
}

bool CScrollBarForm::NotifyPosition() {
    SUIFScrollNotify notify{{UIF_NOTIFY_SCROLLED, m_pItem}, m_Position};
    return Inr::NotifyParent(m_pItem, &notify);
}

// Scrolls by the two direction keys along the bar; the key towards the start wins when both are
// down. kNotHandled means that no such key fired, which lets OnInput go on to the mouse button or
// to the end of a key scroll.
EFormResult CScrollBarForm::KeyScroll(const SUIFInputMsg& input) {
    if (m_Options & UIF_SCROLL_NO_KEYS) return EFormResult::kNotHandled;
    // Starting needs a fresh press; auto-repeat counts only once a key scroll is running, so a key
    // already held when the focus arrives does not scroll.
    const DWORD keys = m_State == 7 ? input.pressedOrRepeat : input.pressed;
    const ULONGLONG back = Vertical() ? INPUT_UP : INPUT_LEFT, forth = Vertical() ? INPUT_DOWN : INPUT_RIGHT;
    long long step = 0;
    DWORD arrow = UIF_SCROLL_HIT_NONE;
    if (keys & back) {
        step = -1;
        arrow = UIF_SCROLL_HIT_DECREMENT;
    } else if (keys & forth) {
        step = 1;
        arrow = UIF_SCROLL_HIT_INCREMENT;
    } else {
        return EFormResult::kNotHandled;
    }
    if (input.held & INPUT_DECIDE) step *= m_Page;
    // The arrow takes over as current part as if it were pressed: the previous part is reported
    // left first, and the press is reported once, not again for each repeat of the same arrow.
    const bool wasCurrent = arrow == m_CurrentPart;
    if (!wasCurrent) {
        if (ValidPart(m_CurrentPart) && !NotifyPart(UIF_NOTIFY_PART_LEFT, m_CurrentPart, 0))
            return EFormResult::kGone;
        m_CurrentPart = arrow;
    }
    if (!(wasCurrent && m_State == 7) && !NotifyPart(UIF_NOTIFY_PART_PRESSED, arrow, 0))
        return EFormResult::kGone;
    if (ScrollBy(step, m_Options & UIF_SCROLL_PAGE_LIMITED) && !NotifyPosition()) return EFormResult::kGone;
    m_State = 7;
    m_pItem->BeginCapture();
    return EFormResult::kHandled;
}

// Reports the part left before the part entered, so the parent does not see two parts lit at once.
// Nothing is sent while the pointer stays within one part.
EFormResult CScrollBarForm::Hover() {
    if (m_HitPart != m_CurrentPart) {
        if (ValidPart(m_CurrentPart) && !NotifyPart(UIF_NOTIFY_PART_LEFT, m_CurrentPart, 1))
            return EFormResult::kGone;
        m_CurrentPart = m_HitPart;
        if (ValidPart(m_CurrentPart) && !NotifyPart(UIF_NOTIFY_PART_OVER, m_CurrentPart, 1))
            return EFormResult::kGone;
    }
    m_State = ValidPart(m_CurrentPart) ? 2 : 1;
    return EFormResult::kHandled;
}

// The first step happens at the press itself; further ones come from OnInput as the button
// repeats. State 3 is entered last, after the notifications have shown that the form still exists.
EFormResult CScrollBarForm::PartPress(DWORD held) {
    m_CurrentPart = m_HitPart;
    if (!NotifyPart(UIF_NOTIFY_PART_PRESSED, m_CurrentPart, 1)) return EFormResult::kGone;
    // Paging through the track always stops at count minus page, while the arrows do so only with
    // UIF_SCROLL_PAGE_LIMITED.
    const bool pageLimited = m_CurrentPart >= UIF_SCROLL_HIT_AFTER || (m_Options & UIF_SCROLL_PAGE_LIMITED);
    if (ScrollBy(PartStep(m_CurrentPart, held), pageLimited) && !NotifyPosition()) return EFormResult::kGone;
    m_pItem->BeginCapture();
    m_State = 3;
    return EFormResult::kHandled;
}

// Records the thumb offset and an anchor point, from which DragTo measures the whole movement.
// m_DragOffset keeps the offset from before the press, and a suspended drag returns to it.
EFormResult CScrollBarForm::DragStart() {
    m_CurrentPart = UIF_SCROLL_HIT_THUMB;
    if (!NotifyPart(UIF_NOTIFY_PART_PRESSED, UIF_SCROLL_HIT_THUMB, 1)) return EFormResult::kGone;
    m_DragOffset = m_ThumbOffset;
    // With the anchor in the middle of the thumb, the thumb jumps to be centred on the pointer: a
    // thumb from 40 to 60 has its anchor at 50, so a press at 80 moves it by 30, as far as the
    // track allows.
    if (m_Options & UIF_SCROLL_GRAB_CENTRE) {
        const SUIFRect& thumb = m_HitRects[UIF_SCROLL_HIT_THUMB];
        m_AnchorX = (thumb.left + thumb.right) / 2;
        m_AnchorY = (thumb.top + thumb.bottom) / 2;
        if (!DragTo(m_LastX, m_LastY)) return EFormResult::kGone;
    } else {
        m_AnchorX = m_LastX;
        m_AnchorY = m_LastY;
        // The position is taken from the pixel offset from here on, so the press alone can round
        // it: with a range of 1000 over 100 pixels, 503 lies at offset 50 and becomes 500.
        m_Position = PositionFromOffset();
        if (!NotifyPosition()) return EFormResult::kGone;
    }
    m_pItem->BeginCapture();
    m_State = 5;
    return EFormResult::kHandled;
}

// Works from the start of the drag rather than from the last pointer message, so rounding does not
// add up and the thumb stays under the pointer after overshooting an end.
bool CScrollBarForm::DragTo(INT x, INT y) {
    const long long moved =
        Vertical() ? static_cast<long long>(y) - m_AnchorY : static_cast<long long>(x) - m_AnchorX;
    const INT offset =
        static_cast<INT>(std::clamp(m_DragOffset + moved, 0LL, static_cast<long long>(m_Movable)));
    // Compared before snapping, so with UIF_SCROLL_SNAP a notification can repeat the same
    // position.
    const bool changed = offset != m_ThumbOffset;
    m_ThumbOffset = offset;
    m_Position = PositionFromOffset();
    // Snapping puts the thumb on the nearest position: with a range of 4 over 100 pixels, offset
    // 30 gives position 1 and the thumb goes to 25.
    if (m_Options & UIF_SCROLL_SNAP) m_ThumbOffset = OffsetFromPosition();
    UpdateHitRects();
    return !changed || NotifyPosition();
}

// Tests against the track grown by kDragMargin: a track covering x 0 to 15 accepts x from -32 to
// 47.
bool CScrollBarForm::NearTrack(INT x, INT y) const {
    const INT baseX = m_pItem->GetAbsoluteX(), baseY = m_pItem->GetAbsoluteY();
    const SPart& track = m_Parts[UIF_SCROLL_PART_TRACK];
    const SUIFRect grown{baseX + track.x - kDragMargin, baseY + track.y - kDragMargin,
                         baseX + track.x + track.width + kDragMargin,
                         baseY + track.y + track.height + kDragMargin};
    return Inside(grown, x, y);
}

// Ends a press or drag. The old part is reported left if the pointer is elsewhere, then the part
// now under the pointer is reported as hovered, which also replaces the pressed state when it is
// the same part. The idle state follows from whether there is such a part.
EFormResult CScrollBarForm::Release() {
    if (m_CurrentPart != m_HitPart && ValidPart(m_CurrentPart) &&
        !NotifyPart(UIF_NOTIFY_PART_LEFT, m_CurrentPart, 1))
        return EFormResult::kGone;
    m_pItem->EndCapture();
    m_pItem->RequestHitTest();
    if (m_HitPart == m_CurrentPart) {
        if (ValidPart(m_CurrentPart) && !NotifyPart(UIF_NOTIFY_PART_OVER, m_CurrentPart, 1))
            return EFormResult::kGone;
    } else {
        m_CurrentPart = m_HitPart;
        if (ValidPart(m_CurrentPart) && !NotifyPart(UIF_NOTIFY_PART_OVER, m_CurrentPart, 1))
            return EFormResult::kGone;
    }
    m_State = ValidPart(m_CurrentPart) ? 2 : 1;
    return EFormResult::kHandled;
}

EFormResult CScrollBarForm::OnInput(const SUIFInputMsg& input) {
    switch (m_State) {
        // Before the first focus the input is swallowed without effect.
        case 0:
            return EFormResult::kHandled;
        case 1:
            return KeyScroll(input);
        // Keys take precedence over a click in the same message. A click outside the parts stays
        // unhandled and goes to the default procedure.
        case 2: {
            const EFormResult keyed = KeyScroll(input);
            if (keyed != EFormResult::kNotHandled) return keyed;
            if (!(input.pressed & INPUT_LEFT_CLICK) || !ValidPart(m_HitPart)) return EFormResult::kNotHandled;
            return m_HitPart == UIF_SCROLL_HIT_THUMB ? DragStart() : PartPress(input.held);
        }
        case 3:
            if (input.held & INPUT_LEFT_CLICK) {
                // Between repeats the held button does nothing; each repeat scrolls one more step,
                // and the parent hears of it only if the position moved.
                if (!(input.pressedOrRepeat & INPUT_LEFT_CLICK)) return EFormResult::kHandled;
                const bool pageLimited =
                    m_CurrentPart >= UIF_SCROLL_HIT_AFTER || (m_Options & UIF_SCROLL_PAGE_LIMITED);
                if (ScrollBy(PartStep(m_CurrentPart, input.held), pageLimited)) return Told(NotifyPosition());
                return EFormResult::kHandled;
            }
            return (input.released & INPUT_LEFT_CLICK) ? Release() : EFormResult::kHandled;
        // With the pointer off the pressed part, or the drag suspended, repeats are ignored and
        // only the release matters.
        case 4:
        case 6:
            return (input.released & INPUT_LEFT_CLICK) ? Release() : EFormResult::kHandled;
        case 5:
            if (!(input.released & INPUT_LEFT_CLICK)) return EFormResult::kHandled;
            // The thumb is moved from the free drag offset to the exact place of its position, and
            // the final position is reported even if it did not change.
            m_Position = std::clamp(m_Position, 0, m_Count);
            m_ThumbOffset = OffsetFromPosition();
            UpdateHitRects();
            if (!NotifyPosition()) return EFormResult::kGone;
            return Release();
        case 7: {
            const EFormResult keyed = KeyScroll(input);
            if (keyed != EFormResult::kNotHandled) return keyed;
            const ULONGLONG direction = Vertical() ? INPUT_UP | INPUT_DOWN : INPUT_LEFT | INPUT_RIGHT;
            // The key is still down between two repeats, so the scroll stays active.
            if (input.held & direction) return EFormResult::kHandled;
            // Everything is settled before the notification, since the form may not exist after
            // it. Clearing m_HitPart makes a click do nothing until the next pointer message finds
            // the part again.
            const DWORD part = m_CurrentPart;
            m_pItem->EndCapture();
            m_HitPart = UIF_SCROLL_HIT_NONE;
            m_State = 2;
            return Told(!ValidPart(part) || NotifyPart(UIF_NOTIFY_PART_LEFT, part, 0));
        }
        default:
            return EFormResult::kNotHandled;
    }
}

EFormResult CScrollBarForm::OnPointer(const SUIFPointerMsg& pointer) {
    // Stored in every state, because the button arrives in a separate input message: OnInput
    // presses m_HitPart, and DragStart takes its anchor from the last point.
    m_HitPart = HitIndex(pointer.x, pointer.y);
    m_LastX = pointer.x;
    m_LastY = pointer.y;
    switch (m_State) {
        case 1:
        case 2:
            return Hover();
        case 3:
            // Leaving the pressed part pauses its repeats, and coming back in state 4 resumes
            // them; m_CurrentPart keeps the part that was pressed meanwhile.
            if (m_HitPart != m_CurrentPart) {
                m_State = 4;
                return Told(NotifyPart(UIF_NOTIFY_PART_LEFT_PRESSED, m_CurrentPart, 1));
            }
            return EFormResult::kHandled;
        case 4:
            if (m_HitPart == m_CurrentPart) {
                m_State = 3;
                return Told(NotifyPart(UIF_NOTIFY_PART_PRESSED, m_CurrentPart, 1));
            }
            return EFormResult::kHandled;
        case 5:
            if (NearTrack(pointer.x, pointer.y)) return Told(DragTo(pointer.x, pointer.y));
            // Too far away: the thumb goes back to where the drag began until the pointer returns.
            m_ThumbOffset = m_DragOffset;
            m_Position = PositionFromOffset();
            UpdateHitRects();
            m_State = 6;
            if (!NotifyPart(UIF_NOTIFY_PART_LEFT_PRESSED, UIF_SCROLL_HIT_THUMB, 1)) return EFormResult::kGone;
            return Told(NotifyPosition());
        // Back near the track the drag goes on from the original anchor, so the thumb catches up
        // with the pointer at once.
        case 6:
            if (!NearTrack(pointer.x, pointer.y)) return EFormResult::kHandled;
            m_State = 5;
            if (!NotifyPart(UIF_NOTIFY_PART_PRESSED, UIF_SCROLL_HIT_THUMB, 1)) return EFormResult::kGone;
            return Told(DragTo(pointer.x, pointer.y));
        // While a key scrolls, pointer movement only updates the stored point and causes no hover
        // notifications.
        default:
            return EFormResult::kHandled;
    }
}

// Ignored during a press, drag or key scroll. At an end of the range the message still counts as
// handled, so it does not reach the default procedure.
EFormResult CScrollBarForm::OnWheel(const SUIFWheelMsg& wheel) {
    if (m_State != 1 && m_State != 2) return EFormResult::kNotHandled;
    // Positive notches scroll towards 0: one notch of 3 lines gives -3. The 64-bit factor matters,
    // as scrollLines is unsigned and a 32-bit product with negative notches would wrap.
    const long long delta = -static_cast<long long>(wheel.notches) * wheel.scrollLines;
    if (ScrollBy(delta, m_Options & UIF_SCROLL_PAGE_LIMITED)) return Told(NotifyPosition());
    return EFormResult::kHandled;
}

// Starts without a current part, even if the pointer is over one; the next pointer message finds
// it through Hover.
EFormResult CScrollBarForm::OnFocusGained(BYTE fromPointer) {
    m_HitPart = m_CurrentPart = UIF_SCROLL_HIT_NONE;
    m_State = 1;
    return Told(Inr::NotifyCode(m_pItem, fromPointer ? UIF_NOTIFY_FOCUS_POINTER : UIF_NOTIFY_FOCUS_KEY));
}

// Reports the current part as left before the focus loss itself, and drops any press, drag or key
// scroll by going back to state 1.
EFormResult CScrollBarForm::OnFocusLost() {
    if (ValidPart(m_CurrentPart) && !NotifyPart(UIF_NOTIFY_PART_LEFT, m_CurrentPart, 0))
        return EFormResult::kGone;
    m_HitPart = m_CurrentPart = UIF_SCROLL_HIT_NONE;
    m_State = 1;
    return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_FOCUS_LOST));
}

// -1 leaves the decision to the default procedure. With UIF_SCROLL_HIT_PARTS the answer is 1 on a
// part and 0 in a gap between or beside them.
int CScrollBarForm::HitTest(const SUIFPoint& point) const {
    if (!(m_Options & UIF_SCROLL_HIT_PARTS)) return -1;
    for (const SUIFRect& rect : m_HitRects) {
        if (Inside(rect, point.x, point.y)) return 1;
    }
    return 0;
}

// Converts a value range to a count of steps: 0 to 100 by 5 gives 20. The page is passed on as it
// is, so it is in steps, not in value units. The count goes first because SetPageSize is limited
// by it; a reversed range ends up with SetCount's minimum of 1.
bool ScrollBarSetRange(CScrollBarForm* form, const SUIFScrollRange* range) {
    // A step of 0 or less has no count of positions.
    if (!form || !range || range->step <= 0) return Fail(SRC_LOC);
    const long long count = (static_cast<long long>(range->maximum) - range->minimum) / range->step;
    form->SetCount(static_cast<INT>(std::clamp(count, -1LL, static_cast<long long>(UIF_SCROLL_MAX_COUNT))));
    form->SetPageSize(range->page);
    return true;
}

// Turns a value into whole steps from the minimum, rounding down: 47 in 0 to 100 by 5 gives
// position 9. Values outside the range go to its ends. SetPosition also limits by the current
// count, so the range has to be set before the value.
bool ScrollBarSetValue(CScrollBarForm* form, const SUIFScrollRange* range, INT value) {
    if (!form || !range || range->step <= 0) return Fail(SRC_LOC);
    const long long offset =
        value < range->minimum
            ? 0
            : (static_cast<long long>(std::min(value, range->maximum)) - range->minimum) / range->step;
    form->SetPosition(
        static_cast<INT>(std::clamp(offset, 0LL, static_cast<long long>(UIF_SCROLL_MAX_COUNT))));
    return true;
}

// Places the arrows at both ends and the track behind the first one, relative to the item, then
// refreshes thumb and hit rectangles. A negative arrowSize keeps the present size, read back from
// the decrement arrow.
bool ScrollBarLayoutParts(INT arrowSize, INT x, INT y, CScrollBarForm* form, INT width, INT height,
                          INT trackLength) {
    if (!form || width < 0 || height < 0) return Fail(SRC_LOC);
    const bool vertical = (form->GetOptions() & UIF_SCROLL_VERTICAL) != 0;
    if (arrowSize < 0) {
        SUIFRect current{};
        form->GetPartRect(UIF_SCROLL_PART_DECREMENT, &current);
        arrowSize = vertical ? current.bottom - current.top : current.right - current.left;
    }
    const INT length = vertical ? height : width;
    // A negative trackLength fills the space between the arrows: a length of 200 with arrows of 16
    // leaves 168. If the arrows need more than the whole length, the track is empty.
    if (trackLength < 0) trackLength = std::max(length - 2 * arrowSize, 0);
    SUIFRect parts[3];
    if (vertical) {
        parts[0] = {x, y, x + width, y + arrowSize};
        parts[1] = {x, y + height - arrowSize, x + width, y + height};
        parts[2] = {x, y + arrowSize, x + width, y + arrowSize + trackLength};
    } else {
        parts[0] = {x, y, x + arrowSize, y + height};
        parts[1] = {x + width - arrowSize, y, x + width, y + height};
        parts[2] = {x + arrowSize, y, x + arrowSize + trackLength, y + height};
    }
    for (DWORD part = 0; part < 3; ++part)
        form->SetPartRect(part, &parts[part]);
    form->UpdateLayout();
    return true;
}

// Creation comes before the null check, as there is no form yet. Without a form, other messages go
// to the default procedure.
int ScrollBarItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* form = static_cast<CScrollBarForm*>(user);
    if (message == UIF_MSG_CREATE)
        return Inr::CreateForm<CScrollBarForm>(item, static_cast<const SUIFScrollBarCreate*>(parameter));
    if (!form) return DefaultItemProc(item, message, parameter, user);
    EFormResult result = EFormResult::kNotHandled;
    switch (message) {
        case UIF_MSG_DESTROY:
            // The form belongs to the item and ends with it; the user data is cleared so that a
            // later message finds no form.
            delete form;
            item->SetUserData(nullptr);
            return 0;
        case UIF_MSG_INPUT:
            if (parameter) result = form->OnInput(*static_cast<const SUIFInputMsg*>(parameter));
            break;
        case UIF_MSG_POINTER:
            if (parameter) result = form->OnPointer(*static_cast<const SUIFPointerMsg*>(parameter));
            break;
        case UIF_MSG_WHEEL:
            if (parameter) result = form->OnWheel(*static_cast<const SUIFWheelMsg*>(parameter));
            break;
        case UIF_MSG_FOCUS_GAINED: {
            const auto* gained = static_cast<const SUIFFocusGained*>(parameter);
            result = form->OnFocusGained(gained ? gained->fromPointer : 0);
            break;
        }
        case UIF_MSG_FOCUS_LOST:
            result = form->OnFocusLost();
            break;
        case UIF_MSG_HIT_TEST:
            if (parameter) {
                const int hit = form->HitTest(*static_cast<const SUIFPoint*>(parameter));
                // An answer of 0 is returned too, as a definite miss; only -1 falls through to the
                // default procedure.
                if (hit >= 0) return hit;
            }
            break;
        default:
            break;
    }
    // kGone returns 0 like kHandled, and the item must not be passed on, since it may already be
    // deleted.
    if (result == EFormResult::kNotHandled) return DefaultItemProc(item, message, parameter, user);
    return 0;
}

}  // namespace GsUIF
