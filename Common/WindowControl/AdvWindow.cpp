/*
 * Turns calls on a message window's task into calls on the CTWork_AdvWindow behind it, which holds
 * the skin, the texts, the flags and the running motion. Commands reach the work through
 * ADV_WORK_OR_RETURN, which logs and returns an error when there is none; queries such as
 * IsWindowShown use InrQuietWork and answer false or null instead. Nothing is stored here, so the
 * order of calls matters through the work alone: CreateWindowTask comes first, and a skin must be
 * set before the wait icons and skin fonts can be read.
 */
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/AdvWindow.h"

#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/WindowControl/AdvWindowWork.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/WindowControl/WindowTaskDraw.h"

namespace AdvWindow {

namespace {

// The work behind the task; failures logged with the caller's location.
CTWork_AdvWindow* InrWork(CTaskInfo* task, HRESULT* hr) {
    CTWork_AdvWindow* work = nullptr;
    *hr = GetTaskWorkAs(task, &work);
    // S_FALSE counts as success for FAILED and SUCCEEDED, so a caller would take a task without
    // work for a good one; it is turned into a real error here.
    if (*hr == S_FALSE) *hr = E_TASK_NO_WORK;
    return *hr == S_OK ? work : nullptr;
}

// The same for the functions that answer a value: no log for a null task.
CTWork_AdvWindow* InrQuietWork(CTaskInfo* task) {
    // Checked before the cast so that a task without work is an ordinary "no" and not an error.
    // Work of another type also ends as null.
    if (!task || !task->GetWork()) return nullptr;
    CTWork_AdvWindow* work = nullptr;
    return CastTaskWork(&work, task->GetWork()) == S_OK ? work : nullptr;
}

}  // namespace

// Declares hr and work in the calling function, so it can stand once in a scope and never as the
// single statement of an if. Past it, work is not null and hr is S_OK; MoveWindow and
// RefreshTextStyle build on that starting value.
#define ADV_WORK_OR_RETURN(work, task)           \
    HRESULT hr;                                  \
    CTWork_AdvWindow* work = InrWork(task, &hr); \
    if (!work) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error")

HRESULT CreateWindowTask(CTaskInfo** slot, CTaskInfo* parent, const SAdvWindowCreateParams* params) {
    // Tested before the parameters: a repeated call with a live task succeeds even when params is
    // null, and the existing window keeps its settings.
    if (slot && IsTaskAlive(*slot)) return S_OK;
    if (!slot || !params || params->skinTextureCount == 0 || !params->skinTextureSizes || !params->pack ||
        params->messageLines == 0)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const SChildTaskDesc desc{.what = u"message window",
                              .parent = parent,
                              .movePriority = params->movePriority,
                              .drawPriority = params->drawPriority,
                              .move = RunWindowTaskMove<CTWork_AdvWindow>,
                              .draw = DrawWindowTaskWork<CTWork_AdvWindow>,
                              .shown = true};
    SChildTask<CTWork_AdvWindow> child;
    HRESULT hr = CreateChildTask(SRC_LOC, slot, desc, &child);
    if (FAILED(hr)) return hr;
    hr = child.work->Setup(child.task, *params);
    if (FAILED(hr)) {
        // The task already exists when Setup fails, so it is ended here; otherwise a half-built
        // window would go on being moved and drawn.
        EndTask(child.task);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"message window: setting up its skin and text failed");
    }
    return S_OK;
}

HRESULT SetSkin(CTaskInfo* task, INT skinNumber, const SAdvWindowSkinSet* set) {
    ADV_WORK_OR_RETURN(work, task);
    if (!set) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return work->SetSkin(skinNumber, *set);
}

