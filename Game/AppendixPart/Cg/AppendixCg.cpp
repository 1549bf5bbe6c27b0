/*
 * Runs the CG gallery as a phase machine that Update steps once per call: load the atlases, build
 * the tabs and the first page, fade in, idle, then rebuild, open the viewer or fade out. Item
 * messages and keys do not rebuild anything themselves; they lock the focus, disable the root and
 * set a phase, and the next Update does the work and lets InrReady open the input again.
 * Thumbnails are drawn from the gallery's own atlas, into which BuildPage decodes the current
 * page's sheet. DrawLayers reads the item states that OnItemMessage keeps.
 */
#include "Game/AppendixPart/Cg/AppendixCg.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/Utility.h"
#include "Game/AppendixPart/Cg/AppendixCgViewer.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"

using GsUIF::CItem;
using GsUIF::SUIFNotify;

namespace {

constexpr RECT kHeader = {410, 232, 828, 278};
// The tabs form one column: tab 4 lies at y 134 + 40 * 4 = 294.
constexpr INT kTabX = 24, kTabY = 134, kTabStep = 40, kTabWidth = 168, kTabHeight = 30;
constexpr SSpritePart kTabFrame = {0, 0, 543, 2, 168, 30, 0};
constexpr RECT kTabGlow = {543, 188, 722, 230};
constexpr INT kTabGlowX = -5, kTabGlowY = -6;
constexpr INT kThumbX = 249, kThumbY = 104, kThumbStepX = 131, kThumbStepY = 105;
constexpr INT kThumbWidth = 100, kThumbHeight = 75;
// Cells are two pixels wider and higher than a thumbnail. Four columns from x 1 end at 1 + 4 * 102
// = 409, just short of the frame, glow and mark images that start at x 410 in the same atlas.
constexpr INT kSheetStepX = 102, kSheetStepY = 77;
constexpr RECT kThumbFrame = {410, 1, 527, 104};
constexpr INT kThumbFrameX = -9, kThumbFrameY = -13;
constexpr RECT kNewMark = {410, 221, 432, 230};
constexpr INT kNewMarkX = 78, kNewMarkY = 66;
constexpr RECT kThumbGlow = {410, 105, 539, 220};
constexpr INT kThumbGlowX = -15, kThumbGlowY = -19;
constexpr INT kGridLine = 4;
constexpr INT kSheetX = 1, kSheetY = 1;

// The user pointer is the gallery's work; without one the message takes the default path.
int CgGalleryItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_AppendixCg*>(user);
    if (!work) return GsUIF::DefaultItemProc(item, message, parameter, user);
    return work->OnItemMessage(item, message, parameter);
}

// State 2 (pressed) glows at the full alpha; other states pulse between about half and full. With
// alpha 255, blink 0 gives 127 and blink 255 gives 254.
WORD InrBlinkAlpha(WORD alpha, DWORD state, WORD blink) {
    return static_cast<WORD>(state == 2 ? alpha : alpha * (blink / 2 + 127) / 255);
}

}  // namespace

CTWork_AppendixCg::~CTWork_AppendixCg() {
    // The viewer was given a pointer to this work, so it goes before the screen it refers to is
    // released.
    KillTask(m_pViewer);
    m_pViewer = nullptr;
    ReleaseScreen();
}

HRESULT CTWork_AppendixCg::Setup(CTaskInfo* task, CAppendixCommonRes* res) {
    if (!task || !res) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : CG gallery");
    HRESULT hr = SetupScreen(task, res, EXTRAS_MODE_CG, CgGalleryItemProc);
    if (SUCCEEDED(hr)) hr = PostTextureJob();
    if (FAILED(hr)) return hr;
    m_NewBlink.SetPeriod(CG_NEW_BLINK_MS);
    m_Category = 0;
    m_Page = 0;
    // The load phase is set only after the job is posted, since CheckTextureJob has nothing to
    // wait for before that.
    m_Phase = CG_PHASE_LOAD;
    return S_OK;
}

