// Mosaic shapes placed on the screen: a ring of shapes in insertion order, each with a rotation
// angle, dropped when they lie off the screen. Nodes come from a pool, so that refilling an area
// every frame allocates nothing while the pool lasts. No locks: one thread uses an area at a time.
#pragma once

#include "Platform/win/WinTypes.h"

// Shape kinds; both need the third and fourth field above 0.
constexpr BYTE MOSAIC_SHAPE_CENTRED = 0;  // centre x, centre y, half-width, half-height
constexpr BYTE MOSAIC_SHAPE_RECT = 1;     // left x, top y, width, height

// Results of the screen area's operations.
constexpr DWORD MOSAIC_OK = 0;
constexpr DWORD MOSAIC_NO_MEMORY = 2;
constexpr DWORD MOSAIC_BAD_ARGUMENT = 3;
constexpr DWORD MOSAIC_NOT_CREATED = 11;

struct SMosaicShape {
    BYTE kind;
    INT field[4];
    float angle;  // radians
};

// The bounding rectangle of the shape moved by (ox, oy); {0, 0, 0, 0} for an unknown kind.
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
