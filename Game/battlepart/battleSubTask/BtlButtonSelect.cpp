/*
 * Keeps the cursor, press and decision of seven buttons in their flags and updates them from a
 * frame's input. Update first runs UpdateKeys, which settles whether keys or mouse lead and does
 * the key step itself; in mouse mode Update then passes the pointer to the buttons' HitTest.
 * GetLook turns the flags into the current picture, whose rectangle is also the area the mouse can
 * hit. SetButton and SetNeighbours have to fill in the looks and the key table first, as Init
 * leaves only placeholders and no way from one button to another.
 */
#include "Game/battlepart/battleSubTask/BtlButtonSelect.h"

#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Lib/dx/InputActions.h"

namespace {

// In the order of EBtlDirection and of the columns of the neighbour table, since UpdateKeys uses
// one index for both. When several directions are active, the earliest here wins.
constexpr ULONGLONG kDirectionBits[4] = {INPUT_UP, INPUT_DOWN, INPUT_LEFT, INPUT_RIGHT};
constexpr ULONGLONG kPressBits = INPUT_LEFT_CLICK | INPUT_DECIDE;

}  // namespace

SBattleRectItem SBtlButtonItem::DefaultLook() {
    return {0, 0, 1, 1, {0, 0, 1, 1}, 0xFFFFFF, 255};
}

void SBtlButtonItem::Reset() {
    flags = 0;
    offsetX = offsetY = 0;
    for (SBattleRectItem& look : looks)
        look = DefaultLook();
}

// The offset is added to freshly copied looks, so calling it again moves nothing twice. The flags
// stay as they are; a given array must hold four looks.
void SBtlButtonItem::Set(INT x, INT y, const SBattleRectItem* given) {
    offsetX = x;
    offsetY = y;
    for (DWORD i = 0; i < BTL_BUTTON_LOOKS; ++i) {
        looks[i] = given ? given[i] : DefaultLook();
        looks[i].x += x;
        looks[i].y += y;
    }
}

// The order of the tests is the priority: hidden, fourth, pressed, hover, normal. A button with
// both hover and pressed shows the pressed look; disabled alone has no look of its own.
const SBattleRectItem* SBtlButtonItem::GetLook() const {
    if (flags & BTL_BUTTON_HIDDEN) return nullptr;
    if (flags & BTL_BUTTON_FOURTH) return &looks[BTL_LOOK_FOURTH];
    if (flags & (BTL_BUTTON_PRESSED | BTL_BUTTON_SHOW_PRESSED)) return &looks[BTL_LOOK_PRESSED];
    if (flags & BTL_BUTTON_HOVER) return &looks[BTL_LOOK_HOVER];
    return &looks[BTL_LOOK_NORMAL];
}

void SBtlButtonItem::HitTest(const STaskFrameInput& input, DWORD* out) {
    if (!(flags & (BTL_BUTTON_FOURTH | BTL_BUTTON_HIDDEN))) {
        // Taken before the flags are cleared, so the pointer is tested against the look currently
        // shown and not the normal one.
        const SBattleRectItem& look = *GetLook();
        const DWORD before = flags;
        // Hover, pressed and decided are dropped here and earned again below. A pointer outside
        // the rectangle therefore loses the press, and a release out there decides nothing.
        flags &= BTL_BUTTON_KEPT;
        // Unsigned, so that a pointer left of or above the rectangle is outside too.
        const bool inside = static_cast<DWORD>(input.pointer.x - look.x) < static_cast<DWORD>(look.width) &&
                            static_cast<DWORD>(input.pointer.y - look.y) < static_cast<DWORD>(look.height);
        if (inside) {
            if (input.IsDown(kPressBits)) {
                flags |= BTL_BUTTON_HOVER | BTL_BUTTON_PRESSED;
            } else if (input.IsReleased(kPressBits) && (before & BTL_BUTTON_PRESSED)) {
                if (flags & BTL_BUTTON_DISABLED) {
                    PlaySystemSe(SYSTEM_SE_REFUSED);
                    flags |= BTL_BUTTON_HOVER;
                } else {
                    PlaySystemSe(SYSTEM_SE_DECIDE);
                    flags |= BTL_BUTTON_HOVER | BTL_BUTTON_PRESSED | BTL_BUTTON_DECIDED;
                }
            } else {
                // The sound plays on entering the button, not on each frame the pointer rests
                // there.
                if (!(before & BTL_BUTTON_HOVER)) PlaySystemSe(SYSTEM_SE_FOCUS);
                flags |= BTL_BUTTON_HOVER;
            }
        }
    }
    if (out) *out = flags;
}

