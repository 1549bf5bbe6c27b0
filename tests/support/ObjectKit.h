// A world for the screen-object tests: the program's device made headless with a fresh data
// folder and the job worker (CImageLoadWorld), a task controller, an image buffer of 512-pixel
// cells and a manager set up on them with the buffer attached. Frames run the move and draw
// passes into the real back buffer, which they read back.
#pragma once

#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/TaskKit.h"

namespace TestSupport {

class CObjectWorld {
public:
    explicit CObjectWorld(DWORD pages = 4);
    ~CObjectWorld();
    CObjectWorld(const CObjectWorld&) = delete;
    CObjectWorld& operator=(const CObjectWorld&) = delete;

    // One frame of the controller drawn over the clear colour; the back buffer, 800 a row.
    // ok says what the controller answered.
    std::vector<DWORD> Frame(COLORREF clear = 0, DWORD delta = 16, bool* ok = nullptr);
    // Frames, waiting for the job worker between them, until every object has built its picture
    // (at most 10); false when one has not.
    bool Settle();
    // Objects with their picture made: a bank-6 surface of the size, or a picture by image id.
    AdvObject::CObject* Blank(DWORD id, INT width, INT height, DWORD flags = 0, DWORD priority = 0);
    AdvObject::CObject* Picture(DWORD id, INT imageId, DWORD flags = 0, DWORD priority = 0);
    bool Logged(const std::string& fragment) const { return tasks.Logged(fragment); }

    CImageLoadWorld images;
    CTaskWorld tasks;
    AdvObject::CImageBuffer buffer;
    AdvObject::CManager manager;
};

// The pixel at (x, y) of a frame read back.
// A module's parameters as a snapshot holds them.
std::vector<BYTE> SavedParams(AdvObject::CModule* module);
// Reads a module's parameters from the first `size` bytes; `walked` (optional) gets the bytes read.
HRESULT LoadParams(AdvObject::CModule* module, const std::vector<BYTE>& bytes, DWORD size, DWORD* walked = nullptr);

inline DWORD At(const std::vector<DWORD>& screen, int x, int y) {
    return screen.at(static_cast<size_t>(y) * 800 + static_cast<size_t>(x));
}

}  // namespace TestSupport
