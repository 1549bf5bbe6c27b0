/*
 * Hands out places for rectangles on pages of two by two cells and names each by a slot number. A
 * rectangle is two rows high and one or two columns wide, so it takes half a page or a whole one.
 * The cell grid, the reservation list and the used-slot flags describe the same state and must
 * change together, as InrMark and Free do. Alloc takes the first free place and, for a whole page,
 * may first move a half page to make room; the move callback hears of that. Create must succeed
 * before a place can be given out.
 */
#include "Common/AdvObject/RectArrangement.h"

#include <algorithm>
#include <new>

#include "Lib/app/Log.h"

namespace AdvObject {

namespace {

constexpr SRectReservation kNoPlace{0, 0, 0, 0, nullptr, 0, 0};

}  // namespace

HRESULT CRectArrangement::Create(DWORD pages, DWORD rows, DWORD columns) {
    if (pages == 0 || rows == 0 || columns == 0 || pages > ARRANGE_MAX_PAGES || rows > ARRANGE_MAX_PAGES ||
        columns > ARRANGE_MAX_PAGES) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : pages=%u, rows=%u, columns=%u", pages, rows,
                     columns);
    }
    // The buffer's cells are only ever cut two by two.
    if (rows != 2 || columns != 2) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : rows=%u, columns=%u", rows, columns);
    }
    // The old arrangement goes only after the arguments have passed, so a refused call leaves it
    // intact.
    Release();
    try {
        m_Cells.assign(static_cast<size_t>(pages) * rows * columns, SCell{0, 0, ARRANGE_NO_SLOT});
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    // Set after the cells exist: if the memory runs out, the page count stays 0 and InrInside
    // turns down every place.
    m_Pages = pages;
    m_Rows = rows;
    m_Columns = columns;
    return S_OK;
}

void CRectArrangement::SetMoveCallback(RectMoveCallback callback, void* userData) {
    m_pCallback = callback;
    m_pCallbackData = callback ? userData : nullptr;
}

bool CRectArrangement::InrInside(DWORD page, DWORD column, DWORD row, DWORD width, DWORD height) const {
    // The start is checked before the size, so the subtractions cannot wrap below zero. At column
    // 1 of 2, a width of 2 is compared with 1 and refused.
    return page < m_Pages && width != 0 && height != 0 && column < m_Columns && row < m_Rows &&
           width <= m_Columns - column && height <= m_Rows - row;
}

bool CRectArrangement::InrIsFree(DWORD page, DWORD column, DWORD row, DWORD width, DWORD height) const {
    if (!InrInside(page, column, row, width, height)) {
        Log(SRC_LOC, LOG_ERROR, u"error : page=%u, column=%u, row=%u", page, column, row);
        return false;
    }
    for (DWORD y = row; y < row + height; ++y)
        for (DWORD x = column; x < column + width; ++x)
            if (m_Cells[InrCellIndex(page, x, y)].slot != ARRANGE_NO_SLOT) return false;
    return true;
}

HRESULT CRectArrangement::InrFirstFit(DWORD width, DWORD height, DWORD* page, DWORD* column,
                                      DWORD* row) const {
    if (width <= m_Columns && height <= m_Rows) {
        // Pages come first, then columns, so half pages fill the left and then the right half of a
        // page before the next page is used.
        for (DWORD p = 0; p < m_Pages; ++p)
            for (DWORD x = 0; x + width <= m_Columns; ++x)
                for (DWORD y = 0; y + height <= m_Rows; ++y)
                    if (InrIsFree(p, x, y, width, height)) {
                        *page = p;
                        *column = x;
                        *row = y;
                        return S_OK;
                    }
    }
    // Logged as a report and not as an error, since Alloc may still make room.
    return LogHr(E_ARRANGE_NOT_FOUND, SRC_LOC, LOG_REPORT, u"no free place : width=%u, height=%u", width,
                 height);
}

// Finds the lowest free slot but does not claim it; InrMark sets the flag once the place is
// booked.
bool CRectArrangement::InrTakeSlot(WORD* slot) const {
    for (WORD i = 0; i < ARRANGE_SLOTS; ++i)
        if (!m_SlotUsed[i]) {
            *slot = i;
            return true;
        }
    return false;
}

CRectArrangement::SEntry* CRectArrangement::InrFind(WORD slot) {
    for (SEntry& entry : m_Reservations)
        if (entry.slot == slot) return &entry;
    return nullptr;
}

