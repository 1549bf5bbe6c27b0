/*
 * Loads the window skins on a job worker and answers lookups into them afterwards. The job first
 * parses the skin file into the global database, which also gathers the names of the image sets,
 * then decodes one image list per gathered name, so a set's index in the database is also its
 * index in the list table. The loaded flag is raised only after the last list has succeeded, and
 * the lookups by name give nothing while it is down. A cancelled or failed run leaves the flag as
 * it was; the next run clears the database and the lists before filling them again.
 */
#include "Common/WindowControl/SkinDatabase.h"

#include <atomic>
#include <memory>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/SkinImage.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/WinString.h"

namespace AdvWindow {

namespace {

// The image lists, one per image set name and at its index; set once the job has loaded them.
std::vector<std::unique_ptr<CSkinImageList>> g_imageLists;
// Raised as the job's last step, so whoever reads true finds the database and the lists complete.
// The lookups test it before they touch either.
std::atomic<bool> g_initialized{false};

void InrCancelNotice() {
    OutputDebugStringW(u"CThreadJob_WindowSkinInit : cancel\n");
}

// An image set name becomes an archive entry name: it must name an entry of the archive's own
// folder, so no separator, drive colon or parent step reaches the path that is built from it.
bool InrIsPlainEntryName(std::u16string_view name) {
    // An empty name is refused too. Two dots are refused anywhere, so "a.b" passes while "a..b"
    // does not. The name must not be null, since the view measures its length.
    return !name.empty() && name.find_first_of(u"\\/:") == std::u16string_view::npos &&
           name.find(u"..") == std::u16string_view::npos;
}

HRESULT InrLoadSkinFile() {
    WCHAR base[MAX_PATH + 1];
    HRESULT hr = FormatString(base, MAX_PATH + 1, u"%s%s", GetDataFolder(), SKIN_FILE_NAME);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", SKIN_FILE_NAME);
    WCHAR path[DEFINITION_PATH_CAPACITY];
    bool compiled = false;
    // The resolver picks the file to read and reports through the flag whether it is the compiled
    // form; Load has to be told, because it gets only a handle and a size.
    hr = ResolveDefinitionFile(path, base, &compiled);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", base);
    CRWFile file;
    hr = file.Open(path, true, false, false);
    DWORD size = 0;
    if (SUCCEEDED(hr)) hr = file.GetSize32(&size);
    if (SUCCEEDED(hr)) hr = g_SkinDatabase.Load(file.GetFileHandle(), size, compiled);
    file.Close();
    return hr;
}

HRESULT InrLoadImageSet(CSkinImageList* list, const WCHAR* name, volatile BYTE* cancel) {
    if (!InrIsPlainEntryName(name)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : \"%s\"", name);
    CPartialFile entry;
    HRESULT hr = OpenDataEntry(&entry, SKIN_ARCHIVE, name);
    if (FAILED(hr)) return hr;
    // The list reads through the entry's handle, so the entry stays open until Load has returned.
    // The last two arguments let a long decode be interrupted by the job's flag.
    hr = list->Load(&g_Graphics, nullptr, entry.GetFileHandle(), name, IsCancelFlagSet,
                    const_cast<BYTE*>(cancel));
    entry.Close();
    // Decoded once here, so that a broken set shows at start-up; a window that shows it reads it again.
    if (SUCCEEDED(hr)) list->DropPictures(SKIN_ARCHIVE);
    return hr;
}

// The job result has room only for the outcome, so the HRESULT travels in the handler's value:
// E_OUTOFMEMORY is stored as 0x8007000E.
DWORD InrFail(IThreadJobHandlerInterface* handler, HRESULT hr) {
    handler->SetValue(static_cast<DWORD>(hr));
    return TJR_FAILED;
}

DWORD InrRun(IThreadJobHandlerInterface* handler, volatile BYTE* cancel) {
    if (handler->IsCancelRequested()) {
        InrCancelNotice();
        return TJR_CANCELLED;
    }
    HRESULT hr = InrLoadSkinFile();
    if (FAILED(hr)) return InrFail(handler, hr);
    if (handler->IsCancelRequested()) {
        InrCancelNotice();
        return TJR_CANCELLED;
    }
    const DWORD count = g_SkinDatabase.GetImageSetCount();
    // A file that parses without error but names no image set still fails the job.
    if (count == 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : no image set");
        return InrFail(handler, E_SKIN_BAD_ROW);
    }
    g_imageLists.clear();
    // Sized up front so that list i belongs to image set i. After a cancel the later slots stay
    // null, which no lookup sees because the flag is not raised.
    g_imageLists.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        if (handler->IsCancelRequested()) {
            InrCancelNotice();
            return TJR_CANCELLED;
        }
        g_imageLists[i] = std::make_unique<CSkinImageList>();
        // The name cannot be null here, as i stays below the count taken after parsing.
        hr = InrLoadImageSet(g_imageLists[i].get(), g_SkinDatabase.GetImageSetName(static_cast<INT>(i)),
                             cancel);
        // Tested ahead of the general failure check, so a decode stopped by the flag ends the job
        // as cancelled and not as failed.
        if (hr == HR_IMAGE_CANCELLED) {
            Log(SRC_LOC, LOG_CANCEL, u"cancel");
            return TJR_CANCELLED;
        }
        if (FAILED(hr)) return InrFail(handler, hr);
    }
    handler->Lock();
    g_initialized = true;
    handler->Unlock();
    return TJR_SUCCESS;
}

// Cancel sets a flag that this class never resets, so an object serves one run. The flag is polled
// during decoding; between the steps the handler is asked instead.
class CThreadJob_WindowSkinInit : public IThreadJob {
public:
    DWORD Run(IThreadJobHandlerInterface* handler) override { return RunWindowSkinInit(handler, &m_Cancel); }
    void Cancel() override { m_Cancel = 1; }

private:
    volatile BYTE m_Cancel = 0;
};

}  // namespace

