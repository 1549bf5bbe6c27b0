// Threads that an exit stops, and resources that it releases, before the program's static
// objects go. An exit that bypasses the shutdown (Xlib ends the program when the display goes
// away) would otherwise free the log and the text converters under threads that still run and
// log, and leave a static object of a layer above (made before the graphics object, so destroyed
// after it) releasing into the graphics object that is gone. An owner lists its thread while it
// runs, or its resource while it holds one; at exit every listed thread is stopped through its
// owner, the last listed first, and then every listed resource is released the same way. The
// exit hook is registered at the first listing, so it runs before the destructors of every
// static object made until then. quick_exit (the platform's ending when the display goes away)
// runs it as well, and no destructors. It logs nothing, since the exiting thread's own text
// converters may be gone already. Any thread may list and unlist; a stop or release may unlist
// its owner.
#pragma once

using ExitStopFunc = void (*)(void* owner);

// Listing an owner again replaces its entry.
void ListThreadForExit(void* owner, ExitStopFunc stop);
void UnlistThreadForExit(void* owner);
void ListReleaseForExit(void* owner, ExitStopFunc release);
void UnlistReleaseForExit(void* owner);
