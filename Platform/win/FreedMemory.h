// Returning the heap's free pages to the system, the working-set trim of this layer.
#pragma once

namespace Platform {

// Gives back to the system the whole pages of heap memory that are free, so that memory a closed
// screen used leaves the resident set instead of waiting in the heap for the next allocation of
// its size. Costs a walk of the heap's free lists: for a screen's close, not for every frame.
// Any thread.
void ReturnFreedMemory();

}  // namespace Platform
