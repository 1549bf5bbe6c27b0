// The stand-in for finding the first instance's window and bringing it to the front: the
// process that owns a name listens on a UNIX socket beside its named mutex (WinMutex.h), and
// a second start sends it a raise request there.
#pragma once

#include <functional>
#include <string_view>

namespace Platform {

// What a raise request does in the listening process: the main window restores itself if it
// is minimised and comes to the front. The hook runs on the listener's own thread, so it must
// only hand the request to the main thread. Null removes it; a request without a hook is
// answered and changes nothing.
using RaiseHook = std::function<void()>;
void SetRaiseHook(RaiseHook hook);

// Starts answering raise requests for the name until StopRaiseListener or the end of the
// process; a running listener is replaced. Call it only while holding the name's mutex: a
// socket left by an ended process is removed. False when the socket cannot be made.
bool ListenForRaise(std::u16string_view name);
void StopRaiseListener();

// Asks the process that listens for the name to raise its window, giving a starting process
// about a second to begin listening. True once that process has run its hook.
bool RequestRaise(std::u16string_view name);

}  // namespace Platform
