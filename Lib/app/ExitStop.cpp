/*
 * Keeps two lists of owners with their callbacks, one for threads and one for resources, and
 * empties both when the program exits. Listing and unlisting change the lists under one lock; the
 * exit hook takes entries off the back and calls them one at a time. Since entries are removed as
 * they run, a second run of the hook does not repeat them.
 */
#include "Lib/app/ExitStop.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Lib/app/Log.h"

namespace {

struct SListedOwner {
    void* owner;
    ExitStopFunc stop;
};

enum EListKind { LIST_THREADS, LIST_RELEASES, LIST_KINDS };

// Never destroyed: the exit hook reads them while the static objects go.
std::mutex& InrLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<SListedOwner>& InrListed(EListKind kind) {
    static auto* listed = new std::vector<SListedOwner>[LIST_KINDS];
    return listed[kind];
}

void InrRunListed(EListKind kind) {
    for (;;) {
        SListedOwner entry{};
        {
            std::lock_guard lock(InrLock());
            if (InrListed(kind).empty()) return;
            entry = InrListed(kind).back();
            InrListed(kind).pop_back();
        }
        // Called without the lock, because a callback may unlist its owner and the mutex cannot be
        // locked twice by one thread. The loop then looks at the list afresh.
        entry.stop(entry.owner);
    }
}

// The threads first: none of them may still use a resource that is released.
void InrStopListed() {
    InrRunListed(LIST_THREADS);
    InrRunListed(LIST_RELEASES);
}

// The caller holds the lock.
void InrRemove(EListKind kind, void* owner) {
    std::erase_if(InrListed(kind), [owner](const SListedOwner& entry) { return entry.owner == owner; });
}

void InrList(EListKind kind, void* owner, ExitStopFunc stop) {
    // A static initializer, so the hook is registered once however many owners are listed. If that
    // fails, owners are still listed but no exit runs them.
    static const bool registered = std::atexit(InrStopListed) == 0 && std::at_quick_exit(InrStopListed) == 0;
    if (!registered)
        Log(SRC_LOC, LOG_ERROR,
            u"the exit hook of the program's threads and resources could not be registered");
    std::lock_guard lock(InrLock());
    // A relisted owner moves to the back and so is stopped before those listed earlier.
    InrRemove(kind, owner);
    InrListed(kind).push_back({owner, stop});
}

void InrUnlist(EListKind kind, void* owner) {
    std::lock_guard lock(InrLock());
    InrRemove(kind, owner);
}

}  // namespace

void ListThreadForExit(void* owner, ExitStopFunc stop) {
    InrList(LIST_THREADS, owner, stop);
}

void UnlistThreadForExit(void* owner) {
    InrUnlist(LIST_THREADS, owner);
}

void ListReleaseForExit(void* owner, ExitStopFunc release) {
    InrList(LIST_RELEASES, owner, release);
}

void UnlistReleaseForExit(void* owner) {
    InrUnlist(LIST_RELEASES, owner);
}
