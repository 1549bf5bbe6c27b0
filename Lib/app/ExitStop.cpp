#include "Lib/app/ExitStop.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Lib/app/Log.h"

namespace {

struct SListedThread {
    void* owner;
    ExitStopFunc stop;
};

// Never destroyed: the exit hook reads them while the static objects go.
std::mutex& InrLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<SListedThread>& InrListed() {
    static auto* listed = new std::vector<SListedThread>;
    return *listed;
}

void InrStopListedThreads() {
    for (;;) {
        SListedThread entry{};
        {
            std::lock_guard lock(InrLock());
            if (InrListed().empty()) return;
            entry = InrListed().back();
            InrListed().pop_back();
        }
        entry.stop(entry.owner);
    }
}

void InrRemove(void* owner) {
    std::erase_if(InrListed(), [owner](const SListedThread& entry) { return entry.owner == owner; });
}

}  // namespace

void ListThreadForExit(void* owner, ExitStopFunc stop) {
    static const bool registered = std::atexit(InrStopListedThreads) == 0;
    if (!registered)
        Log(SRC_LOC, LOG_ERROR, u"the exit hook of the program's threads could not be registered");
    std::lock_guard lock(InrLock());
    InrRemove(owner);
    InrListed().push_back({owner, stop});
}

void UnlistThreadForExit(void* owner) {
    std::lock_guard lock(InrLock());
    InrRemove(owner);
}
