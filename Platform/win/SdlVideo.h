// SDL's video subsystem, shared by the whole platform layer: the display queries, the window layer
// and the Direct3D stand-in. It comes up once per run, on first use, and stays until the process
// ends, since each bring-up reconnects to the display (and under X11 re-reads the compose table).
#pragma once

#include <string_view>

union SDL_Event;

namespace Platform::Inr {

// True when SDL video is up; the first call brings it up. Safe from any thread.
bool StartSdlVideo();

// A video driver that shows nothing ("offscreen", "dummy"); for a list, its first entry.
bool IsHeadlessVideoDriver(std::string_view driver);

// Sees every event of the window layer before it does and keeps what it answers true for: a
// dialog drawn over the game takes the input first. Null removes it. Video thread only.
using SdlEventFilter = bool (*)(const SDL_Event& event);
void SetSdlEventFilter(SdlEventFilter filter);

}  // namespace Platform::Inr
