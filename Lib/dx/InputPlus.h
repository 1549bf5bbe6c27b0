// The one input state of the program: keyboard, mouse buttons and pads folded into action
// masks each frame. The frame hands it to the windowless controls before any task moves.
#pragma once

#include "Platform/win/WinTypes.h"

class CInputPlus {
public:
    CInputPlus() = default;
    virtual ~CInputPlus() = default;
    CInputPlus(const CInputPlus&) = delete;
    CInputPlus& operator=(const CInputPlus&) = delete;
};

// The program has one, among the engine's global objects.
