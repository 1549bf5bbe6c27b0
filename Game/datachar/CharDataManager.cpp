#include "Game/datachar/CharDataManager.h"

HRESULT LoadGameData() {
    return S_OK;
}

void ResetGameData() {}
