// Switches of the running process that the settings module keeps but never saves.
#pragma once

// Multi-user mode: saves go to the user's documents folder instead of the install folder.
// Set once at start-up from the registry.
void SetMultiUser(bool on);
bool IsMultiUser();
