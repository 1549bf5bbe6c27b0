// Skin files in either form read into a skin database; every skin read is copied, its layers
// copied into a window info, and its wait icons read back.
#include <cstdint>

#include "Common/WindowControl/SkinDatabase.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x100000) return 0;
    FuzzSupport::Quiet();
    const std::u16string path =
        FuzzSupport::WriteInput("skin.dtax", std::string_view(reinterpret_cast<const char*>(data), size));
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, false, false))) return 0;
    for (bool compiled : {false, true}) {
        file.SeekTo(0, FILE_BEGIN);
        AdvWindow::CSkinDatabase db;
        db.Load(file.GetHandle(), static_cast<DWORD>(size), compiled);
        for (DWORD i = 0; i < db.GetSkinCount(); ++i) {
            AdvWindow::CSkinInfo copy;
            if (FAILED(copy.CopyFrom(db.GetSkin(i)))) __builtin_trap();
            if (copy.m_NamePart.info != &copy.m_NameWindow) __builtin_trap();
            for (DWORD kind = 0; kind < AdvWindow::WAIT_ICON_KINDS; ++kind) {
                AdvWindow::SWaitIconInfo icon{};
                if (FAILED(copy.GetWaitIcon(kind & 1, kind, &icon))) __builtin_trap();
            }
            if (db.FindImageSet(copy.GetImageSetName()) < 0 && copy.GetImageSetName()[0]) __builtin_trap();
        }
    }
    return 0;
}
