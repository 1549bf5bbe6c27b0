// Collects the log's hook lines while it lives (one capture at a time).
#pragma once

#include <string>
#include <vector>

#include "Lib/app/Log.h"

class CLogCapture {
public:
    struct SLine {
        DWORD level;
        std::u16string text;
    };

    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    const std::vector<SLine>& Lines() const;
    // Lines whose text contains the fragment.
    size_t Count(std::u16string_view fragment) const;
    bool Has(std::u16string_view fragment) const { return Count(fragment) > 0; }
    void Clear();
};
