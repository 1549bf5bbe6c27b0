// What the three extras screens share: the common image, the buttons along the bottom of every
// screen (back, the two other screens, previous and next page, the page counter), the job that
// decodes a screen's images on the worker, and the screen skeleton (root item, job, fade in,
// focus restore, idle, closing, fade out, result message to the frame). Main thread only, but for
// the job's Run, which writes only the staging textures of its own requests.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Lib/app/ThreadWorker.h"

// The screens of the extras, and the frame's way back to the title.
enum EExtrasMode : DWORD {
    EXTRAS_MODE_CG = 0,
    EXTRAS_MODE_RECOLLECTION = 1,
    EXTRAS_MODE_MUSIC = 2,
    EXTRAS_MODE_SCREENS = 3,
    EXTRAS_MODE_LEAVE = 4,
};

// The codes of the task message 16 a screen sends the frame: {screen task, type, value}.
enum EExtrasMessage : DWORD {
    EXTRAS_MSG_CLOSED = 0,       // value: the next mode
    EXTRAS_MSG_CLOSE_BG = 1,     // the menu background closes
    EXTRAS_MSG_SHOW_BG = 2,      // value 1 shows, 0 hides the menu background
};

// The pending action of the common buttons.
enum EExtrasAction : INT {
    EXTRAS_ACTION_NONE = -1,
    EXTRAS_ACTION_BACK = 0,  // 1..3: the tab of mode action - 1
    EXTRAS_ACTION_PREVIOUS_PAGE = 5,
    EXTRAS_ACTION_NEXT_PAGE = 6,
};

constexpr const WCHAR* EXTRAS_ARCHIVE = u"gd.arc";
constexpr WORD EXTRAS_ROOT_ID = 1200;
constexpr DWORD EXTRAS_NO_JOB = 0xFFFFFFFF;
constexpr DWORD EXTRAS_JOB_BOOST_MS = 1000;
constexpr DWORD EXTRAS_FADE_MS = 130;
constexpr DWORD EXTRAS_SCREEN_QUADS = 1000;
constexpr DWORD EXTRAS_MAX_PAGES = 4;
constexpr COLORREF EXTRAS_GREY = 0x7F7F7F;

// The common image, loaded once by the frame and handed to each screen; the extras' activation
// flag lives here so that it survives a switch of screens.
class CAppendixCommonRes {
public:
    CAppendixCommonRes() = default;
    virtual ~CAppendixCommonRes();
    CAppendixCommonRes(const CAppendixCommonRes&) = delete;
    CAppendixCommonRes& operator=(const CAppendixCommonRes&) = delete;

    // Image 0 of "ApxCommon.vyk" of "gd.arc" decoded and uploaded; each step's failure logged
    // and answered.
    HRESULT Load();
    void Release();

    CSTexture m_Staging;
    CVTexture* m_pTexture = nullptr;
    BYTE m_PointerFlag = 0;  // the last activation in the extras was by the pointer
};

// One button: its item, its state (0 normal, 1 focused, 2 pressed), whether it is disabled and
// its label part for the three states.
struct SApxButton {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;
    BYTE disabled = 0;
    const SSpritePart* labels = nullptr;
};

// The buttons every screen shows along the bottom.
class CAppendixCommonItems {
public:
    CAppendixCommonItems() = default;
    virtual ~CAppendixCommonItems();
    CAppendixCommonItems(const CAppendixCommonItems&) = delete;
    CAppendixCommonItems& operator=(const CAppendixCommonItems&) = delete;

