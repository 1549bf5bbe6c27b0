// The external characters: glyphs for codes that no font has, defined by the data folder's
// external-character file. One global database. Main thread only.
#pragma once

#include "Platform/win/WinError.h"

class CEudcDatabase {
public:
    CEudcDatabase() = default;
    virtual ~CEudcDatabase() = default;
    CEudcDatabase(const CEudcDatabase&) = delete;
    CEudcDatabase& operator=(const CEudcDatabase&) = delete;

    void Clear() {}
};

extern CEudcDatabase g_EudcDatabase;

// Fills the global database from the data folder; a failure ends the start-up.
HRESULT LoadEudcDatabase(const WCHAR* dataFolder);
void ReleaseEudcDatabase();
