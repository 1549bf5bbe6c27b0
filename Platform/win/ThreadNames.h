// Names for the threads that libraries start without naming them, given from outside, so that
// every thread of the process can be told apart in a profile or the per-thread cost figures.
#pragma once

#include <sys/types.h>

#include <set>

namespace Platform {

// The ids of the process's threads now.
std::set<pid_t> ProcessThreads();

// Names the threads started since before that still carry the program's name: the first of them
// first, the rest rest (each at most 15 bytes), in the order they were made. A thread that named
// itself meanwhile is left alone.
void NameNewThreads(const std::set<pid_t>& before, const char* first, const char* rest);

}  // namespace Platform
