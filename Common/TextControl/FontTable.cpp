#include "Common/TextControl/FontTable.h"

#include "Lib/app/Log.h"

// The table is filled by the text renderer, which is not built yet: no face is registered, and
// there is nothing to find missing.
HRESULT BuildFontTable(const WCHAR* dataFolder) {
    if (!dataFolder) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

void ReleaseFontTable() {}