// The order counts: InrDecodeSheet writes into image 0 and uploads m_Textures[0], which DrawLayers
// also draws from.
HRESULT CTWork_AppendixCg::PostTextureJob() {
    return CAppendixScreenWork::PostTextureJob({{&m_AtlasImages[0], EXTRAS_ARCHIVE, CG_ATLAS_FILE, 0},
                                                {&m_AtlasImages[1], EXTRAS_ARCHIVE, CG_ATLAS_FILE, 1}});
}

// Ends each build or viewer visit by giving input back. The focus is restored while still locked,
// because a focus notification that arrives under the lock plays no sound.
void CTWork_AppendixCg::InrReady() {
    EnableRoot(true);
    RestoreFocus(CG_TAB_FIRST_ID);
    m_Focus.Unlock();
    m_Phase = CG_PHASE_IDLE;
}

HRESULT CTWork_AppendixCg::Update(DWORD ms) {
    HRESULT hr = S_OK;
    switch (m_Phase) {
        case CG_PHASE_NONE:
            break;
        case CG_PHASE_LOAD:
            hr = CheckTextureJob();
            // A success code other than S_OK means the job is still running; the phase stays and
            // the check is repeated on the next update.
            if (hr == S_OK) m_Phase = CG_PHASE_BUILD;
            break;
        case CG_PHASE_BUILD:
            hr = CreateCategoryTabs();
            if (SUCCEEDED(hr)) hr = SelectCategory();
            if (SUCCEEDED(hr)) m_Phase = 3;
            break;
        // Two updates pass between the build and the fade-in: 3 becomes 4, and 4 becomes
        // CG_PHASE_SHOW.
        case 3:
        case 4:
            ++m_Phase;
            break;
        case CG_PHASE_SHOW:
            BeginFadeIn();
            m_Phase = CG_PHASE_FADE_IN;
            break;
        case CG_PHASE_FADE_IN:
            if (StepFadeIn(ms)) {
                Log(SRC_LOC, LOG_REPORT, u"CG gallery : ready, category %u page %u", m_Category, m_Page);
                InrReady();
            }
            break;
        case CG_PHASE_IDLE:
            hr = InrIdle();
            break;
        // The rebuild happens here and not in the message handler, because BuildPage deletes
        // thumbnail items, the very senders whose notifications the handler serves.
        case CG_PHASE_CATEGORY:
            hr = SelectCategory();
            if (SUCCEEDED(hr)) InrReady();
            break;
        case CG_PHASE_PAGE:
            hr = BuildPage();
            if (SUCCEEDED(hr)) InrReady();
            break;
        // Lets one update pass between the choice of a thumbnail and the creation of the viewer.
        case 10:
            m_Phase = CG_PHASE_OPEN_VIEWER;
            break;
        case CG_PHASE_OPEN_VIEWER:
            // This input level belongs to the viewer's visit; the viewer phase pops it once the
            // task is gone, so the two calls must stay paired.
            m_pControl->PushInputLevel(nullptr);
            hr = CreateCgViewerTask(&m_pViewer, m_pTask, this, m_Chosen);
            if (SUCCEEDED(hr)) m_Phase = CG_PHASE_VIEWER;
            break;
        case CG_PHASE_VIEWER:
            // The viewer sends no word on closing; its end is noticed by polling the task.
            if (IsTaskAlive(m_pViewer)) break;
            m_pControl->PopInputLevel(nullptr);
            Log(SRC_LOC, LOG_REPORT, u"CG gallery : viewer closed");
            InrReady();
            break;
        case CG_PHASE_CLOSE:
            // Locked before the fade-out so that focus changes during it neither sound nor alter
            // the remembered id.
            m_Focus.Lock();
            BeginClosing();
            m_Phase = CG_PHASE_FADE_OUT;
            break;
        case CG_PHASE_FADE_OUT:
            if (StepFadeOut(ms)) m_Phase = CG_PHASE_NONE;
            break;
        default:
            hr = LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : CG gallery phase %u", m_Phase);
            break;
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : CG gallery phase %u : hr=0x%08x", m_Phase, hr);
    // The blinks and the common items advance in every phase, so the marks keep pulsing during
    // fades and while the viewer is open.
    m_NewBlink.Advance(ms);
    m_Glow.Advance(ms);
    m_Common.Update(ms);
    return S_OK;
}

// A modal task blocks everything here; after that a cancel wins over the page keys, and previous
// wins over next when both are pressed.
HRESULT CTWork_AppendixCg::InrIdle() {
    if (IsModalTaskRunning()) return S_OK;
    if (TakeCancel()) {
        m_Phase = CG_PHASE_CLOSE;
        return S_OK;
    }
    const STaskFrameInput& input = GetFrameInput();
    if (input.IsPressed(INPUT_PREVIOUS)) return InrStepKeyPage(false);
    if (input.IsPressed(INPUT_NEXT)) return InrStepKeyPage(true);
    return S_OK;
}

// Inside a category the key moves one page; past either end it moves to the neighbouring category.
// Next on the last page of category 4 gives (4 + 1) % 5 = 0, page 0; previous on page 0 of
// category 0 gives (0 + 5 - 1) % 5 = 4. Adding the count before subtracting keeps the unsigned
// value from going below zero.
HRESULT CTWork_AppendixCg::InrStepKeyPage(bool next) {
    m_Focus.Lock();
    EnableRoot(false);
    PlaySystemSe(SYSTEM_SE_DECIDE);
    if (next && m_Page + 1 < m_PageCount) {
        ++m_Page;
        m_Phase = CG_PHASE_PAGE;
    } else if (!next && m_Page > 0) {
        --m_Page;
        m_Phase = CG_PHASE_PAGE;
    } else {
        m_Category = next ? (m_Category + 1) % CG_CATEGORIES : (m_Category + CG_CATEGORIES - 1) % CG_CATEGORIES;
        // SelectCategory clamps the page to the category's last.
        m_Page = next ? 0 : CG_CATEGORIES * EXTRAS_MAX_PAGES;
        m_Phase = CG_PHASE_CATEGORY;
    }
    Log(SRC_LOC, LOG_REPORT, u"CG gallery : %s key", next ? u"next" : u"previous");
    return S_OK;
}

// The common item that lies below the tabs and the grid. The page count is still 0 when the tabs
// are first created, so their last link starts as 1 and BuildPage sets it again to 3.
DWORD CTWork_AppendixCg::InrPageLinkDown() const {
    return m_PageCount > 0 ? 3 : 1;
}

HRESULT CTWork_AppendixCg::CreateCategoryTabs() {
    for (SCgTab& tab : m_Tabs) {
        // ContainsItem is asked first, so that a pointer to an item the control no longer holds is
        // dropped and not deleted again.
        if (tab.item && m_pControl->ContainsItem(tab.item)) m_pControl->DeleteItem(tab.item);
        tab = SCgTab{};
    }
    for (DWORD k = 0; k < CG_CATEGORIES; ++k) {
        SCgTab& tab = m_Tabs[k];
        tab.index = k;
        tab.category = GetCgCategory(k);
        if (!tab.category || tab.category->pageCount == 0 || !tab.category->pages)
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : CG category %u has no pages", k);
        tab.frame = kTabFrame;
        // The labels are stacked in the atlas 31 pixels apart: k = 4 starts at y 33 + 124 = 157
        // and ends at 187, just above the tab glow at 188.
        tab.label = {0, 0, 543, static_cast<INT>(33 + 31 * k), kTabWidth, kTabHeight, 0};
        const HRESULT hr = CreateExtrasItem(
            m_pControl, &tab.item, m_pRoot, u"Button", static_cast<WORD>(CG_TAB_FIRST_ID + k), 1,
            {kTabX, kTabY + kTabStep * static_cast<INT>(k), kTabWidth, kTabHeight, GsUIF::UIF_LINK_PREVIOUS,
             GsUIF::UIF_LINK_NEXT, GsUIF::UIF_LINK_STAY, GsUIF::UIF_LINK_STAY});
        if (FAILED(hr)) return hr;
    }
    // The ends of the column leave the plain previous and next links for the common items. Left
    // and right stay put until BuildPage knows the thumbnails.
    m_Tabs[0].item->SetLinkUp(1);
    m_Tabs[CG_CATEGORIES - 1].item->SetLinkDown(InrPageLinkDown());
    m_CategoryCount = CG_CATEGORIES;
    m_Category = std::min<DWORD>(m_Category, CG_CATEGORIES - 1);
    return S_OK;
}

// Must follow CreateCategoryTabs, which fills the category pointers and m_CategoryCount. An empty
// category is refused first, so m_PageCount - 1 below cannot wrap.
HRESULT CTWork_AppendixCg::SelectCategory() {
    m_pCategory = m_Category < m_CategoryCount ? m_Tabs[m_Category].category : nullptr;
    if (!m_pCategory || m_pCategory->pageCount == 0 || !m_pCategory->pages)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : CG category %u", m_Category);
    m_PageCount = m_pCategory->pageCount;
    // A page beyond the end becomes the last one: with 3 pages, the large value from a previous
    // key becomes 2.
    m_Page = std::min(m_Page, m_PageCount - 1);
    const HRESULT hr = m_Common.SetPageCount(m_PageCount);
    if (FAILED(hr)) return hr;
    return BuildPage();
}

HRESULT CTWork_AppendixCg::BuildPage() {
    if (!m_pCategory || m_PageCount == 0) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : CG page without a category");
    m_Page = std::min(m_Page, m_PageCount - 1);
    m_pPage = &m_pCategory->pages[m_Page];
    // Checked before the old thumbnails are deleted; the upper bound also protects the fixed
    // m_Thumbs array.
    if (m_pPage->count > CG_PAGE_ENTRIES || !m_pPage->entries)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : CG page %u of category %u holds %u entries", m_Page,
                     m_Category, m_pPage->count);
    for (SCgThumb& thumb : m_Thumbs) {
        if (thumb.item && m_pControl->ContainsItem(thumb.item)) m_pControl->DeleteItem(thumb.item);
        thumb = SCgThumb{};
    }
    // Counts up as items are made, so after a failed creation it covers only the thumbnails that
    // exist.
    m_ThumbCount = 0;
    const int count = static_cast<int>(m_pPage->count);
    const DWORD tabId = CG_TAB_FIRST_ID + m_Category;
    const DWORD below = InrPageLinkDown();
    for (int j = 0; j < count; ++j) {
        SCgThumb& thumb = m_Thumbs[j];
        const SCgEntry& entry = m_pPage->entries[j];
        thumb.unlocked = IsCgEntryUnlocked(entry) ? 1 : 0;
        // The test groups as (unlocked and new), so a locked entry never counts as new.
        thumb.isNew = thumb.unlocked && IsCgEntryNew(entry) ? 1 : 0;
        const INT column = j % kGridLine, row = j / kGridLine;
        // Entry 5 is column 1, row 1: left 1 + 1 + 102 = 104, top 1 + 1 + 77 = 79, right 204,
        // bottom 154. The extra 1 skips the cell's border.
        thumb.source = {kSheetX + 1 + kSheetStepX * column, kSheetY + 1 + kSheetStepY * row,
                        kSheetX + 1 + kSheetStepX * column + kThumbWidth, kSheetY + 1 + kSheetStepY * row + kThumbHeight};
        bool wrapped = false;
        SExtrasItemPlace place{kThumbX + kThumbStepX * column, kThumbY + kThumbStepY * row, kThumbWidth, kThumbHeight,
                               0, 0, 0, 0};
        // Reads the wrapped flag by reference, so each use must come straight after its own grid
        // call. A step that would wrap leaves the grid: up to item 1, down to the item below, left
        // and right to the current category's tab, id 7 for category 2.
        const auto link = [&](int neighbour, DWORD onWrap) {
            return wrapped ? onWrap : static_cast<DWORD>(CG_THUMB_FIRST_ID + neighbour);
        };
        int n = GridPrevLineWrap(count, kGridLine, 0, j, &wrapped);
        place.up = link(n, 1);
        n = GridPrevInLineWrap(count, kGridLine, 0, j, &wrapped);
        place.left = link(n, tabId);
        n = GridNextLineWrap(count, kGridLine, 0, j, &wrapped);
        place.down = link(n, below);
        n = GridNextInLineWrap(count, kGridLine, 0, j, &wrapped);
        place.right = link(n, tabId);
        const HRESULT hr = CreateExtrasItem(m_pControl, &thumb.item, m_pRoot, u"Button",
                                            static_cast<WORD>(CG_THUMB_FIRST_ID + j), 1, place);
        if (FAILED(hr)) return hr;
        ++m_ThumbCount;
    }
    HRESULT hr = m_Common.SetPage(m_Page);
    if (FAILED(hr)) return hr;
    // The id of the last thumbnail: 16 entries give 25. The test keeps an empty page from wrapping
    // below zero.
    const DWORD last = CG_THUMB_FIRST_ID + (m_ThumbCount > 0 ? m_ThumbCount - 1 : 0);
    m_Common.SetVerticalLinks(last, CG_THUMB_FIRST_ID);
    // The tabs must be linked again for each page because the last id changes with the entry
    // count: left enters the grid at its end, right at its start.
    for (SCgTab& tab : m_Tabs) {
        if (!tab.item) continue;
        tab.item->SetLinkLeft(last);
        tab.item->SetLinkRight(CG_THUMB_FIRST_ID);
    }
    if (m_Tabs[0].item) m_Tabs[0].item->SetLinkUp(1);
    if (m_Tabs[CG_CATEGORIES - 1].item) m_Tabs[CG_CATEGORIES - 1].item->SetLinkDown(below);
    hr = InrDecodeSheet();
    if (FAILED(hr)) return hr;
    DWORD unlocked = 0, fresh = 0;
    for (DWORD j = 0; j < m_ThumbCount; ++j) {
        unlocked += m_Thumbs[j].unlocked;
        fresh += m_Thumbs[j].isNew;
    }
    Log(SRC_LOC, LOG_REPORT, u"CG gallery : page %u of category %u, %u entries, %u unlocked, %u new", m_Page, m_Category,
        m_ThumbCount, unlocked, fresh);
    return S_OK;
}

