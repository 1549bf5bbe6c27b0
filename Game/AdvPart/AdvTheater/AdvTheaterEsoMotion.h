// A motion that drives one theater actor over time (a move, a turn, a swing...). The actor owns
// at most one and deletes it once it has finished.
#pragma once

#include "Platform/win/WinTypes.h"

namespace AdvPart {

class CAdvTheaterEso;

class IAdvTheaterEsoMotion {
public:
    virtual ~IAdvTheaterEsoMotion() = default;
    // The actor it moves; null once the actor lets it go.
    virtual void SetActor(CAdvTheaterEso* actor) = 0;
    virtual HRESULT Update(DWORD elapsedMs) = 0;
    // Jumps to the end state.
    virtual HRESULT Finish() = 0;
    virtual bool IsRunning() const = 0;
    // The actor may delete it.
    virtual bool IsFinished() const = 0;
};

}  // namespace AdvPart
