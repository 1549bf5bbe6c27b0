// Parameter reading for tests: a loaded script with a parameter access over the test's own
// variable arrays, and readable descriptions of parameter levels.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Common/cdreader/ParamAccess3.h"
#include "tools/lib/TevaWriter.h"
#include "tools/lib/VarWriter.h"

namespace TestSupport {

// Globals "g0" to "g49" and locals "l0" to "l499" (ids from 0x8000).
std::vector<Tools::SVarInput> ParamTestVariables();

// A script loaded with its parameter access; globals hold 1000 + index, locals 2000 + index,
// split 0x8000.
class CParamScript {
public:
    explicit CParamScript(const Tools::STevaImage& image);

    CCdReader3Factor& Reader() { return m_reader; }
    CParamAccess3& Access() { return m_access; }
    CCdReader31& Cursor() { return m_access.GetCursor(); }
    std::array<DWORD, 50> globals{};
    std::array<DWORD, 500> locals{};

private:
    CCdReader3Factor m_reader;
    CParamAccess3 m_access;
};

// "type:payload" of each value, joined by " | ": integers and indexes in decimal, texts in
// quotes (cp932 bytes as they are), record and data values by their length.
std::string DescribeLevel(const SParamStackFactor* level);
std::vector<std::string> DescribeStack(const CParamStackList& stack);

}  // namespace TestSupport
