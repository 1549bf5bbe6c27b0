#include "Common/AdvObject/ImageBuffer.h"

#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Lib/app/Log.h"

namespace AdvObject {

HRESULT CImageBuffer::CImage::Create(CGraphics* graphics, UINT side) {
    Release();
    m_pGraphics = graphics;
    HRESULT hr = graphics->CreateTexture(&m_pVideo, side, 1, 0, false, u"AdvObject image buffer");
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page texture of %u pixels", side);
    hr = m_System.CreateSystemMemory(graphics, side, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page source of %u pixels", side);
    hr = m_pVideo->SetSource(&m_System);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page source not bound");
    return S_OK;
}

void CImageBuffer::CImage::Release() {
    if (m_pVideo) {
        m_pVideo->DetachSource();
        m_pGraphics->ReleaseTexture(m_pVideo);
        m_pVideo = nullptr;
    }
    m_System.Release();
    m_UploadPending = false;
}

HRESULT CImageBuffer::CImage::UploadIfMarked() {
    if (!m_UploadPending || !m_pVideo) return S_FALSE;
    const HRESULT hr = m_pVideo->Upload(false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : page upload");
    // An upload skipped (another thread holds a lock) is tried again at the next draw.
    if (hr == S_OK) m_UploadPending = false;
    return hr;
}

CImageBuffer::CImageBuffer() {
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
    const unsigned long long pixels = static_cast<unsigned long long>(cellSize) * cellsPerSide;
    unsigned long long side = 1;
    while (side < pixels && side <= 0x40000000ULL)
        side <<= 1;
    if (side < pixels || side > 0x40000000ULL) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : page side of %u x %u pixels", cellSize,
                     cellsPerSide);
    }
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
    if (pixels == 0) return 1;
    return (pixels - 1) / m_CellSize + 1;
}

bool CImageBuffer::CellRect(DWORD column, DWORD row, DWORD width, DWORD height, RECT* rect) const {
    if (!rect || width == 0 || height == 0 || column >= m_CellsPerSide || row >= m_CellsPerSide ||
        width > m_CellsPerSide - column || height > m_CellsPerSide - row) {
        Log(SRC_LOC, LOG_ERROR, u"error : column=%u, row=%u, width=%u, height=%u", column, row, width,
            height);
        return false;
    }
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
    hr = m_Arrangement.AllocAt(record->page, record->column, record->row, across, 2, record, slot);
    if (FAILED(hr)) {
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %u x 2 cells at page %u, column %u, row %u", across,
                     record->page, static_cast<DWORD>(record->column), static_cast<DWORD>(record->row));
    }
    SRectReservation place{};
    return InrMakeReservedPage(slot, &place);
}

HRESULT CImageBuffer::Free(WORD slot) {
    if (slot == ARRANGE_NO_SLOT) return S_OK;
    m_Arrangement.Free(slot);
    return S_OK;
}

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
    destination->MarkForUpload();
    if (auto* record = static_cast<SCellRecord*>(info->user))
        *record = {info->destinationPage, info->destinationColumn, info->destinationRow};
    return S_OK;
}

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
