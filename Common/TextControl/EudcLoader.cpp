/*
 * Finds the external-character definition under the data folder and loads it into the global
 * database, which BuildFontTable searches for its external fonts.
 */
#include "Common/TextControl/EudcLoader.h"

#include "Common/Utilitys/DataEntry.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"
#include "Lib/user/compiler/EudcDatabase.h"

HRESULT LoadEudcDatabase(const WCHAR* dataFolder) {
    if (!dataFolder) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    WCHAR base[MAX_PATH + 1];
    // No separator is inserted, so the folder must end with one: "data\" gives "data\eudd".
    HRESULT hr = FormatString(base, MAX_PATH + 1, u"%seudd", dataFolder);
    // A folder too long for the path is refused (0x8007007A), not cut into another name.
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    WCHAR path[DEFINITION_PATH_CAPACITY];
    bool compiled = false;
    // Reports which form was found, and LoadFile needs that flag to read the file accordingly.
    hr = ResolveDefinitionFile(path, base, &compiled);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : \"%s\"", base);
    hr = g_EudcDatabase.LoadFile(path, compiled);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

void ReleaseEudcDatabase() {
    g_EudcDatabase.Clear();
}
