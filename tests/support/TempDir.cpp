/*
 * Makes a uniquely named folder, reads and writes files below it and deletes it at the end. Setup
 * and writing throw on failure, while the destructor swallows errors and a failed read gives an
 * empty string.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Platform/win/CodePage.h"

namespace TestSupport {

CTempDir::CTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvonex-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real name afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = pattern;
}

CTempDir::~CTempDir() {
    std::error_code ignored;
    // Folders a test made read-only must not keep their contents from going.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator enters a folder only on the next increment, so each folder gets its owner
        // rights back before it is opened.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_path, ignored);
}

std::u16string CTempDir::U16() const {
    return Platform::Utf8ToUtf16(m_path.string());
}

std::filesystem::path CTempDir::File(std::string_view relative) const {
    return m_path / relative;
}

std::filesystem::path CTempDir::Write(std::string_view relative, std::string_view content) const {
    const auto path = File(relative);
    // Makes all missing parents; folders that already exist are no error.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::string CTempDir::Read(std::string_view relative) const {
    std::ifstream in(File(relative), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace TestSupport
