// The registry stand-in's text file, read as the one registry file the program sees.
#include <cstdint>
#include <cstdlib>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinRegistry.h"
#include "fuzz/support/FuzzInput.h"

// Puts the input where the registry calls look for their file, then queries a fixed grid of key
// paths and value names. Keys and names that are absent are passed over; a value that reports a
// size must then read back in full at exactly that size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::u16string path =
        FuzzSupport::WriteInput("registry.reg", std::string_view(reinterpret_cast<const char*>(data), size));
    setenv("TALVONEX_REGISTRY", Platform::Utf16ToUtf8(path).c_str(), 1);
    for (const WCHAR* keyPath : {u"Software\\Vell\\Talvonex", u"Software", u""}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        for (const WCHAR* name : {u"Install", u"Data", u"Voice", u"Patch", u"MultiUser", u""}) {
            DWORD type = 0, needed = 0;
            if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &needed) != ERROR_SUCCESS) continue;
            BYTE small[8];
            DWORD size8 = sizeof small;
            // The size goes in as the buffer's capacity, so a 12-byte value meets a buffer too
            // short for it; either result is accepted.
            RegQueryValueExW(key, name, nullptr, &type, small, &size8);
            std::vector<BYTE> all(needed);
            DWORD got = needed;
            if (RegQueryValueExW(key, name, nullptr, &type, all.data(), &got) != ERROR_SUCCESS ||
                got != needed)
                __builtin_trap();
        }
        RegCloseKey(key);
    }
    return 0;
}
