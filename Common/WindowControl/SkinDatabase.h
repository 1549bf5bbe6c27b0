// The window skins of the message windows: the skin file ("skin" in the data folder, text or
// compiled form) parsed into one global database, and every image set its skins name decoded from
// the window archive "wnd.arc" into system textures. A job on the job worker loads both once at
// start-up; the main thread reads them only after the job has finished, and releases them at
// shutdown.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "Common/WindowControl/SkinInfo.h"
#include "Lib/app/ThreadWorker.h"
#include "Lib/user/DefFileFormA.h"

namespace AdvWindow {

class CSkinImageList;

constexpr DWORD SKIN_JOB_BOOST_MS = 1000;
constexpr const WCHAR* SKIN_FILE_NAME = u"skin";
constexpr const WCHAR* SKIN_ARCHIVE = u"wnd.arc";

// Skin flags of a parse.
constexpr DWORD SKIN_FLAG_IMAGE_SET = 0x1;
constexpr DWORD SKIN_FLAG_MESSAGE_WINDOW = 0x2;
constexpr DWORD SKIN_FLAG_NAME_WINDOW = 0x4;
constexpr DWORD SKIN_FLAG_ICON_SHIFT = 4;          // + kind: an icon of the shown set given
constexpr DWORD SKIN_FLAG_HIDDEN_ICON_SHIFT = 11;  // + kind: an icon of the hidden set given
constexpr DWORD SKIN_FLAG_FACE_WINDOW = 0x40000;
// Window flags of a parse.
constexpr DWORD SKIN_WINDOW_FLAG_TEXT = 0x1;

struct SSkinWindowParseState {
    CWindowSkinInfo* window;
    DWORD flags;
    SSkinTextInfo text;
    SVariableLayerInfo variable;
    SFixedLayerInfo fixed;
    POINT* statusTarget;  // the open StatusOffset block's table
};

struct SSkinParseState {
    CSkinInfo* skin;
    SSkinWindowParseState window;
    bool iconSet;  // true: the shown set; false: the hidden set
    DWORD iconKind;
    SWaitIconInfo icon;
    SSkinAnchor namePositionX, namePositionY;
    LONG nameLeftMargin, nameRightMargin, nameWidthMin, nameWidthMax, nameHeight;
    SSkinAnchor facePositionX, facePositionY;
    SSkinAnchor faceX, faceY;
    DWORD skinFlags;
};
// No skin, the shown set, no icon kind, every scratch 0.
SSkinParseState NewSkinParseState();

// The keyword table of the skin file; the reader's user value is the database.
extern const SDefKeyword SkinRootKeywords[];

class CSkinDatabase {
public:
    class CSkinData : public CSkinInfo {
    public:
        const WCHAR* GetName() const { return m_Name.c_str(); }

        std::u16string m_Name;
    };

    CSkinDatabase();
    virtual ~CSkinDatabase();
    CSkinDatabase(const CSkinDatabase&) = delete;
    CSkinDatabase& operator=(const CSkinDatabase&) = delete;

    // Clears, then reads the skin file of `size` bytes at the handle's position. A failure is
    // logged and answered, and what was parsed before it stays.
    HRESULT Load(HANDLE file, DWORD size, bool compiled);
    void Clear();

    // Exact comparison; -1 when not found, or (logged) for a null name.
    INT FindSkin(const WCHAR* name, CSkinData** out = nullptr);
    // A new skin with the default skin's values, appended; null (logged) for a null name, one of
    // more than SKIN_NAME_MAX characters, one present already, or no memory.
    CSkinData* AddSkin(const WCHAR* name, INT* index = nullptr);
    DWORD GetSkinCount() const { return static_cast<DWORD>(m_Skins.size()); }
    CSkinData* GetSkin(DWORD index);

    // Names compared without regard to case; -1 when not found (logged) or for a null name.
    INT FindImageSet(const WCHAR* name) const;
    // Null (logged) out of range.
    const WCHAR* GetImageSetName(INT index) const;
    // The index of the name, appended when new; -1 (logged) for a null name or no memory.
    INT AddImageSet(const WCHAR* name);
    DWORD GetImageSetCount() const { return static_cast<DWORD>(m_ImageSets.size()); }

    SSkinParseState* m_pParseState = nullptr;

private:
    std::list<CSkinData> m_Skins;  // elements never move: windows keep pointers into them
    std::vector<std::u16string> m_ImageSets;
    CSkinInfo m_DefaultSkin;
};

// The job's work on the worker thread: parse the skin file, then decode every image set,
// polling the handler's cancel request between the steps and the flag while decoding. Answers
// the job result (0, 2 cancelled, or 13 with the HRESULT stored in the handler).
DWORD RunWindowSkinInit(IThreadJobHandlerInterface* handler, volatile BYTE* cancel);

// Posts the loading job (boost SKIN_JOB_BOOST_MS) and stores its id; S_OK without posting when
// the skins are loaded. E_INVALIDARG for a null id; a refused post is E_FAIL.
HRESULT StartSkinInit(DWORD* jobId);
// Clears the database and the image lists, and the loaded flag.
void ReleaseSkins();
bool IsSkinInitialized();

// Lookups of the main thread; null or -1 (logged) for an unknown name and until the job has
// finished. Skin names compare exactly, image set names without regard to case.
CSkinInfo* FindSkinInfo(const WCHAR* name);
INT GetSkinIndex(const WCHAR* name);
CSkinImageList* FindSkinImageList(const WCHAR* imageSetName);

// The one skin database.
extern CSkinDatabase g_SkinDatabase;

}  // namespace AdvWindow
