#include "Platform/movie/AvLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace Platform {

namespace {

// The five libraries by the major versions this program was built against, the ones others need
// first so that each finds its dependencies already open.
enum EAvLib { avutil, swresample, swscale, avcodec, avformat, kAvLibs };

std::string InrSoname(EAvLib lib) {
    switch (lib) {
        case avutil: return "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
        case swresample: return "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR);
        case swscale: return "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR);
        case avcodec: return "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
        default: return "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
    }
}

struct SLoaded : SAvApi {
    void* handles[kAvLibs] = {};

    ~SLoaded() {
        for (int lib = kAvLibs - 1; lib >= 0; --lib)
            if (handles[lib]) dlclose(handles[lib]);
    }
};

std::mutex g_lock;
// Kept from the first load to the process's end: loading the libraries with their hundred-odd
// dependencies again for each movie would cost each open far more than the movie's own set-up.
std::shared_ptr<const SAvApi> g_loaded;

}  // namespace

std::shared_ptr<const SAvApi> AcquireAvApi(AvLogFunction log, std::string* error) {
    std::lock_guard lock(g_lock);
    if (g_loaded) return g_loaded;
    auto loaded = std::make_shared<SLoaded>();
    for (int lib = 0; lib < kAvLibs; ++lib) {
        const std::string name = InrSoname(static_cast<EAvLib>(lib));
        loaded->handles[lib] = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!loaded->handles[lib]) {
            const char* why = dlerror();
            *error = name + " can't be loaded: " + (why ? why : "no reason given");
            return nullptr;
        }
    }
    const auto find = [&](EAvLib lib, const char* name) -> void* {
        void* symbol = dlsym(loaded->handles[lib], name);
        if (!symbol && error->empty()) *error = InrSoname(lib) + " lacks " + name;
        return symbol;
    };
    error->clear();
#define TALVONEX_AV_FIND(lib, name) loaded->name = reinterpret_cast<decltype(&::name)>(find(lib, #name));
    TALVONEX_AV_FUNCTIONS(TALVONEX_AV_FIND)
#undef TALVONEX_AV_FIND
    if (!error->empty()) return nullptr;
    loaded->av_log_set_level(AV_LOG_ERROR);
    loaded->av_log_set_callback(log);
    g_loaded = loaded;
    return loaded;
}

}  // namespace Platform
