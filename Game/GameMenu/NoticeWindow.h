// What the item and skill notices share: the notice picture ("GetNotify.vyk" image 0 of "gd.arc")
// as a system-memory image with its video texture, the window frame across the middle of the
// screen, the 130 ms fades and the task functions that run a notice's work. Main thread only.
#pragma once

#include <functional>

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/WindowControl/PolyWindow.h"
#include "Lib/app/ExitError.h"

namespace GameMenu {

extern const WCHAR* const NOTICE_ARCHIVE;     // "gd.arc"
extern const WCHAR* const NOTICE_IMAGE_FILE;  // "GetNotify.vyk"
constexpr DWORD NOTICE_FADE_MS = 130;
// Where the frame stands.
constexpr RECT NOTICE_FRAME_RECT{10, 220, 10 + 781, 220 + 161};
constexpr RECT NOTICE_TITLE_SOURCE{112, 42, 112 + 330, 42 + 40};  // the item notice's title
constexpr POINT NOTICE_TITLE_AT{8, 211};

class CNoticeWindow {
public:
    CNoticeWindow() = default;
    ~CNoticeWindow() { Release(); }
    CNoticeWindow(const CNoticeWindow&) = delete;
    CNoticeWindow& operator=(const CNoticeWindow&) = delete;

    // The picture, its video texture and the frame over it. A missing file or picture is logged
    // and answered.
    HRESULT Load();
    // The picture of that name in the file of "gd.arc", decoded into the notice picture at (x, y)
    // (it must fit there) and uploaded. The lookup's error (logged) when the name is not there.
    HRESULT Paste(const WCHAR* file, const WCHAR* name, INT x, INT y);
    // The frame with the alpha as its opacity. Nothing before Load.
    HRESULT DrawFrame(BYTE alpha);
    // Queues a picture of the notice image (the sprite's texture and blend mode are set here).
    HRESULT AddPicture(CGsSprite* sprite, POINT at, const RECT& source, WORD alpha);
    CVTexture* GetTexture() const { return m_pVideo; }
    void Release();

private:
    CSTexture m_Image;
    CVTexture* m_pVideo = nullptr;
    CPolyWindow m_Frame;
};

// One fade step: the timer moves on by the frame time and the alpha goes 0 -> 255 (in) or
// 255 -> 0 (out) over 130 ms. True, with the end values, at 130 ms or on an interrupt input.
bool StepNoticeFade(DWORD* timer, DWORD* alpha, DWORD frameTime, bool fadeIn);

// The task functions of a notice whose work W has HRESULT Move(DWORD frameTime) and HRESULT Draw():
// the move runs with the frame's game time; the draw runs between the default states and the
// scene, and draws nothing while the scene cannot begin (device lost). A bad work or a failure is
// the program's fatal error.
STaskResult RunNoticeMove(const std::function<HRESULT(DWORD)>& move);
STaskResult RunNoticeDraw(const std::function<HRESULT()>& draw);
template <class W>
STaskResult NoticeMoveProc(CTaskInfo* task) {
    W* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr != S_OK) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_TASK_NO_WORK);
        return TASK_ERROR;
    }
    return RunNoticeMove([work](DWORD ms) { return work->Move(ms); });
}
template <class W>
STaskResult NoticeDrawProc(CTaskInfo* task) {
    W* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr != S_OK) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_TASK_NO_WORK);
        return TASK_ERROR;
    }
    return RunNoticeDraw([work] { return work->Draw(); });
}

}  // namespace GameMenu
