// The shared image buffer of the screen objects: a few square pages, each cut into a grid of
// square cells, with a system-memory texture that objects and filters write into and a video
// texture bound to it that objects draw from. A picture no filter works on is put straight into
// the video texture and copied into the system texture only when something reads the page there;
// the system texture itself is made then, so a page of put pictures alone keeps no copy.
// Objects reserve a half page (1 x 2 cells) or a full page (2 x 2) for their picture through the
// cell arrangement; when it moves a half page to make room, the buffer copies its pixels and
// rewrites the owner's cell record. A page's textures are made when it is first reserved or asked
// for, so a buffer sized for the largest scene costs only the pages in use. Main thread only.
//
// Image ids: -1 no picture, else bank x 10000000 + index. Bank 1 background and bank 2 bust-up
// pictures (file index >> 9, picture index & 0x1FF), banks 0 and 6 empty surfaces of the
// object's size, banks 3 to 5 not supported.
#pragma once

#include <memory>
#include <vector>

#include "Common/AdvObject/RectArrangement.h"
#include "Common/DirectGraphics/Texture.h"

class CGraphics;

namespace AdvObject {

constexpr INT IMAGE_ID_NONE = -1;
constexpr INT IMAGE_ID_BANK_SIZE = 10000000;
constexpr DWORD IMAGE_BUFFER_MAX_PAGES = 100;
constexpr DWORD IMAGE_BUFFER_MAX_CELLS_PER_SIDE = 10;

inline INT ImageIdBank(INT imageId) {
    return imageId / IMAGE_ID_BANK_SIZE;
}
inline INT ImageIdIndex(INT imageId) {
    return imageId % IMAGE_ID_BANK_SIZE;
}

// Where an object's cells lie; saved with the object.
struct SCellRecord {
    DWORD page;
    WORD column;
    WORD row;
};

class CImageBuffer {
public:
    // One page: the video texture (made and listed by the device object) and its upload source.
    class CImage {
    public:
        CImage() = default;
        ~CImage() { Release(); }
        CImage(const CImage&) = delete;
        CImage& operator=(const CImage&) = delete;

        HRESULT Create(CGraphics* graphics, UINT side);
        void Release();
        bool IsCreated() const { return m_pVideo != nullptr; }
        CVTexture* GetVideoTexture() const { return m_pVideo; }
        // The upload source, with every picture put into the page copied into it first: whoever
        // reads or writes the page's pixels goes through here.
        CSTexture* GetSystemTexture();
        // Asks for an upload before the page is next drawn.
        void MarkForUpload() { m_UploadPending = true; }
        // Uploads what changed since the last upload, when asked for, and puts the pictures again into
        // a video texture made anew (a reset, a temporary release); S_FALSE when nothing was uploaded.
        HRESULT UploadIfMarked();
        // Puts the picture's rectangle at (x, y): uploaded straight into the video texture, and copied
        // into the system texture only when something reads it there. The picture must stay as it is
        // until ForgetPicture. When the upload can't be made now, the picture is copied and marked.
        HRESULT PutPicture(CSTexture* picture, const RECT& from, LONG x, LONG y);
        // The page no longer reaches the picture (its owner changes it or gives up its cells): what it
        // put may stay behind in the video texture only, as in cells no one draws.
        void ForgetPicture(const CSTexture* picture);

    private:
        struct SPut {
            CSTexture* picture;
            RECT from;
            LONG x, y;
        };
        HRESULT InrCopyIn(const SPut& put);
        // Makes the system texture and binds it (S_FALSE when it is there).
        HRESULT InrMakeSystemTexture();

        CGraphics* m_pGraphics = nullptr;
        CVTexture* m_pVideo = nullptr;
        CSTexture m_System;
        std::vector<SPut> m_Puts;
        ULONGLONG m_PutMade = 0;  // the serial of the video texture the puts went into
        UINT m_Side = 0;
        bool m_UploadPending = false;
    };

    CImageBuffer();
    virtual ~CImageBuffer() { Release(); }
    CImageBuffer(const CImageBuffer&) = delete;
    CImageBuffer& operator=(const CImageBuffer&) = delete;

    // E_INVALIDARG for a null device, a zero argument, more than 100 pages or 10 cells per side;
    // the arrangement refuses any grid but 2 x 2. A failure leaves the buffer not created. No page
    // is made yet.
    HRESULT Create(CGraphics* graphics, DWORD cellSize, DWORD cellsPerSide, DWORD pageCount);
    void Release();
    bool IsCreated() const { return m_TotalCells != 0; }

    // A picture of width x height pixels takes a half page or a full page (E_INVALIDARG for
    // one wider or taller than a page); E_ARRANGE_NO_ROOM when no place is free; the error of making
    // the page when that fails (nothing reserved). The record is kept as the reservation's owner
    // value: it must live as long as the reservation.
    HRESULT Alloc(DWORD width, DWORD height, SCellRecord* record, WORD* slot);
    // The same at the record's page, column and row.
    HRESULT AllocAt(DWORD width, DWORD height, SCellRecord* record, WORD* slot);
    // ARRANGE_NO_SLOT and an unknown slot are S_OK.
    HRESULT Free(WORD slot);
    // The page of the slot and the pixel rectangle of that many cells from its top-left cell.
    HRESULT GetSlotImage(WORD slot, DWORD cellsAcross, DWORD cellsDown, CImage** page, RECT* rect);

    // ceil(pixels / cell size), 1 for 0; 0 (logged) with no cell size.
    DWORD CellsFor(DWORD pixels) const;
    // The pixel rectangle of cells; false (logged) for an empty one or one outside a page.
    bool CellRect(DWORD column, DWORD row, DWORD width, DWORD height, RECT* rect) const;

    // Every page forgets the picture (CImage::ForgetPicture).
    void ForgetPicture(const CSTexture* picture);
    // Lend the pages' video memory and take it back; the first failure is logged and returned.
    HRESULT InvalidatePages();
    HRESULT RestorePages();

    DWORD GetPageCount() const { return m_PageCount; }
    DWORD GetCellSize() const { return m_CellSize; }
    DWORD GetCellsPerSide() const { return m_CellsPerSide; }
    DWORD GetTotalCells() const { return m_TotalCells; }
    UINT GetPageSide() const { return m_PageSide; }
    // Pages whose textures exist.
    DWORD GetMadePageCount() const;
    // The page, made now when it was not yet; null (logged) when that fails or for no such page.
    CImage* GetPage(DWORD page) const;
    const CRectArrangement& GetArrangement() const { return m_Arrangement; }

private:
    static HRESULT InrOnMove(DWORD reason, const SRectMoveInfo* info, void* userData);
    HRESULT InrCells(DWORD width, DWORD height, DWORD* across);
    HRESULT InrEachPage(HRESULT (CVTexture::*step)());
    // Makes the page of a new reservation and gives its place, or gives the reservation back and
    // sets the slot to none.
    HRESULT InrMakeReservedPage(WORD* slot, SRectReservation* place);

    CGraphics* m_pGraphics = nullptr;
    std::unique_ptr<CImage[]> m_pPages;
    DWORD m_PageCount = 0;
    DWORD m_CellSize = 0;
    DWORD m_CellsPerSide = 0;
    DWORD m_CellsPerPage = 0;
    DWORD m_TotalCells = 0;
    UINT m_PageSide = 0;
    CRectArrangement m_Arrangement;
};

}  // namespace AdvObject
