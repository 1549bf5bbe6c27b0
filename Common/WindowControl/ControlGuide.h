// The on-screen control guide: a strip of key icons with labels that screens show to tell the
// player which keys do what. One global guide. Main thread only.
//
// The guide's image and sprite are not built yet: loading succeeds and holds nothing.
#pragma once

#include "Platform/win/WinError.h"

class CUserControlGuide {
public:
    CUserControlGuide() = default;
    virtual ~CUserControlGuide() { Release(); }
    CUserControlGuide(const CUserControlGuide&) = delete;
    CUserControlGuide& operator=(const CUserControlGuide&) = delete;

    void Release() {}
};

// Loads the guide's image and table into the global guide.
HRESULT LoadControlGuideResources();

// The on-screen control guide.
extern CUserControlGuide g_UserControlGuide;
