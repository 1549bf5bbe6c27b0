/*
 * Keeps pictures in square pages divided into cells. An arrangement reserves the cells, and a
 * page's textures are made when first needed. Pixels reach a page in two ways: written to its
 * system texture, marked and sent by UploadIfMarked, or put straight into its video texture and
 * remembered in m_Puts. The remembered puts are copied into the system texture when someone asks
 * for it, and sent again when the video texture has been made anew. Create must succeed before
 * cells are reserved, and a picture must be forgotten before it goes away.
 */
#include "Common/AdvObject/ImageBuffer.h"

#include <new>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Lib/app/Log.h"
#include "Platform/gfx/GfxUpload.h"

namespace AdvObject {

HRESULT CImageBuffer::CImage::Create(CGraphics* graphics, UINT side) {
    Release();
    m_pGraphics = graphics;
    const HRESULT hr = graphics->CreateTexture(&m_pVideo, side, 1, 0, false, u"AdvObject image buffer");
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page texture of %u pixels", side);
    // The system texture waits for the first reader or writer of the page's pixels.
    m_Side = side;
    // The serial identifies the texture that holds the puts. When UploadIfMarked later sees
    // another serial, it knows the texture is a new one and puts the pictures again.
    m_PutMade = Platform::GfxTextureSerial(m_pVideo->GetTexture());
    return S_OK;
}

// Returns S_OK when the texture was made now and S_FALSE when it was there already; both count as
// success for GetSystemTexture.
HRESULT CImageBuffer::CImage::InrMakeSystemTexture() {
    if (m_System.GetTexture()) return S_FALSE;
    if (!m_pVideo) return LogAndPass(SRC_LOC, E_FAIL);
    HRESULT hr = m_System.CreateSystemMemory(m_pGraphics, m_Side, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page source of %u pixels", m_Side);
    hr = m_pVideo->SetSource(&m_System);
    if (FAILED(hr)) {
        // An unbound source must not stay: the test at the top would take it for a finished one,
        // and its pixels would never be sent.
        m_System.Release();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page source not bound");
    }
    // The binding marks the whole source dirty: sent after a put, it would cover the picture, so
    // every put is copied in before the source is sent.
    m_UploadPending = true;
    return S_OK;
}

void CImageBuffer::CImage::Release() {
    if (m_pVideo) {
        // The video texture refers to m_System as its source, so the two are parted before either
        // is released.
        m_pVideo->DetachSource();
        m_pGraphics->ReleaseTexture(m_pVideo);
        m_pVideo = nullptr;
    }
    m_System.Release();
    // The puts only point to their pictures, so clearing the list releases none of them.
    m_Puts.clear();
    m_UploadPending = false;
    m_Side = 0;
}

// Brings the system texture up to date before anyone reads or writes it, and never returns null.
// The copies mark nothing for upload, since the video texture received those pictures when they
// were put.
CSTexture* CImageBuffer::CImage::GetSystemTexture() {
    // Without it the copies below fail and are logged, and the caller's use of it fails likewise.
    if (FAILED(InrMakeSystemTexture())) return &m_System;
    // Each copy is kept until it succeeds; a picture that can't be copied is logged and stays put.
    std::erase_if(m_Puts, [this](const SPut& put) { return SUCCEEDED(InrCopyIn(put)); });
    return &m_System;
}

HRESULT CImageBuffer::CImage::InrCopyIn(const SPut& put) {
    const HRESULT hr =
        CopyTextureRect(m_System.GetTexture(), put.x, put.y, put.picture->GetTexture(), &put.from);
    if (FAILED(hr)) {
        return LogHr(hr, SRC_LOC, LOG_ERROR,
                     u"error : picture of %d x %d not copied into the page at (%d, %d)",
                     put.from.right - put.from.left, put.from.bottom - put.from.top, put.x, put.y);
    }
    return hr;
}

// S_OK means that something was sent to the video texture, S_FALSE that there was nothing to send.
// The upload comes before the puts, because a source sent after them could cover them.
HRESULT CImageBuffer::CImage::UploadIfMarked() {
    if (!m_pVideo) return S_FALSE;
    HRESULT hr = S_FALSE;
    // Without a system texture the page's pixels are its puts alone: nothing else to send.
    if (!m_System.GetTexture()) m_UploadPending = false;
    if (m_UploadPending) {
        hr = m_pVideo->Upload(false);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page upload");
        // An upload skipped (another thread holds a lock) is tried again at the next draw.
        if (hr == S_OK) m_UploadPending = false;
    }
    // A texture made anew was filled from the system texture, which lacks the puts.
    if (m_pVideo->GetTexture() && m_PutMade != Platform::GfxTextureSerial(m_pVideo->GetTexture()) &&
        !m_UploadPending) {
        // Listed puts never overlap, as PutPicture drops the ones a new picture touches, so they
        // can be sent again in any order.
        IDirect3DSurface9* level = nullptr;
        HRESULT put = m_pVideo->GetSurfaceLevel(0, &level);
        for (size_t i = 0; SUCCEEDED(put) && i < m_Puts.size(); ++i) {
            IDirect3DSurface9* from = nullptr;
            put = m_Puts[i].picture->GetSurfaceLevel(0, &from);
            if (SUCCEEDED(put)) {
                const POINT at{m_Puts[i].x, m_Puts[i].y};
                put = Platform::GfxUpdateSurface(m_pGraphics->m_pDevice, from, &m_Puts[i].from, level, &at);
                from->Release();
            }
        }
        if (level) level->Release();
        if (FAILED(put))
            return LogHr(put, SRC_LOC, LOG_ERROR, u"error : %zu pictures not put again", m_Puts.size());
        // The new serial is recorded only after every picture is back, so a failure part way makes
        // the next call repeat them all.
        m_PutMade = Platform::GfxTextureSerial(m_pVideo->GetTexture());
        if (!m_Puts.empty()) hr = S_OK;
    }
    return hr;
}

// Tries to send the picture straight into the video texture, and falls back to the system texture
// and an ordinary upload if any step of that fails. On the direct path the page keeps a pointer to
// the picture, which must stay valid until it is copied in or forgotten.
HRESULT CImageBuffer::CImage::PutPicture(CSTexture* picture, const RECT& from, LONG x, LONG y) {
    if (!picture || !picture->GetTexture() || !m_pVideo) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const RECT to{x, y, x + from.right - from.left, y + from.bottom - from.top};
    std::erase_if(m_Puts, [&](const SPut& put) {
        const RECT was{put.x, put.y, put.x + put.from.right - put.from.left,
                       put.y + put.from.bottom - put.from.top};
        // Right and bottom edges are exclusive, so neighbours don't count as overlapping: a put
        // over 0 to 512 stays when the new one covers 512 to 1024, because 512 < 512 is false.
        return was.left < to.right && to.left < was.right && was.top < to.bottom && to.top < was.bottom;
    });
    SPut put{picture, from, x, y};
    try {
        // Room is made before anything is sent. Otherwise push_back could run out of memory with
        // the picture already in the video texture and no record of it.
        m_Puts.reserve(m_Puts.size() + 1);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : out of memory");
    }
    // Whatever the system texture still has to send goes first: sent later, it could cover the
    // picture. Then the picture goes straight into the video texture.
    HRESULT hr = UploadIfMarked();
    // UploadIfMarked also succeeds with S_FALSE, but the direct path needs exactly S_OK. With a
    // system texture, a further Upload has to return S_OK, which it does not when it was skipped;
    // without one there is nothing left to send.
    if (SUCCEEDED(hr)) hr = m_System.GetTexture() ? m_pVideo->Upload(false) : S_OK;
    IDirect3DSurface9 *level = nullptr, *source = nullptr;
    // The serial must still be the recorded one: a texture made anew, whose earlier puts are not
    // back yet, takes the fallback.
    if (hr == S_OK && Platform::GfxTextureSerial(m_pVideo->GetTexture()) == m_PutMade &&
        SUCCEEDED(m_pVideo->GetSurfaceLevel(0, &level)) && SUCCEEDED(picture->GetSurfaceLevel(0, &source))) {
        const POINT at{x, y};
        hr = Platform::GfxUpdateSurface(m_pGraphics->m_pDevice, source, &from, level, &at);
    } else {
        // Only leads to the fallback below; the copy's result replaces it before the function
        // returns.
        hr = E_PENDING;
    }
    if (source) source->Release();
    if (level) level->Release();
    if (SUCCEEDED(hr)) {
        m_Puts.push_back(put);
        return S_OK;
    }
    // Copied and uploaded as before: the page then holds the picture in both textures. The system
    // texture, made now when it was not, takes the earlier puts first.
    GetSystemTexture();
    // The picture is now in the system texture, so it is not added to m_Puts; the marked upload
    // carries it to the video texture.
    hr = InrCopyIn(put);
    if (FAILED(hr)) return hr;
    MarkForUpload();
    return S_OK;
}

// Must run before a picture is released, since the puts hold bare pointers. Pixels already sent
// stay in the page, but a texture made anew no longer gets them back.
void CImageBuffer::CImage::ForgetPicture(const CSTexture* picture) {
    std::erase_if(m_Puts, [picture](const SPut& put) { return put.picture == picture; });
}

CImageBuffer::CImageBuffer() {
    // The arrangement keeps this address for its callback, so the buffer must stay where it was
    // built.
    m_Arrangement.SetMoveCallback(InrOnMove, this);
}

HRESULT CImageBuffer::Create(CGraphics* graphics, DWORD cellSize, DWORD cellsPerSide, DWORD pageCount) {
    if (!graphics || cellSize == 0 || cellsPerSide == 0 || pageCount == 0) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : cellSize=%u, cellsPerSide=%u, pages=%u",
                     cellSize, cellsPerSide, pageCount);
    }
    if (pageCount > IMAGE_BUFFER_MAX_PAGES || cellsPerSide > IMAGE_BUFFER_MAX_CELLS_PER_SIDE) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : cellsPerSide=%u, pages=%u", cellsPerSide,
                     pageCount);
    }
    // Multiplied in 64 bits, because the product of two DWORDs could wrap and pass for a small
    // page.
    const unsigned long long pixels = static_cast<unsigned long long>(cellSize) * cellsPerSide;
    unsigned long long side = 1;
    // Finds the smallest power of two that holds the cells: 3 cells of 300 pixels need 900, which
    // gives a side of 1024. For 0x40000001 pixels the loop ends at 0x80000000, which the next test
    // refuses.
    while (side < pixels && side <= 0x40000000ULL)
        side <<= 1;
    if (side < pixels || side > 0x40000000ULL) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : page side of %u x %u pixels", cellSize,
                     cellsPerSide);
    }
    // The old pages go only after the arguments have passed, so a refused call leaves the buffer
    // as it was.
    Release();
    CImage* pages = new (std::nothrow) CImage[pageCount];
    if (!pages) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : %u pages", pageCount);
    m_pPages.reset(pages);
    m_PageCount = pageCount;
    const HRESULT hr = m_Arrangement.Create(pageCount, cellsPerSide, cellsPerSide);
    if (FAILED(hr)) {
        Release();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : cell arrangement of %u pages", pageCount);
    }
    m_CellSize = cellSize;
    m_CellsPerSide = cellsPerSide;
    m_CellsPerPage = cellsPerSide * cellsPerSide;
    m_TotalCells = m_CellsPerPage * pageCount;
    m_PageSide = static_cast<UINT>(side);
    // Set last: GetPage gives no page while this is null, so none can be made from a half-built
    // buffer.
    m_pGraphics = graphics;
    return S_OK;
}