// ---- CSkinDatabase

CSkinDatabase::CSkinDatabase() = default;

CSkinDatabase::~CSkinDatabase() {
    Clear();
}

HRESULT CSkinDatabase::Load(HANDLE file, DWORD size, bool compiled) {
    Clear();
    // The scratch record lives only as long as a parse. After a failed one it stays allocated
    // until the next Clear, which Load itself begins with.
    m_pParseState = new (std::nothrow) SSkinParseState(NewSkinParseState());
    if (!m_pParseState) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    const HRESULT hr = ReadDefinitionFile(file, size, compiled, SkinRootKeywords, nullptr, this);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", SKIN_FILE_NAME);
    delete m_pParseState;
    m_pParseState = nullptr;
    return S_OK;
}

void CSkinDatabase::Clear() {
    delete m_pParseState;
    m_pParseState = nullptr;
    m_Skins.clear();
    m_ImageSets.clear();
}

// The index is the position in list order, so the third skin added answers 2. The out pointer is
// nulled first and is therefore valid to test after any failure.
INT CSkinDatabase::FindSkin(const WCHAR* name, CSkinData** out) {
    if (out) *out = nullptr;
    if (!name) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return -1;
    }
    INT index = 0;
    for (CSkinData& skin : m_Skins) {
        if (skin.m_Name == name) {
            if (out) *out = &skin;
            return index;
        }
        ++index;
    }
    return -1;
}

CSkinDatabase::CSkinData* CSkinDatabase::AddSkin(const WCHAR* name, INT* index) {
    // The duplicate test is exact, so "Main" and "main" can both be added.
    if (!name || std::char_traits<WCHAR>::length(name) > SKIN_NAME_MAX || FindSkin(name) >= 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : \"%s\"", name ? name : u"");
        return nullptr;
    }
    // A failed copy (no memory) answers null rather than throwing out of a job. The skin is
    // made aside and spliced in, which neither throws nor moves it.
    try {
        std::list<CSkinData> made;
        CSkinData& skin = made.emplace_back();
        if (FAILED(skin.CopyFrom(&m_DefaultSkin))) return nullptr;
        skin.m_Name = name;
        m_Skins.splice(m_Skins.end(), made);
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"copy faild");
        return nullptr;
    }
    // The new skin is the last element, hence size minus one: 0 for the first skin.
    if (index) *index = static_cast<INT>(m_Skins.size()) - 1;
    return &m_Skins.back();
}

