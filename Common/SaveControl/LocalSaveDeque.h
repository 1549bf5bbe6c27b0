// The automatic and quick save rotations: each writes into a group of consecutive slots, a free
// slot first (the lowest), else over the group's oldest save. A group lists its slots that hold
// a valid save, newest first, and the free ones in slot order; saves made by other paths show
// only at the next Init. Main thread only.
#pragma once

#include <deque>
#include <memory>

#include "Common/DirectGraphics/Surface.h"
#include "Common/SaveControl/LocalSaveFile.h"

constexpr DWORD SAVE_SLOT_LIMIT = 10000;

// One slot of a group: its number, and its header and thumbnail as last read from its file.
class CLocalSaveInfo {
public:
    CLocalSaveInfo() = default;
    virtual ~CLocalSaveInfo() = default;
    CLocalSaveInfo(const CLocalSaveInfo&) = delete;
    CLocalSaveInfo& operator=(const CLocalSaveInfo&) = delete;

    // Slot 0, header zero, a blank thumbnail; the thumbnail's creation failure is answered.
    HRESULT Reset();
    // Header and thumbnail of an open slot file; E_INVALIDARG for null.
    HRESULT ReadHeader(IRFile* file);
    // ReadHeader of the slot's file (logged failures).
    HRESULT Load();
    // The file exists, its digest is right and its header reads.
    bool IsValid();

    DWORD GetSlot() const { return m_Slot; }
    void SetSlot(DWORD slot) { m_Slot = slot; }
    const SLocalSaveHeader& GetHeader() const { return m_Header; }
    CSSurface* GetThumbnail() { return &m_Thumbnail; }

private:
    DWORD m_Slot = 0;
    SLocalSaveHeader m_Header{};
    CSSurface m_Thumbnail;
};

class CLocalSaveDeque {
public:
    CLocalSaveDeque() = default;
    virtual ~CLocalSaveDeque() { Clear(); }
    CLocalSaveDeque(const CLocalSaveDeque&) = delete;
    CLocalSaveDeque& operator=(const CLocalSaveDeque&) = delete;

    // count slots from first, each looked up in the save folder; the name is not used.
    // E_INVALIDARG (logged, the group unchanged) for a count of 0 or above 10000, a first slot of
    // 0, or a group that does not end below slot 10000.
    HRESULT Init(DWORD count, DWORD first, const WCHAR* name);
    void Clear();
    DWORD GetCount() const { return m_Count; }
    DWORD GetFirst() const { return m_First; }
    DWORD GetValidCount() const { return static_cast<DWORD>(m_Valid.size()); }
    // The valid slot at that position, 0 the newest; null (logged) past the end.
    CLocalSaveInfo* GetAt(DWORD position);
    // The game in progress into the next slot of the group, which *slot names (also on failure);
    // 0x80040203 for a group not set up. A failed save leaves both lists as they were.
    HRESULT SaveNext(DWORD* slot);
    // A slot of the group whose file Init found damaged and that may be newer than every valid
    // save (its header still reads with a later time, or does not read), else 0. A save of the
    // group is newer than it.
    DWORD GetDamagedNewest() const { return m_DamagedNewest; }

private:
    DWORD m_Count = 0;
    DWORD m_First = 0;
    std::unique_ptr<CLocalSaveInfo[]> m_Entries;
    std::deque<CLocalSaveInfo*> m_Valid;  // newest save first
    std::deque<CLocalSaveInfo*> m_Free;   // ascending slot
    DWORD m_DamagedNewest = 0;
};

// The automatic-save and the quick-save rotations.
extern CLocalSaveDeque g_AutoSaveDeque;
extern CLocalSaveDeque g_QuickSaveDeque;

// The scene title into the header, the thumbnail (when given) into the save data, then the next
// slot of the rotation; a failure is answered and logged with the slot tried.
HRESULT DoAutoSave(CSSurface* thumbnail);
HRESULT DoQuickSave(CSSurface* thumbnail);
// The same with the global save thumbnail when none is given (none before the first thumbnail
// was made: the save data keeps its own); a failure is shown to the player in an error box.
// Always 0.
HRESULT AutoSave(CSSurface* thumbnail);
HRESULT QuickSave(CSSurface* thumbnail);
// The slot number of the newest valid quick save; 0 when there is none.
INT GetLatestQuickSave();