void CImageBuffer::Release() {
    m_pGraphics = nullptr;
    m_pPages.reset();
    m_PageCount = 0;
    m_Arrangement.Release();
    m_CellSize = 0;
    m_CellsPerSide = 0;
    m_CellsPerPage = 0;
    m_TotalCells = 0;
    m_PageSide = 0;
}

// Makes the page at its first use. A failed attempt is released again, so a later call starts
// afresh.
CImageBuffer::CImage* CImageBuffer::GetPage(DWORD page) const {
    if (page >= m_PageCount || !m_pGraphics) return nullptr;
    CImage& image = m_pPages[page];
    if (!image.IsCreated()) {
        const HRESULT hr = image.Create(m_pGraphics, m_PageSide);
        if (FAILED(hr)) {
            image.Release();
            LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page %u of %u pixels not made", page, m_PageSide);
            return nullptr;
        }
    }
    return &image;
}

DWORD CImageBuffer::GetMadePageCount() const {
    DWORD made = 0;
    for (DWORD i = 0; i < m_PageCount; ++i)
        made += m_pPages[i].IsCreated() ? 1 : 0;
    return made;
}

HRESULT CImageBuffer::InrMakeReservedPage(WORD* slot, SRectReservation* place) {
    HRESULT hr = m_Arrangement.GetInfo(*slot, place);
    if (SUCCEEDED(hr) && !GetPage(place->page)) hr = E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // The reservation is given back when its page can't be made, so a caller never keeps a
        // slot that has no textures behind it.
        m_Arrangement.Free(*slot);
        *slot = ARRANGE_NO_SLOT;
    }
    return hr;
}