    // All required and the mode below 3 (else logged, E_INVALIDARG); the sprite, the back button
    // and the tabs; no pending action, no focused button.
    HRESULT Setup(CAppendixCommonRes* res, DWORD mode, GsUIF::CControl* control, GsUIF::CItem* parent);
    // Back (id 0) and the tabs of the two other modes (ids 1 and 2), in a ring tab 1, tab 2, back.
    HRESULT CreateButtons();
    // n in 1..4 (else logged, E_INVALIDARG): the page buttons (ids 3 and 4), page 0.
    HRESULT SetPageCount(DWORD n);
    // i below the page count (else logged, E_INVALIDARG).
    HRESULT SetPage(DWORD i);
    // The common buttons' up and down links toward the screen's items, last and first id.
    void SetVerticalLinks(DWORD lastId, DWORD firstId);
    // The page that action 5 (previous) or 6 (next) leads to from page, wrapping; 0 without pages.
    DWORD StepPage(DWORD page, INT action) const;
    // Focuses common button id 0..4.
    void FocusItem(DWORD id);
    // A notification (message 9) of a common button: states, sounds, the pending action. True
    // when it was one of them.
    bool HandleNotify(DWORD message, const GsUIF::SUIFNotify* notify);
    void Update(DWORD ms);
    // The buttons, the page buttons when there are pages, the counter and the slash.
    HRESULT Draw(WORD alpha);
    // Deletes the buttons.
    void Release();

    // The pending action, cleared.
    INT TakeAction();

    SApxButton m_Back;
    SApxButton m_Tabs[2];
    DWORD m_TabModes[2] = {};
    SApxButton m_PreviousPage;
    SApxButton m_NextPage;
    DWORD m_Mode = 0;
    CAppendixCommonRes* m_pRes = nullptr;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pParent = nullptr;
    INT m_Action = EXTRAS_ACTION_NONE;
    DWORD m_PageCount = 0;
    DWORD m_Page = 0;
    CGsSprite m_Sprite;
    CCursorBlinkMotion m_Blink;
    INT m_FocusedId = -1;

private:
    SApxButton* InrButton(DWORD id);
    HRESULT InrCreate(SApxButton* button, WORD id, DWORD flags, INT x, INT y, INT width, INT height,
                      DWORD left, DWORD right);
    HRESULT InrQueueButton(const SApxButton& button, bool page, WORD alpha, bool glow);
};

// The place and links of an extras item.
struct SExtrasItemPlace {
    INT x, y, width, height;
    DWORD up, down, left, right;
};
// An item of the type ("Item", "Button") under the parent (null: the control's root) with the id,
// flags, place and links; a failure logged with the id.
HRESULT CreateExtrasItem(GsUIF::CControl* control, GsUIF::CItem** out, GsUIF::CItem* parent, const WCHAR* type,
                         WORD id, DWORD flags, const SExtrasItemPlace& place);

// The screens' root item: "Item" id 1200 over the screen under the control's root, automatic
// links, the procedure with the owner as user data, the current input level, disabled.
// E_INVALIDARG (logged) when an argument is missing.
HRESULT CreateExtrasRootItem(GsUIF::CControl* control, GsUIF::CItem** slot, GsUIF::ItemProc procedure,
                             void* owner);

// Decodes a list of vyk images, each into a new staging texture. Cancelled before it starts: 2;
// a cancel between images: 0x800704C7 (logged as a cancel); a failure: 13 with the HRESULT.
class CThreadJob_ApxTextureMultiLoad : public IThreadJob {
public:
    struct SRequest {
        CSTexture* texture;
        const WCHAR* archive;
        const WCHAR* file;
        DWORD index;
    };

    // E_INVALIDARG for a missing argument, E_OUTOFMEMORY when the list can't grow.
    HRESULT AddImage(CSTexture* texture, const WCHAR* archive, const WCHAR* file, DWORD index);
    DWORD Run(IThreadJobHandlerInterface* handler) override;
    void Cancel() override { m_Cancel.store(true, std::memory_order_relaxed); }
    HRESULT Describe(WCHAR* buffer, int count) override;
    HRESULT LoadAll(IThreadJobHandlerInterface* handler);

    std::vector<SRequest> m_Requests;

private:
    std::atomic<bool> m_Cancel{false};
};

// The skeleton of an extras screen. A screen sets itself up through SetupScreen, posts its
// images, runs its own phase table and calls the skeleton's steps from its phases.
class CAppendixScreenWork : public ITaskWork {
public:
    // ReleaseScreen.
    ~CAppendixScreenWork() override;

