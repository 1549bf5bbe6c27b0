/*
 * Loads a script image and points a parameter access at variable arrays with known contents, so
 * that a test can tell which variable a parameter was read from. The describing functions turn the
 * resulting stack levels into text that can be compared in one expectation.
 */
#include "tests/support/ParamKit.h"

#include <gtest/gtest.h>

#include "tests/support/TevaKit.h"
#include "tests/support/VarDefsKit.h"

namespace TestSupport {

std::vector<Tools::SVarInput> ParamTestVariables() {
    return Join(VarRun("g", 50, false), VarRun("l", 500, true));
}

CParamScript::CParamScript(const Tools::STevaImage& image) {
    EXPECT_EQ(LoadScriptImage(image, &m_reader), S_OK);
    // The two ranges do not overlap, so a value names its source: 1007 is global 7 and 2007 is
    // local 7.
    for (DWORD i = 0; i < globals.size(); ++i)
        globals[i] = 1000 + i;
    for (DWORD i = 0; i < locals.size(); ++i)
        locals[i] = 2000 + i;
    m_access.SetReaders(&m_reader);
    m_access.SetVariables(globals.data(), static_cast<DWORD>(globals.size()), 0x8000, locals.data(),
                          static_cast<DWORD>(locals.size()));
}

std::string DescribeLevel(const SParamStackFactor* level) {
    std::string text;
    // A null level gives an empty text. Numbers are shown as signed, so 0xFFFFFFFF reads -1.
    for (DWORD i = 0; level && i < level->count; ++i) {
        const SParamValue* v = level->At(i);
        if (i) text += " | ";
        text += std::to_string(v->type) + ":";
        if (v->type == PARAM_TYPE_STRING)
            text += "\"" + std::string(v->Text(), v->length) + "\"";
        else if (v->type == PARAM_TYPE_RECORD || v->type == PARAM_TYPE_DATA)
            text += std::to_string(v->length) + " bytes";
        else
            text += std::to_string(static_cast<LONG>(v->number));
    }
    return text;
}

std::vector<std::string> DescribeStack(const CParamStackList& stack) {
    std::vector<std::string> levels;
    for (const SParamStackFactor* level : stack)
        levels.push_back(DescribeLevel(level));
    return levels;
}

}  // namespace TestSupport