DWORD CImageBuffer::CellsFor(DWORD pixels) const {
    if (m_CellSize == 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : no cell size");
        return 0;
    }
    // An empty picture still takes one cell, which also keeps pixels - 1 from wrapping.
    if (pixels == 0) return 1;
    // Rounds up without a sum that could overflow: with cells of 256 pixels, 256 gives 1 and 257
    // gives 2.
    return (pixels - 1) / m_CellSize + 1;
}

bool CImageBuffer::CellRect(DWORD column, DWORD row, DWORD width, DWORD height, RECT* rect) const {
    // The sizes are compared with what is left beyond the column and row, since column + width
    // could wrap. The earlier tests keep those subtractions from going below zero.
    if (!rect || width == 0 || height == 0 || column >= m_CellsPerSide || row >= m_CellsPerSide ||
        width > m_CellsPerSide - column || height > m_CellsPerSide - row) {
        Log(SRC_LOC, LOG_ERROR, u"error : column=%u, row=%u, width=%u, height=%u", column, row, width,
            height);
        return false;
    }
    // With cells of 256 pixels, column 1, row 0, one cell across and two down give the rectangle
    // (256, 0, 512, 512).
    const LONG size = static_cast<LONG>(m_CellSize);
    *rect = {static_cast<LONG>(column) * size, static_cast<LONG>(row) * size,
             static_cast<LONG>(column + width) * size, static_cast<LONG>(row + height) * size};
    return true;
}

