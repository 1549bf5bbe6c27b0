// The behaviour behind "ScrollBar" items: a position over a count with a page size, an arrow
// at each end and a track with a thumb. It follows the pointer over its parts, scrolls by arrow
// and track clicks, thumb drags, the wheel and the arrow keys, and tells the item's parent of
// every change of position (notification 22). It draws nothing: the owner reads the part
// rectangles back. Main thread only.
#pragma once

#include "Common/UserInterface/GsUIFForms.h"

namespace GsUIF {

int ScrollBarItemProc(CItem* item, DWORD message, void* parameter, void* user);

constexpr DWORD UIF_SCROLL_FIXED_THUMB = 0x1;
constexpr DWORD UIF_SCROLL_VERTICAL = 0x2;
constexpr DWORD UIF_SCROLL_PAGE_LIMITED = 0x4;  // positions 0..count - page
constexpr DWORD UIF_SCROLL_GRAB_CENTRE = 0x8;   // a track click grabs the thumb by its centre
constexpr DWORD UIF_SCROLL_SNAP = 0x10;         // a dragged thumb snaps to the position
constexpr DWORD UIF_SCROLL_NO_KEYS = 0x20;
constexpr DWORD UIF_SCROLL_HIT_PARTS = 0x100;  // the hit area is the parts only

// Parts, for the part rectangles.
constexpr DWORD UIF_SCROLL_PART_DECREMENT = 0;
constexpr DWORD UIF_SCROLL_PART_INCREMENT = 1;
constexpr DWORD UIF_SCROLL_PART_TRACK = 2;
// Hit indices, as the notifications carry them.
constexpr DWORD UIF_SCROLL_HIT_INCREMENT = 0;
constexpr DWORD UIF_SCROLL_HIT_DECREMENT = 1;
constexpr DWORD UIF_SCROLL_HIT_THUMB = 2;
constexpr DWORD UIF_SCROLL_HIT_AFTER = 3;   // the track after the thumb
constexpr DWORD UIF_SCROLL_HIT_BEFORE = 4;  // the track before the thumb
constexpr DWORD UIF_SCROLL_HIT_NONE = 5;

constexpr INT UIF_SCROLL_MAX_COUNT = 30000;

struct SUIFScrollBarCreate {
    DWORD options;
    INT arrowSize;
    INT thumbSize;  // the fixed thumb size with UIF_SCROLL_FIXED_THUMB
};

struct SUIFScrollRange {
    INT minimum;
    INT maximum;
    INT step;
    INT page;
};

struct SUIFRect {
    INT left;
    INT top;
    INT right;
    INT bottom;
};

class CScrollBarForm {
public:
    explicit CScrollBarForm(CItem* item) : m_pItem(item) {}
    virtual ~CScrollBarForm() = default;

    // Lays the parts out over the item; false (logged) for bad parameters.
    bool Init(const SUIFScrollBarCreate* create);

    // Part 0..2; false (logged) otherwise. Negative sizes become 0.
    bool SetPartRect(DWORD part, const SUIFRect* rect);
    bool GetPartRect(DWORD part, SUIFRect* rect) const;
    void UpdateLayout();
    void SetCount(INT count);
    void SetPageSize(INT page);
    bool SetThumbSize(INT size);
    void SetPosition(INT position);

    INT GetCount() const { return m_Count; }
    INT GetPageSize() const { return m_Page; }
    INT GetPosition() const { return m_Position; }
    INT GetThumbSize() const { return m_ThumbSize; }
    INT GetThumbOffset() const { return m_ThumbOffset; }
    INT GetMovableLength() const { return m_Movable; }
    DWORD GetOptions() const { return m_Options; }
    DWORD GetState() const { return m_State; }
    DWORD GetCurrentPart() const { return m_CurrentPart; }
    // The five hit rectangles in screen coordinates, by hit index.
    const SUIFRect& GetHitRect(DWORD hit) const { return m_HitRects[hit < 5 ? hit : 0]; }
    DWORD HitIndex(INT x, INT y) const;

    EFormResult OnInput(const SUIFInputMsg& input);
    EFormResult OnPointer(const SUIFPointerMsg& pointer);
    EFormResult OnWheel(const SUIFWheelMsg& wheel);
    EFormResult OnFocusGained(BYTE fromPointer);
    EFormResult OnFocusLost();
    int HitTest(const SUIFPoint& point) const;

private:
    bool Vertical() const { return (m_Options & UIF_SCROLL_VERTICAL) != 0; }
    INT TrackLength() const;
    INT Range(bool pageLimited) const;
    INT OffsetFromPosition() const;
    INT PositionFromOffset() const;
    void UpdateThumb();
    void UpdateHitRects();
    bool ScrollBy(long long delta, bool pageLimited);
    long long PartStep(DWORD hit, DWORD held) const;
    // False when the handlers deleted the item.
    bool NotifyPart(DWORD code, DWORD part, BYTE fromPointer);
    bool NotifyPosition();
    EFormResult KeyScroll(const SUIFInputMsg& input);
    EFormResult Hover();
    EFormResult PartPress(DWORD held);
    EFormResult DragStart();
    bool DragTo(INT x, INT y);
    bool NearTrack(INT x, INT y) const;
    EFormResult Release();

    CItem* m_pItem;
    DWORD m_Options = 0;
    DWORD m_HitPart = UIF_SCROLL_HIT_NONE;
    DWORD m_CurrentPart = UIF_SCROLL_HIT_NONE;
    INT m_Count = 1;
    INT m_Page = 1;
    INT m_Position = 0;
    INT m_Movable = 0;
    INT m_ThumbSize = 0;
    INT m_ThumbOffset = 0;
    INT m_MinThumb = 1;
    struct SPart {
        INT x, y, width, height;
    };
    SPart m_Parts[3] = {{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}};
    DWORD m_State = 0;
    SUIFRect m_HitRects[5] = {};
    INT m_AnchorX = 0;
    INT m_AnchorY = 0;
    INT m_DragOffset = 0;
    INT m_LastX = 0;
    INT m_LastY = 0;
};

// The count from the range and step, then the page. False (logged) for a null argument or a
// step of 0 or less.
bool ScrollBarSetRange(CScrollBarForm* form, const SUIFScrollRange* range);
// The position of the value in the range; no notification. False as above.
bool ScrollBarSetValue(CScrollBarForm* form, const SUIFScrollRange* range, INT value);
// Arrows at both ends of the rectangle (relative to the item) and the track between them;
// a negative arrow size keeps the current one, a negative track fills the rest.
bool ScrollBarLayoutParts(INT arrowSize, INT x, INT y, CScrollBarForm* form, INT width, INT height,
                          INT trackLength);

}  // namespace GsUIF
