/*
 * Fetches the OpenGL entry points through SDL into a local table and copies it to gl only when all
 * were found, so a failed load can be tried again.
 */
#include "Platform/gfx/GlApi.h"

#include <SDL.h>

#include <mutex>

namespace Platform::Gfx {

SGlApi gl;

bool LoadGlApi() {
    static std::mutex mutex;
    static bool loaded = false;
    std::lock_guard lock(mutex);
    if (loaded) return true;
    SGlApi api;
    bool ok = true;
#define TVX_GL_LOAD(type, name)                                           \
    api.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!api.name) ok = false;
    TVX_GL_FUNCTIONS(TVX_GL_LOAD)
#undef TVX_GL_LOAD
    if (!ok) return false;
    gl = api;
    loaded = true;
    return true;
}

}  // namespace Platform::Gfx
