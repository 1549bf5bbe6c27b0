/*
 * Rotates saves through a fixed range of slots. Init makes one entry for each slot and checks its
 * file: valid saves are listed newest first, the other slots count as free. SaveNext fills a free
 * slot or, when none is left, overwrites the oldest save, and puts that entry in front, so the
 * list stays in time order without another sort. AutoSave and QuickSave choose a thumbnail, save
 * through InrSaveInto into their own group and show a box on failure.
 */
#include "Common/SaveControl/LocalSaveDeque.h"

#include <algorithm>
#include <exception>
#include <new>

#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Lib/app/Log.h"
#include "Lib/app/MsgBox.h"
#include "Platform/win/CodePage.h"

// ---- CLocalSaveInfo

HRESULT CLocalSaveInfo::Reset() {
    // The slot number falls back to 0, so SetSlot has to follow a Reset, as it does in Init.
    m_Slot = 0;
    m_Header = {};
    m_Thumbnail.Release();
    return CreateThumbnailSurface(&m_Thumbnail);
}

HRESULT CLocalSaveInfo::ReadHeader(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return ReadLocalSaveHeader(file->GetHandle(), &m_Header, true, &m_Thumbnail, nullptr);
}

// Makes no digest check of its own, unlike IsValid. SaveNext uses it to bring an entry up to date
// with the file just written.
HRESULT CLocalSaveInfo::Load() {
    CRWFile file;
    HRESULT hr = OpenLocalSaveFile(&file, m_Slot);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u not opened", m_Slot);
    hr = ReadHeader(&file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u header : hr=0x%08x", m_Slot, hr);
    return S_OK;
}

// More than a test: success leaves the header and thumbnail filled, and Init sorts by that header.
// A missing file or a failed digest is not logged here, only a header that fails after a good
// digest.
bool CLocalSaveInfo::IsValid() {
    if (!LocalSaveFileExists(m_Slot)) return false;
    // One read of the file serves the digest and the header.
    WCHAR path[MAX_PATH];
    CRWFile file;
    if (!MakeLocalSavePath(path, m_Slot) || FAILED(OpenLocalSaveForReading(path, &file)) ||
        FAILED(VerifyLocalSave(&file)))
        return false;
    const HRESULT hr = ReadHeader(&file);
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u header : hr=0x%08x", m_Slot, hr);
    return SUCCEEDED(hr);
}

// ---- CLocalSaveDeque

namespace {

// The save time in the header of a file that failed its check, 0 when even that does not read.
ULONGLONG InrDamagedSaveTime(DWORD slot) {
    CRWFile file;
    SLocalSaveHeader header{};
    if (FAILED(OpenLocalSaveFile(&file, slot)) ||
        FAILED(ReadLocalSaveHeader(file.GetHandle(), &header, false, nullptr, nullptr)))
        return 0;
    return header.saveTime;
}

}  // namespace

// count is compared with the limit first, so that the subtraction cannot wrap. Bad arguments leave
// the present rotation alone; any later failure leaves it empty.
HRESULT CLocalSaveDeque::Init(DWORD count, DWORD first, const WCHAR*) {
    if (count == 0 || count > SAVE_SLOT_LIMIT || first == 0 || first >= SAVE_SLOT_LIMIT - count)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : count=%u, first=%u", count, first);
    Clear();
    try {
        m_Entries.reset(new CLocalSaveInfo[count]);
        for (DWORD i = 0; i < count; ++i) {
            const HRESULT hr = m_Entries[i].Reset();
            if (FAILED(hr)) {
                Clear();
                return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u not made ready", first + i);
            }
            m_Entries[i].SetSlot(first + i);
        }
        for (DWORD i = 0; i < count; ++i)
            (m_Entries[i].IsValid() ? m_Valid : m_Free).push_back(&m_Entries[i]);
        // SaveNext relies on the oldest save being at the back, GetLatestQuickSave on the newest
        // being in front. Equal times keep their slot order.
        std::stable_sort(m_Valid.begin(), m_Valid.end(), [](const CLocalSaveInfo* a, const CLocalSaveInfo* b) {
            return a->GetHeader().saveTime > b->GetHeader().saveTime;
        });
        const ULONGLONG newest = m_Valid.empty() ? 0 : m_Valid.front()->GetHeader().saveTime;
        // Free entries may still have a file, one that failed its check. It is noted if it could
        // be newer than the best valid save: with that one at 500, a damaged save of 700 is noted
        // and one of 300 is not. An unreadable time (0) is noted too, as its age is unknown.
        for (const CLocalSaveInfo* entry : m_Free) {
            if (!LocalSaveFileExists(entry->GetSlot())) continue;
            const ULONGLONG time = InrDamagedSaveTime(entry->GetSlot());
            Log(SRC_LOC, LOG_WARNING, u"save slot %u is damaged and is taken as free", entry->GetSlot());
            if (time == 0 || time > newest) m_DamagedNewest = entry->GetSlot();
        }
    } catch (const std::bad_alloc&) {
        Clear();
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : %u slots not made", count);
    } catch (const std::exception& e) {
        Clear();
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %s", Platform::Utf8ToUtf16(e.what()).c_str());
    }
    // Set only after all else worked, because SaveNext takes a count of 0 as not set up.
    m_Count = count;
    m_First = first;
    return S_OK;
}

// The lists hold bare pointers into m_Entries, so they are emptied before the array goes.
void CLocalSaveDeque::Clear() {
    m_DamagedNewest = 0;
    m_Valid.clear();
    m_Free.clear();
    m_Entries.reset();
    m_Count = 0;
    m_First = 0;
}

CLocalSaveInfo* CLocalSaveDeque::GetAt(DWORD position) {
    if (position >= m_Valid.size()) {
        Log(SRC_LOC, LOG_ERROR, u"error : save %u of %zu", position, m_Valid.size());
        return nullptr;
    }
    return m_Valid[position];
}

// With slots 10 to 12 and only 11 valid, the saves go to 10, then 12, then over 11, by then the
// oldest.
HRESULT CLocalSaveDeque::SaveNext(DWORD* slot) {
    if (m_Count == 0) return LogHr(E_LOCAL_SAVE_NOT_SET, SRC_LOC, LOG_ERROR, u"error : rotation not set up");
    const bool intoFree = !m_Free.empty();
    CLocalSaveInfo* entry = intoFree ? m_Free.front() : m_Valid.back();
    // Handed out before saving, so that the caller can name the slot when the save fails.
    if (slot) *slot = entry->GetSlot();
    HRESULT hr = SaveLocalSave(entry->GetSlot(), nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u not saved", entry->GetSlot());
    // The lists change only after the file is written and read back. A failure leaves them as they
    // are, and the next call tries the same slot again.
    hr = entry->Load();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : slot %u not read back", entry->GetSlot());
    if (intoFree)
        m_Free.pop_front();
    else
        m_Valid.pop_back();
    m_Valid.push_front(entry);
    // The save just made is now the newest, so an older damaged one no longer matters.
    m_DamagedNewest = 0;
    return S_OK;
}

// ---- entry points

namespace {

// failure is a format string that takes the slot; it shows 0 when the failure came before a slot
// was chosen. A null thumbnail skips SetThumbnail.
HRESULT InrSaveInto(CLocalSaveDeque* group, CSSurface* thumbnail, const WCHAR* failure) {
    UpdateSaveSceneTitle();
    HRESULT hr = S_OK;
    DWORD slot = 0;
    if (thumbnail) {
        ILocalSaveData* data = GetLocalSaveData();
        hr = data ? data->GetPrivateDataSet()->SetThumbnail(thumbnail) : E_LOCAL_SAVE_NOT_SET;
    }
    if (SUCCEEDED(hr)) hr = group->SaveNext(&slot);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, failure, slot);
    return S_OK;
}

// The global save thumbnail exists only after a first capture was shrunk; before that the save
// keeps the save data's own picture rather than failing for want of one.
CSSurface* InrThumbnailOrGlobal(CSSurface* thumbnail) {
    if (thumbnail) return thumbnail;
    CSSurface* global = &g_SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACE];
    return global->GetWidth() != 0 ? global : nullptr;
}

// The box gives the code; the cause, where the save screen's text names one, follows on a line of
// its own.
void InrShowSaveFailure(const WCHAR* what, HRESULT hr) {
    const WCHAR* cause = SaveWriteReason(hr);
    MsgBox(GetMainWindowHandle(), MB_OK | MB_ICONERROR, nullptr, u"%sできませんでした。[0x%08x]%s%s", what, hr,
           *cause ? u"\n" : u"", cause);
}

}  // namespace

