// External-character definitions of either form, read into a database of their own, then looked up
// as the font table and the text do.
#include <cstdint>

#include "Lib/user/compiler/EudcDatabase.h"
#include "fuzz/support/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x100000) return 0;
    CFuzzFile file(data, size);
    for (bool compiled : {false, true}) {
        file.Rewind();
        CEudcDatabase database;
        database.Parse(file.Handle(), static_cast<DWORD>(size), compiled);
        for (const SEudcFont& font : database.GetFonts()) {
            if (database.FindFont(font.kind, font.number) != &font) __builtin_trap();
        }
        for (const WCHAR* name : {u"※", u"〓", u"a", u""})
            database.FindPlaceholder(name);
    }
    return 0;
}
