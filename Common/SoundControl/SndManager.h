// The global sound manager: every sound object of the scripts, battles and menus lives in it,
// and it runs as a task of the task controller. Main thread only.
//
// Sound objects are not built yet: the manager only records whether it is attached.
#pragma once

#include "Platform/win/WinError.h"

class CTaskController;

namespace AdvSound {

class CSndManager {
public:
    CSndManager() = default;
    virtual ~CSndManager() = default;
    CSndManager(const CSndManager&) = delete;
    CSndManager& operator=(const CSndManager&) = delete;

    // Attaches to (or, attach false, detaches from) the controller; E_INVALIDARG without one.
    HRESULT Attach(CTaskController* controller, bool attach);
    bool IsAttached() const { return m_pController != nullptr; }
    void DeleteAllObjects() {}
    void DeleteAllPresets() {}
    // Detaches and deletes everything (shutdown).
    void Clear() { m_pController = nullptr; }

private:
    CTaskController* m_pController = nullptr;
};

}  // namespace AdvSound

extern AdvSound::CSndManager g_SndManager;
