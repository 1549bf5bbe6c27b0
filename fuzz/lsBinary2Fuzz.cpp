// Data tables of records with number fields and text fields of roomy and tight capacities.
#include <cstdint>

#include "Lib/app/lsBinary2.h"
#include "fuzz/support/FuzzFile.h"

namespace {

struct SRecord {
    WORD id;
    WCHAR name[16];
    DWORD value;
    WCHAR shortText[3];
    BYTE flag;
};

class CLoader : public TLsBinary2<SRecord> {
    HRESULT ReadRecord(HANDLE file, LsReadField field, LsReadText text, SRecord* r) override {
        HRESULT hr = (this->*field)(file, &r->id, sizeof r->id);
        if (SUCCEEDED(hr)) hr = (this->*text)(file, r->name, sizeof r->name);
        if (SUCCEEDED(hr)) hr = (this->*field)(file, &r->value, sizeof r->value);
        if (SUCCEEDED(hr)) hr = (this->*text)(file, r->shortText, sizeof r->shortText);
        if (SUCCEEDED(hr)) hr = (this->*field)(file, &r->flag, sizeof r->flag);
        return hr;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    CFuzzFile file(data, size);
    CLoader loader;
    if (SUCCEEDED(loader.Load(file.Handle()))) {
        // Loaded texts end within their fields.
        for (DWORD i = 0; i < loader.GetCount(); ++i) {
            const SRecord* r = loader.GetRecord(i);
            if (r->name[15] != 0 || r->shortText[2] != 0) __builtin_trap();
        }
    }
    // The same bytes as a save block: a field, a text and the CRC after them.
    file.Rewind();
    CLsBinary2 block;
    DWORD value = 0;
    WCHAR text[5] = {};
    block.StartCrc();
    if (SUCCEEDED(block.ReadBlock(file.Handle(), &value, sizeof value)) &&
        SUCCEEDED(block.ReadString(file.Handle(), text, sizeof text)))
        block.CheckCrc(file.Handle());
    return 0;
}