// Every reservation is two cells high: a half page or a full page.
HRESULT CImageBuffer::InrCells(DWORD width, DWORD height, DWORD* across) {
    DWORD cellsAcross = CellsFor(width);
    DWORD cellsDown = CellsFor(height);
    if (cellsAcross == 0 || cellsDown == 0 || cellsAcross > m_CellsPerSide || cellsDown > m_CellsPerSide) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                     u"error : picture of %u x %u pixels does not fit a page", width, height);
    }
    // A picture one cell high still reserves two. With cells of 256 pixels, 300 x 200 is 2 x 1
    // cells and becomes 2 x 2.
    if (cellsDown == 1) cellsDown = 2;
    if ((cellsAcross != 1 && cellsAcross != 2) || cellsDown != 2) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : %u x %u cells", cellsAcross, cellsDown);
    }
    *across = cellsAcross;
    return S_OK;
}

HRESULT CImageBuffer::Alloc(DWORD width, DWORD height, SCellRecord* record, WORD* slot) {
    if (!record || !slot) return LogAndPass(SRC_LOC, E_INVALIDARG);
    DWORD across = 0;
    HRESULT hr = InrCells(width, height, &across);
    if (FAILED(hr)) return hr;
    // The record is handed over as the slot's user pointer, and InrOnMove writes the new place
    // through it when cells move. It has to outlive the reservation.
    hr = m_Arrangement.Alloc(across, 2, record, slot);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %u x 2 cells", across);
    SRectReservation place{};
    hr = InrMakeReservedPage(slot, &place);
    if (FAILED(hr)) return hr;
    *record = {place.page, place.column, place.row};
    return S_OK;
}

