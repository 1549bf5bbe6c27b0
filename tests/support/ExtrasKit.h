// A world for the extras' tests: the window world over the sample's gd.arc (the extras' pictures),
// a bg0000.vyk of solid pictures at chosen image ids, the system sounds when asked for, the
// global save's CG bits cleared, and the gallery as a task of its own with the common image.
#pragma once

#include <map>
#include <optional>

#include "Game/AppendixPart/AppendixPart.h"
#include "Game/AppendixPart/Cg/AppendixCg.h"
#include "Game/AppendixPart/Cg/AppendixCgViewer.h"
#include "tests/support/SoundKit.h"
#include "tests/support/WindowUiKit.h"

namespace TestSupport {

// The colour of the fixture picture at an image id: the id in the blue channel.
constexpr DWORD ExtrasPictureColour(DWORD id) {
    return 0x405000 | (id & 0xFF);
}

class CExtrasWorld {
public:
    // Interface animation off unless asked for; the sounds only when asked for.
    explicit CExtrasWorld(bool sounds = false, bool animation = false);
    ~CExtrasWorld();

    // bg0000.vyk with a picture at each id up to the last key, of the given size (ids not named:
    // 16 x 16), in ExtrasPictureColour.
    void WritePictures(const std::map<DWORD, std::pair<DWORD, DWORD>>& sizes);
    // The story showed these ids (and the gallery viewed those).
    void Open(std::initializer_list<DWORD> ids);
    void View(std::initializer_list<DWORD> ids);

    // The gallery over the common image, as a top-level task, framed until it is idle.
    bool StartGallery();
    // Decide or click on an item of the screen's root (message 9 as the control sends it).
    static void Activate(GsUIF::CItem* root, GsUIF::CItem* item, DWORD code = GsUIF::UIF_NOTIFY_DECIDE);
    // The gallery opens entry j of its page; framed until the viewer is in its input phase.
    bool OpenViewer(DWORD j);
    bool SystemSeOnly(DWORD se) const;
    void ClearSe() const;

    CWindowUiWorld world;
    std::optional<CSoundWorld> sound;
    bool sounds = false;
    CAppendixCommonRes res;
    CTaskInfo* gallery = nullptr;
    CTWork_AppendixCg* work = nullptr;
    CTWork_AppendixCgViewer* Viewer() const;
};

}  // namespace TestSupport
