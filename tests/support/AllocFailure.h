// Refuses allocations of the calling thread, so that a test can show what code does when one
// throws std::bad_alloc. A test program that uses it has its operator new(std::size_t) replaced:
// outside a scope, and on other threads, allocation goes on to the library's (or sanitizer's) own.
#pragma once

#include <cstddef>

namespace TestSupport {

class CAllocFailure {
public:
    // Lets `skip` allocations through, then refuses the next `count` ones.
    explicit CAllocFailure(std::size_t skip = 0, std::size_t count = 1);
    ~CAllocFailure();
    CAllocFailure(const CAllocFailure&) = delete;
    CAllocFailure& operator=(const CAllocFailure&) = delete;

    // How many were refused so far.
    std::size_t Refused() const;
};

}  // namespace TestSupport
