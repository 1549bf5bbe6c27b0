// Eso animation files: the bytes read as a file of either version, selecting the sample's part
// name with name substitution on, then every part's commands walked as the player walks them.
#include <cstdint>

#include "Common/eso/EsoFile.h"
#include "fuzz/support/FuzzFile.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    CFuzzFile file(data, size);
    CPartialFile window;
    if (FAILED(window.OpenWindow(file.Handle(), static_cast<DWORD>(size)))) return 0;
    CEsoFileImage image;
    image.SetSubstitution(u"flame spark", u"ember glint");
    CEsoFileReader reader;
    if (reader.ReadFrom(&window, &image, u"flame") != ESO_OK) return 0;
    // What a player relies on: every held command lies in its array, composite indexes name a part.
    volatile DWORD sum = 0;
    for (const SEsoPart& part : image.m_Parts) {
        if (part.commandCount > part.commands.size()) __builtin_trap();
        for (DWORD c = 0; c < part.commandCount; ++c) {
            const SEsoCommand& command = part.commands[c];
            sum = sum + command.id + static_cast<DWORD>(command.layer);
            if (command.id == ESO_CMD_OBJECT_SET && command.body.i[ESO_OBJ_KIND] == ESO_OBJ_KIND_COMPOSITE) {
                const INT index = command.body.i[ESO_OBJ_COMP_PART];
                if (index < -1 || index >= static_cast<INT>(image.m_Parts.size())) __builtin_trap();
            }
        }
    }
    return 0;
}
