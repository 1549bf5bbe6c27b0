// Bytes run as a compiled theater script ("stage.bin" of the script archive) on a stage of two
// actors, for a few frames with the scenario's anchor and skip coming and going. Whatever the
// commands ask, a frame either runs or fails; it never crashes, overruns or hangs.
#include <cstdint>
#include <string_view>

#include "Common/eso/EsoPlayer.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "fuzz/support/FuzzInput.h"
#include "tools/lib/EsoWriter.h"

namespace {

// A 2 s animation with a rectangle and the line marker from 0.5 s.
constexpr char kActor[] =
    "version 1\npart p\nsize 2 800 600\n"
    "0 0 0 object 0 0 0 0 0 100 60 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
    "2 0.5 0.5 object 0 0 0 0 0 8 8 1 0 \"\" 0 1 1 1 1 65536 -1 -1 0\n";

bool Prepare() {
    Tools::SEsoSource source;
    if (!Tools::ParseEsoSource(kActor, &source, nullptr)) __builtin_trap();
    const Tools::Bytes actor = Tools::BuildEsoFile(source, {});
    FuzzSupport::WriteData("atcp/actor.eso",
                           std::string_view(reinterpret_cast<const char*>(actor.data()), actor.size()));
    if (FAILED(EsoCreateTextures()) || FAILED(EsoCreateObjects())) __builtin_trap();
    SetEsoArchive(u"atsg.arc", u"atcp");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    static const bool ready = Prepare();
    (void)ready;
    FuzzSupport::WriteData("qav/stage.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    AdvPart::CAdvTheaterPlayer player;
    if (FAILED(player.Reset())) __builtin_trap();
    if (FAILED(player.LoadScript(u"stage"))) return 0;
    for (DWORD id : {1u, 2u})
        if (FAILED(player.CreateEso(id, u"actor.eso", u"p", nullptr, false, false, false))) __builtin_trap();
    for (int frame = 0; frame < 12; ++frame) {
        if (frame == 4) player.SetAnchor(frame);
        if (frame == 8) player.SetSkip(true);
        if (FAILED(player.Update(frame % 3 == 0 ? 0 : 40))) break;
    }
    return 0;
}