HRESULT SetSkinByName(CTaskInfo* task, const WCHAR* name) {
    ADV_WORK_OR_RETURN(work, task);
    // Two lookups in a row: the name finds the skin, and the skin's image set name finds the
    // images. A miss in either leaves images null, so both end in the same E_FAIL.
    CSkinInfo* skin = FindSkinInfo(name);
    CSkinImageList* images = skin ? FindSkinImageList(skin->GetImageSetName()) : nullptr;
    if (!images) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    // The set is a local, but its pointers lead into the skin database's entry, which has to stay
    // in place while the window uses the skin.
    const SAdvWindowSkinSet set{&skin->m_MessagePart, &skin->m_NamePart,   &skin->m_FacePart,
                                skin->m_Icons,        skin->m_HiddenIcons, images};
    return work->SetSkin(0, set);
}

HRESULT SetWindowGeometry(CTaskInfo* task, const POINT* position, const SIZE* size) {
    ADV_WORK_OR_RETURN(work, task);
    // The one difference from MoveWindow, which takes two nulls as nothing to do and returns S_OK.
    if (!position && !size) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return MoveWindow(task, position, size);
}

HRESULT MoveWindow(CTaskInfo* task, const POINT* position, const SIZE* size) {
    ADV_WORK_OR_RETURN(work, task);
    // The position goes first, and a failure there leaves the size untouched. With a null position
    // hr is still S_OK from the macro, so a size alone is applied too.
    if (position) hr = work->SetPosition(*position);
    if (SUCCEEDED(hr) && size) hr = work->SetSize(size);
    return hr;
}

HRESULT GetWindowRect(CTaskInfo* task, POINT* position, SIZE* size) {
    ADV_WORK_OR_RETURN(work, task);
    if (!position || !size) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *position = POINT{work->m_X, work->m_Y};
    *size = SIZE{work->m_Width, work->m_Height};
    return S_OK;
}

HRESULT GetTextBounds(CTaskInfo* task, RECT* rect) {
    ADV_WORK_OR_RETURN(work, task);
    return GetAdvTextBounds(&work->m_Message, rect);
}

bool IsWindowShown(CTaskInfo* task) {
    const CTWork_AdvWindow* work = InrQuietWork(task);
    return work && (work->m_Flags & ADV_WINDOW_SHOWN);
}

bool IsWindowAnimating(CTaskInfo* task) {
    const CTWork_AdvWindow* work = InrQuietWork(task);
    // A motion object that has finished but is still held counts as not animating.
    return work && work->m_pMotion && !work->m_pMotion->IsFinished();
}

HRESULT FinishWindowAnimation(CTaskInfo* task) {
    // A null task is let through before the macro, which would log it as an error.
    if (!task) return S_OK;
    ADV_WORK_OR_RETURN(work, task);
    if (!work->m_pMotion) return S_FALSE;
    work->StopMotion();
    return S_OK;
}

HRESULT ShowWindow(CTaskInfo* task, bool animate) {
    ADV_WORK_OR_RETURN(work, task);
    if (work->m_Flags & ADV_WINDOW_SHOWN) return S_OK;
    // Both the caller's wish and the player's interface animation setting are needed for the fade;
    // if either is off, the window changes at once.
    if (animate && g_SystemInf.IsInterfaceAnimation())
        return work->StartMotion(ADV_MOTION_FADE_IN, ADV_WINDOW_FADE_MS);
    return work->ShowNow();
}

HRESULT HideWindow(CTaskInfo* task, bool animate) {
    ADV_WORK_OR_RETURN(work, task);
    if (!(work->m_Flags & ADV_WINDOW_SHOWN)) return S_OK;
    if (animate && g_SystemInf.IsInterfaceAnimation())
        return work->StartMotion(ADV_MOTION_FADE_OUT, ADV_WINDOW_FADE_MS);
    work->HideNow();
    return S_OK;
}

HRESULT ClearText(CTaskInfo* task) {
    // A task that has ended is accepted silently, so callers can clear without checking first.
    if (!IsTaskAlive(task)) return S_OK;
    ADV_WORK_OR_RETURN(work, task);
    work->m_Name.Clear();
    work->m_Message.Clear();
    // The name flag goes with the name text, or RefreshTextStyle would still refresh an empty
    // name. The pending page is dropped because the texts are already clear.
    work->m_Flags &= ~(ADV_WINDOW_NAME | ADV_WINDOW_NEW_PAGE);
    return S_OK;
}

