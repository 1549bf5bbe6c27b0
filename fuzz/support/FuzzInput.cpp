/*
 * Gives input bytes to code that expects files, and cuts raw input into pieces and values. Disk
 * files live in one folder per process, made on first use, and the data folder is a subfolder of
 * it that is also announced through a registry file. Memory files serve readers and writers that
 * only need a handle. Function statics hold what is set up once, so the order of first calls does
 * not matter. The reader and the splitter return views into the caller's bytes, which must outlive
 * them.
 */
#include "fuzz/support/FuzzInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Common/Initial/AppEnvironment.h"
#include "Lib/app/File.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinFile.h"

namespace FuzzSupport {
namespace {

class CFolder {
public:
    CFolder() {
        // Every execution rewrites its files: in memory when the machine has a shared-memory
        // folder, since a disk may wait for each truncation.
        std::error_code error;
        const std::filesystem::path memory = "/dev/shm";
        // The error_code form makes a missing folder answer false instead of throwing. A folder
        // that exists but cannot be written also falls back to the temp folder.
        const auto parent = std::filesystem::is_directory(memory, error) && access(memory.c_str(), W_OK) == 0
                                ? memory
                                : std::filesystem::temp_directory_path();
        // The process id keeps parallel runs apart: process 4321 gets "talvonex-fuzz-4321".
        const auto base = parent / ("talvonex-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(base);
        m_path = base.string() + "/";
    }
    ~CFolder() {
        std::error_code ignored;
        // Runs from a destructor at exit, where a throw would end the process, hence the
        // error_code form.
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Straight to the file: a stream's buffer is an allocation, and a sanitized one is filled, on
// every input.
bool WriteWhole(const std::string& path, std::string_view bytes) {
    // O_TRUNC matters when a name is used again: without it a shorter input would keep the tail of
    // the longer one before it.
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return false;
    size_t done = 0;
    // write may take fewer bytes than asked. If it takes 6 of 10, the next turn starts at offset 6
    // with 4 left. Empty input skips the loop and leaves an empty file, which counts as success.
    while (done < bytes.size()) {
        const ssize_t n = write(out, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // close stands first so that the descriptor is released even after a short write.
    return close(out) == 0 && done == bytes.size();
}

}  // namespace

void Quiet() {
    static const bool once = [] {
        Platform::SetMessageBoxHook(
            [](HWND, std::u16string_view, std::u16string_view, UINT) { return IDOK; });
        Platform::DiscardDebugOutput();
        return true;
    }();
    (void)once;
}

const std::string& InputFolder() {
    static const CFolder folder;
    return folder.Path();
}

std::u16string WriteInput(const std::string& name, std::string_view bytes) {
    const std::string path = InputFolder() + name;
    WriteWhole(path, bytes);
    return Platform::Utf8ToUtf16(path);
}

void OpenMemoryFile(std::string_view bytes, CRWFile* file) {
    const HANDLE memory = Platform::CreateMemoryFile(std::string(bytes));
    const HRESULT hr = file->DuplicateFrom(memory);
    // The file goes on working through its own handle, so this one is closed on success and
    // failure alike, before the check can trap.
    CloseHandle(memory);
    if (FAILED(hr)) __builtin_trap();
}

std::string WrittenBytes(const std::function<HRESULT(HANDLE)>& write) {
    CRWFile out;
    OpenMemoryFile({}, &out);
    if (FAILED(write(out.GetHandle()))) __builtin_trap();
    const std::string* bytes = Platform::MemoryFileBytes(out.GetHandle());
    if (!bytes) __builtin_trap();
    // Returned as a copy, since the bytes belong to the memory file that out holds and out ends
    // here.
    return *bytes;
}

const std::string& DataFolder() {
    static const std::string folder = [] {
        const std::filesystem::path dir = std::filesystem::path(InputFolder()) / "data";
        std::filesystem::create_directories(dir);
        const std::string path = dir.string() + "/";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // text is complete before ReadRegistrySettings reads it below.
        std::ofstream(dir / "registry.reg")
            << "[Software\\Vell\\Talvonex]\n\"Install\"=\"" << path << "\"\n\"Data\"=\"" << path
            << "\"\n\"Voice\"=\"" << path << "\"\n\"Patch\"=dword:00000000\n";
        setenv("TALVONEX_REGISTRY", (dir / "registry.reg").c_str(), 1);
        if (!ReadRegistrySettings()) __builtin_trap();
        return path;
    }();
    return folder;
}

void WriteData(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = DataFolder() + name;
    // A folder that could not be made shows up in WriteWhole, which then fails and traps.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (!WriteWhole(path.string(), bytes)) __builtin_trap();
}

void RemoveInput(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(InputFolder() + name, ignored);
}

std::vector<std::string_view> SplitInput(const uint8_t* data, size_t size, std::string_view separator) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pieces;
    // With separator "--", "ab--c--" gives "ab", "c" and an empty last piece: one piece more than
    // there are separators. The separator must not be empty, since find would match at 0 each time
    // and the loop would not end.
    for (size_t at = rest.find(separator); at != std::string_view::npos; at = rest.find(separator)) {
        pieces.push_back(rest.substr(0, at));
        rest.remove_prefix(at + separator.size());
    }
    pieces.push_back(rest);
    return pieces;
}

BYTE CInputReader::Byte() {
    const std::string_view b = Bytes(1);
    return b.empty() ? 0 : static_cast<BYTE>(b[0]);
}

DWORD CInputReader::U32() {
    const std::string_view b = Bytes(4);
    // Starting from 0 defines a value cut short by the input's end: with only 01 02 left, a
    // little-endian machine reads 0x0201.
    DWORD v = 0;
    if (!b.empty()) std::memcpy(&v, b.data(), b.size());
    return v;
}

ULONGLONG CInputReader::U64() {
    const std::string_view b = Bytes(8);
    ULONGLONG v = 0;
    if (!b.empty()) std::memcpy(&v, b.data(), b.size());
    return v;
}

std::string_view CInputReader::Bytes(size_t n) {
    // Without this limit m_size, being unsigned, would wrap and later reads would run past the
    // input.
    n = std::min(n, m_size);
    const std::string_view b(reinterpret_cast<const char*>(m_data), n);
    m_data += n;
    m_size -= n;
    return b;
}

std::string_view CInputReader::Rest() {
    return Bytes(m_size);
}

}  // namespace FuzzSupport
