/*
 * Builds a save folder through the program's own start-up calls and edits checksums in stored
 * records.
 */
#include "tests/support/SaveFileKit.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "Common/Initial/AppEnvironment.h"
#include "Lib/app/CRC.h"
#include "tests/support/RegistryText.h"

namespace TestSupport {

// m_dir is declared before m_registry, so the folder exists when its path is taken here.
CSaveFolder::CSaveFolder() : m_registry("TALVONEX_REGISTRY", m_dir.File("registry.reg").string()) {
    const std::string folder = m_dir.Path().string() + "/";
    m_dir.Write("registry.reg", ProgramRegistryText(folder, "\"MultiUser\"=dword:00000000\n"));
    // The settings come first, then the path, then the folder; the first failure stops the rest.
    if (!ReadRegistrySettings() || !MakeSaveFolderPath() || !PrepareSaveFolder()) {
        throw std::runtime_error("save folder fixture failed");
    }
}

bool CSaveFolder::Exists(const std::string& name) const {
    return std::filesystem::exists(m_dir.File("SaveData/" + name));
}

std::vector<std::string> CSaveFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.File("SaveData")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Needs at least end + 2 bytes in the string; a CRC of 0x1234 is stored as 0x12, 0x34.
void StoreCrc(std::string& bytes, size_t begin, size_t end) {
    const WORD crc =
        static_cast<WORD>(Crc16Update(bytes.data() + begin, static_cast<DWORD>(end - begin), nullptr));
    bytes[end] = static_cast<char>(crc >> 8);
    bytes[end + 1] = static_cast<char>(crc);
}

}  // namespace TestSupport