// Needs m_pPage. It overwrites the sheet area of atlas image 0 with the page's thumbnails, then
// uploads the image so that the texture shows them; with no texture the upload is skipped.
HRESULT CTWork_AppendixCg::InrDecodeSheet() {
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, EXTRAS_ARCHIVE, CG_THUMB_FILE);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", CG_THUMB_FILE, EXTRAS_ARCHIVE, hr);
    DWORD size[2] = {};
    hr = LoadVykImageToTexture(&m_AtlasImages[0], size, file.GetHandle(), m_pPage->sheet, false, kSheetX, kSheetY, 0,
                               CG_THUMB_FILE, nullptr, 0);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s sheet %u : hr=0x%08x", CG_THUMB_FILE, m_pPage->sheet, hr);
    if (!m_Textures.empty() && m_Textures[0]) hr = m_Textures[0]->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : CG atlas upload : hr=0x%08x", hr);
    return S_OK;
}

// Ids fall into three ranges: below 5 the common items, 5 to 9 the tabs, from 10 the thumbnails.
void CTWork_AppendixCg::RestoreFocus(DWORD defaultId) {
    if (m_pRes->m_PointerFlag) return;
    const DWORD id = m_Focus.HasStoredId() ? m_Focus.GetStoredId() : defaultId;
    if (id >= CG_TAB_FIRST_ID && id < CG_THUMB_FIRST_ID) {
        const DWORD k = std::min<DWORD>(id - CG_TAB_FIRST_ID, m_CategoryCount ? m_CategoryCount - 1 : 0);
        if (m_Tabs[k].item) m_Tabs[k].item->SetFocus(0);
    } else if (id >= CG_THUMB_FIRST_ID) {
        if (m_ThumbCount == 0) return;
        // The remembered thumbnail may not exist on the new page: id 25 on a page of 6 becomes
        // index min(15, 5) = 5.
        const DWORD j = std::min<DWORD>(id - CG_THUMB_FIRST_ID, m_ThumbCount - 1);
        if (m_Thumbs[j].item) m_Thumbs[j].item->SetFocus(0);
    } else {
        m_Common.FocusItem(id);
    }
}

