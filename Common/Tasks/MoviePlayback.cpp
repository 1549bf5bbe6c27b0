#include "Common/Tasks/MoviePlayback.h"

bool IsMoviePlaying() {
    return false;
}

void SuspendMovie() {}
void RestoreMovie() {}
void PauseMovie() {}
void ResumeMovie() {}
