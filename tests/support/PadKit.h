// Pads for one test: while a scope lives the pad stand-ins see only the virtual pads the test
// makes, so a pad on the test machine changes nothing.
#pragma once

#include <memory>
#include <vector>

#include "Platform/input/PadTestHooks.h"

namespace TestSupport {

class CPadScope {
public:
    CPadScope() { Platform::SetVirtualPadsOnly(true); }
    ~CPadScope() { Platform::SetVirtualPadsOnly(false); }
    CPadScope(const CPadScope&) = delete;
    CPadScope& operator=(const CPadScope&) = delete;
};

// A plain joystick of 8 axes, 32 buttons and 4 hats with rumble, or SDL's standard controller.
inline std::unique_ptr<Platform::CVirtualPad> MakeJoystick(const char* name = "test stick") {
    Platform::SVirtualPadDesc desc;
    desc.name = name;
    return std::make_unique<Platform::CVirtualPad>(desc);
}

inline std::unique_ptr<Platform::CVirtualPad> MakeController(const char* name = "test controller") {
    Platform::SVirtualPadDesc desc;
    desc.gameController = true;
    desc.name = name;
    return std::make_unique<Platform::CVirtualPad>(desc);
}

}  // namespace TestSupport
