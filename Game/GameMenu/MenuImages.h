// The in-game menu's pictures: image 0 of "GameMenuCommon.vyk" in "gd.arc", the menu image, into
// which each party member's name plate ("StatusCharaName.vyk", by display name) and face
// ("GameMenuCharaFace.vyk", by the definition's portrait name) are decoded when the menu opens, so
// that one video texture serves every sprite of the menu. The two contents tables that find a
// plate or a face by name are read once by the start-up job; afterwards main thread only. The
// menu image is the load job's until PollLoad has seen it finish: every accessor refuses it before.
#pragma once

#include "Common/DirectGraphics/Texture.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Platform/win/WinError.h"

namespace GameMenu {

constexpr DWORD MENU_NO_JOB = 0xFFFFFFFF;
constexpr DWORD MENU_LOAD_BOOST_MS = 1000;
constexpr DWORD MENU_SLOTS = 3;
// The reserved areas of the menu image, per party slot.
constexpr INT MENU_NAME_PLATE_X = 747;
constexpr INT MENU_NAME_PLATE_Y = 2;
constexpr INT MENU_NAME_PLATE_STEP = 35;
constexpr INT MENU_NAME_PLATE_WIDTH = 269;
constexpr INT MENU_NAME_PLATE_HEIGHT = 34;
constexpr INT MENU_FACE_X = 243;
constexpr INT MENU_FACE_Y = 604;
constexpr INT MENU_FACE_STEP = 119;
constexpr INT MENU_FACE_WIDTH = 483;
constexpr INT MENU_FACE_HEIGHT = 118;

extern const WCHAR* const MENU_ARCHIVE;          // "gd.arc"
extern const WCHAR* const MENU_IMAGE_FILE;       // "GameMenuCommon.vyk"
extern const WCHAR* const MENU_NAME_PLATE_FILE;  // "StatusCharaName.vyk"
extern const WCHAR* const MENU_FACE_FILE;        // "GameMenuCharaFace.vyk"

// The status window's image job does the same work: one image of one entry of "gd.arc" into a new
// system-memory texture.
using CThreadJob_CommonResLoad = StatusWindow::CThreadJob_CommonResLoad;

class CMenuResource {
public:
    CMenuResource() = default;
    virtual ~CMenuResource();
    CMenuResource(const CMenuResource&) = delete;
    CMenuResource& operator=(const CMenuResource&) = delete;

    // Removes a pending job, releases the texture and the image, posts the load. E_INVALIDARG
    // (logged) for a false flag; a failed post is answered.
    HRESULT Load(bool start);
    // 0 when no job is pending; 1 while it runs; 0 once it has finished (the id cleared); its
    // failure logged (a cancel at the cancel level) and answered, the id kept.
    HRESULT PollLoad();
    // 0x8000000A (logged) while a job is pending; the video texture anew from the image, uploaded.
    HRESULT CreateVideoTexture();
    // Index 0 when no job is pending (the texture null until made); else null, logged.
    CVTexture* GetVideoTexture(DWORD index);
    CSTexture* GetImage(DWORD index);
    // The slot's plate or face decoded into its place of the image; with upload, the texture is
    // uploaded. E_INVALIDARG for a slot above 2 or no name; a name not in its table 0x80070490.
    HRESULT DrawNamePlate(DWORD slot, const WCHAR* name, bool upload);
    HRESULT DrawFace(DWORD slot, const WCHAR* name, bool upload);
    // The texture's temporary release and its restoring; 0 without a texture.
    HRESULT SuspendTexture();
    HRESULT ResumeTexture();
    void Release();

    DWORD GetJobId() const { return m_JobId; }

private:
    // The image (it must fit the area) into the menu image at (x, y).
    HRESULT InrDraw(const WCHAR* file, const S4ykContentsEntry& image, INT x, INT y, INT width, INT height,
                    bool upload);
    void InrRemoveJob();

    DWORD m_JobId = MENU_NO_JOB;
    CSTexture m_Image;
    CVTexture* m_pVideoTexture = nullptr;
};

}  // namespace GameMenu

// The start-up hook, on the job worker: LoadMenuImageIndexes; a failure logged and answered.
HRESULT InitGameMenuResources();
// The contents tables of "StatusCharaName.vyk" and "GameMenuCharaFace.vyk"; the first failure
// logged and answered.
HRESULT LoadMenuImageIndexes();
// Index, archive and file of the name's plate or face. E_INVALIDARG for a null argument;
// 0x80070490 for a name not in the table; both logged.
HRESULT FindNamePlateImage(const WCHAR* name, DWORD* index, const WCHAR** archive, const WCHAR** file);
HRESULT FindFaceImage(const WCHAR* name, DWORD* index, const WCHAR** archive, const WCHAR** file);
