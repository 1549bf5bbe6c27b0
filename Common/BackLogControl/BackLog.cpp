/*
 * Opens the back log in two task levels and keeps the picture they share. OpenBackLog makes an
 * entry task that holds a copy of the screen; its first move loads the picture and creates the
 * viewer task, and from then on the entry only waits for the viewer to go and ends after it. The
 * picture and its loaded flag are file-wide state, so they outlast a closed back log until
 * ReleaseBackLogTexture is called. The viewer's voice replay passes through here as well.
 */
#include "Common/BackLogControl/BackLog.h"

#include "Common/BackLogControl/BackLogWork.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/WindowControl/InterruptBg.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/Utility.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"

namespace {

// Speakers whose voices the settings and the global save keep a bit for.
constexpr DWORD kSpeakers = 16;

CSTexture g_BackLogImage;
bool g_BackLogLoaded = false;

STaskResult InrEntryWait(CTaskInfo* task) {
    CTWork_RecordInter* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (!work->m_pViewerTask || !IsTaskAlive(work->m_pViewerTask)) EndTaskKeepSlot(task);
    return TASK_DONE;
}

// The picture has to be loaded before the viewer is created, because the viewer's Setup fails
// without it. S_FALSE from GetTaskWorkAs is no FAILED() code, so it is turned into E_TASK_NO_WORK
// before it is reported.
STaskResult InrEntryFirstMove(CTaskInfo* task) {
    CTWork_RecordInter* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr != S_OK) {
        ReportExitErrorHr(SRC_LOC, hr == S_FALSE ? E_TASK_NO_WORK : hr);
        return TASK_ERROR;
    }
    hr = work->m_Copy.Start(task);
    if (SUCCEEDED(hr)) hr = LoadBackLogResources();
    if (SUCCEEDED(hr)) hr = CreateBackLogViewer(&work->m_pViewerTask, task, work->m_PointerMode);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    task->SetMoveFunc(InrEntryWait, nullptr);
    return TASK_DONE;
}

}  // namespace

HRESULT OpenBackLog(CTaskInfo** slot, const BYTE* pointerMode) {
    if (GetPendingSceneRoot()) {
        Log(SRC_LOC, LOG_WARNING, u"back log : a scene is pending");
        return S_FALSE;
    }
    const SChildTaskDesc desc{.what = u"back log", .move = InrEntryFirstMove, .join = ETaskJoin::NextScene};
    // A null pointer counts as mode 0, which focuses the newest message.
    const BYTE mode = pointerMode ? *pointerMode : 0;
    return CreateChildTask<CTWork_RecordInter>(SRC_LOC, slot, desc, nullptr,
                                               [mode](CTaskInfo*, CTWork_RecordInter* work) {
                                                   work->m_PointerMode = mode;
                                                   return work->m_Copy.Open();
                                               });
}

// The flag is set only after every step has succeeded; a failure releases the image, so the next
// call starts over.
HRESULT LoadBackLogResources() {
    if (g_BackLogLoaded) return S_OK;
    HRESULT hr = g_BackLogImage.CreateSystemMemory(&g_Graphics, BACK_LOG_IMAGE_SIZE, 0);
    CPartialFile file;
    if (SUCCEEDED(hr)) hr = OpenDataEntry(&file, BACK_LOG_ARCHIVE, BACK_LOG_IMAGE);
    if (SUCCEEDED(hr)) {
        DWORD size[2] = {};
        hr = LoadVykImageToTexture(&g_BackLogImage, size, file.GetHandle(), 0, false, 0, 0, 0, BACK_LOG_IMAGE,
                                   nullptr, 0);
        file.Close();
    }
    if (FAILED(hr)) {
        g_BackLogImage.Release();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    g_BackLogLoaded = true;
    return S_OK;
}

void ReleaseBackLogTexture() {
    g_BackLogLoaded = false;
    g_BackLogImage.Release();
}

CSTexture* GetBackLogImage() {
    return g_BackLogLoaded ? &g_BackLogImage : nullptr;
}

HRESULT PlayCharacterVoice(DWORD voiceId) {
    const DWORD character = GetVoiceCharacter(voiceId);
    // Ids come from saved histories: a character past the speakers' bits is no one's.
    if (character >= kSpeakers) {
        Log(SRC_LOC, LOG_WARNING, u"back log : voice %u of no speaker", voiceId);
        return S_FALSE;
    }
    // Marked before the voice setting is asked, so a speaker whose voice is off becomes known too.
    SetSpeakerKnown(character);
    if (!g_SystemInf.IsCharacterVoice(character)) return S_FALSE;
    return ControlVoice(SOUND_OP_PLAY, static_cast<LONG>(GetVoiceNumber(voiceId)), character, false, 0);
}