// Only records the choice and closes the input; Update acts on the phase. The current tab answers
// with a sound and starts no rebuild.
HRESULT CTWork_AppendixCg::OnItemActivated(DWORD id) {
    if (id >= CG_TAB_FIRST_ID && id < CG_TAB_FIRST_ID + CG_CATEGORIES) {
        if (id - CG_TAB_FIRST_ID == m_Category) {
            PlaySystemSe(SYSTEM_SE_FOCUS);
            return S_OK;
        }
        m_Category = id - CG_TAB_FIRST_ID;
        m_Page = 0;
        m_Focus.Lock();
        EnableRoot(false);
        PlaySystemSe(SYSTEM_SE_DECIDE);
        m_Phase = CG_PHASE_CATEGORY;
        Log(SRC_LOC, LOG_REPORT, u"CG gallery : category %u", m_Category);
        return S_OK;
    }
    if (id >= CG_THUMB_FIRST_ID && id < CG_THUMB_FIRST_ID + m_ThumbCount) {
        // A locked entry is refused before the focus lock, so the gallery stays idle and usable.
        if (!m_Thumbs[id - CG_THUMB_FIRST_ID].unlocked) {
            PlaySystemSe(SYSTEM_SE_REFUSED);
            Log(SRC_LOC, LOG_REPORT, u"CG gallery : entry %u is locked", id - CG_THUMB_FIRST_ID);
            return S_OK;
        }
        m_Focus.Lock();
        EnableRoot(false);
        PlaySystemSe(SYSTEM_SE_DECIDE);
        // An index within the current page, not an id: thumbnail 13 gives 3.
        m_Chosen = id - CG_THUMB_FIRST_ID;
        m_Phase = 10;
        Log(SRC_LOC, LOG_REPORT, u"CG gallery : entry %u opens", m_Chosen);
    }
    return S_OK;
}

