/*
 * Keeps mosaic shapes in a circular doubly linked list around a sentinel node and fills it from
 * image shapes or from other areas, unchanged, shifted or transformed. All these ways end in
 * AddShape, which drops shapes off the screen and takes its node from a stack of spare ones before
 * it turns to the heap. The clip, in contrast, is tested by the callers before they add. Create
 * must succeed before shapes can be added. The walks between areas share ForEachShape, which fixes
 * its end before the first visit.
 */
#include "Lib/app/MosaicAreaEs.h"

#include <climits>
#include <cmath>
#include <new>

#include "Lib/app/Log.h"

namespace {

// Shape fields come from files and transforms: sums are taken in 64 bits and kept to 32.
LONG Clamp32(long long v) {
    return static_cast<LONG>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

// Truncation toward zero that stays inside the 32-bit range (NaN gives 0).
INT TruncClamp(double v) {
    // NaN fails both comparisons below, and a cast of NaN or of a value outside the INT range is
    // undefined, so all three cases are caught before the cast.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<INT>(v);
}

// Visits the area's shapes up to its last one as it was, so that an area may be its own
// destination; stops at the first visit that answers false.
template <class F>
bool ForEachShape(const CEsMosaicArea& area, F&& visit) {
    const CEsMosaicArea::SNode* head = area.Head();
    // An area that was never created counts as empty, not as a failure.
    if (!head) return true;
    // When the area is its own destination, new nodes land behind this one. Stopping here makes a
    // ring of 2 shapes appended to itself end with up to 4; without it the walk would chase its
    // own additions.
    const CEsMosaicArea::SNode* last = head->prev;
    for (const CEsMosaicArea::SNode* node = head->next; node != head; node = node->next) {
        if (!visit(node->shape)) return false;
        if (node == last) break;
    }
    return true;
}

// Adds the shape unless it lies outside the clip; false (logged) when the add fails.
bool AddUnlessOutside(CEsMosaicArea& destination, const SMosaicShape& shape, const RECT* clip) {
    if (MosaicShapeOutside(&shape, clip)) return true;
    if (destination.AddShape(&shape) == MOSAIC_OK) return true;
    Log(SRC_LOC, LOG_ERROR, u"error");
    return false;
}

}  // namespace

RECT MosaicShapeBounds(const SMosaicShape& shape, INT ox, INT oy) {
    const long long x = static_cast<long long>(ox) + shape.field[0];
    const long long y = static_cast<long long>(oy) + shape.field[1];
    const long long a = shape.field[2], b = shape.field[3];
    switch (shape.kind) {
        case MOSAIC_SHAPE_CENTRED:
            // With centre (100, 50) and half-sizes 10 and 5 this gives {90, 45, 110, 55}; as a
            // rectangle the same fields give {100, 50, 110, 55}.
            return {Clamp32(x - a), Clamp32(y - b), Clamp32(x + a), Clamp32(y + b)};
        case MOSAIC_SHAPE_RECT:
            return {Clamp32(x), Clamp32(y), Clamp32(x + a), Clamp32(y + b)};
        default:
            // In AddShape this counts as off the screen, so a shape of unknown kind is dropped
            // there without an error.
            return {0, 0, 0, 0};
    }
}

bool MosaicShapeOutside(const SMosaicShape* shape, const RECT* clip) {
    if (!clip) return false;
    if (!shape) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    const RECT r = MosaicShapeBounds(*shape);
    // Touching edges are not treated alike: for a clip from 0 to 640, a shape starting at 640 is
    // outside, but one ending at 0 is not.
    return r.left >= clip->right || r.right < clip->left || r.top >= clip->bottom || r.bottom < clip->top;
}

CEsMosaicArea::~CEsMosaicArea() {
    Release();
}

DWORD CEsMosaicArea::Create(DWORD poolSize, INT width, INT height) {
    // Checked before Release, so a refused call leaves the old contents in place; a later failure
    // leaves the area released.
    if (width < 0 || height < 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_BAD_ARGUMENT;
    }
    Release();
    m_pHead = new (std::nothrow) SNode{};
    if (!m_pHead) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_NO_MEMORY;
    }
    // The sentinel linked to itself is the empty ring, which spares insertion and walking any null
    // links.
    m_pHead->prev = m_pHead->next = m_pHead;
    if (poolSize) {
        m_ppPool = new (std::nothrow) SNode*[poolSize];
        if (!m_ppPool) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            Release();
            return MOSAIC_NO_MEMORY;
        }
        m_PoolCapacity = poolSize;
        for (DWORD i = 0; i < poolSize; ++i) {
            SNode* node = new (std::nothrow) SNode{};
            if (!node) {
                Log(SRC_LOC, LOG_ERROR, u"error");
                Release();
                return MOSAIC_NO_MEMORY;
            }
            // The count grows with each stored node, so when a later allocation fails, Release
            // deletes exactly the nodes made so far.
            m_ppPool[m_FreeCount++] = node;
        }
    }
    m_Width = width;
    m_Height = height;
    return MOSAIC_OK;
}

