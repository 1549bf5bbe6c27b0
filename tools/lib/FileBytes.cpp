/*
 * Loads and saves whole files in binary mode, so line ends and zero bytes pass unchanged, with one
 * template behind both the byte and the text reader.
 */
#include "tools/lib/FileBytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Tools {

namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

template <class Container>
bool ReadWhole(const std::string& path, Container* out, std::string* error) {
    // A folder opens as a stream and throws at its first read.
    std::error_code ec;
    // With the error_code overload a missing path does not throw; it counts as no folder and fails
    // at the open below.
    if (std::filesystem::is_directory(path, ec)) return Fail(error, "cannot read " + path + ": it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot open " + path);
    try {
        // assign replaces whatever the container held before.
        out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure& e) {
        return Fail(error, "cannot read " + path + ": " + e.what());
    }
    return true;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<BYTE>* data, std::string* error) {
    return ReadWhole(path, data, error);
}

bool ReadFileText(const std::string& path, std::string* text, std::string* error) {
    return ReadWhole(path, text, error);
}

bool WriteFileBytes(const std::string& path, const std::vector<BYTE>& data, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // One check covers open, write and flush, since a stream that failed earlier stays failed.
    // Flushing here matters because the destructor could not report an error.
    if (!out.flush()) return Fail(error, "cannot write " + path);
    return true;
}

}  // namespace Tools