// The common items get the message first; a true TakeCommonAction closes the screen, otherwise a
// changed page is rebuilt. What remains serves the tabs and thumbnails, and anything else goes to
// the default procedure.
int CTWork_AppendixCg::OnItemMessage(CItem* item, DWORD message, void* parameter) {
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    if (m_Common.HandleNotify(message, notify)) {
        DWORD page = m_Page;
        bool paged = false;
        if (TakeCommonAction(&page, &paged)) {
            m_Phase = CG_PHASE_CLOSE;
        } else if (paged) {
            m_Page = page;
            m_Phase = CG_PHASE_PAGE;
        }
        return 0;
    }
    // Offers the first tab as the focus target, then lets the default procedure finish the
    // message.
    if (message == GsUIF::UIF_MSG_FOCUS_OFFER && parameter) {
        if (m_Tabs[0].item) static_cast<GsUIF::SUIFFocusOffer*>(parameter)->target = m_Tabs[0].item;
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    }
    if (message != GsUIF::UIF_MSG_NOTIFY || !notify || !notify->sender || notify->sender->GetParent() != m_pRoot)
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    const DWORD id = notify->sender->GetDesc().id;
    DWORD* state = nullptr;
    // The id ranges match the sizes of m_Tabs and m_Thumbs, so the state pointer stays within the
    // arrays.
    if (id >= CG_TAB_FIRST_ID && id < CG_TAB_FIRST_ID + CG_CATEGORIES)
        state = &m_Tabs[id - CG_TAB_FIRST_ID].state;
    else if (id >= CG_THUMB_FIRST_ID && id < CG_THUMB_FIRST_ID + CG_PAGE_ENTRIES)
        state = &m_Thumbs[id - CG_THUMB_FIRST_ID].state;
    if (!state) return GsUIF::DefaultItemProc(item, message, parameter, this);
    switch (notify->code) {
        case 1:
            *state = 0;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            m_pRes->m_PointerFlag = 0;
            *state = 1;
            m_Glow.SetPhase(0.5f);
            // Silent under the lock: a focus set by RestoreFocus is not the player's move.
            if (!m_Focus.IsLocked()) PlaySystemSe(SYSTEM_SE_FOCUS);
            m_Focus.Store(static_cast<INT>(id));
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            *state = 2;
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            *state = 1;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            // Under the lock a lost focus is ignored, so the remembered id survives the rebuild
            // and RestoreFocus can return to it.
            if (!m_Focus.IsLocked()) {
                m_Focus.Clear();
                *state = 0;
            }
            m_Glow.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            // A click marks the pointer as leading, and RestoreFocus then sets no focus; the
            // decide key clears the mark.
            m_pRes->m_PointerFlag = notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0;
            *state = 1;
            m_Glow.SetPhase(0.5f);
            OnItemActivated(id);
            break;
        default:
            break;
    }
    return 0;
}