HRESULT SetNewPagePending(CTaskInfo* task) {
    ADV_WORK_OR_RETURN(work, task);
    work->m_Flags |= ADV_WINDOW_NEW_PAGE;
    return S_OK;
}

HRESULT SetText(CTaskInfo* task, INT messageNumber, WORD startRecord, DWORD startOffset, bool hasName,
                DWORD count, const BYTE* records, const CTextFontInfoBuffer* font,
                const CTextRubyInfoBuffer* ruby, const CTextHyperlinkInfoBuffer* hyperlink,
                const CTextIndentInfoBuffer* indent, const CTextCharDefColorInfoBuffer* colour,
                BYTE typingMode) {
    ADV_WORK_OR_RETURN(work, task);
    return work->SetText(messageNumber, startRecord, startOffset, hasName, count, records, font, ruby,
                         hyperlink, indent, colour, typingMode);
}

HRESULT RestoreTextFromInfoPack(CTaskInfo* task) {
    if (!IsTaskAlive(task)) return S_OK;
    ADV_WORK_OR_RETURN(work, task);
    CAdvTextInfoPack* pack = work->m_pPack;
    if (!pack) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    const CQbtsStream& stream = pack->GetStream();
    const DWORD count = stream.GetRecordCount();
    // An empty pack is no error: the text step is skipped and the visibility below is still
    // settled.
    if (count > 0 && stream.GetBuffer()) {
        // The records begin after a DWORD at the head of the stream's buffer, hence the offset.
        // Record and offset 0 replay the message from its start.
        hr = work->SetText(static_cast<INT>(pack->GetMessageNumber()), 0, 0, pack->HasName(), count,
                           stream.GetBuffer() + sizeof(DWORD), &pack->GetFont1(), &pack->GetRuby1(),
                           &pack->GetHyperlink1(), &pack->GetIndent(), &pack->GetColour(),
                           pack->GetModeOption());
        if (FAILED(hr)) return hr;  // logged where it failed, once
    }
    // Brings the task into line with the window's own flag, so restoring a text does not make a
    // hidden window appear.
    if (!(work->m_Flags & ADV_WINDOW_SHOWN)) HideTask(task);
    return S_OK;
}

CAdvTextInfoPack* GetTextInfoPack(CTaskInfo* task) {
    CTWork_AdvWindow* work = InrQuietWork(task);
    return work ? work->m_pPack : nullptr;
}

bool IsTextTooLong(CTaskInfo* task) {
    const CTWork_AdvWindow* work = InrQuietWork(task);
    return work && work->m_Message.IsTooLong();
}

bool IsTextComplete(CTaskInfo* task) {
    const CTWork_AdvWindow* work = InrQuietWork(task);
    // False also when there is no work, so a false answer does not prove that typing is under way.
    return work && !work->m_Message.IsTyping();
}

HRESULT FinishTyping(CTaskInfo* task) {
    ADV_WORK_OR_RETURN(work, task);
    return work->m_Message.FinishTyping();
}

HRESULT GetTextCharCount(CTaskInfo* task, DWORD* count) {
    ADV_WORK_OR_RETURN(work, task);
    if (!count) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Display characters, the line breaks not counted.
    *count = 0;
    // Sums line by line: two lines of 12 and 5 characters give 17.
    for (DWORD line = 0; line < work->m_Message.GetLineCount(); ++line)
        *count += work->m_Message.GetLineChars(line);
    return S_OK;
}

HRESULT SetCharaEffect(CTaskInfo* task, DWORD effect) {
    ADV_WORK_OR_RETURN(work, task);
    return work->m_Message.SetCharaEffect(effect);
}

HRESULT SetPlainTextStyle(CTaskInfo* task, bool plain) {
    ADV_WORK_OR_RETURN(work, task);
    return work->SetPlainTextStyle(plain);
}