void CBtlButtonSelect::Init() {
    for (SBtlButtonItem& item : m_Items)
        item.Reset();
    m_Captured = -1;
    m_MouseMode = 0;
    m_Moved = 0;
    m_Target = -1;
    // With -1 everywhere a direction key leads to no button and takes the hover away, until
    // SetNeighbours fills the table.
    for (auto& entry : m_Neighbours)
        for (SHORT& to : entry)
            to = -1;
}

// The caller's location is passed in so that the report names the method that got the bad index.
bool CBtlButtonSelect::InrCheck(DWORD index, const SSrcLoc* location) const {
    if (index < BTL_BUTTON_COUNT) return true;
    BattleReportError(location, 0, E_INVALIDARG, u"CBtlButtonSelect", u"Invalid Argument.");
    return false;
}

HRESULT CBtlButtonSelect::SetButton(DWORD index, INT x, INT y, const SBattleRectItem* looks) {
    if (!InrCheck(index, SRC_LOC)) return E_INVALIDARG;
    m_Items[index].Set(x, y, looks);
    return S_OK;
}

// Copies all eight rows, so the table may be temporary, but it must not be null.
void CBtlButtonSelect::SetNeighbours(const SHORT (*table)[4]) {
    for (DWORD entry = 0; entry < BTL_NEIGHBOUR_ENTRIES; ++entry)
        for (DWORD d = 0; d < 4; ++d)
            m_Neighbours[entry][d] = table[entry][d];
}

// The lowest hovered index. The -1 for none is relied on by UpdateKeys, which adds 1 to reach row
// 0 of the table.
LONG CBtlButtonSelect::GetHovered() const {
    for (DWORD i = 0; i < BTL_BUTTON_COUNT; ++i)
        if (m_Items[i].flags & BTL_BUTTON_HOVER) return static_cast<LONG>(i);
    return -1;
}

void CBtlButtonSelect::ClearHover() {
    for (SBtlButtonItem& item : m_Items)
        item.flags &= ~BTL_BUTTON_HOVER;
}

HRESULT CBtlButtonSelect::SetDisabled(DWORD index, bool disabled) {
    if (!InrCheck(index, SRC_LOC)) return E_INVALIDARG;
    DWORD& flags = m_Items[index].flags;
    // Clearing to the kept bits also removes hidden, the fourth look, hover and decided, so either
    // call brings a hidden button back into view.
    flags &= BTL_BUTTON_KEPT;
    if (disabled)
        flags |= BTL_BUTTON_DISABLED;
    else
        flags &= ~BTL_BUTTON_DISABLED;
    return S_OK;
}

HRESULT CBtlButtonSelect::SetHidden(DWORD index) {
    if (!InrCheck(index, SRC_LOC)) return E_INVALIDARG;
    m_Items[index].flags = (m_Items[index].flags & BTL_BUTTON_KEPT) | BTL_BUTTON_HIDDEN;
    return S_OK;
}

// A bad index answers true, so the caller treats a button that does not exist as one that can't be
// chosen.
bool CBtlButtonSelect::IsDisabled(DWORD index) const {
    return !InrCheck(index, SRC_LOC) || (m_Items[index].flags & BTL_BUTTON_DISABLED) != 0;
}

bool CBtlButtonSelect::IsHidden(DWORD index) const {
    return !InrCheck(index, SRC_LOC) || (m_Items[index].flags & BTL_BUTTON_HIDDEN) != 0;
}

void CBtlButtonSelect::HoverByKey(DWORD index) {
    if (!InrCheck(index, SRC_LOC)) return;
    // Key mode keeps the next Update from hit testing this hover away, unless that frame's input
    // turns the mouse mode on again.
    m_MouseMode = 0;
    m_Moved = 1;
    for (SBtlButtonItem& item : m_Items)
        item.flags &= ~(BTL_BUTTON_HOVER | BTL_BUTTON_PRESSED);
    m_Items[index].flags |= BTL_BUTTON_HOVER;
}

