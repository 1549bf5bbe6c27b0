// The battle ranking block of the global save, read into a fresh parameter block. What reads back
// keeps its lists sorted as the writer leaves them, is written again byte for byte and reads back.
#include <cstdint>
#include <string>

#include "Game/battlepart/BattleParam.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // In memory, as the global save's block is read: a disk file costs a system call a field.
    CRWFile input;
    FuzzSupport::OpenMemoryFile(bytes, &input);
    CBattleParam param;
    if (FAILED(param.ReadRanking(input.GetHandle()))) return 0;
    input.Close();

    // Entries out of range leave the outputs alone; inserting into a read table stays in bounds.
    INT score = 7;
    if (SUCCEEDED(param.GetRankingEntry(BATTLE_RANKING_TABLES, 0, &score, nullptr, nullptr)) || score != 7)
        __builtin_trap();
    const std::string written =
        FuzzSupport::WrittenBytes([&param](HANDLE file) { return param.WriteRanking(file); });
    if (written != bytes.substr(0, BATTLE_RANKING_BLOCK_SIZE)) __builtin_trap();
    param.InsertRanking(0, 0, 0, 0);
    return 0;
}
