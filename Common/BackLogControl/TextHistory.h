// The current text history: the lines the message window has shown in the running game, kept
// with its save data. Main thread only.
#pragma once

// Empties the current history (a new game, a scene replay). The history comes with the message
// window, which is not built yet: there is nothing to empty.
void ClearTextHistory();