    // The move function runs Update with the frame time; the draw function the work's Draw.
    virtual HRESULT Update(DWORD ms) = 0;
    HRESULT Move(DWORD ms) { return Update(ms); }
    // The screen's own layers, under the common items.
    virtual HRESULT DrawLayers() = 0;
    // Viewport and default states, the layers, the common items at the screen's alpha.
    HRESULT Draw();

    CTaskInfo* m_pTask = nullptr;
    CAppendixCommonRes* m_pRes = nullptr;
    CAppendixCommonItems m_Common;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pRoot = nullptr;
    DWORD m_NextMode = EXTRAS_MODE_LEAVE;
    DWORD m_Phase = 0;
    GsUIF::CItemFocus m_Focus;
    CCursorBlinkMotion m_Glow;
    CGsSprite m_Sprite;
    DWORD m_Timer = 0;
    WORD m_Alpha = 0;
    DWORD m_JobId = EXTRAS_NO_JOB;
    // The images the job decodes and their video textures.
    std::vector<CSTexture*> m_Staging;
    std::vector<CVTexture*> m_Textures;

protected:
    // Move and draw functions, the root item with the procedure, the common items of the mode,
    // the sprite. Task and resource required (E_INVALIDARG).
    HRESULT SetupScreen(CTaskInfo* task, CAppendixCommonRes* res, DWORD mode, GsUIF::ItemProc procedure);
    // The images (staging textures kept by the screen) into one job, posted; its id kept.
    HRESULT PostTextureJob(const std::vector<CThreadJob_ApxTextureMultiLoad::SRequest>& requests);
    // S_FALSE while the job runs; when done, a video texture of each staged image, uploaded; the
    // job's error (0x800704C7 for a cancel) otherwise.
    HRESULT CheckTextureJob();
    // Shown, alpha 0, timer 0.
    void BeginFadeIn();
    // True once the fade is over (130 ms, or interrupting input): alpha 255, the root enabled.
    bool StepFadeIn(DWORD ms);
    // Right click or cancel: the root disabled, next mode 4, system sound 2; true when taken.
    bool TakeCancel();
    // A common button's action taken from the pending one: back or a tab sets the next mode
    // and answers true (the screen closes); a page step answers the new page in *page.
    bool TakeCommonAction(DWORD* page, bool* paged);
    // Disabled, timer 0, alpha 255; for mode 4 the frame is told to close the background.
    void BeginClosing();
    // True once the fade is over: alpha 0, the frame told the next mode.
    bool StepFadeOut(DWORD ms);
    // Message 16 to the frame.
    void Notify(DWORD type, DWORD value);
    // The common buttons and the root item deleted, a pending job removed, the textures released:
    // a screen does it first in its destructor, while its procedure and images are whole.
    void ReleaseScreen();
    // The skeleton alone, for a screen with nothing of its own yet: shown, faded in, the
    // common buttons and cancel, faded out.
    HRESULT RunBareScreen(DWORD ms);
    void EnableRoot(bool on);
};


// The item procedure of a screen with nothing of its own: the common buttons, then the default.
int BareScreenItemProc(GsUIF::CItem* item, DWORD message, void* parameter, void* user);

constexpr DWORD EXTRAS_SCREEN_PRIORITY = 10;

// A screen task of work TWork under the frame (move and draw priority 10), set up by `setup`.
template <class TWork>
HRESULT CreateExtrasScreenTask(const SSrcLoc* location, CTaskInfo** slot, CTaskInfo* parent, const WCHAR* what,
                               const std::function<HRESULT(CTaskInfo*, TWork*)>& setup) {
    SChildTaskDesc desc;
    desc.what = what;
    desc.parent = parent;
    desc.movePriority = EXTRAS_SCREEN_PRIORITY;
    desc.drawPriority = EXTRAS_SCREEN_PRIORITY;
    return CreateChildTask<TWork>(location, slot, desc, nullptr, setup);
}
