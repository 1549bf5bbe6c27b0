// Save-file tests: a save folder reached as at start-up, and byte edits of stored records.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

// A registry file naming a temporary install folder in single-user mode, read, and the save
// folder "SaveData" under it made; GetSaveFolder() then answers it.
class CSaveFolder {
public:
    CSaveFolder();

    const CTempDir& Dir() const { return m_dir; }
    // A file of the save folder, as a test reads or writes it.
    std::string Read(const std::string& name) const { return m_dir.Read("SaveData/" + name); }
    void Write(const std::string& name, const std::string& bytes) const {
        m_dir.Write("SaveData/" + name, bytes);
    }
    bool Exists(const std::string& name) const;
    // The names of the save folder's entries, sorted.
    std::vector<std::string> Names() const;

private:
    CTempDir m_dir;
    CScopedEnv m_registry;
};

template <class T>
T GetAt(const std::string& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

template <class T>
void PutAt(std::string& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Stores the CRC-16 of bytes [begin, end) at end, high byte first, as the files keep it.
void StoreCrc(std::string& bytes, size_t begin, size_t end);

}  // namespace TestSupport
