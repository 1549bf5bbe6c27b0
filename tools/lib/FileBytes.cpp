#include "tools/lib/FileBytes.h"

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
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot open " + path);
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    if (!out.flush()) return Fail(error, "cannot write " + path);
    return true;
}

}  // namespace Tools