// Returns the real result and shows no box. The fallback to the global thumbnail is made in
// AutoSave, not here.
HRESULT DoAutoSave(CSSurface* thumbnail) {
    return InrSaveInto(&g_AutoSaveDeque, thumbnail, u"AutoSave : Save failed! : FileIndex=%u");
}

HRESULT DoQuickSave(CSSurface* thumbnail) {
    return InrSaveInto(&g_QuickSaveDeque, thumbnail, u"QuickSave : Save failed! : FileIndex=%u");
}

// The box is the only report of a failure: S_OK comes back either way. A caller that needs the
// result uses DoAutoSave.
HRESULT AutoSave(CSSurface* thumbnail) {
    const HRESULT hr = DoAutoSave(InrThumbnailOrGlobal(thumbnail));
    if (FAILED(hr)) InrShowSaveFailure(u"オートセーブ", hr);
    return S_OK;
}

HRESULT QuickSave(CSSurface* thumbnail) {
    const HRESULT hr = DoQuickSave(InrThumbnailOrGlobal(thumbnail));
    if (FAILED(hr)) InrShowSaveFailure(u"クイックセーブ", hr);
    return S_OK;
}

// 0 means that there is no valid quick save; Init refuses slot 0, so the two cannot be confused.
// The count is asked first because GetAt logs an empty list as an error.
INT GetLatestQuickSave() {
    const CLocalSaveInfo* newest = g_QuickSaveDeque.GetValidCount() != 0 ? g_QuickSaveDeque.GetAt(0) : nullptr;
    const INT slot = newest ? static_cast<INT>(newest->GetSlot()) : 0;
    if (const DWORD damaged = g_QuickSaveDeque.GetDamagedNewest())
        Log(SRC_LOC, LOG_WARNING, u"QuickLoad : the newest quick save, slot %u, is damaged : slot %d is taken",
            damaged, slot);
    return slot;
}
