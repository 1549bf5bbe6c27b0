// Mosaic shapes placed on the screen: a ring of shapes in insertion order, each with a rotation
// angle, dropped when they lie off the screen. Nodes come from a pool, so that refilling an area
// every frame allocates nothing while the pool lasts. No locks: one thread uses an area at a time.
#pragma once

#include "Lib/app/MosaicArea.h"

constexpr DWORD MOSAIC_NOT_CREATED = 11;

struct SMosaicShape {
    BYTE kind;
    INT field[4];
    float angle;  // radians
};

// The bounding rectangle of the shape moved by (ox, oy); {0, 0, 0, 0} for an unknown kind.
// Edges beyond the 32-bit range stop at its ends.
RECT MosaicShapeBounds(const SMosaicShape& shape, INT ox = 0, INT oy = 0);
// Whether the shape's bounding rectangle lies outside the clip; never without a clip. A missing
// shape is logged and not outside.
bool MosaicShapeOutside(const SMosaicShape* shape, const RECT* clip);

class CEsMosaicArea {
public:
    struct SNode {
        SMosaicShape shape;
        SNode* prev;
        SNode* next;
    };

    CEsMosaicArea() = default;
    virtual ~CEsMosaicArea();
    CEsMosaicArea(const CEsMosaicArea&) = delete;
    CEsMosaicArea& operator=(const CEsMosaicArea&) = delete;

    // Releases, then makes an empty ring with a pool of that many free nodes and the screen size.
    DWORD Create(DWORD poolSize, INT width, INT height);
    // Frees every node, the pool and the ring; the area is unusable until Create.
    void Release();
    // Empties the ring: nodes go back to the pool while it has room, the others are freed.
    void RemoveAll();
    DWORD SetScreenSize(INT width, INT height);
    // Appends a copy of the shape unless it lies off the screen (then 0 and nothing added).
    DWORD AddShape(const SMosaicShape* shape);
    // Appends the source's shapes that are not outside the clip.
    DWORD AppendFrom(const CEsMosaicArea* source, const RECT* clip);
    // RemoveAll, then AppendFrom. The area itself as source is refused with 3.
    DWORD CopyFrom(const CEsMosaicArea* source, const RECT* clip);
    // Appends an image's shapes (angle 0) that are not outside the clip.
    DWORD AppendMosaic(const CMosaicArea* source, const RECT* clip);
    // RemoveAll, then AppendMosaic.
    DWORD SetFromMosaic(const CMosaicArea* source, const RECT* clip);

    bool IsCreated() const { return m_pHead != nullptr; }
    // The ring's sentinel: shapes run from Head()->next back to Head(); null before Create.
    const SNode* Head() const { return m_pHead; }
    DWORD GetCount() const;

private:
    SNode* m_pHead = nullptr;
    SNode** m_ppPool = nullptr;
    DWORD m_FreeCount = 0;
    DWORD m_PoolCapacity = 0;
    INT m_Width = 0;
    INT m_Height = 0;
};

// Appends the source's centred shapes moved by (dx, dy) that are not outside the clip;
// rectangles are passed over. False (logged) when an add fails or an area is missing.
bool EsMosaicAddTranslated(CEsMosaicArea* destination, const CEsMosaicArea* source, const RECT* clip, INT dx,
                           INT dy);
// Appends the source's centred shapes transformed like an image drawn at (x, y) with that
// origin, scale and rotation (radians, the sprites' sense): centres through RotateScalePoint,
// half-sizes scaled by the larger of |scaleX| and |scaleY|, so that a mirrored image's shapes
// still cover it.
bool EsMosaicAddTransformed(CEsMosaicArea* destination, const CEsMosaicArea* source, const RECT* clip, INT x,
                            INT y, float originX, float originY, float scaleX, float scaleY, float angle);
// (x, y) scaled about the origin and turned by angle, in single precision; results beyond the
// 32-bit range stop at its ends.
void RotateScalePoint(INT x, INT y, float originX, float originY, float scaleX, float scaleY, float angle,
                      INT* outX, INT* outY);
