/*
 * Holds one process-wide switch in memory, off until it is set.
 */
#include "Common/SystemOption/ProcessFlags.h"

namespace {
bool g_multiUser = false;
}  // namespace

void SetMultiUser(bool on) {
    g_multiUser = on;
}

bool IsMultiUser() {
    return g_multiUser;
}
