#include "Game/GameMenu/MenuImages.h"

HRESULT InitGameMenuResources() {
    return S_OK;
}
