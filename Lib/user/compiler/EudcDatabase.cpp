#include "Lib/user/compiler/EudcDatabase.h"

#include "Lib/app/Log.h"

CEudcDatabase g_EudcDatabase;

// The definition file is read with the definition-file reader, which is not built yet: the
// database stays empty, so every character is drawn from the fonts.
HRESULT LoadEudcDatabase(const WCHAR* dataFolder) {
    if (!dataFolder) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

void ReleaseEudcDatabase() {
    g_EudcDatabase.Clear();
}
