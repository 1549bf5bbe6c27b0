// The global screen-object manager: the backgrounds, bust-ups and filters that scripts, battles
// and menus create live in it. Set up by the start-up job, released at shutdown. Main thread,
// except Setup, which the start-up job runs on the job worker thread before any task uses the
// manager.
//
// Screen objects are not built yet: the manager only keeps what it was set up with.
#pragma once

#include "Platform/win/WinError.h"

class CTaskController;
class CGraphics;

namespace AdvObject {

class CManager {
public:
    CManager() = default;
    virtual ~CManager() = default;
    CManager(const CManager&) = delete;
    CManager& operator=(const CManager&) = delete;

    // E_INVALIDARG without a controller or device, or for a screen size that is not positive.
    HRESULT Setup(INT width, INT height, CTaskController* controller, CGraphics* graphics, DWORD layers);
    bool IsSetup() const { return m_pController != nullptr; }
    void DeleteAllObjects() {}
    void DeleteAllPresetSets() {}
    void Release();

private:
    INT m_Width = 0;
    INT m_Height = 0;
    CTaskController* m_pController = nullptr;
    CGraphics* m_pGraphics = nullptr;
    DWORD m_Layers = 0;
};

}  // namespace AdvObject

// The screen-object manager.
extern AdvObject::CManager g_AdvObjectManager;
