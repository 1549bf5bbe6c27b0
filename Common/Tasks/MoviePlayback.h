// Movie playback: a task that plays one numbered movie file ("<data folder>mv%04u.bin") full
// screen with its sound at the movie volume, and ends when the movie has ended or, for a
// skippable one, on a click, decide, cancel or fast-forward. A file that can't be opened or
// played is skipped with a message box. The caller waits until the task has ended. Main thread
// only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class DsMovie;

constexpr DWORD MOVIE_MOVE_PRIORITY = 10;
constexpr DWORD MOVIE_DRAW_PRIORITY = 1;
// Left click, right click, decide, cancel and fast-forward (INPUT_* bits 0, 1, 7, 8 and 12).
constexpr ULONGLONG MOVIE_SKIP_ACTIONS = 0x1183;

class CTWork_Movie2 : public ITaskWork {
public:
    ~CTWork_Movie2() override;

    CTaskInfo* m_pTask = nullptr;
    DsMovie* m_pMovie = nullptr;  // owned
    DWORD m_Number = 0;
    bool m_Skippable = false;
    bool m_Playing = false;  // from a successful start until it stops
};

// Draws the movie's current picture into the back buffer, as large as fits the 800x600 screen
// with its own aspect, centred on black (main thread, inside a scene). E_INVALIDARG (logged) for
// a null movie; a picture not yet there is logged and answered.
HRESULT DsmvDrawFrame(DsMovie* movie);

// Makes the movie task under the parent (null: a top-level task of the current scene) in the
// slot; it opens the file in its first frame and shows itself once playing. A player that can't
// be made (the library not loaded) is logged and answered, and no task remains.
HRESULT StartMovie(CTaskInfo** slot, CTaskInfo* parent, DWORD number, bool skippable);

// The hooks the window procedure and the frame loop call around mode switches, activation and
// presenting. The movie task handles those events itself (task messages and device functions),
// so they do nothing, and no movie is reported as covering the screen: the frame always presents.
bool IsMoviePlaying();
void SuspendMovie();
void RestoreMovie();
void PauseMovie();
void ResumeMovie();
