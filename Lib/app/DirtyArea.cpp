/*
 * Collects the screen rectangles that need redrawing and keeps them free of overlap. Add clips a
 * rectangle and puts it on a work list shared by all areas; InrMerge then takes pending rectangles
 * one at a time, splits each against a stored one it meets, and sends the pieces to the stored
 * list or back to the work list. When the list empties, stacked neighbours are joined. If the area
 * becomes whole, single rectangles no longer matter until Clear. The shared list is
 * reference-counted through Init and Uninit and has no lock.
 */
#include "Lib/app/DirtyArea.h"

#include <algorithm>

#include "Lib/app/Log.h"

namespace {

using WorkList = CLinkList<LONG, RECT, CDirtyArea::alway>;

// Pending rectangles of the merge that is running. It is never destroyed, so that an area that
// outlives the other static objects can still give back its reference; its pool goes with the
// last reference.
WorkList& InrWorkList() {
    // Placement new into static storage means no destructor is registered for the list at exit.
    alignas(WorkList) static unsigned char storage[sizeof(WorkList)];
    static WorkList* list = new (storage) WorkList();
    return *list;
}

DWORD g_workListRefs = 0;

void Grow(RECT* box, const RECT& r) {
    box->left = std::min(box->left, r.left);
    box->top = std::min(box->top, r.top);
    box->right = std::max(box->right, r.right);
    box->bottom = std::max(box->bottom, r.bottom);
}

// Leaves out the top edges; callers compare those themselves before calling.
bool Contains(const RECT& outer, const RECT& inner) {
    return outer.bottom >= inner.bottom && outer.left <= inner.left && outer.right >= inner.right;
}

// Joins stacked rectangles of the same width and decides whether the area became whole.
void DirtyAreaCoalesce(CDirtyArea::RectList* rects, LONG width, LONG height, bool* whole, bool* overflow) {
    using Node = CDirtyArea::RectList::Node;
    Node* head = rects->Head();
    DWORD count = 0;
    for (Node* e = head->Next(); e != head; e = e->Next()) {
        RECT& r = e->Value();
        // Stopping at the first top below r.bottom relies on the list being ordered by top, the
        // key given to Insert. r.bottom grows with each join, so a stack of several rectangles
        // collapses in one pass.
        for (Node* n = e->Next(); n != head && n->Value().top <= r.bottom;) {
            const RECT& below = n->Value();
            // Taken before the join, because FreeNode may release n.
            Node* next = n->Next();
            if (below.top == r.bottom && below.left == r.left && below.right == r.right) {
                r.bottom = below.bottom;
                rects->FreeNode(n);
            }
            n = next;
        }
        ++count;
    }
    if (count == 1) {
        const RECT& r = head->Next()->Value();
        if (r.top <= 0 && r.left <= 0 && r.bottom >= height && r.right >= width) *whole = true;
    } else if (rects->GetPoolCount() == 0 || count > rects->GetPoolCapacity()) {
        // More rectangles than the pool was made for would not fit the callers' arrays.
        *overflow = true;
        *whole = true;
    }
}

}  // namespace

// Expects one to three pieces ordered from top to bottom and joins into the first those that
// continue it at the same width. The flags are ORed, so a joined piece is merged again if either
// part needed it. Returns the number of pieces left, packed to the front.
DWORD DirtyAreaJoinPieces(RECT pieces[3], DWORD flags[3], DWORD count) {
    bool absorbed[3] = {};
    for (DWORD i = 1; i < count; ++i) {
        if (pieces[i].top < pieces[0].bottom) break;
        if (pieces[i].top == pieces[0].bottom && pieces[i].left == pieces[0].left &&
            pieces[i].right == pieces[0].right) {
            pieces[0].bottom = pieces[i].bottom;
            flags[0] |= flags[i];
            absorbed[i] = true;
        }
    }
    DWORD left = 1;
    for (DWORD i = 1; i < count; ++i) {
        if (absorbed[i]) continue;
        pieces[left] = pieces[i];
        flags[left] = flags[i];
        ++left;
    }
    // The first two pieces became one and the bottom one stayed apart: it is sent through the
    // merge again, whatever its flag was.
    if (count == 3 && absorbed[1] && !absorbed[2]) flags[1] = 1;
    return left;
}