// A node is either in the ring or in the pool array below m_FreeCount, never in both, so the two
// loops delete each node once. Array slots from m_FreeCount up hold old pointers that must not be
// followed.
void CEsMosaicArea::Release() {
    if (m_pHead) {
        for (SNode* node = m_pHead->next; node != m_pHead;) {
            SNode* next = node->next;
            delete node;
            node = next;
        }
        delete m_pHead;
        m_pHead = nullptr;
    }
    for (DWORD i = 0; i < m_FreeCount; ++i)
        delete m_ppPool[i];
    delete[] m_ppPool;
    m_ppPool = nullptr;
    m_FreeCount = 0;
    m_PoolCapacity = 0;
}

void CEsMosaicArea::RemoveAll() {
    if (!m_pHead) return;
    for (SNode* node = m_pHead->next; node != m_pHead;) {
        SNode* next = node->next;
        // Where a node came from does not matter, just whether the pool has room: with a pool of 2
        // and 3 shapes in the ring, two nodes go back and the third is deleted.
        if (m_FreeCount < m_PoolCapacity) {
            m_ppPool[m_FreeCount++] = node;
        } else {
            delete node;
        }
        node = next;
    }
    m_pHead->prev = m_pHead->next = m_pHead;
}

DWORD CEsMosaicArea::SetScreenSize(INT width, INT height) {
    if (width < 0 || height < 0) return MOSAIC_BAD_ARGUMENT;
    // The new size applies to later adds; shapes already in the ring are not tested again.
    m_Width = width;
    m_Height = height;
    return MOSAIC_OK;
}

DWORD CEsMosaicArea::AddShape(const SMosaicShape* shape) {
    if (!shape) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_BAD_ARGUMENT;
    }
    if (!m_pHead) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_NOT_CREATED;
    }
    const RECT r = MosaicShapeBounds(*shape);
    // The edges count the other way round than in MosaicShapeOutside: a shape ending at 0 is
    // dropped, while one starting exactly at the width or height is kept.
    if (r.right <= 0 || r.left > m_Width || r.bottom <= 0 || r.top > m_Height) return MOSAIC_OK;
    SNode* node = m_FreeCount ? m_ppPool[--m_FreeCount] : new (std::nothrow) SNode{};
    if (!node) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_NO_MEMORY;
    }
    node->shape = *shape;
    node->prev = m_pHead->prev;
    node->next = m_pHead;
    // The old last node must be linked before m_pHead->prev is replaced. In an empty ring that
    // node is the sentinel itself, so its next becomes the new node.
    m_pHead->prev->next = node;
    m_pHead->prev = node;
    return MOSAIC_OK;
}

DWORD CEsMosaicArea::AppendFrom(const CEsMosaicArea* source, const RECT* clip) {
    if (!source) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_BAD_ARGUMENT;
    }
    if (!source->m_pHead) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_NOT_CREATED;
    }
    // The visitor can answer just true or false, so the error number leaves through this variable.
    // Shapes appended before a failure stay.
    DWORD result = MOSAIC_OK;
    ForEachShape(*source, [&](const SMosaicShape& shape) {
        if (MosaicShapeOutside(&shape, clip)) return true;
        result = AddShape(&shape);
        if (result == MOSAIC_OK) return true;
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    });
    return result;
}

