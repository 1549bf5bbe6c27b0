// A fresh folder under the system's temp folder for one test, removed with everything in it
// when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace TestSupport {

class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder as the program names paths (UTF-16, no trailing separator).
    std::u16string U16() const;
    // path / relative; with content, the file is written (its folders made first).
    std::filesystem::path File(std::string_view relative) const;
    std::filesystem::path Write(std::string_view relative, std::string_view content) const;
    // The whole file, or empty when it cannot be read.
    std::string Read(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};

}  // namespace TestSupport