// Splits stored `a` and pending `b` into horizontal bands that cover exactly their union. Flag 0
// marks a piece that can be stored at once, flag 1 one that must be checked against the other
// stored rectangles. For a = {0,0,10,10} and b = {5,5,15,15} the bands are {0,0,10,5} with flag 0,
// then {0,5,15,10} and {5,10,15,15} with flag 1. Returns 0 when the two do not meet.
DWORD DirtyAreaSplitOverlap(const RECT& a, const RECT& b, RECT pieces[3], DWORD flags[3]) {
    // Sharing a vertical edge counts as meeting, so side-by-side rectangles merge; sharing only a
    // horizontal edge does not, and is left to DirtyAreaCoalesce.
    if (a.top >= b.bottom || b.top >= a.bottom || a.left > b.right || b.left > a.right) return 0;
    if (b.top >= a.top && Contains(a, b)) {
        pieces[0] = a;
        flags[0] = 0;
        return 1;
    }
    // The pending rectangle swallows the stored one but may still overlap others, hence flag 1.
    if (b.top <= a.top && Contains(b, a)) {
        pieces[0] = b;
        flags[0] = 1;
        return 1;
    }
    DWORD count = 0;
    if (a.top != b.top) {
        const bool aFirst = a.top < b.top;
        const RECT& owner = aFirst ? a : b;
        pieces[count] = {owner.left, owner.top, owner.right, aFirst ? b.top : a.top};
        flags[count++] = aFirst ? 0 : 1;
    }
    pieces[count] = {std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    flags[count++] = 1;
    if (a.bottom != b.bottom) {
        const bool aLast = a.bottom > b.bottom;
        const RECT& owner = aLast ? a : b;
        pieces[count] = {owner.left, aLast ? b.bottom : a.bottom, owner.right, owner.bottom};
        flags[count++] = aLast ? 0 : 1;
    }
    return DirtyAreaJoinPieces(pieces, flags, count);
}

CDirtyArea::~CDirtyArea() {
    Uninit();
}

void CDirtyArea::InrReleaseWorkList() {
    if (g_workListRefs > 0 && --g_workListRefs == 0) InrWorkList().DeleteAll();
}

bool CDirtyArea::Init(DWORD maxRects, DWORD workPoolSize) {
    // An area that already holds its reference keeps it through a second Init, so the count goes
    // up once per area.
    const bool held = m_holdsWorkList;
    m_holdsWorkList = false;
    m_rects.RemoveAll();
    if (!held) {
        WorkList& work = InrWorkList();
        if (g_workListRefs == 0 || work.GetPoolCapacity() < workPoolSize) {
            if (!work.ReservePool(workPoolSize)) {
                Log(SRC_LOC, LOG_ERROR, u"error");
                return false;
            }
        }
        ++g_workListRefs;
    }
    if (m_rects.ReservePool(maxRects)) {
        m_holdsWorkList = true;
        return true;
    }
    // Gives back the reference, whether just taken or held from before; m_holdsWorkList is already
    // false, so Uninit will not release it twice.
    InrReleaseWorkList();
    Log(SRC_LOC, LOG_ERROR, u"error");
    return false;
}

void CDirtyArea::Uninit() {
    if (m_holdsWorkList) {
        m_holdsWorkList = false;
        InrReleaseWorkList();
    }
    m_rects.RemoveAll();
}

bool CDirtyArea::SetScreenSize(const SIZE* size) {
    if (!size || size->cx < 0 || size->cy < 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    m_width = size->cx;
    m_height = size->cy;
    m_rects.RemoveAll();
    m_overflow = false;
    // After a size change everything counts as dirty. This comes after the new size is stored,
    // because the bounds are built from it.
    InrSetWhole();
    return true;
}

void CDirtyArea::InrSetWhole() {
    m_whole = true;
    m_bounds = {0, 0, m_width, m_height};
}

bool CDirtyArea::Clear() {
    m_rects.RemoveAll();
    m_whole = false;
    m_overflow = false;
    m_bounds = {0, 0, 0, 0};
    return true;
}

bool CDirtyArea::Add(const RECT* rect) {
    // A null rectangle means the whole screen, and a whole area stays whole whatever is added.
    if (!rect || m_whole) {
        InrSetWhole();
        return true;
    }
    // On a 640 by 480 screen {-10,-10,20,20} becomes {0,0,20,20}; a rectangle entirely outside
    // ends up empty and is ignored with success.
    const RECT clipped{std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0),
                       std::min(rect->right, m_width), std::min(rect->bottom, m_height)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return true;
    WorkList& work = InrWorkList();
    work.RemoveAll();
    if (!work.Insert(clipped.top, clipped)) {
        work.RemoveAll();
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    const bool result = InrMerge();
    work.RemoveAll();
    return result;
}

bool CDirtyArea::InrMerge() {
    WorkList& work = InrWorkList();
    RectList::Node* head = m_rects.Head();
    RECT bounds = m_bounds;
    while (!work.IsEmpty()) {
        WorkList::Node* first = work.Head()->Next();
        // A copy, since the node is freed before q is last used.
        const RECT q = first->Value();
        Grow(&bounds, q);

        RECT pieces[3];
        DWORD flags[3];
        DWORD count = 0;
        RectList::Node* hit = head->Next();
        for (; hit != head; hit = hit->Next()) {
            count = DirtyAreaSplitOverlap(hit->Value(), q, pieces, flags);
            if (count > 0) break;
        }
        // Both nodes can go now: their areas live on in `pieces`, or in q when nothing was hit.
        work.FreeNode(first);
        if (hit != head) m_rects.FreeNode(hit);
        // No stored rectangle meets q, so it is stored as it is.
        if (count == 0) {
            pieces[0] = q;
            flags[0] = 0;
            count = 1;
        }
        for (DWORD i = 0; i < count; ++i) {
            const bool placed = flags[i] ? work.Insert(pieces[i].top, pieces[i]) != nullptr
                                         : m_rects.Insert(pieces[i].top, pieces[i]) != nullptr;
            if (!placed) {
                // Out of memory: the whole screen is the one answer that loses nothing.
                work.RemoveAll();
                InrSetWhole();
                return true;
            }
        }
    }
    m_bounds = bounds;
    DirtyAreaCoalesce(&m_rects, m_width, m_height, &m_whole, &m_overflow);
    if (m_whole) InrSetWhole();
    return true;
}

// Returns 0 both for a whole area and for an empty one, so the count alone does not tell them
// apart. Rectangles beyond `capacity` are left out without an error.
DWORD CDirtyArea::GetRects(RECT* rects, DWORD capacity) const {
    if (m_whole || !rects) return 0;
    DWORD count = 0;
    const RectList::Node* head = m_rects.Head();
    for (const RectList::Node* n = head->Next(); n != head && count < capacity; n = n->Next()) {
        rects[count++] = n->Value();
    }
    return count;
}
