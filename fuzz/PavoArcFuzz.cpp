// The "PAVO" archive reader and the entry windows opened on it: the input is the archive, then
// its volumes "v1.vol" to "v3.vol" (as a kind-1 archive with base "v", one digit and extension
// "vol" names them), each part after a "#VOL#" separator.
#include <cstdint>
#include <string>

#include "Common/Utilitys/DataEntry.h"
#include "Lib/app/PavoArc.h"
#include "fuzz/support/FuzzInput.h"

namespace {

constexpr DWORD kMaxVolumes = 3;
constexpr DWORD kReadLimit = 0x10000;

// Reads what the window holds, up to a limit, the way a loader would.
void ReadWindow(CPartialFile& window) {
    LONGLONG size = 0;
    if (FAILED(window.GetSize(&size))) return;
    BYTE buffer[4096];
    for (LONGLONG done = 0; done < std::min<LONGLONG>(size, kReadLimit);) {
        const DWORD n = static_cast<DWORD>(std::min<LONGLONG>(size - done, sizeof buffer));
        if (FAILED(window.Read(buffer, n))) return;
        done += n;
    }
    window.SeekTo(0, FILE_BEGIN);
    window.SeekTo(-1, FILE_END);
    window.Read(buffer, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const auto parts = FuzzSupport::SplitInput(data, size, "#VOL#");
    const std::u16string archive = FuzzSupport::WriteInput("a.arc", parts[0]);
    for (DWORD v = 1; v <= kMaxVolumes; ++v) {
        const std::string name = "v" + std::to_string(v) + ".vol";
        if (v < parts.size()) {
            FuzzSupport::WriteInput(name, parts[v]);
        } else {
            FuzzSupport::RemoveInput(name);
        }
    }
    const std::u16string folder = archive.substr(0, archive.size() - 5);

    for (const WCHAR* name : {u"bg0001.vyk", u"Script\\main.bin", u"sys\\icon.png"}) {
        CPartialFile window;
        if (SUCCEEDED(OpenArchiveEntryWindow(folder.c_str(), name, u"a.arc", &window))) ReadWindow(window);
        PavoEntryExists(archive.c_str(), name);
    }
    for (DWORD number = 0; number < 4; ++number) {
        CPartialFile window;
        if (SUCCEEDED(OpenArchiveEntryWindowByNumber(folder.c_str(), u"a.arc", &window, number)))
            ReadWindow(window);
        WCHAR loose[LOOSE_PATH_CAPACITY];
        MakeLooseDataPathByNumber(loose, folder.c_str(), u"a.arc", LOOSE_PATH_CAPACITY, number);
    }
    HANDLE handle = nullptr;
    DWORD count = 0;
    SPavoEntryInfo info{};
    if (PavoOpenEntry(&handle, archive.c_str(), u"bg0001.vyk", &count, &info, true) == PAVO_OK)
        CloseHandle(handle);
    return 0;
}