HRESULT CImageBuffer::AllocAt(DWORD width, DWORD height, SCellRecord* record, WORD* slot) {
    if (!record || !slot) return LogAndPass(SRC_LOC, E_INVALIDARG);
    DWORD across = 0;
    HRESULT hr = InrCells(width, height, &across);
    if (FAILED(hr)) return hr;
    // The record serves twice: it names the wanted place, and it is registered to be updated when
    // the cells move.
    hr = m_Arrangement.AllocAt(record->page, record->column, record->row, across, 2, record, slot);
    if (FAILED(hr)) {
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %u x 2 cells at page %u, column %u, row %u", across,
                     record->page, static_cast<DWORD>(record->column), static_cast<DWORD>(record->row));
    }
    SRectReservation place{};
    return InrMakeReservedPage(slot, &place);
}

HRESULT CImageBuffer::Free(WORD slot) {
    // Having no slot counts as success, so an owner can free without testing first.
    if (slot == ARRANGE_NO_SLOT) return S_OK;
    m_Arrangement.Free(slot);
    return S_OK;
}

// The rectangle's size comes from the caller's cell counts and not from the reservation, so they
// must match what was reserved. On a failure past the argument check, *page is null.
HRESULT CImageBuffer::GetSlotImage(WORD slot, DWORD cellsAcross, DWORD cellsDown, CImage** page, RECT* rect) {
    if (!page || !rect) return LogAndPass(SRC_LOC, E_INVALIDARG);
    *page = nullptr;
    SRectReservation place{};
    const HRESULT hr = m_Arrangement.GetInfo(slot, &place);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u", static_cast<DWORD>(slot));
    RECT cells{};
    if (!CellRect(place.column, place.row, cellsAcross, cellsDown, &cells) || place.page >= m_PageCount) {
        return LogAndPass(SRC_LOC, E_FAIL);
    }
    *page = GetPage(place.page);
    if (!*page) return E_OUTOFMEMORY;
    *rect = cells;
    return S_OK;
}

// Moves the pixels when the arrangement shifts a reservation. Both sides go through
// GetSystemTexture, so pictures that were only put into the video texture are copied in first and
// move along with their cells.
HRESULT CImageBuffer::InrOnMove(DWORD, const SRectMoveInfo* info, void* userData) {
    auto* buffer = static_cast<CImageBuffer*>(userData);
    if (!buffer || !info) return LogAndPass(SRC_LOC, E_INVALIDARG);
    RECT from{}, to{};
    CImage* source = buffer->GetPage(info->sourcePage);
    CImage* destination = buffer->GetPage(info->destinationPage);
    if (!source || !destination ||
        !buffer->CellRect(info->sourceColumn, info->sourceRow, info->width, info->height, &from) ||
        !buffer->CellRect(info->destinationColumn, info->destinationRow, info->width, info->height, &to)) {
        return LogAndPass(SRC_LOC, E_FAIL);
    }
    const HRESULT hr = CopyTextureRect(destination->GetSystemTexture()->GetTexture(), to.left, to.top,
                                       source->GetSystemTexture()->GetTexture(), &from);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : cells not copied");
    // Only the destination has changed; the source page keeps its old pixels and needs no upload.
    // The owner's record is updated last, so a failed copy leaves it at the old place.
    destination->MarkForUpload();
    if (auto* record = static_cast<SCellRecord*>(info->user))
        *record = {info->destinationPage, info->destinationColumn, info->destinationRow};
    return S_OK;
}

void CImageBuffer::ForgetPicture(const CSTexture* picture) {
    for (DWORD i = 0; i < m_PageCount; ++i)
        m_pPages[i].ForgetPicture(picture);
}

// Stops at the first page that fails, leaving the later ones untouched.
HRESULT CImageBuffer::InrEachPage(HRESULT (CVTexture::*step)()) {
    // Pages not made yet hold nothing to lend.
    for (DWORD i = 0; i < m_PageCount; ++i) {
        CVTexture* video = m_pPages[i].GetVideoTexture();
        const HRESULT hr = video ? (video->*step)() : S_OK;
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page %u", i);
    }
    return S_OK;
}

HRESULT CImageBuffer::InvalidatePages() {
    return InrEachPage(&CVTexture::RequestTempRelease);
}

HRESULT CImageBuffer::RestorePages() {
    return InrEachPage(&CVTexture::RestoreTempRelease);
}

}  // namespace AdvObject
