// The message window of the adventure and the battle, as other parts use it: they hold the task
// and call these functions, each of which finds the window's work behind the task first (null
// task E_INVALIDARG, no work 0x80040203, another work 0x80040204, each logged). The window shows
// a speaker name, a face and the message typed character by character, in the frames of a window
// skin, and shows and hides at once or through a 200 ms fade. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/WindowControl/SkinInfo.h"

class CAdvTextInfoPack;
class CTextFontInfoBuffer;
class CTextRubyInfoBuffer;
class CTextHyperlinkInfoBuffer;
class CTextIndentInfoBuffer;
class CTextCharDefColorInfoBuffer;

namespace GsUIF {
class CControl;
class CItem;
}  // namespace GsUIF

namespace AdvWindow {

class CSkinImageList;
class CSkinVTextureList;

struct SAdvWindowCreateParams {
    DWORD movePriority;
    DWORD drawPriority;
    DWORD skinTextureCount;        // not 0
    const UINT* skinTextureSizes;  // one square side per skin texture; required
    GsUIF::CControl* control;      // null: no item
    GsUIF::CItem* parentItem;
    WORD itemId;
    BYTE textOption;
    DWORD messageLines;      // not 0
    CAdvTextInfoPack* pack;  // required, not owned
    DWORD faceTextureSize;   // 0: no face image
};

// The adventure's values.
constexpr DWORD ADV_WINDOW_MOVE_PRIORITY = 10;
constexpr DWORD ADV_WINDOW_DRAW_PRIORITY = 0x6002738;
constexpr WORD ADV_WINDOW_ITEM_ID = 200;
constexpr DWORD ADV_WINDOW_LINES = 4;
constexpr DWORD ADV_WINDOW_BATTLE_LINES = 3;
constexpr DWORD ADV_WINDOW_FACE_TEXTURE = 256;
constexpr DWORD ADV_WINDOW_FADE_MS = 200;

// The parts of a skin the window keeps by pointer (all required; they belong to the skin
// database).
struct SAdvWindowSkinSet {
    SMessageWindowSkin* message;
    SNameWindowSkin* name;
    SFaceWindowSkin* face;
    SWaitIconInfo* icons;        // 7, kind order
    SWaitIconInfo* hiddenIcons;  // 7, kind order
    CSkinImageList* images;
};

// Makes the task in the slot under the parent, shown, and sets the window up; a task already alive
// is left as it is. E_INVALIDARG for missing parameters; E_FAIL when the task or work can't be
// made; a failed set-up ends the task and is answered.
HRESULT CreateWindowTask(CTaskInfo** slot, CTaskInfo* parent, const SAdvWindowCreateParams* params);
// The skin's images become the window's textures and its three windows' layers. All six parts
// required (E_INVALIDARG); a failure keeps the skin before.
HRESULT SetSkin(CTaskInfo* task, INT skinNumber, const SAdvWindowSkinSet* set);
// E_FAIL for an unknown name or a skin without images.
HRESULT SetSkinByName(CTaskInfo* task, const WCHAR* name);
// A negative width or height takes the skin's DefaultSize. E_INVALIDARG when both are null.
HRESULT SetWindowGeometry(CTaskInfo* task, const POINT* position, const SIZE* size);
HRESULT MoveWindow(CTaskInfo* task, const POINT* position, const SIZE* size);
HRESULT GetWindowRect(CTaskInfo* task, POINT* position, SIZE* size);
// The message text's last character cell on the screen.
HRESULT GetTextBounds(CTaskInfo* task, RECT* rect);
bool IsWindowShown(CTaskInfo* task);
bool IsWindowAnimating(CTaskInfo* task);
// S_OK for a null task; 1 when no motion runs.
HRESULT FinishWindowAnimation(CTaskInfo* task);
// With interface animation on and animate set: a 200 ms fade; else at once. Nothing when shown
// already (hidden already).
HRESULT ShowWindow(CTaskInfo* task, bool animate);
HRESULT HideWindow(CTaskInfo* task, bool animate);
// Only while the task is alive: both texts cleared, no name, no new page pending.
HRESULT ClearText(CTaskInfo* task);
// The next text starts on cleared texts.
HRESULT SetNewPagePending(CTaskInfo* task);
// A message of `count` records; with hasName the first record is the speaker's name. The text is
// typed at the skin's CharFeedTime (the player's text speed when negative).
HRESULT SetText(CTaskInfo* task, INT messageNumber, WORD startRecord, DWORD startOffset, bool hasName,
                DWORD count, const BYTE* records, const CTextFontInfoBuffer* font,
                const CTextRubyInfoBuffer* ruby, const CTextHyperlinkInfoBuffer* hyperlink,
                const CTextIndentInfoBuffer* indent, const CTextCharDefColorInfoBuffer* colour,
                BYTE typingMode);
// The message kept in the pack, again (a saved game's); E_FAIL without a pack.
HRESULT RestoreTextFromInfoPack(CTaskInfo* task);
CAdvTextInfoPack* GetTextInfoPack(CTaskInfo* task);
bool IsTextComplete(CTaskInfo* task);
// The last SetText failed only because its message needs more lines than the window holds: logged
// once, the window shows it empty and finished, and a scenario goes on past it.
bool IsTextTooLong(CTaskInfo* task);
HRESULT FinishTyping(CTaskInfo* task);
HRESULT GetTextCharCount(CTaskInfo* task, DWORD* count);
// 0 none, 1-3 vibration, 4-6 pump.
HRESULT SetCharaEffect(CTaskInfo* task, DWORD effect);
// Without shadows and edges, while skipping or fast-forwarding.
HRESULT SetPlainTextStyle(CTaskInfo* task, bool plain);
HRESULT RefreshTextStyle(CTaskInfo* task);
HRESULT SetFace(CTaskInfo* task, DWORD faceId, bool loadNow);
// The skin's entry of the kind (0-6) for a shown or a hidden window, and the textures it names.
// E_INVALIDARG for a kind of 7 or more or a missing output; 0x80040203 before a skin is set.
HRESULT GetWaitIcon(CTaskInfo* task, const SWaitIconInfo** entry, CSkinVTextureList** textures, bool shown,
                    DWORD kind);
const SAdvWindowSkinSet* GetSkinSet(CTaskInfo* task);
// The FontFace of the message (name) window's text; E_FAIL before a skin is set.
HRESULT GetMessageSkinFont(CTaskInfo* task, DWORD* font);
HRESULT GetNameSkinFont(CTaskInfo* task, DWORD* font);
HRESULT TempReleaseTextures(CTaskInfo* task);
HRESULT RestoreTempReleasedTextures(CTaskInfo* task);
// E_NOTIMPL.
HRESULT SetWindowMode(CTaskInfo* task, DWORD mode);

}  // namespace AdvWindow

// Both the alive and the shown flags; false for null.
bool IsTaskAliveAndShown(const CTaskInfo* task);
