// A hold on one file handle for the calling thread: while it lives, this thread's file calls on
// the handle find its object without the process's handle table, so a walk of many small fields
// over one handle pays the table's lock once. The handle keeps its meaning: once closed (here, or
// on another thread before the call) calls on it answer ERROR_INVALID_HANDLE as before; the
// object itself stays until the hold ends. Holds nest; one on a handle that is no file holds
// nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/win/WinTypes.h"

namespace Platform {

class CFileCallHold {
public:
    explicit CFileCallHold(HANDLE file);
    ~CFileCallHold();
    CFileCallHold(const CFileCallHold&) = delete;
    CFileCallHold& operator=(const CFileCallHold&) = delete;

private:
    // The hold this one stands in front of.
    HANDLE m_outerHandle;
    std::shared_ptr<void> m_outerObject;
    std::uint64_t m_outerRemovals;
};

}  // namespace Platform
