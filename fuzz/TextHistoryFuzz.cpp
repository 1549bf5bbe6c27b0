// Text histories ("TREC" with its "TLIN" lines) as a saved game keeps them: whatever reads is
// written again and must read back to the same bytes; a copy of it must hold the same lines.
#include <cstdint>
#include <string>

#include "Common/BackLogControl/TextHistory.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"

namespace {

void Prepare(CTextRecord& history) {
    history.SetCapacity(TEXT_HISTORY_CAPACITY);
    history.SetMaxLineBytes(TEXT_HISTORY_LINE_BYTES);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CRWFile input;
    if (FAILED(input.Open(FuzzSupport::WriteInput("history.bin", bytes).c_str(), true, false, false)))
        return 0;
    CTextRecord history;
    Prepare(history);
    if (FAILED(history.Read(input.GetHandle()))) return 0;
    const std::string written = FuzzSupport::WrittenBytes(history);

    CRWFile again;
    if (FAILED(again.Open(FuzzSupport::WriteInput("again2.bin", written).c_str(), true, false, false)))
        __builtin_trap();
    CTextRecord back;
    Prepare(back);
    if (FAILED(back.Read(again.GetHandle()))) __builtin_trap();
    if (FuzzSupport::WrittenBytes(back) != written) __builtin_trap();
    CTextRecord copy;
    Prepare(copy);
    if (FAILED(copy.CopyFrom(&back)) || copy.GetLineCount() != back.GetLineCount()) __builtin_trap();
    for (size_t i = 0; i < copy.GetLineCount(); ++i) {
        const CTextLine* a = copy.GetLine(i);
        const CTextLine* b = back.GetLine(i);
        if (a->GetTextLength() != b->GetTextLength() || a->GetKind() != b->GetKind() ||
            a->GetRuby().GetCount() != b->GetRuby().GetCount())
            __builtin_trap();
    }
    return 0;
}