HRESULT CTWork_AppendixCg::DrawLayers() {
    // Until the textures exist there is nothing to draw, which is no error.
    if (m_Textures.empty() || !m_Textures[0]) return S_OK;
    const WORD a = m_Alpha;
    HRESULT hr = S_OK;
    // Normal blend: the header, the tabs, the thumbnails and their marks.
    m_Sprite.SetTexture(m_Textures[0]);
    m_Sprite.SetBlendMode(0);
    m_Sprite.Add(0, 0, &kHeader, a);
    for (const SCgTab& tab : m_Tabs) {
        if (!tab.item) continue;
        const INT x = tab.item->GetAbsoluteX(), y = tab.item->GetAbsoluteY();
        const RECT frame = SpritePartToRect(tab.frame), label = SpritePartToRect(tab.label);
        m_Sprite.Add(x, y, &frame, a);
        m_Sprite.Add(x, y, &label, a);
    }
    for (DWORD j = 0; j < m_ThumbCount; ++j) {
        const SCgThumb& thumb = m_Thumbs[j];
        if (!thumb.item) continue;
        const INT x = thumb.item->GetAbsoluteX(), y = thumb.item->GetAbsoluteY();
        m_Sprite.Add(x + kThumbFrameX, y + kThumbFrameY, &kThumbFrame, a);
        // A locked entry shows its empty frame only.
        if (thumb.unlocked) m_Sprite.Add(x, y, &thumb.source, a);
        if (thumb.unlocked && thumb.isNew)
            m_Sprite.Add(x + kNewMarkX, y + kNewMarkY, &kNewMark, static_cast<WORD>(a * m_NewBlink.GetValue() / 255));
    }
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    // Additive: the glows; the current category's tab glows as pressed while it has no state.
    m_Sprite.SetTexture(m_Textures[0]);
    // The blend mode covers a whole batch, so the glows need a second Draw after the normal one,
    // which also puts them on top.
    m_Sprite.SetBlendMode(1);
    for (DWORD k = 0; k < CG_CATEGORIES; ++k) {
        const SCgTab& tab = m_Tabs[k];
        if (!tab.item) continue;
        const DWORD state = tab.state == 0 && k == m_Category ? 2 : tab.state;
        if (state == 0) continue;
        m_Sprite.Add(tab.item->GetAbsoluteX() + kTabGlowX, tab.item->GetAbsoluteY() + kTabGlowY, &kTabGlow,
                     InrBlinkAlpha(a, state, m_Glow.GetValue()));
    }
    for (DWORD j = 0; j < m_ThumbCount; ++j) {
        const SCgThumb& thumb = m_Thumbs[j];
        if (!thumb.item || thumb.state == 0) continue;
        m_Sprite.Add(thumb.item->GetAbsoluteX() + kThumbGlowX, thumb.item->GetAbsoluteY() + kThumbGlowY, &kThumbGlow,
                     InrBlinkAlpha(a, thumb.state, m_Glow.GetValue()));
    }
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    // A Draw result of 1 is a success code, passed on as plain S_OK.
    return hr == 1 ? S_OK : hr;
}

// The work keeps using the resource through m_pRes, so it must outlive the gallery task.
HRESULT CreateCgGalleryTask(CTaskInfo** slot, CTaskInfo* parent, CAppendixCommonRes* res) {
    return CreateExtrasScreenTask<CTWork_AppendixCg>(
        SRC_LOC, slot, parent, u"CG gallery",
        [res](CTaskInfo* task, CTWork_AppendixCg* work) { return work->Setup(task, res); });
}
