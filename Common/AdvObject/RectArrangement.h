// Rectangles of cells in the pages of the screen objects' image buffer. Every reservation is two
// cells high and one (half page) or two (full page) cells wide, is named by a slot (0 to 99, the
// lowest free one) and carries the owner's value. A full page that finds no room may move one
// half page of a later page to an earlier one; the move callback then carries the pixels and the
// owner's record along. Main thread only.
#pragma once

#include <vector>

#include "Platform/win/WinError.h"

namespace AdvObject {

constexpr HRESULT E_ARRANGE_NO_ROOM = MakeHr(0x80070103);    // no slot or no free place
constexpr HRESULT E_ARRANGE_NOT_FOUND = MakeHr(0x80070490);  // unknown slot, nothing fits
constexpr HRESULT E_ARRANGE_TAKEN = MakeHr(0x80071392);      // slot in use or cells not free
constexpr WORD ARRANGE_NO_SLOT = 0xFFFF;
constexpr DWORD ARRANGE_MAX_PAGES = 100;
constexpr DWORD ARRANGE_SLOTS = 100;

// What the move callback is told: the size in cells, where the reservation was and where it is.
struct SRectMoveInfo {
    BYTE width;
    BYTE height;
    DWORD sourcePage;
    WORD sourceColumn;
    WORD sourceRow;
    DWORD destinationPage;
    WORD destinationColumn;
    WORD destinationRow;
    void* user;
};
// reason is 1 (moved). A failure stops the reservation that caused the move.
using RectMoveCallback = HRESULT (*)(DWORD reason, const SRectMoveInfo* info, void* userData);

// A reservation as GetInfo reports it.
struct SRectReservation {
    DWORD cell;  // index of the top-left cell
    DWORD page;
    WORD column;
    WORD row;
    void* user;
    BYTE width;  // in cells
    BYTE height;
};

class CRectArrangement {
public:
    CRectArrangement() = default;
    virtual ~CRectArrangement() = default;
    CRectArrangement(const CRectArrangement&) = delete;
    CRectArrangement& operator=(const CRectArrangement&) = delete;

    // pages 1 to 100, rows and columns 2 (else E_INVALIDARG, logged); the previous content goes.
    HRESULT Create(DWORD pages, DWORD rows, DWORD columns);
    // Null restores the default, which does nothing.
    void SetMoveCallback(RectMoveCallback callback, void* userData);
    // width 1 or 2, height 2 (else E_NOTIMPL). E_ARRANGE_NO_ROOM when no slot is free or no place
    // is found, even after moving a half page for a full page.
    HRESULT Alloc(DWORD width, DWORD height, void* user, WORD* slot);
    // The same at a given place: E_INVALIDARG outside the pages, E_ARRANGE_TAKEN when a cell is used.
    HRESULT AllocAt(DWORD page, DWORD column, DWORD row, DWORD width, DWORD height, void* user, WORD* slot);
    // S_FALSE for a slot that holds no reservation.
    HRESULT Free(WORD slot);
    // E_ARRANGE_NOT_FOUND (logged) for an unknown slot.
    HRESULT GetInfo(WORD slot, SRectReservation* out) const;
    void Release();

    bool IsCreated() const { return m_Pages != 0; }
    DWORD GetPageCount() const { return m_Pages; }
    DWORD GetReservationCount() const { return static_cast<DWORD>(m_Reservations.size()); }

private:
    struct SCell {
        BYTE width;
        BYTE height;
        WORD slot;
    };
    struct SEntry {
        WORD slot;
        SRectReservation place;
    };

    DWORD InrCellIndex(DWORD page, DWORD column, DWORD row) const {
        return (page * m_Rows + row) * m_Columns + column;
    }
    bool InrInside(DWORD page, DWORD column, DWORD row, DWORD width, DWORD height) const;
    bool InrIsFree(DWORD page, DWORD column, DWORD row, DWORD width, DWORD height) const;
    HRESULT InrFirstFit(DWORD width, DWORD height, DWORD* page, DWORD* column, DWORD* row) const;
    HRESULT InrMark(WORD slot, DWORD page, DWORD column, DWORD row, DWORD width, DWORD height, void* user);
    HRESULT InrCompact();
    HRESULT InrMove(SEntry& entry, DWORD page, DWORD column, DWORD row);
    void InrFreeCells(DWORD page, DWORD column, DWORD row, DWORD width, DWORD height);
    bool InrTakeSlot(WORD* slot) const;
    SEntry* InrFind(WORD slot);

    DWORD m_Pages = 0;
    DWORD m_Rows = 0;
    DWORD m_Columns = 0;
    std::vector<SCell> m_Cells;
    std::vector<SEntry> m_Reservations;  // in order of creation
    bool m_SlotUsed[ARRANGE_SLOTS] = {};
    RectMoveCallback m_pCallback = nullptr;
    void* m_pCallbackData = nullptr;
};

}  // namespace AdvObject
