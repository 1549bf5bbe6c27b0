// The back log: the current text history as a scrollable list of 14 lines over a dimmed copy of
// the screen, opened as a new scene above whatever runs. The player moves between messages with
// keys, pointer and wheel and replays a message's voices by choosing it. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

constexpr const WCHAR* BACK_LOG_ARCHIVE = u"wnd.arc";
constexpr const WCHAR* BACK_LOG_IMAGE = u"Log.vyk";
constexpr UINT BACK_LOG_IMAGE_SIZE = 1024;

// Opens the back log as the next scene over a copy of the screen; the entry task lands in the
// slot. The pointer mode is copied at once: 0 focuses the newest message, otherwise the focus
// follows the pointer. While another scene root is pending nothing opens and the answer is
// S_FALSE (FAILED() callers still see success); E_FAIL (logged) when the task can't be made.
HRESULT OpenBackLog(CTaskInfo** slot, const BYTE* pointerMode);

// Loads "Log.vyk" of "wnd.arc" once per run into the shared system-memory image.
HRESULT LoadBackLogResources();
// Forgets the shared image (the adventure part leaves).
void ReleaseBackLogTexture();

// Replays one voice of the history: the speaker becomes known and, when that character's voice
// is on, the voice plays (its result answered); otherwise 1. A voice whose character lies outside
// the 16 speakers is skipped with a warning and answers 1.
HRESULT PlayCharacterVoice(DWORD voiceId);
