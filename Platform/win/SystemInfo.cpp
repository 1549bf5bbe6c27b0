/*
 * Fills the Win32 processor description on Linux from three sources: sysconf for the page size and
 * processor count, the scheduler's affinity mask for the active processors and, on x86,
 * /proc/cpuinfo for family, model and stepping. The structure is cleared first, so a field whose
 * source gives nothing stays zero unless a fallback is set beside it.
 */
#include "Platform/win/SystemInfo.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A "name : number" field of the first processor in /proc/cpuinfo, or -1.
long InrCpuInfoField(const char* name) {
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    const size_t length = std::strlen(name);
    while (std::getline(file, line)) {
        if (line.empty()) break;  // the first processor's block ends here
        if (line.compare(0, length, name) != 0) continue;
        const size_t colon = line.find(':');
        // Only blanks may stand between the name and the colon, so "model" skips the "model name"
        // line, where 'n' comes first.
        if (colon == std::string::npos || line.find_first_not_of(" \t", length) != colon) continue;
        return std::strtol(line.c_str() + colon + 1, nullptr, 10);
    }
    return -1;
}

}  // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    std::memset(info, 0, sizeof(*info));
    const long page = ::sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    info->dwAllocationGranularity = 65536;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x10000));
    info->lpMaximumApplicationAddress =
        reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x7FFFFFFEFFFFull));
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = online > 0 ? static_cast<DWORD>(online) : 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i) {
            // Processors 0, 1 and 3 give 1 + 2 + 8 = 0x0B.
            if (CPU_ISSET(i, &set)) info->dwActiveProcessorMask |= DWORD_PTR{1} << i;
        }
    }
#if defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__i386__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#elif defined(__aarch64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
#if defined(__x86_64__) || defined(__i386__)
    const long family = InrCpuInfoField("cpu family");
    const long model = InrCpuInfoField("model");
    const long stepping = InrCpuInfoField("stepping");
    if (family >= 0) info->wProcessorLevel = static_cast<WORD>(family);
    // Needs both values, since a missing one (-1) would be masked to 0xFF. Model 158 (0x9E) with
    // stepping 10 gives 0x9E0A.
    if (model >= 0 && stepping >= 0)
        info->wProcessorRevision = static_cast<WORD>(((model & 0xFF) << 8) | (stepping & 0xFF));
#endif
}