HRESULT CRectArrangement::InrMark(WORD slot, DWORD page, DWORD column, DWORD row, DWORD width, DWORD height,
                                  void* user) {
    if (page >= m_Pages || slot >= ARRANGE_SLOTS || !InrInside(page, column, row, width, height)) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : slot=%u, page=%u, column=%u, row=%u",
                     static_cast<DWORD>(slot), page, column, row);
    }
    if (m_SlotUsed[slot] || !InrIsFree(page, column, row, width, height)) {
        return LogHr(E_ARRANGE_TAKEN, SRC_LOC, LOG_ERROR, u"error : slot=%u, page=%u, column=%u, row=%u",
                     static_cast<DWORD>(slot), page, column, row);
    }
    // The one step that can run out of memory comes first, so a failure leaves cells and slot
    // flags untouched.
    try {
        m_Reservations.push_back(
            {slot,
             {InrCellIndex(page, column, row), page, static_cast<WORD>(column), static_cast<WORD>(row), user,
              static_cast<BYTE>(width), static_cast<BYTE>(height)}});
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    // Each covered cell gets the slot, but only the top left one gets the size. A half page in
    // column 1 gives {1, 2, slot} at row 0 and {0, 0, slot} at row 1, so a search by size meets
    // each rectangle once.
    for (DWORD y = row; y < row + height; ++y)
        for (DWORD x = column; x < column + width; ++x)
            m_Cells[InrCellIndex(page, x, y)] = {0, 0, slot};
    m_Cells[InrCellIndex(page, column, row)] = {static_cast<BYTE>(width), static_cast<BYTE>(height), slot};
    m_SlotUsed[slot] = true;
    return S_OK;
}

void CRectArrangement::InrFreeCells(DWORD page, DWORD column, DWORD row, DWORD width, DWORD height) {
    for (DWORD y = row; y < row + height; ++y)
        for (DWORD x = column; x < column + width; ++x)
            m_Cells[InrCellIndex(page, x, y)] = {0, 0, ARRANGE_NO_SLOT};
}

HRESULT CRectArrangement::InrMove(SEntry& entry, DWORD page, DWORD column, DWORD row) {
    // Copied because entry.place is overwritten below, while the callback still needs the old
    // place.
    const SRectReservation from = entry.place;
    if (from.cell != InrCellIndex(from.page, from.column, from.row)) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const SCell top = m_Cells[from.cell];
    if (!InrInside(page, column, row, top.width, top.height) ||
        !InrIsFree(page, column, row, top.width, top.height)) {
        return LogAndPass(SRC_LOC, E_INVALIDARG);
    }
    // The new place is wholly free, so it cannot overlap the old one, and the copy reads no cell
    // it has already written. The slot moves along, so a caller's slot number stays valid.
    for (DWORD y = 0; y < top.height; ++y)
        for (DWORD x = 0; x < top.width; ++x)
            m_Cells[InrCellIndex(page, column + x, row + y)] =
                m_Cells[InrCellIndex(from.page, from.column + x, from.row + y)];
    InrFreeCells(from.page, from.column, from.row, top.width, top.height);
    entry.place = {InrCellIndex(page, column, row),
                   page,
                   static_cast<WORD>(column),
                   static_cast<WORD>(row),
                   from.user,
                   top.width,
                   top.height};
    const SRectMoveInfo info{top.width, top.height,         from.page,       from.column, from.row,
                             page,      entry.place.column, entry.place.row, from.user};
    // Runs when cells and entry already show the new place, so GetInfo called from inside it
    // returns that one.
    if (m_pCallback) {
        const HRESULT hr = m_pCallback(1, &info, m_pCallbackData);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : move callback failed, slot=%u",
                         static_cast<DWORD>(entry.slot));
    }
    return S_OK;
}

// Moves the first half page found from page 1 on to a free half-page place of an earlier page.
HRESULT CRectArrangement::InrCompact() {
    // Page 0 is left out because it has no earlier page to move to.
    for (DWORD p = 1; p < m_Pages; ++p)
        for (DWORD x = 0; x < m_Columns; ++x)
            for (DWORD y = 0; y < m_Rows; ++y) {
                const SCell& cell = m_Cells[InrCellIndex(p, x, y)];
                if (cell.width != 1 || cell.height != 2 || !InrInside(p, x, y, 1, 2)) continue;
                SEntry* entry = InrFind(cell.slot);
                if (!entry) return LogAndPass(SRC_LOC, E_ARRANGE_NO_ROOM);
                DWORD page = 0, column = 0, row = 0;
                // The search starts at page 0, so a result at or behind page p means that the
                // earlier pages have no free half.
                if (FAILED(InrFirstFit(1, 2, &page, &column, &row)) || page >= p) {
                    return LogHr(E_ARRANGE_NO_ROOM, SRC_LOC, LOG_ERROR,
                                 u"error : no room on an earlier page");
                }
                return InrMove(*entry, page, column, row);
            }
    return LogHr(E_ARRANGE_NO_ROOM, SRC_LOC, LOG_ERROR, u"error : no half page to move");
}

