// Object script command tests: a script world whose table adds the object commands to the
// engine's standard and arithmetic ones, over the program's screen-object manager set up on that
// world's task controller, with an image buffer, the headless device and the job worker. The data
// folder is the script world's, where tests write pictures beside the loose scripts.
#pragma once

#include <string>
#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/ScriptCommandKit.h"

namespace TestSupport {

// ScriptCommandTable with the object commands in their slots.
std::vector<ScriptCommandHandler> ObjectScriptCommandTable();

class CObjectScriptWorld {
public:
    CObjectScriptWorld();
    ~CObjectScriptWorld();
    CObjectScriptWorld(const CObjectScriptWorld&) = delete;
    CObjectScriptWorld& operator=(const CObjectScriptWorld&) = delete;

    // Compiles the source as "main" and starts it; the first Frame runs it.
    void Run(const std::string& source);
    bool Frame(DWORD gameDelta = 16) { return script.Frame(gameDelta); }
    // An object of the type and local id without a picture; null when the manager refuses.
    AdvObject::CObject* Make(DWORD type, DWORD localId);
    AdvObject::CObject* Find(DWORD type, DWORD localId) const;
    // A vyk container of one RGBA picture of the size in the data folder.
    void WritePicture(const std::string& file, DWORD width, DWORD height) const;
    bool Logged(const std::string& fragment) const { return script.Logged(fragment); }

    CImageLoadWorld images;
    CScriptCommandWorld script;
    AdvObject::CImageBuffer buffer;
};

}  // namespace TestSupport