CSkinDatabase::CSkinData* CSkinDatabase::GetSkin(DWORD index) {
    if (index >= m_Skins.size()) return nullptr;
    auto it = m_Skins.begin();
    // A list has no random access, so this walks index nodes; the range check above keeps it off
    // the end.
    std::advance(it, index);
    return &*it;
}

INT CSkinDatabase::FindImageSet(const WCHAR* name) const {
    if (!name) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return -1;
    }
    for (size_t i = 0; i < m_ImageSets.size(); ++i) {
        // The -1 lengths mean null-terminated strings. CompareStringW answers 0 when it fails,
        // which counts as no match.
        if (CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, m_ImageSets[i].c_str(), -1, name, -1) ==
            CSTR_EQUAL) {
            return static_cast<INT>(i);
        }
    }
    return -1;
}

const WCHAR* CSkinDatabase::GetImageSetName(INT index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_ImageSets.size()) {
        Log(SRC_LOC, LOG_ERROR, u"error : index=%d", index);
        return nullptr;
    }
    // The pointer goes into the stored string, so adding a name or clearing the database can
    // invalidate it.
    return m_ImageSets[index].c_str();
}

INT CSkinDatabase::AddImageSet(const WCHAR* name) {
    if (!name) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return -1;
    }
    const INT found = FindImageSet(name);
    // The first spelling is kept: adding "Wnd" and then "WND" gives the same index twice, and the
    // archive is later asked for "Wnd".
    if (found >= 0) return found;
    try {
        m_ImageSets.emplace_back(name);
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"error : no memory");
        return -1;
    }
    return static_cast<INT>(m_ImageSets.size()) - 1;
}

// ---- The job and the lookups

DWORD RunWindowSkinInit(IThreadJobHandlerInterface* handler, volatile BYTE* cancel) {
    // Allocation failures become the job's failure rather than ending the program.
    try {
        return InrRun(handler, cancel);
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"error : no memory");
        return InrFail(handler, E_OUTOFMEMORY);
    }
}

HRESULT StartSkinInit(DWORD* jobId) {
    if (!jobId) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The job id is left unwritten here, so the caller must not take it for a posted job.
    if (g_initialized) return S_OK;
    auto* job = new (std::nothrow) CThreadJob_WindowSkinInit;
    if (!job) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    return PostThreadJob(jobId, job, SKIN_JOB_BOOST_MS);
}

// Pointers handed out by the lookups die here. With the flag down, StartSkinInit posts a fresh
// load again.
void ReleaseSkins() {
    g_SkinDatabase.Clear();
    g_imageLists.clear();
    g_initialized = false;
}

bool IsSkinInitialized() {
    return g_initialized;
}

CSkinInfo* FindSkinInfo(const WCHAR* name) {
    CSkinDatabase::CSkinData* skin = nullptr;
    // Without the flag the database is not even searched, as the job may still be filling it.
    if (g_initialized) g_SkinDatabase.FindSkin(name, &skin);
    if (!skin) Log(SRC_LOC, LOG_ERROR, u"error : skin \"%s\"", name ? name : u"");
    return skin;
}

INT GetSkinIndex(const WCHAR* name) {
    const INT index = g_initialized ? g_SkinDatabase.FindSkin(name) : -1;
    if (index < 0) Log(SRC_LOC, LOG_ERROR, u"error : skin \"%s\"", name ? name : u"");
    return index;
}

CSkinImageList* FindSkinImageList(const WCHAR* imageSetName) {
    const INT index = g_initialized ? g_SkinDatabase.FindImageSet(imageSetName) : -1;
    if (index < 0 || static_cast<size_t>(index) >= g_imageLists.size()) {
        Log(SRC_LOC, LOG_ERROR, u"error : image set \"%s\"", imageSetName ? imageSetName : u"");
        return nullptr;
    }
    // The table keeps ownership; the caller only borrows the list until ReleaseSkins.
    return g_imageLists[index].get();
}

}  // namespace AdvWindow
