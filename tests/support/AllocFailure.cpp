#include "tests/support/AllocFailure.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace {

struct SFailureState {
    bool active = false;
    std::size_t skip = 0;
    std::size_t count = 0;
    std::size_t refused = 0;
};

thread_local SFailureState t_state;

using NewFn = void* (*)(std::size_t);

// The definition this file replaces: the sanitizer's when one runs, else the library's, so that
// the memory still pairs with the operator delete that frees it.
NewFn InrNextNew() {
    static const NewFn next = reinterpret_cast<NewFn>(dlsym(RTLD_NEXT, "_Znwm"));
    if (!next) std::abort();
    return next;
}

}  // namespace

void* operator new(std::size_t size) {
    SFailureState& state = t_state;
    if (state.active) {
        if (state.skip > 0) {
            --state.skip;
        } else if (state.count > 0) {
            --state.count;
            ++state.refused;
            throw std::bad_alloc();
        }
    }
    return InrNextNew()(size);
}

namespace TestSupport {

CAllocFailure::CAllocFailure(std::size_t skip, std::size_t count) {
    t_state = SFailureState{true, skip, count, 0};
}

CAllocFailure::~CAllocFailure() {
    t_state = SFailureState{};
}

std::size_t CAllocFailure::Refused() const {
    return t_state.refused;
}

}  // namespace TestSupport
