// The system button bar's shared resources (its notice task and textures), released at
// shutdown. Main thread only.
#pragma once

// The button bar is not built yet: nothing is held.
void ReleaseSystemTrayResources();
