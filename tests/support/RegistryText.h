// The program's registry file as the worlds of the tests write it: the key with "Install",
// "Data" and "Voice" (folders ending in "/") and "Patch" 0, then any extra value lines.
#pragma once

#include <string>

namespace TestSupport {

inline std::string ProgramRegistryText(const std::string& install, const std::string& data,
                                       const std::string& voice, const std::string& extraLines = "") {
    return "[Software\\Vell\\Talvonex]\n\"Install\"=\"" + install + "\"\n\"Data\"=\"" + data +
           "\"\n\"Voice\"=\"" + voice + "\"\n\"Patch\"=dword:00000000\n" + extraLines;
}

// Install, data and voice all in one folder.
inline std::string ProgramRegistryText(const std::string& folder, const std::string& extraLines = "") {
    return ProgramRegistryText(folder, folder, folder, extraLines);
}

}  // namespace TestSupport
