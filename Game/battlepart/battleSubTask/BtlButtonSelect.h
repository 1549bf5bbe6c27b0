// The battle's choice of one button among seven: the cursor moves through a neighbour table with
// the direction keys or follows the mouse over the buttons' rectangles, and a button is decided by
// the decide key or by a click released over it. Disabled buttons are reached but refuse the
// decision with the refusal sound; hidden ones are passed over. Main thread only.
#pragma once

#include "Game/battlepart/battlecommon/BattleQuadDraw.h"

struct STaskFrameInput;

constexpr DWORD BTL_BUTTON_HOVER = 0x1;
constexpr DWORD BTL_BUTTON_PRESSED = 0x2;
constexpr DWORD BTL_BUTTON_DISABLED = 0x4;
// The fourth look: ignored by the mouse and passed over by keys like a hidden button.
constexpr DWORD BTL_BUTTON_FOURTH = 0x8;
constexpr DWORD BTL_BUTTON_HIDDEN = 0x10;
constexpr DWORD BTL_BUTTON_SHOW_PRESSED = 0x40000000;
constexpr DWORD BTL_BUTTON_DECIDED = 0x80000000;
// What survives a reset of a button's state.
constexpr DWORD BTL_BUTTON_KEPT = BTL_BUTTON_DISABLED | BTL_BUTTON_SHOW_PRESSED;

constexpr DWORD BTL_BUTTON_COUNT = 7;
constexpr DWORD BTL_BUTTON_LOOKS = 4;
constexpr DWORD BTL_NEIGHBOUR_ENTRIES = BTL_BUTTON_COUNT + 1;

enum EBtlButtonLook : DWORD { BTL_LOOK_NORMAL = 0, BTL_LOOK_HOVER, BTL_LOOK_PRESSED, BTL_LOOK_FOURTH };
enum EBtlDirection : DWORD { BTL_DIR_UP = 0, BTL_DIR_DOWN, BTL_DIR_LEFT, BTL_DIR_RIGHT };

// One clickable button: its state flags and four looks, whose current one is also its rectangle.
struct SBtlButtonItem {
    DWORD flags = 0;
    INT offsetX = 0;
    INT offsetY = 0;
    SBattleRectItem looks[BTL_BUTTON_LOOKS];

    // A look of 1×1 at 0, 0, source (0, 0, 1, 1), white and opaque.
    static SBattleRectItem DefaultLook();
    // Flags 0 and four default looks.
    void Reset();
    // Copies the looks (null entries, or a null array, are default) moved by (x, y).
    void Set(INT x, INT y, const SBattleRectItem* looks);
    // The look of the current flags: none when hidden.
    const SBattleRectItem* GetLook() const;
    // The mouse hit test: a hidden button or one with the fourth look is left alone and answers
    // its flags; otherwise the flags keep only the disabled and pressed-look bits and gain hover,
    // pressed and decided by the pointer and the clicks (with the cursor, decision or refusal
    // sound). The new flags go to `out` when given.
    void HitTest(const STaskFrameInput& input, DWORD* out);
};

class CBtlButtonSelect {
public:
    CBtlButtonSelect() { Init(); }

    // Every button default, no capture or target, the neighbour table all -1.
    void Init();
    // E_INVALIDARG (reported) past button 6; looks may be null.
    HRESULT SetButton(DWORD index, INT x, INT y, const SBattleRectItem* looks);
    // Eight entries of {up, down, left, right}: entry 0 when nothing is hovered, n + 1 for button n.
    void SetNeighbours(const SHORT (*table)[4]);

    LONG GetHovered() const;
    void ClearHover();
    // Keeps the disabled and pressed-look bits, then sets or clears disabled; hiding keeps the same
    // two and sets hidden. Bad indexes are reported (E_INVALIDARG).
    HRESULT SetDisabled(DWORD index, bool disabled);
    HRESULT SetHidden(DWORD index);
    // Bad indexes are reported and answer true.
    bool IsDisabled(DWORD index) const;
    bool IsHidden(DWORD index) const;
    // Sets hover on the button alone (after clearing every hover and press) and key mode, as a
    // key step onto it would, without its sound.
    void HoverByKey(DWORD index);

    // The key step: 1 in mouse mode, else 0; E_INVALIDARG without input.
    HRESULT UpdateKeys(const STaskFrameInput* input);
    // The key step, then in mouse mode the hit tests with the capture; `decided` (may be null) is
    // 1 when a button has its decided bit, else 0. E_INVALIDARG without input.
    HRESULT Update(DWORD* decided, const STaskFrameInput* input);
    // One button's hit test (E_INVALIDARG, reported, past button 6).
    HRESULT HitTest(DWORD index, const STaskFrameInput& input, DWORD* flags);

    const SBtlButtonItem& GetItem(DWORD index) const { return m_Items[index < BTL_BUTTON_COUNT ? index : 0]; }
    DWORD GetFlags(DWORD index) const { return index < BTL_BUTTON_COUNT ? m_Items[index].flags : 0; }
    bool IsMouseMode() const { return m_MouseMode != 0; }
    LONG GetCaptured() const { return m_Captured; }
    LONG GetTarget() const { return m_Target; }
    bool HasMoved() const { return m_Moved != 0; }

private:
    bool InrCheck(DWORD index, const SSrcLoc* location) const;

    LONG m_Captured = -1;
    SBtlButtonItem m_Items[BTL_BUTTON_COUNT];
    INT m_MouseMode = 0;
    INT m_Moved = 0;
    LONG m_Target = -1;
    SHORT m_Neighbours[BTL_NEIGHBOUR_ENTRIES][4];
};
