// The game's save objects as the engine's save system sees them. The engine knows nothing of
// what a game keeps; it reaches the game's part of the global save through this interface.
#pragma once

#include "Lib/app/File.h"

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

// The game's whole state of a running game, which a slot file stores as its body.
class ILocalSaveData {
public:
    virtual ~ILocalSaveData() = default;
    virtual HRESULT Init() = 0;
    virtual void Release() = 0;
};
