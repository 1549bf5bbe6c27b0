// The windowless control manager: it decides which on-screen item has the focus and hands the
// frame's input to it. Input levels let a screen take the input for itself while it is open:
// the task controller raises the global level when a new scene root takes over and lowers it
// when the scene below comes back.
#pragma once

#include "Platform/win/WinTypes.h"

class CInputPlus;

namespace GsUIF {

// The frame's mouse-wheel movement and the system's wheel scroll lines.
struct SWheelState {
    INT notches;
    DWORD scrollLines;
};

class CControl {
public:
    CControl() = default;
    virtual ~CControl() = default;
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    // Starts afresh: levels back to 0, no level owner.
    bool Init();
    void Release();

    // The owner's counter when owner is set, else the global counter.
    INT GetInputLevel(BYTE owner) const;
    // A null token raises or lowers the global counter; a token (which must be the current level
    // owner's) the owner counter. Refused with an "error" line and false: a foreign token, a
    // counter at its maximum on push, a counter at 0 on pop.
    bool PushInputLevel(const DWORD* token);
    bool PopInputLevel(const DWORD* token);

    // The frame's input dispatch, called first in every task-controller frame. A null input or
    // wheel state is logged and answers false.
    bool Update(CInputPlus* input, const SWheelState* wheel, DWORD elapsed, bool skipPointer);

private:
    INT* InrCounter(const DWORD* token);

    INT m_GlobalLevel = 0;
    INT m_OwnerLevel = 0;
    DWORD* m_pLevelOwner = nullptr;
};

}  // namespace GsUIF

// The windowless control manager that the task controller feeds every frame.
extern GsUIF::CControl g_UIControl;
