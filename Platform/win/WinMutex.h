// Named mutexes between processes of one user: a lock file held with flock in
// $XDG_RUNTIME_DIR (else the temp folder). Only the naming and "already exists" of a named
// mutex are given; waits on the handle are not.
#pragma once

#include <string>
#include <string_view>

#include "Platform/win/WinError.h"

struct SECURITY_ATTRIBUTES;

// A handle that holds the lock while it is open, last error ERROR_SUCCESS. When another open
// handle, in this process or another, holds the lock: a handle that holds nothing, last error
// ERROR_ALREADY_EXISTS. Null on failure (or a null name) with the last error set. The lock goes
// with CloseHandle or the process.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* security, BOOL initialOwner, LPCWSTR name);

namespace Platform {
// The native path of a per-user object with the name: "talvonex-<hash>" plus the suffix in
// $XDG_RUNTIME_DIR (absolute) or else $TMPDIR or /tmp. The hash covers the name and the config
// folder ($XDG_CONFIG_HOME or ~/.config), and TALVONEX_MODULE_DIR when that is set, so that
// test runs with their own executable folder do not meet.
std::string InstanceObjectPath(std::u16string_view name, std::string_view suffix);
}  // namespace Platform
