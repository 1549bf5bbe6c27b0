// Waiting for an event that the program's own threads bring about (a picture the job worker loads,
// a window whose pictures arrive, a thread that starts): the event ends the wait, and a bound of
// wall time far above what it takes on a loaded machine only catches a fault. A count of frames is
// no such bound: frames run as fast as they draw, however long the worker takes.
#pragma once

#include <chrono>

namespace TestSupport {

inline constexpr std::chrono::seconds kEventBound{120};

// Runs step until done holds, at most until the bound has passed; whether done held.
template <class Done, class Step>
bool StepUntil(Done done, Step step, std::chrono::steady_clock::duration bound = kEventBound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return done();
        step();
    }
    return true;
}

}  // namespace TestSupport
