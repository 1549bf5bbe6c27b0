// Slot files without the game: local save data whose body is one mark (u32), so a test can tell
// which save a slot holds, with a thumbnail of its own; and thumbnails of one colour.
#pragma once

#include "Common/DirectGraphics/Surface.h"
#include "Common/SaveControl/SaveDataInterface.h"

namespace TestSupport {

// A thumbnail surface made and filled with one opaque colour (0xRRGGBB).
HRESULT SolidThumbnail(CSSurface* surface, DWORD rgb);

class CMarkSaveData : public ILocalSaveData, public ILocalSavePrivateDataSet {
public:
    ~CMarkSaveData() override = default;
    // The thumbnail made (100 x 75, blank).
    HRESULT Init() override;
    void Release() override { m_Thumbnail.Release(); }
    ILocalSavePrivateDataSet* GetPrivateDataSet() override { return this; }
    const ILocalSavePrivateDataSet* GetPrivateDataSet() const override { return this; }
    ILocalSaveHistory* GetHistory() override { return nullptr; }
    const ILocalSaveHistory* GetHistory() const override { return nullptr; }
    HRESULT StoreHeader(const SLocalSaveHeader* header) override { return header ? S_OK : E_INVALIDARG; }
    // Counts the entries asked for; refuses them while refuseHistory is set.
    HRESULT AddHistory() override;
    HRESULT Reset() override { return S_OK; }
    HRESULT CopyFrom(ILocalSaveData*) override { return E_NOTIMPL; }
    HRESULT CopyFrom(ILocalSavePrivateDataSet*) override { return E_NOTIMPL; }
    HRESULT Read(IRFile* file) override;
    HRESULT Write(IRWFile* file) override;
    HRESULT OnInstall() override { return S_OK; }
    HRESULT ResetToScenarioStart() override { return S_OK; }
    HRESULT SetRecoveryPoint1() override { return S_OK; }
    HRESULT SetRecoveryPoint2() override { return S_OK; }
    HRESULT SetRecoveryPoint3() override { return S_OK; }
    HRESULT SetThumbnail(CSSurface* surface) override;
    CSSurface* GetThumbnail() override { return &m_Thumbnail; }

    DWORD mark = 0;
    DWORD historyAdds = 0;
    bool refuseHistory = false;

private:
    CSSurface m_Thumbnail;
};

}  // namespace TestSupport