HRESULT RefreshTextStyle(CTaskInfo* task) {
    ADV_WORK_OR_RETURN(work, task);
    // Each text is refreshed only while its flag says it is in use, and a failure in the message
    // skips the name.
    if (work->m_Flags & ADV_WINDOW_IN_USE) hr = work->m_Message.RefreshStyle(true);
    if (SUCCEEDED(hr) && (work->m_Flags & ADV_WINDOW_NAME)) hr = work->m_Name.RefreshStyle(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT SetFace(CTaskInfo* task, DWORD faceId, bool loadNow) {
    ADV_WORK_OR_RETURN(work, task);
    work->m_FaceId = faceId;
    // Id 0 means no face and clears the flag. Without loadNow only the id and flag change, and no
    // texture is loaded here.
    work->m_Flags = faceId ? (work->m_Flags | ADV_WINDOW_FACE) : (work->m_Flags & ~ADV_WINDOW_FACE);
    return loadNow ? work->LoadFaceTexture() : S_OK;
}

HRESULT GetWaitIcon(CTaskInfo* task, const SWaitIconInfo** entry, CSkinVTextureList** textures, bool shown,
                    DWORD kind) {
    ADV_WORK_OR_RETURN(work, task);
    // The kind indexes the icon arrays below, so it is checked before use; being unsigned, it
    // needs no lower bound. Kind 2 with shown false gives hiddenIcons[2].
    if (kind >= WAIT_ICON_KINDS || !entry || !textures)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!work->m_Skin.icons || !work->m_Skin.hiddenIcons)
        return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    *entry = &(shown ? work->m_Skin.icons : work->m_Skin.hiddenIcons)[kind];
    *textures = &work->m_SkinTextures;
    return S_OK;
}

const SAdvWindowSkinSet* GetSkinSet(CTaskInfo* task) {
    const CTWork_AdvWindow* work = InrQuietWork(task);
    // The address of the work's own set, valid as long as the work. Not null does not mean a skin
    // is set: its parts can still be null.
    return work ? &work->m_Skin : nullptr;
}

HRESULT GetMessageSkinFont(CTaskInfo* task, DWORD* font) {
    ADV_WORK_OR_RETURN(work, task);
    if (!font) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!work->m_Skin.message) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    *font = static_cast<DWORD>(work->m_Skin.message->info->TextInfo().fontFace);
    return S_OK;
}

HRESULT GetNameSkinFont(CTaskInfo* task, DWORD* font) {
    ADV_WORK_OR_RETURN(work, task);
    if (!font) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!work->m_Skin.name) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    *font = static_cast<DWORD>(work->m_Skin.name->info->TextInfo().fontFace);
    return S_OK;
}

HRESULT TempReleaseTextures(CTaskInfo* task) {
    ADV_WORK_OR_RETURN(work, task);
    hr = work->m_SkinTextures.RequestTempRelease();
    // Asked for even when the skin textures failed, so one failure does not keep the glyph
    // textures loaded. The first failure is the one returned.
    const HRESULT glyphs = work->m_Glyphs.RequestTempRelease();
    return FAILED(hr) ? hr : glyphs;
}

HRESULT RestoreTempReleasedTextures(CTaskInfo* task) {
    ADV_WORK_OR_RETURN(work, task);
    hr = work->m_SkinTextures.RestoreTempRelease();
    const HRESULT glyphs = work->m_Glyphs.RestoreTempRelease();
    return FAILED(hr) ? hr : glyphs;
}

HRESULT SetWindowMode(CTaskInfo* task, DWORD) {
    // The task is still checked first, so a null task gives E_INVALIDARG and not E_NOTIMPL.
    ADV_WORK_OR_RETURN(work, task);
    return E_NOTIMPL;
}

}  // namespace AdvWindow

bool IsTaskAliveAndShown(const CTaskInfo* task) {
    // Compared with the whole mask, since a plain nonzero test would pass a task with just one of
    // the two flags.
    return task && (task->GetStateFlags() & (TASK_ALIVE | TASK_SHOWN)) == (TASK_ALIVE | TASK_SHOWN);
}
