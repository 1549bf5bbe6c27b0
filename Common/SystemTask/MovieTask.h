// Movie playback as the main window sees it: the hooks around a screen-mode switch and on
// activation changes.
#pragma once

void SuspendMovie();
void RestoreMovie();
void PauseMovie();
void ResumeMovie();
