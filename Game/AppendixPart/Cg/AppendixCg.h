// The CG gallery, extras mode 0: five category tabs, a page of up to sixteen thumbnails cut from
// the page's sheet, marks on what the story showed and the gallery has not, and the viewer for an
// unlocked entry. The previous and next keys walk every page of every category in a ring; the
// page buttons wrap inside the category. Main thread only.
#pragma once

#include "Game/AppendixPart/AppendixCommon.h"
#include "Game/AppendixPart/Cg/CgTable.h"

constexpr DWORD CG_TAB_FIRST_ID = 5;
constexpr DWORD CG_THUMB_FIRST_ID = 10;
constexpr DWORD CG_NEW_BLINK_MS = 1200;
constexpr const WCHAR* CG_ATLAS_FILE = u"ApxCg.vyk";
constexpr const WCHAR* CG_THUMB_FILE = u"ApxCgThumb.vyk";

enum ECgGalleryPhase : DWORD {
    CG_PHASE_NONE = 0,
    CG_PHASE_LOAD = 1,      // the job's images become textures
    CG_PHASE_BUILD = 2,     // the tabs and the first page
    CG_PHASE_SHOW = 5,
    CG_PHASE_FADE_IN = 6,
    CG_PHASE_IDLE = 7,
    CG_PHASE_CATEGORY = 8,  // the current category anew
    CG_PHASE_PAGE = 9,      // the current page anew
    CG_PHASE_OPEN_VIEWER = 11,
    CG_PHASE_VIEWER = 12,   // waits for the viewer
    CG_PHASE_CLOSE = 13,
    CG_PHASE_FADE_OUT = 14,
    CG_PHASES = 15,
};

struct SCgTab {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;
    DWORD index = 0;
    const SCgCategory* category = nullptr;
    SSpritePart frame{};
    SSpritePart label{};
};

struct SCgThumb {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;
    BYTE unlocked = 0;
    BYTE isNew = 0;
    RECT source{};
};

class CTWork_AppendixCg : public CAppendixScreenWork {
public:
    ~CTWork_AppendixCg() override;

    // Task and resource required (E_INVALIDARG): functions, root item, common items, the job of
    // both atlases, category 0 page 0, phase 1.
    HRESULT Setup(CTaskInfo* task, CAppendixCommonRes* res);
    HRESULT Update(DWORD ms) override;
    HRESULT DrawLayers() override;

    // Images 0 and 1 of "ApxCg.vyk" into one job.
    HRESULT PostTextureJob();
    HRESULT CreateCategoryTabs();
    // The current category's page count; the page clamped; the page buttons; the page built.
    HRESULT SelectCategory();
    // The thumbnails of the current page (E_FAIL for more than 16 entries), their links, the
    // sheet decoded into the atlas and uploaded.
    HRESULT BuildPage();
    // Nothing while the pointer leads; else the remembered id or the default.
    void RestoreFocus(DWORD defaultId);
    HRESULT OnItemActivated(DWORD id);
    int OnItemMessage(GsUIF::CItem* item, DWORD message, void* parameter);

    CTaskInfo* m_pViewer = nullptr;
    CSTexture m_AtlasImages[2];  // 0 the gallery's atlas, 1 the viewer's
    SCgTab m_Tabs[CG_CATEGORIES];
    SCgThumb m_Thumbs[CG_PAGE_ENTRIES];
    DWORD m_ThumbCount = 0;
    DWORD m_CategoryCount = 0;
    DWORD m_Category = 0;
    const SCgCategory* m_pCategory = nullptr;
    DWORD m_PageCount = 0;
    DWORD m_Page = 0;
    const SCgPage* m_pPage = nullptr;
    DWORD m_Chosen = 0;
    CCircularBlinkMotion m_NewBlink;

private:
    HRESULT InrIdle();
    HRESULT InrStepKeyPage(bool next);
    void InrReady();
    HRESULT InrDecodeSheet();
    DWORD InrPageLinkDown() const;
};

// The gallery under the extras frame (move and draw priority 10), set up.
HRESULT CreateCgGalleryTask(CTaskInfo** slot, CTaskInfo* parent, CAppendixCommonRes* res);
