// The scene recollection, extras mode 1: the story's scenes as thumbnails on up to four pages,
// the focused scene's title above them, and the replay of an unlocked scene: an adventure on the
// scene's label in "rm", run as a child of this task while the list waits hidden. When the replay
// ends the list comes back on the same page; when the player goes to the title from inside it,
// the extras are left. Main thread only.
#pragma once

#include <string>

#include "Common/TextControl/TextField.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Game/AppendixPart/AppendixCommon.h"
#include "Game/AppendixPart/Rm/RmTable.h"

constexpr DWORD RM_SCENE_FIRST_ID = 5;
constexpr DWORD RM_NEW_BLINK_MS = 1200;
constexpr DWORD RM_REPLAY_FADE_MS = 1000;
constexpr DWORD RM_REPLAY_FADE_PRIORITY = 0xFFFFFFFF;
constexpr DWORD RM_REPLAY_MOVE_PRIORITY = 100;
constexpr const WCHAR* RM_ATLAS_FILE = u"ApxRm.vyk";
constexpr const WCHAR* RM_THUMB_FILE = u"ApxRmThumb.vyk";

enum ERecollectionPhase : DWORD {
    RM_PHASE_NONE = 0,
    RM_PHASE_LOAD = 1,          // the job's atlas becomes a texture
    RM_PHASE_BUILD = 2,         // the group and its page
    RM_PHASE_SHOW = 3,
    RM_PHASE_FADE_IN = 4,
    RM_PHASE_IDLE = 5,
    RM_PHASE_PAGE = 6,          // the current page anew
    RM_PHASE_REPLAY_FADE = 7,   // to black before a replay
    RM_PHASE_REPLAY_START = 8,
    RM_PHASE_REPLAY = 9,        // the replay runs
    RM_PHASE_REPLAY_ENDED = 10,
    RM_PHASE_RETURN = 11,       // from black back to the list
    RM_PHASE_CLOSE = 12,
    RM_PHASE_FADE_OUT = 13,
};

// The results the replay's adventure sends with message 16.
constexpr DWORD RM_REPLAY_TITLE = 2;  // the player went to the title inside the replay
constexpr DWORD RM_REPLAY_ENDED = 3;

struct SRmScene {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;
    BYTE isNew = 0;
    BYTE unlocked = 0;
    RECT source{};
    const SRecollectionScene* scene = nullptr;
};

class CTWork_AppendixRm : public CAppendixScreenWork {
public:
    ~CTWork_AppendixRm() override;

    // Task and resource required (E_INVALIDARG): functions, root item, common items, the atlas
    // job, group 0, the title field (336 x 36 at (115, 90)), next mode 4, phase 1.
    HRESULT Setup(CTaskInfo* task, CAppendixCommonRes* res, const WCHAR* label);
    HRESULT Update(DWORD ms) override;
    HRESULT DrawLayers() override;

    // Image 0 of "ApxRm.vyk" into the job.
    HRESULT PostTextureJob();
    // The current group (E_FAIL when missing): its page count, the page clamped, the page
    // buttons, the page built.
    HRESULT SelectGroup();
    // The scenes of the current page (E_FAIL for 16 or more), their links, the page's sheet
    // decoded into the atlas and uploaded.
    HRESULT BuildPage();
    // Null clears the title; else the text in white at size 28.
    HRESULT SetTitleText(const WCHAR* title);
    // Nothing but a new hit test while the pointer leads; else the remembered id or the default.
    void RestoreFocus(DWORD defaultId);
    void OnSceneFocused(DWORD index);
    void OnSceneActivated(DWORD index);
    // Message 16 of the replay: ended (3) or to the title (2).
    int OnMessage(const STaskResultMsg* message);
    int OnItemMessage(GsUIF::CItem* item, DWORD message, void* parameter);
    // The chosen scene replayed: the game state reset as for a new game, the scene marked viewed,
    // the adventure under this task at the scene's label; this task hidden.
    HRESULT StartReplay();

    CTaskInfo* m_pReplay = nullptr;
    CTaskInfo* m_pFade = nullptr;
    std::u16string m_Label;
    CSTexture m_AtlasImage;
    SRmScene m_Scenes[RM_PAGE_SCENES];
    DWORD m_SceneCount = 0;
    DWORD m_GroupCount = 1;
    DWORD m_Group = 0;
    const SRecollectionGroup* m_pGroup = nullptr;
    const SRecollectionPage* m_pPage = nullptr;
    DWORD m_Page = 0;
    DWORD m_PageCount = 0;
    const SRecollectionScene* m_pChosen = nullptr;
    CTextField m_Title;
    CTextFieldCharTextureBuffer m_Glyphs;
    CCircularBlinkMotion m_NewBlink;
    const WCHAR* m_PendingTitle = nullptr;
    bool m_TitleChanged = false;

private:
    HRESULT InrIdle();
    void InrPageReady();
    HRESULT InrReplayEnded();
    HRESULT InrDecodeSheet();
    void InrClearTitle();
};

// The recollection under the extras frame (move and draw priority 10), set up; the frame passes
// no label.
HRESULT CreateRecollectionTask(CTaskInfo** slot, CTaskInfo* parent, CAppendixCommonRes* res, const WCHAR* label);
