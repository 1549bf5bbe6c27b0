// What the fuzz targets share: a quiet process, the input as files that the readers open, and
// the input taken apart into the pieces a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/win/WinTypes.h"

class CRWFile;

namespace FuzzSupport {

// Once per process: message boxes answer at once and debug output goes nowhere, so that the
// readers' reports of bad data cost nothing. Every target calls it first.
void Quiet();

// A folder of this process's own (in /dev/shm, else the temp folder), removed at exit; with the
// trailing '/'.
const std::string& InputFolder();
// Writes the bytes as a file of the input folder; answers its path as the program names paths.
std::u16string WriteInput(const std::string& name, std::string_view bytes);
// The bytes as a fresh file in memory at its first byte, as a reader gets a file read whole
// (no disk is touched); traps when it fails.
void OpenMemoryFile(std::string_view bytes, CRWFile* file);
// What the writer puts into a fresh file in memory; traps when it fails.
std::string WrittenBytes(const std::function<HRESULT(HANDLE)>& write);
// The same for an object that writes itself into a file.
template <class T>
requires requires(const T& object, HANDLE file) {
    object.Write(file);
}
std::string WrittenBytes(const T& object) {
    return WrittenBytes([&object](HANDLE file) { return object.Write(file); });
}
// The input folder's "data/" folder, made the program's install, data and voice folder through a
// registry file once per process; with the trailing '/'.
const std::string& DataFolder();
// Writes the bytes as the file of that name (which may hold folders) under the data folder, the
// folders made as needed; traps when it fails.
void WriteData(const std::string& name, std::string_view bytes);
// Removes a file of the input folder, so that a part an input does not have is missing.
void RemoveInput(const std::string& name);

// The input cut at every occurrence of the separator; an input without one is one piece.
std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, std::string_view separator);

// Values taken from the front of an input; past its end every value is 0 or empty.
class CInputReader {
public:
    CInputReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    BYTE Byte();
    DWORD U32();
    ULONGLONG U64();
    // Up to n bytes.
    std::string_view Bytes(size_t n);
    std::string_view Rest();
    bool Empty() const { return m_size == 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace FuzzSupport
