// Stand-ins for what the main window calls of code built beside it and not in this tree yet: the
// application state word, the shutdown, the global device object and its mode switch, the input
// state's window input, the movie hooks, the settings window and the cursor table. Each records
// its calls. Delete each definition when its owner's arrives (the link then names it twice).
#pragma once

#include <string>
#include <vector>

#include "Platform/win/WinError.h"

namespace TestSupport {

struct SNeighbourCalls {
    std::vector<HWND> shutdowns;
    std::vector<DWORD> screenModes;  // ChangeScreenMode's modes
    HRESULT screenModeResult = S_OK;
    std::vector<POINT> windowedPositions;
    std::vector<std::string> movie;  // "Suspend", "Restore", "Pause", "Resume"
    HWND settingWindow = nullptr;    // open while set
    std::vector<DWORD> keys;
    std::vector<UINT> buttons;
    int idleUpdates = 0;
};

// Emptied by ResetNeighbourCalls.
SNeighbourCalls& NeighbourCalls();
void ResetNeighbourCalls();

}  // namespace TestSupport
