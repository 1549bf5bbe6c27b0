// A rotation of save slots: the automatic saves and the quick saves each write into the next of
// a group of consecutive slots. Main thread only.
//
// The slot files are not built yet: a group is set up without looking for existing saves.
#pragma once

#include "Platform/win/WinError.h"

class CSSurface;

constexpr DWORD SAVE_SLOT_LIMIT = 10000;

class CLocalSaveDeque {
public:
    CLocalSaveDeque() = default;
    virtual ~CLocalSaveDeque() { Clear(); }
    CLocalSaveDeque(const CLocalSaveDeque&) = delete;
    CLocalSaveDeque& operator=(const CLocalSaveDeque&) = delete;

    // count slots from first; the name is not used. E_INVALIDARG (logged) for a count of 0 or
    // above 10000, a first slot of 0, or a group that does not end below slot 10000.
    HRESULT Init(DWORD count, DWORD first, const WCHAR* name);
    // Count, first slot and used slots 0.
    void Clear();
    DWORD GetCount() const { return m_Count; }
    DWORD GetFirst() const { return m_First; }
    // Slots of the group that hold a save (0 until the slot files report them).
    DWORD GetUsedCount() const { return m_Used; }
    void SetUsedCount(DWORD used) { m_Used = used < m_Count ? used : m_Count; }

private:
    DWORD m_Count = 0;
    DWORD m_First = 0;
    DWORD m_Used = 0;
};

// The automatic-save and the quick-save rotations.
extern CLocalSaveDeque g_AutoSaveDeque;
extern CLocalSaveDeque g_QuickSaveDeque;

// A quick save into the quick rotation with the thumbnail (null: the global save thumbnail). The
// slot writer is not built yet, so the save fails: "QuickSave : Save failed! : FileIndex=%u" is
// logged and the player is told "クイックセーブできませんでした。[0x%08x]". Always 0.
HRESULT QuickSave(CSSurface* thumbnail);
// The slot number of the newest valid quick save; 0 when there is none (no slot file is read yet).
INT GetLatestQuickSave();
