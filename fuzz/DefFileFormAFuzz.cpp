// Definition files of either form against nested keyword tables of every signature character.
#include <cstdint>

#include "Lib/user/DefFileFormA.h"
#include "fuzz/support/FuzzFile.h"

namespace {

// Touches every argument as a handler would; "stop" answers a failure.
HRESULT Use(const SDefArgs& args, DWORD, void*) {
    DWORD sum = 0;
    for (DWORD i = 0; i < args.Count(); ++i) {
        const WCHAR* text = args.At(i);
        // A number is parsed and then also walked as text up to its terminator, so each argument
        // has to be a readable, terminated string.
        if (args.TypeAt(i) == DEF_ARG_NUMBER) sum += ParseDefNumber(text);
        while (*text)
            sum += *text++;
    }
    // Only "stop" as first argument fails. Otherwise the low bit of the sum picks between two
    // success codes, S_OK for a sum of 8 and S_FALSE for 7, so the parser meets both.
    return args.Count() > 0 && args.At(0) == std::u16string_view(u"stop") ? E_FAIL
                                                                          : static_cast<HRESULT>(sum & 1);
}

int Quiet(const SSrcLoc*, const WCHAR*, void*) {
    return 0;
}

extern const SDefKeyword kInner[];
// The tables are passed without a count, so each closes with a row of nulls.
const SDefKeyword kLeaf[] = {
    {u"item", u"n", Use, nullptr},
    {u"name", u"s", Use, nullptr},
    {DEF_END_BLOCK, u"", Use, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
// "Block" names this same table as its inner one, so the input decides how deep the blocks nest.
const SDefKeyword kInner[] = {
    {u"item", u"n", Use, nullptr},       {u"Position", u"inin", Use, nullptr},
    {u"Option", u"*", Use, nullptr},     {u"Sub", u"", Use, kLeaf},
    {u"Block", u"s", Use, kInner},       {u"stop", u"", Use, nullptr},
    {DEF_END_BLOCK, u"*", Use, nullptr}, {nullptr, nullptr, nullptr, nullptr},
};
const SDefKeyword kRoot[] = {
    {u"char", u"snn", Use, nullptr},      {u"any", u"?*", Use, nullptr}, {u"odd", u"nz", Use, nullptr},
    {u"Skin", u"s", Use, kInner},         {u"Leaf", u"", Use, nullptr},  {DEF_END_BLOCK, u"", Use, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x100000) return 0;
    CFuzzFile file(data, size);
    for (bool compiled : {false, true}) {
        // Both passes share one file, and the first leaves its read position moved.
        file.Rewind();
        ReadDefinitionFile(file.Handle(), static_cast<DWORD>(size), compiled, kRoot, Quiet, nullptr);
    }
    return 0;
}
