// Threads that an exit stops before the program's static objects go. An exit that bypasses the
// shutdown (Xlib ends the program when the display goes away) would otherwise free the log and
// the text converters under threads that still run and log. An owner lists its thread while it
// runs; at exit every listed thread is stopped through its owner, the last listed first. The
// exit hook is registered at the first listing, so it runs before the destructors of every
// static object made until then; it logs nothing, since the exiting thread's own text
// converters are already gone. Any thread may list and unlist.
#pragma once

using ExitStopFunc = void (*)(void* owner);

// Listing an owner again replaces its entry.
void ListThreadForExit(void* owner, ExitStopFunc stop);
void UnlistThreadForExit(void* owner);