DWORD CEsMosaicArea::AppendMosaic(const CMosaicArea* source, const RECT* clip) {
    if (!source) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_BAD_ARGUMENT;
    }
    if (!m_pHead) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_NOT_CREATED;
    }
    for (const CMosaicArea::SShape& s : source->Shapes()) {
        const SMosaicShape shape{s.kind, {s.field[0], s.field[1], s.field[2], s.field[3]}, 0.0f};
        if (MosaicShapeOutside(&shape, clip)) continue;
        const DWORD result = AddShape(&shape);
        if (result != MOSAIC_OK) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            return result;
        }
    }
    return MOSAIC_OK;
}

DWORD CEsMosaicArea::SetFromMosaic(const CMosaicArea* source, const RECT* clip) {
    // The ring is emptied before the source is looked at, so a null source leaves the area empty.
    RemoveAll();
    return AppendMosaic(source, clip);
}

DWORD CEsMosaicArea::CopyFrom(const CEsMosaicArea* source, const RECT* clip) {
    // RemoveAll would empty the source before it could be read.
    if (source == this) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return MOSAIC_BAD_ARGUMENT;
    }
    RemoveAll();
    return AppendFrom(source, clip);
}

DWORD CEsMosaicArea::GetCount() const {
    DWORD count = 0;
    if (m_pHead) {
        for (const SNode* node = m_pHead->next; node != m_pHead; node = node->next)
            ++count;
    }
    return count;
}

bool EsMosaicAddTranslated(CEsMosaicArea* destination, const CEsMosaicArea* source, const RECT* clip, INT dx,
                           INT dy) {
    if (!destination || !source) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    return ForEachShape(*source, [&](const SMosaicShape& s) {
        // Answering true passes over the rectangle and lets the walk go on.
        if (s.kind != MOSAIC_SHAPE_CENTRED) return true;
        SMosaicShape moved = s;
        moved.field[0] = Clamp32(static_cast<long long>(s.field[0]) + dx);
        moved.field[1] = Clamp32(static_cast<long long>(s.field[1]) + dy);
        return AddUnlessOutside(*destination, moved, clip);
    });
}

void RotateScalePoint(INT x, INT y, float originX, float originY, float scaleX, float scaleY, float angle,
                      INT* outX, INT* outY) {
    // The turned offset and the origin are truncated separately, then added: an offset of 3.7 from
    // an origin of 10.5 gives 13, not 14. With origin (10, 10), scale 2 and a quarter turn, (15,
    // 10) becomes (10, 20).
    const float m = (static_cast<float>(x) - originX) * scaleX;
    const float l = (static_cast<float>(y) - originY) * scaleY;
    const float c = std::cos(angle), s = std::sin(angle);
    *outX = Clamp32(static_cast<long long>(TruncClamp(m * c - l * s)) + TruncClamp(originX));
    *outY = Clamp32(static_cast<long long>(TruncClamp(m * s + l * c)) + TruncClamp(originY));
}

bool EsMosaicAddTransformed(CEsMosaicArea* destination, const CEsMosaicArea* source, const RECT* clip, INT x,
                            INT y, float originX, float originY, float scaleX, float scaleY, float angle) {
    if (!destination || !source) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // A negative scale mirrors the image; its shapes keep their size.
    const float scale = std::fmax(std::fabs(scaleX), std::fabs(scaleY));
    return ForEachShape(*source, [&](const SMosaicShape& s) {
        if (s.kind != MOSAIC_SHAPE_CENTRED) return true;
        INT cx = 0, cy = 0;
        RotateScalePoint(s.field[0], s.field[1], originX, originY, scaleX, scaleY, angle, &cx, &cy);
        SMosaicShape moved = s;
        moved.field[0] = Clamp32(static_cast<long long>(x) + cx);
        moved.field[1] = Clamp32(static_cast<long long>(y) + cy);
        // A half-width of 7 under scales -2 and 0.5 becomes 14, because the larger magnitude is
        // used for both half-sizes.
        moved.field[2] = TruncClamp(static_cast<float>(s.field[2]) * scale);
        moved.field[3] = TruncClamp(static_cast<float>(s.field[3]) * scale);
        moved.angle = s.angle + angle;
        return AddUnlessOutside(*destination, moved, clip);
    });
}
