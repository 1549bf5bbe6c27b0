// Movie playback as the frame loop and the main window see it: whether a movie covers the
// screen (the frame then does not present), and the pauses around mode switches and focus
// changes. Main thread only.
#pragma once

// Movies are not built yet: none ever plays.
bool IsMoviePlaying();
void SuspendMovie();
void RestoreMovie();
void PauseMovie();
void ResumeMovie();