HRESULT CBtlButtonSelect::UpdateKeys(const STaskFrameInput* input) {
    if (!input) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"CBtlButtonSelect", u"Invalid Argument.");
    const ULONGLONG directions = INPUT_UP | INPUT_DOWN | INPUT_LEFT | INPUT_RIGHT;
    // A key press leaves mouse mode, but an idle time of 0 in the same frame brings it back. Once
    // on, mouse mode lasts until a decide or direction key. The answer 1 passes FAILED, so Update
    // goes on to the hit tests.
    if (input->IsPressed(INPUT_DECIDE) || input->IsPressedOrRepeat(directions)) m_MouseMode = 0;
    if (input->idleTime == 0 || m_MouseMode) {
        m_MouseMode = 1;
        return 1;
    }
    // A step onto a passed-over button steps on from there in the same direction; the table can
    // send it round in a ring, so no more steps than there are buttons.
    for (DWORD pass = 0; pass <= BTL_BUTTON_COUNT; ++pass) {
        // Read again in each pass, because the pass before has moved the hover onto the button to
        // be stepped over.
        const LONG current = GetHovered();
        for (SBtlButtonItem& item : m_Items)
            item.flags &= ~BTL_BUTTON_DECIDED;
        m_Moved = 0;
        LONG target = current;
        for (DWORD d = 0; d < 4; ++d) {
            if (input->IsPressedOrRepeat(kDirectionBits[d])) {
                m_Moved = 1;
                // Row 0 is for no hover: from button 2 the row is 3, from none it is -1 + 1 = 0.
                target = m_Neighbours[current + 1][d];
                break;
            }
        }
        m_Target = target;
        // The table led off the buttons, or nothing is hovered. After a step the hover is dropped,
        // so the next step starts from row 0.
        if (target < 0 || target >= static_cast<LONG>(BTL_BUTTON_COUNT)) {
            if (m_Moved)
                for (SBtlButtonItem& item : m_Items)
                    item.flags &= ~(BTL_BUTTON_HOVER | BTL_BUTTON_PRESSED);
            return 0;
        }
        SBtlButtonItem& aimed = m_Items[target];
        if (m_Moved) {
            for (SBtlButtonItem& item : m_Items)
                item.flags &= ~(BTL_BUTTON_HOVER | BTL_BUTTON_PRESSED);
            aimed.flags |= BTL_BUTTON_HOVER;
            // If 0 leads to a hidden 1 and that to 2, the first pass hovers 1 and the second
            // reaches 2 with the same key. A button leading to itself and the last pass both end
            // the search. Continuing skips the sound, so a longer step is heard once.
            if ((aimed.flags & (BTL_BUTTON_HIDDEN | BTL_BUTTON_FOURTH)) && target != current && pass < BTL_BUTTON_COUNT)
                continue;
            PlaySystemSe(SYSTEM_SE_FOCUS);
        }
        // Tested after the step, so a direction and decide in one frame act on the button just
        // reached.
        if (input->IsPressed(INPUT_DECIDE)) {
            if (aimed.flags & (BTL_BUTTON_DISABLED | BTL_BUTTON_FOURTH)) {
                PlaySystemSe(SYSTEM_SE_REFUSED);
            } else {
                PlaySystemSe(SYSTEM_SE_DECIDE);
                aimed.flags |= BTL_BUTTON_DECIDED;
            }
        }
        return 0;
    }
    return 0;
}

HRESULT CBtlButtonSelect::Update(DWORD* decided, const STaskFrameInput* input) {
    if (decided) *decided = 0;
    const HRESULT keys = UpdateKeys(input);
    if (FAILED(keys)) return keys;
    if (m_MouseMode) {
        if (m_Captured < 0) {
            // Without a capture all buttons are tested; if pressed ones overlap, the highest index
            // is captured.
            for (DWORD i = 0; i < BTL_BUTTON_COUNT; ++i) {
                DWORD flags = 0;
                m_Items[i].HitTest(*input, &flags);
                if ((flags & (BTL_BUTTON_HOVER | BTL_BUTTON_PRESSED)) == (BTL_BUTTON_HOVER | BTL_BUTTON_PRESSED))
                    m_Captured = static_cast<LONG>(i);
            }
        } else {
            // While the press is held only the captured button is tested, so dragging across
            // others neither hovers nor sounds. The capture is released after the test, which lets
            // the releasing frame still decide.
            m_Items[m_Captured].HitTest(*input, nullptr);
            if (!input->IsDown(kPressBits)) m_Captured = -1;
        }
    }
    // Only says that some button was decided; GetFlags tells which one.
    for (const SBtlButtonItem& item : m_Items)
        if ((item.flags & BTL_BUTTON_DECIDED) && decided) *decided = 1;
    return S_OK;
}

// Tests one button directly, regardless of the capture and of key or mouse mode.
HRESULT CBtlButtonSelect::HitTest(DWORD index, const STaskFrameInput& input, DWORD* flags) {
    if (!InrCheck(index, SRC_LOC)) return E_INVALIDARG;
    m_Items[index].HitTest(input, flags);
    return S_OK;
}
