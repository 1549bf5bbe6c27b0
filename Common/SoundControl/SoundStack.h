// The sound stack: sound states that scripts push and pop around system screens. One global
// stack over the global sound manager. Main thread only.
//
// Sound states are not built yet: the stack only keeps its manager.
#pragma once

#include "Platform/win/WinError.h"

namespace AdvSound {

class CSndManager;

class CSoundStack {
public:
    CSoundStack() = default;
    virtual ~CSoundStack() = default;
    CSoundStack(const CSoundStack&) = delete;
    CSoundStack& operator=(const CSoundStack&) = delete;

    // E_INVALIDARG without a manager.
    HRESULT Init(CSndManager* manager);
    void ReleaseAll() {}

private:
    CSndManager* m_pManager = nullptr;
};

}  // namespace AdvSound

extern AdvSound::CSoundStack g_SoundStack;
