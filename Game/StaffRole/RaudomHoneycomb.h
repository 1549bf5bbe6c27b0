// The honeycomb over the pictures of variant 5: a fixed grid of hexagon tiles of which random
// free ones fade in (200 ms), stay (3000 ms) and fade out (200 ms), one picked every 500 ms while
// fewer than 20 are busy. A tile that has faded out joins the end of the free list. Main thread.
#pragma once

#include <vector>

#include "Platform/win/WinTypes.h"

class CVTexture;

constexpr DWORD HONEYCOMB_PICK_MS = 500;
constexpr DWORD HONEYCOMB_FADE_MS = 200;
constexpr DWORD HONEYCOMB_SHOW_MS = 3000;
constexpr DWORD HONEYCOMB_MAX_BUSY = 20;

struct SHoneycombCell {
    INT x;
    INT y;
    DWORD timer;
    INT state;  // HONEYCOMB_FREE ...
    WORD alpha;
};

constexpr INT HONEYCOMB_FREE = 0;
constexpr INT HONEYCOMB_FADE_IN = 1;
constexpr INT HONEYCOMB_SHOWN = 2;
constexpr INT HONEYCOMB_FADE_OUT = 3;

// A grid position; a list of them ends with an entry whose x is negative.
struct SHoneycombPoint {
    INT x;
    INT y;
};

class CRaudomHoneycomb {
public:
    CRaudomHoneycomb() = default;
    virtual ~CRaudomHoneycomb() = default;
    CRaudomHoneycomb(const CRaudomHoneycomb&) = delete;
    CRaudomHoneycomb& operator=(const CRaudomHoneycomb&) = delete;

    // E_INVALIDARG (logged) for a null argument. The texture is not owned.
    HRESULT Setup(CVTexture* tile, const RECT* tileRect, const SHoneycombPoint* cells);
    // Every cell free, the free list in cell order.
    void ResetCells();
    void Clear();
    void Update(DWORD ms);
    // Picks a random free cell (rand) unless none is free or 20 are busy.
    void PickCell();
    // Each visible tile with its alpha scaled by alpha / 255; after the default device states.
    HRESULT Draw(DWORD alpha);

    const std::vector<SHoneycombCell>& Cells() const { return m_Cells; }
    const std::vector<SHoneycombCell*>& FreeList() const { return m_Free; }

private:
    std::vector<SHoneycombCell> m_Cells;
    std::vector<SHoneycombCell*> m_Free;
    CVTexture* m_pTile = nullptr;
    RECT m_TileRect{};
    DWORD m_PickTimer = 0;
};

// The grid of variant 5: 28 cells in eight columns 95 pixels apart, the odd ones half a row lower.
extern const SHoneycombPoint kStaffRollHoneycombGrid[];
constexpr RECT kStaffRollHoneycombTile{0, 0, 130, 113};
