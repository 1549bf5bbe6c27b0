// A scenario script as the scenario player opens it: the entry "<name>.bin" of the script archive
// in the data folder (the input, after another entry, so that its window starts inside the
// archive), loaded whole into the command-data reader, with the MD5 digest of the entry kept for
// the saves. Whatever the reader makes of the bytes, a loaded entry's digest is the input's, and
// a second open under another case of its name is served from the cache. The command-data reader
// itself is the CdReader target's.
#include <cstdint>
#include <cstring>
#include <string>

#include "Common/ScenarioControl/ScenarioFile.h"
#include "Lib/app/MD5.h"
#include "fuzz/support/FuzzInput.h"
#include "tools/lib/PavoWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    const std::string archive = FuzzSupport::DataFolder() + "qav.arc";
    const std::vector<Tools::SPavoInput> entries = {
        {u"before.bin", {0x54, 0x56, 0x58}},
        {u"fuzz.bin", std::vector<BYTE>(data, data + size)},
    };
    if (!Tools::WritePavoArchive(archive, entries, {})) __builtin_trap();

    CScenarioFile files;
    SScenarioFileEntry* entry = nullptr;
    BYTE digest[MD5_DIGEST_SIZE] = {};
    if (FAILED(files.Open(u"fuzz", &entry, digest))) {
        if (entry || files.Find(u"fuzz")) __builtin_trap();  // a failed load is not cached
        return 0;
    }
    CMD5 md5;
    md5.Init();
    BYTE expected[MD5_DIGEST_SIZE] = {};
    if (!entry || (size && !md5.Update(data, static_cast<DWORD>(size))) || !md5.Final(expected) ||
        std::memcmp(digest, expected, MD5_DIGEST_SIZE) != 0 ||
        std::memcmp(entry->digest, expected, MD5_DIGEST_SIZE) != 0)
        __builtin_trap();
    SScenarioFileEntry* again = nullptr;
    if (FAILED(files.Open(u"FUZZ", &again)) || again != entry) __builtin_trap();
    return 0;
}
