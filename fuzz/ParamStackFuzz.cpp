// Saved parameter stacks: read a block; what reads back resolves its references against the
// variables, copies, and writes a block that reads back the same.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Common/cdreader/ParamAccess3.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "fuzz/support/FuzzInput.h"

namespace {

std::u16string InputPath(const char* name) {
    return Platform::Utf8ToUtf16(FuzzSupport::InputFolder() + name);
}

// Writing empties whatever an earlier input left in the file, while reading requires that the file
// already exists.
HANDLE Open(const std::u16string& path, bool write) {
    return CreateFileW(path.c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ,
                       nullptr, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Types and payloads of every value, texts included.
std::string Describe(const CParamStackList& list) {
    // Each level adds a bar, then type, colon, payload and comma for every value: numbers 5 and 7
    // of type T give "|T:5,T:7,". An empty level still adds its bar, so a lost level shows up in a
    // comparison.
    std::string text;
    for (const SParamStackFactor* level : list) {
        text += "|";
        for (DWORD i = 0; i < level->count; ++i) {
            const SParamValue* v = level->At(i);
            // The text is taken by its stored length, so zero bytes inside it are compared too.
            text += std::to_string(v->type) + ":" +
                    (v->type == PARAM_TYPE_STRING ? std::string(v->Text(), v->length)
                                                  : std::to_string(v->number)) +
                    ",";
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::u16string output = InputPath("out.bin");
    const std::u16string input =
        FuzzSupport::WriteInput("in.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    CParamAccess3 access;
    std::array<DWORD, 50> globals{};
    std::array<DWORD, 500> locals{};
    // The counts passed here must match the array sizes above. Both arrays start zeroed for every
    // input.
    access.SetVariables(globals.data(), 50, 0x8000, locals.data(), 500);

    HANDLE file = Open(input, false);
    const HRESULT hr = CParamAccess3::Read(file, &access.GetParamStack());
    CloseHandle(file);
    if (FAILED(hr)) {
        if (!access.GetParamStack().empty()) std::abort();  // a refused block adds nothing
        return 0;
    }

    CParamStackList& stack = access.GetParamStack();
    // Counts levels from 0 in list order, giving ResolveRef the position of the level that holds
    // the value.
    DWORD depth = 0;
    for (SParamStackFactor* level : stack) {
        for (DWORD i = 0; i < level->count; ++i) {
            access.ResolveRef(depth, level->At(i));
            access.GetInt(i, level);
        }
        ++depth;
    }

    CParamStackList copy;
    // The copy is made after the references were resolved, so it and the block read back below are
    // both compared with the resolved stack.
    if (FAILED(CopyParamStackList(&copy, &stack)) || Describe(copy) != Describe(stack)) std::abort();
    file = Open(output, true);
    const HRESULT written = CParamAccess3::Write(file, &copy);
    // Closed before the file is opened again for reading, since neither open shares write access.
    CloseHandle(file);
    // A refused write is accepted; only a block that was written must read back the same.
    if (SUCCEEDED(written)) {
        CParamStackList again;
        file = Open(output, false);
        if (FAILED(CParamAccess3::Read(file, &again)) || Describe(again) != Describe(stack)) std::abort();
        CloseHandle(file);
        ClearParamStackList(&again);
    }
    ClearParamStackList(&copy);
    return 0;
}
