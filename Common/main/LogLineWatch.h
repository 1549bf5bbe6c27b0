// What the main loop's test hooks wait for: a log line containing a text. Every watch shares the
// log's one output hook, installed with the first watch and kept for the run. Watches are made
// and asked on the main thread; the log writes from any thread.
#pragma once

#include <string>

#include "Platform/win/WinTypes.h"

class CLogLineWatch {
public:
    CLogLineWatch() = default;
    ~CLogLineWatch();
    CLogLineWatch(const CLogLineWatch&) = delete;
    CLogLineWatch& operator=(const CLogLineWatch&) = delete;

    // Waits for the text from now on (a line seen before does not count); empty stops watching.
    void Watch(const std::u16string& text);
    const std::u16string& Text() const { return m_text; }
    // A line containing the text was logged since Watch.
    bool Seen() const;

private:
    std::u16string m_text;
    bool m_seen = false;
    static int Hook(DWORD level, const WCHAR* line);
};
