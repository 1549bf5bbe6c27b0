/*
 * Trims the glibc heap, asking for no spare room at its top.
 */
#include "Platform/win/FreedMemory.h"

#include <malloc.h>

namespace Platform {

void ReturnFreedMemory() {
    malloc_trim(0);
}

}  // namespace Platform
