// What the four status screens share until each shows its page: a hidden task under the frame
// that, in its first move, asks the frame to close (task message 16, code 2). Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CUserControlGuide;
namespace GsUIF {
class CControl;
}  // namespace GsUIF
namespace StatusWindow {
class CStatusWindowResource;
}  // namespace StatusWindow

namespace StatusWindow {

class CTWork_StatusScreen : public ITaskWork {
public:
    CTaskInfo* m_pTask = nullptr;
    bool m_Asked = false;
};

// E_INVALIDARG (logged, in the screen's words) for a null resource, guide, control or pointer-mode
// byte, which every screen needs; E_OUTOFMEMORY when the task can't be made.
HRESULT StartStatusScreenTask(const WCHAR* what, CTaskInfo** slot, CTaskInfo* frame, DWORD movePriority,
                              DWORD drawPriority, const CStatusWindowResource* resource,
                              const CUserControlGuide* guide, const GsUIF::CControl* control,
                              const BYTE* pointerMode);

}  // namespace StatusWindow
