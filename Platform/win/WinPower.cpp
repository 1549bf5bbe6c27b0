/*
 * Answers execution-state requests from one process-wide, mutex-guarded state and logs the flags
 * of each call, dropping the oldest once there are more than MAX_RECORDS, for callers to copy out
 * or clear.
 */
#include "Platform/win/WinPower.h"

#include <deque>
#include <mutex>

#include "Platform/win/WindowTestHooks.h"

namespace {

constexpr size_t MAX_RECORDS = 4096;

struct SPowerState {
    std::mutex mutex;
    EXECUTION_STATE current = ES_CONTINUOUS;
    std::deque<EXECUTION_STATE> calls;
};

SPowerState& State() {
    static auto* state = new SPowerState;
    return *state;
}

}  // namespace

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
    std::lock_guard lock(State().mutex);
    const EXECUTION_STATE previous = State().current;
    // Flags without ES_CONTINUOUS are logged but leave the current state alone, so the next call
    // still answers the earlier one.
    if (flags & ES_CONTINUOUS) State().current = flags;
    State().calls.push_back(flags);
    if (State().calls.size() > MAX_RECORDS) State().calls.pop_front();
    return previous;
}

namespace Platform {

std::vector<EXECUTION_STATE> ExecutionStateCalls() {
    std::lock_guard lock(State().mutex);
    return std::vector<EXECUTION_STATE>(State().calls.begin(), State().calls.end());
}

void ClearExecutionStateCalls() {
    std::lock_guard lock(State().mutex);
    State().calls.clear();
}

}  // namespace Platform
