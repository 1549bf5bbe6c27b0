// A scene as the game uses it: the file opened loose or as an archive entry, its textures from
// the companion pack named by the scene file's base name with ".vyk" (an entry of the same
// archive, or a file of the data folder), loaded at once or as jobs polled each frame.
//
// empty -> Load -> (IsTextureLoadDone true) -> CreateTextures -> ready; ReleaseTextures or
// RequestTextureRelease keep the system copies and CreateTextures restores; Unload -> empty.
#pragma once

#include <string>

#include "Common/vgs/VGScene.h"
#include "Common/vgs/VGSTextureSet.h"

class CVGSQWScene : public CVGScene {
public:
    CVGSQWScene() = default;
    ~CVGSQWScene() override;

    // archiveName null or empty: a loose file named as given. The device is the graphics
    // layer's; mip filtering follows the boot settings.
    HRESULT Load(const WCHAR* archiveName, const WCHAR* fileName, bool hardwareVertexProcessing, bool synchronous);
    HRESULT Open(const WCHAR* fileName, bool synchronous);
    // Parses `size` bytes from where the handle stands, then makes and loads the texture set.
    HRESULT LoadFromFile(HANDLE file, LONGLONG size, bool synchronous);
    bool IsTextureLoadDone(HRESULT* result);
    // The video textures of the set (null: the scene's own), then the materials bound to them.
    HRESULT CreateTextures(CVGSTextureSet* set = nullptr);
    HRESULT ReleaseTextures();
    HRESULT RequestTextureRelease();
    void Unload();

    CVGSTextureSet* GetTextureSet() { return &m_TextureSet; }
    const std::u16string& GetArchiveName() const { return m_ArchiveName; }
    const std::u16string& GetFileName() const { return m_FileName; }

private:
    std::u16string m_ArchiveName;
    std::u16string m_FileName;
    CVGSTextureSet m_TextureSet;
};

// The pack of a scene file: its base name (no folder, no extension) and ".vyk".
std::u16string VGSPackName(const WCHAR* sceneFileName);
