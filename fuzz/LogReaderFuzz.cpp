// The reader of the binary log file "Talvonex.log" that the logread tool and the tests use.
#include <cstdint>
#include <vector>

#include "fuzz/support/FuzzInput.h"
#include "tools/lib/LogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::vector<BYTE> bytes(data, data + size);
    Tools::SLogFile log;
    Tools::ParseLog(bytes, log);
    size_t texts = 0;
    for (const Tools::SLogRecord& r : log.records)
        texts += r.Text().size();
    // Records and the unread tail never claim more than the file holds.
    if (log.unreadBytes > bytes.size() || texts > bytes.size()) __builtin_trap();
    return 0;
}
