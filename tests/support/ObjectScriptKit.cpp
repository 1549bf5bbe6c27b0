/*
 * Runs object script commands against the global object manager, which is set up on the script
 * world's own task controller. A test writes its pictures, passes a source to Run and steps
 * frames, then finds the objects by type and local id.
 */
#include "tests/support/ObjectScriptKit.h"

#include <gtest/gtest.h>

#include "Common/AdvObject/ObjectScriptCommands.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskController.h"
#include "tests/support/VykKit.h"

namespace TestSupport {

std::vector<ScriptCommandHandler> ObjectScriptCommandTable() {
    // The table is a copy that starts with the other commands filled in, so adding the object
    // commands to it leaves the next caller's table unaffected.
    std::vector<ScriptCommandHandler> table = ScriptCommandTable();
    SetObjectScriptCommands(table.data(), static_cast<DWORD>(table.size()));
    return table;
}

CObjectScriptWorld::CObjectScriptWorld() {
    EXPECT_EQ(g_AdvObjectManager.Setup(800, 600, script.tasks.controller.get(), &g_Graphics, 10), S_OK);
    EXPECT_EQ(buffer.Create(&g_Graphics, 512, 2, 4), S_OK);
    EXPECT_TRUE(g_AdvObjectManager.SetImageBuffer(&buffer));
}

CObjectScriptWorld::~CObjectScriptWorld() {
    // The manager is global and outlives this world, so it must let go of the controller and the
    // buffer here, before either is gone.
    g_AdvObjectManager.Release();
    // The ended tasks go at the end of a frame.
    script.tasks.controller->Frame();
    buffer.Release();
}

void CObjectScriptWorld::Run(const std::string& source) {
    script.Load("main", source);
    EXPECT_EQ(script.Start("main", ObjectScriptCommandTable()), S_OK);
}

AdvObject::CObject* CObjectScriptWorld::Make(DWORD type, DWORD localId) {
    return g_AdvObjectManager.CreateObject(AdvObject::MakeObjectId(type, localId), 0, 0, nullptr);
}

AdvObject::CObject* CObjectScriptWorld::Find(DWORD type, DWORD localId) const {
    return g_AdvObjectManager.FindObject(AdvObject::MakeObjectId(type, localId));
}

void CObjectScriptWorld::WritePicture(const std::string& file, DWORD width, DWORD height) const {
    WriteVyk(script.folder.Dir(), file, CImageLoadWorld::Container({CImageLoadWorld::KnownPng(width, height)}));
}

}  // namespace TestSupport
