/*
 * Turns animation source text into the binary form and reads it back through the engine's own
 * reader, or builds objects directly in the shared pools and draws them. CEsoWorld makes the
 * textures and objects and shuts the eso state down at the end. Rect builds on Object, and Draw
 * updates the scene tree before it renders.
 */
#include "tests/support/EsoKit.h"

#include <gtest/gtest.h>

#include "Common/eso/EsoPlayer.h"
#include "Common/eso/EsoTexture.h"
#include "Platform/win/CodePage.h"
#include "tests/support/GfxDrawKit.h"
#include "Platform/win/WinFile.h"

namespace TestSupport {

Tools::Bytes EsoBytes(const std::string& source, const Tools::SEsoFaults& faults) {
    Tools::SEsoSource parsed;
    std::string error;
    // The expectation doesn't stop the test, so a source with errors is still built from whatever
    // was parsed.
    EXPECT_TRUE(Tools::ParseEsoSource(source, &parsed, &error)) << error;
    return Tools::BuildEsoFile(parsed, faults);
}

INT ReadEsoBytes(const CTempDir& dir, const Tools::Bytes& bytes, CEsoFileImage* image, const WCHAR* component) {
    const auto path = dir.Write("anim.eso", std::string(bytes.begin(), bytes.end()));
    const HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path.string()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CPartialFile window;
    const HRESULT opened = window.OpenWindow(file, static_cast<DWORD>(bytes.size()));
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, which must not be closed. A window that
    // can't be opened comes back as ESO_ERR_READ, so callers have one INT to check for opening and
    // parsing alike.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (FAILED(opened)) return ESO_ERR_READ;
    CEsoFileReader reader;
    return reader.ReadFrom(&window, image, component);
}

INT ReadEsoSource(const CTempDir& dir, const std::string& source, CEsoFileImage* image, const WCHAR* component,
                  const Tools::SEsoFaults& faults) {
    return ReadEsoBytes(dir, EsoBytes(source, faults), image, component);
}

void WriteEffectFile(const CEsoWorld& eso, const std::string& name, const std::string& source) {
    const Tools::Bytes bytes = EsoBytes(source);
    eso.world.dir.Write("ef/" + name, std::string(bytes.begin(), bytes.end()));
    SetEsoArchive(u"ef.arc", u"ef");
}

std::string EsoPart(float seconds, const std::string& commands) {
    // A length of 1.5 gives the line "size 1.500000 800 600". The commands follow on lines of
    // their own and must bring their own line breaks.
    return "version 1\npart p\nsize " + std::to_string(seconds) + " 800 600\n" + commands;
}

CEsoWorld::CEsoWorld(const std::string& dataFolder) : world(dataFolder) {
    EXPECT_EQ(EsoCreateTextures(), S_OK);
    EXPECT_EQ(EsoCreateObjects(), S_OK);
}

CEsoWorld::~CEsoWorld() {
    ShutdownEso();
}

CTest3DObject* CEsoWorld::Object(CTest3DObject* parent) {
    CTest3DObject* object = EsoGetObject(EsoNewObject());
    EXPECT_NE(object, nullptr);
    if (!object) return nullptr;
    if (!parent) parent = EsoGetSceneRoot();
    // The base link takes the parent's pool index besides its pointer; the draw link needs the
    // pointer alone.
    object->SetBaseObject(parent, EsoGetObjectIndex(parent), false);
    object->SetDrawParent(parent, false);
    object->m_Visible = true;
    return object;
}

CTest3DObject* CEsoWorld::Rect(CTest3DObject* parent, DWORD rgb, float left, float top, float right, float bottom) {
    CTest3DObject* object = Object(parent);
    if (!object) return nullptr;
    object->m_ScreenPlane = true;
    object->m_TextureMode = ESO_TEXMODE_COLOR;
    // The casts keep the low byte of each shift: 0x2040C0 gives red 0x20, green 0x40 and blue
    // 0xC0.
    object->SetColor(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb), 255);
    object->MakeColorRect(left, top, right, bottom);
    return object;
}

std::vector<DWORD> CEsoWorld::Draw() {
    // Updating first lets objects made or changed since the last call show in this frame.
    EsoUpdateTree(EsoGetSceneRoot());
    CTestFrame frame(world.gfx, 0);
    IDirect3DDevice9* device = world.gfx.Device();
    // Without lighting the colours arrive unshaded, without culling the winding of a rectangle
    // doesn't matter, and a depth test that always passes leaves drawing order to decide what
    // covers what.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    SEsoDrawContext context;
    context.device = device;
    // Identity matrices leave positions unchanged. The context and the device are given the same
    // pair, so both sources of the transforms agree.
    D3DXMatrixIdentity(&context.view);
    D3DXMatrixIdentity(&context.projection);
    device->SetTransform(D3DTS_VIEW, &context.view);
    device->SetTransform(D3DTS_PROJECTION, &context.projection);
    // Group 1 is drawn first, so group 0 comes later where the two overlap.
    EXPECT_EQ(EsoDrawTree(EsoGetSceneRoot(), 1, &context), S_OK);
    EXPECT_EQ(EsoDrawTree(EsoGetSceneRoot(), 0, &context), S_OK);
    return frame.End();
}

}  // namespace TestSupport
