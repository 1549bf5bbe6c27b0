// The screen rectangles that changed since the last clear. Every added rectangle is clipped to the
// screen and merged into a set of non-overlapping rectangles sorted by their top edge; when the set
// would outgrow its pool, or one rectangle covers the screen, the area becomes whole-screen dirty
// and reports no rectangles until the next Clear.
//
// Rectangles are left, top, right, bottom with right and bottom exclusive. Rectangles that touch
// along a vertical edge merge; stacked rectangles of the same width join into one.
// Main thread only: all areas share one work list, without a lock.
#pragma once

#include "Lib/app/LinkList.h"
#include "Platform/win/WinTypes.h"

class CDirtyArea {
public:
    // The order of the shared work list: every new rectangle goes to the front.
    struct alway {
        bool operator()(LONG, LONG) const { return true; }
    };
    using RectList = CLinkList<LONG, RECT>;

    CDirtyArea() = default;
    virtual ~CDirtyArea();
    CDirtyArea(const CDirtyArea&) = delete;
    CDirtyArea& operator=(const CDirtyArea&) = delete;

    // A pool for maxRects rectangles and a reference on the shared work list, whose pool holds at
    // least workPoolSize nodes afterwards. False (logged) when memory runs out.
    bool Init(DWORD maxRects, DWORD workPoolSize);
    // Gives back the work-list reference and empties the rectangles.
    void Uninit();
    // Width and height, both >= 0; empties the rectangles and marks the whole screen dirty.
    // No size or a negative value: logged, false.
    bool SetScreenSize(const SIZE* size);
    // Adds a dirty rectangle; null marks the whole screen. A rectangle empty after clipping is
    // ignored. False (logged) only when memory runs out.
    bool Add(const RECT* rect);
    // No rectangles, not whole, bounding box {0, 0, 0, 0}. Always true.
    bool Clear();
    // 0 when the whole screen is dirty; else copies the rectangles in order of their top edge,
    // at most capacity of them, and answers how many. An array of the Init maximum holds them all.
    DWORD GetRects(RECT* rects, DWORD capacity) const;

    // Union of what was added since the last Clear ({0, 0, 0, 0} takes part), or the screen.
    const RECT& GetBoundingBox() const { return m_bounds; }
    bool IsWhole() const { return m_whole; }
    // The whole-screen state came from the pool running out.
    bool IsOverflow() const { return m_overflow; }
    LONG GetScreenWidth() const { return m_width; }
    LONG GetScreenHeight() const { return m_height; }
    const RectList& GetList() const { return m_rects; }

private:
    bool InrMerge();
    void InrSetWhole();
    void InrReleaseWorkList();

    RectList m_rects;
    LONG m_width = 0;
    LONG m_height = 0;
    RECT m_bounds{};
    bool m_whole = false;
    bool m_overflow = false;
    bool m_holdsWorkList = false;
};

// Splits a listed rectangle and a new one that overlaps it (or touches it along a vertical edge)
// into at most three non-overlapping pieces covering both. flags[i] is 0 for a piece that is part
// of the listed rectangle only, 1 for one that holds new area. Answers the number of pieces; 0
// when they do not overlap.
DWORD DirtyAreaSplitOverlap(const RECT& listed, const RECT& added, RECT pieces[3], DWORD flags[3]);
// Lets the first piece absorb the later pieces stacked right below it with its left and right;
// answers the number of pieces left.
DWORD DirtyAreaJoinPieces(RECT pieces[3], DWORD flags[3], DWORD count);
