// The game's save objects as the engine's save system sees them. The engine knows nothing of
// what a game keeps; it reaches the game's part of the global save and the running game's state
// through these interfaces.
#pragma once

#include "Lib/app/File.h"

class CSSurface;
struct SLocalSaveHeader;

class IGlobalSaveData {
public:
    virtual ~IGlobalSaveData() = default;
    // Prepares what the game's data needs (its tables) before an existing global save loads.
    virtual HRESULT Init() = 0;
    virtual void Release() = 0;
    virtual HRESULT LoadGameData() = 0;
    // The game's blocks at the file's position, after the engine's part of the global save.
    virtual HRESULT Read(IRFile* file) = 0;
    virtual HRESULT Write(IRWFile* file) = 0;
    // The state of a new player.
    virtual HRESULT Reset() = 0;
};

// A thumbnail and four blocks of the game's state: the current one and three recovery points.
class ILocalSavePrivateDataSet {
public:
    virtual ~ILocalSavePrivateDataSet() = default;
    virtual void Release() = 0;
    virtual HRESULT Init() = 0;
    // 0x80040204 for a set of another class.
    virtual HRESULT CopyFrom(ILocalSavePrivateDataSet* other) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Read(IRFile* file) = 0;
    virtual HRESULT Write(IRWFile* file) = 0;
    // Copies the surface's pixels into the set's thumbnail; E_INVALIDARG for null.
    virtual HRESULT SetThumbnail(CSSurface* surface) = 0;
    virtual CSSurface* GetThumbnail() = 0;
};

// Earlier states of the game kept beside the current one.
class ILocalSaveHistory {
public:
    virtual ~ILocalSaveHistory() = default;
    virtual HRESULT Init() = 0;
    virtual void Release() = 0;
    virtual void Reset() = 0;
    virtual HRESULT CopyFrom(ILocalSaveHistory* other) = 0;
    virtual HRESULT Read(IRFile* file) = 0;
    virtual HRESULT Write(IRWFile* file) = 0;
    virtual void TrimToLimit() = 0;
    virtual HRESULT Add(ILocalSavePrivateDataSet* set) = 0;
    virtual HRESULT RestoreEntry(ILocalSavePrivateDataSet* set, DWORD n) = 0;
    virtual void Clear() = 0;
    virtual DWORD GetCount() const = 0;
    virtual DWORD GetCurrentIndex() const = 0;
    virtual ILocalSavePrivateDataSet* GetEntry(DWORD n) = 0;
};

// The game's whole state of a running game, which a slot file stores as its body.
class ILocalSaveData {
public:
    virtual ~ILocalSaveData() = default;
    virtual HRESULT Init() = 0;
    virtual void Release() = 0;
    virtual ILocalSavePrivateDataSet* GetPrivateDataSet() = 0;
    virtual const ILocalSavePrivateDataSet* GetPrivateDataSet() const = 0;
    virtual ILocalSaveHistory* GetHistory() = 0;
    virtual const ILocalSaveHistory* GetHistory() const = 0;
    // The slot header's play time, scene kind, value, flags and bytes into the current block;
    // E_INVALIDARG for null.
    virtual HRESULT StoreHeader(const SLocalSaveHeader* header) = 0;
    virtual HRESULT AddHistory() = 0;
    virtual HRESULT Reset() = 0;
    // 0x80040204 for save data of another class.
    virtual HRESULT CopyFrom(ILocalSaveData* other) = 0;
    virtual HRESULT Read(IRFile* file) = 0;
    virtual HRESULT Write(IRWFile* file) = 0;
    // The data became the installed one.
    virtual HRESULT OnInstall() = 0;
    // The current block restarts at the script "main2", keeping variables and characters.
    virtual HRESULT ResetToScenarioStart() = 0;
    virtual HRESULT SetRecoveryPoint1() = 0;
    virtual HRESULT SetRecoveryPoint2() = 0;
    virtual HRESULT SetRecoveryPoint3() = 0;
};