HRESULT CRectArrangement::Alloc(DWORD width, DWORD height, void* user, WORD* slot) {
    if ((width != 1 && width != 2) || height != 2) {
        return LogHr(E_NOTIMPL, SRC_LOC, LOG_ERROR, u"error : width=%u, height=%u", width, height);
    }
    if (!slot) return E_INVALIDARG;
    WORD free = ARRANGE_NO_SLOT;
    if (!InrTakeSlot(&free)) return LogHr(E_ARRANGE_NO_ROOM, SRC_LOC, LOG_ERROR, u"error : no free slot");
    DWORD page = 0, column = 0, row = 0;
    if (FAILED(InrFirstFit(width, height, &page, &column, &row))) {
        // Only a whole page gains from a move, as a half page fits wherever one half is free.
        // Example with two pages: halves stand in column 0 of both, so width 2 fails. The half on
        // page 1 moves to page 0, column 1, and the second search finds page 1 empty.
        if (width != 2 || FAILED(InrCompact()) || FAILED(InrFirstFit(width, height, &page, &column, &row))) {
            return LogHr(E_ARRANGE_NO_ROOM, SRC_LOC, LOG_ERROR, u"error : no room, width=%u", width);
        }
    }
    const HRESULT hr = InrMark(free, page, column, row, width, height, user);
    if (FAILED(hr)) return hr;
    *slot = free;
    return S_OK;
}

HRESULT CRectArrangement::AllocAt(DWORD page, DWORD column, DWORD row, DWORD width, DWORD height, void* user,
                                  WORD* slot) {
    if ((width != 1 && width != 2) || height != 2) {
        return LogHr(E_NOTIMPL, SRC_LOC, LOG_ERROR, u"error : width=%u, height=%u", width, height);
    }
    if (!slot) return E_INVALIDARG;
    WORD free = ARRANGE_NO_SLOT;
    if (!InrTakeSlot(&free)) return LogHr(E_ARRANGE_NO_ROOM, SRC_LOC, LOG_ERROR, u"error : no free slot");
    // The place is the caller's choice: nothing is searched or moved, and an occupied place gives
    // E_ARRANGE_TAKEN.
    const HRESULT hr = InrMark(free, page, column, row, width, height, user);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    *slot = free;
    return S_OK;
}

HRESULT CRectArrangement::Free(WORD slot) {
    const auto it = std::find_if(m_Reservations.begin(), m_Reservations.end(),
                                 [slot](const SEntry& entry) { return entry.slot == slot; });
    // An unknown or already freed slot gives S_FALSE, which still counts as success for SUCCEEDED.
    if (it == m_Reservations.end()) return S_FALSE;
    // The cells are freed first, since erasing the entry invalidates the iterator that holds the
    // place.
    InrFreeCells(it->place.page, it->place.column, it->place.row, it->place.width, it->place.height);
    m_Reservations.erase(it);
    m_SlotUsed[slot] = false;
    return S_OK;
}

HRESULT CRectArrangement::GetInfo(WORD slot, SRectReservation* out) const {
    // Cleared first, so an unknown slot leaves an empty place and not old data. A null `out` makes
    // the call a plain test for the slot.
    if (out) *out = kNoPlace;
    for (const SEntry& entry : m_Reservations)
        if (entry.slot == slot) {
            if (out) *out = entry.place;
            return S_OK;
        }
    return LogHr(E_ARRANGE_NOT_FOUND, SRC_LOC, LOG_ERROR, u"error : unknown slot %u",
                 static_cast<DWORD>(slot));
}

// The move callback stays set, so it also serves the arrangement that a later Create builds.
void CRectArrangement::Release() {
    m_Reservations.clear();
    m_Cells.clear();
    std::fill(std::begin(m_SlotUsed), std::end(m_SlotUsed), false);
    m_Pages = 0;
    m_Rows = 0;
    m_Columns = 0;
}

}  // namespace AdvObject
