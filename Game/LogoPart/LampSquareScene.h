// The lamp square's 3D scene in the prologue: "lamp_square.vgs" of the data folder with its pack,
// drawn with its bloom over the backdrop and under the bust-ups and windows, while the camera
// circles the great lamp. The part that shows the prologue sets the camera each frame until the
// adventure's 3D object drives scenes. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/vgs/VGSQWScene.h"

// Over the background layer, under the bust-ups' layer.
constexpr DWORD LAMP_SQUARE_DRAW_PRIORITY = 0x03000000;
constexpr DWORD LAMP_SQUARE_ORBIT_MS = 40000;  // one turn of the camera

// The camera's eye and target at a time of the orbit: around the great lamp at a fixed height,
// looking at the lantern's foot.
void GetLampSquareCamera(DWORD ms, D3DXVECTOR3* eye, D3DXVECTOR3* target);

// The scene as the prologue shows it.
class CLampSquareScene {
public:
    // The scene and its textures at once, on the program's device, with the game's bloom
    // textures. A missing or broken file is logged and answered.
    HRESULT Load();
    // Advances the scene's scripts and the orbit by ms.
    HRESULT Move(DWORD ms);
    // Inside a Direct3D scene: the depth cleared, the camera applied, the scene drawn (its
    // background cleared, its bloom laid over).
    HRESULT Draw();

    CVGSQWScene scene;
    DWORD clock = 0;
};

class CTWork_LampSquareScene : public ITaskWork {
public:
    CLampSquareScene lampSquare;
};

// The scene's task under the parent, shown at once; E_FAIL (logged) when the scene can't be loaded.
HRESULT StartLampSquareScene(CTaskInfo** slot, CTaskInfo* parent);
