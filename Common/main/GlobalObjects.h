// The engine's global objects, constructed before the entry point in one fixed order (the
// order of their definitions in GlobalObjects.cpp) and destroyed in reverse. Their constructors
// do no work that can fail: each starts empty, the start-up fills it and the shutdown releases
// what it holds, so that destruction only frees memory.
#pragma once

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Surface.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundStack.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Common/main/FrameTimer.h"
#include "Lib/app/MosaicAreaEs.h"
#include "Lib/app/ThreadWorker.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "Lib/dx/InputPlus.h"
#include "Lib/user/BitSwitchDynamic.h"
#include "Lib/user/LumaviAudio.h"
#include "Lib/user/PadVibration.h"

constexpr DWORD SAVE_THUMBNAIL_SURFACES = 3;
constexpr DWORD VIBRATE_NOISE_SIZE = 262144;

// The one device object.
extern CGraphics g_Graphics;
// The adapters and their modes: the boot settings fill it, the device start reads it.
extern CDeviceInfoList g_DeviceInfoList;
// The on-screen control guide.
extern CUserControlGuide g_UserControlGuide;
extern CLumaviAudioPlayer g_LumaviAudioPlayer;
// The pad devices: the device list, its pad slots, and the XInput controller with its key map.
extern CDI g_DI;
extern CJoyStick g_JoyStick[DI_MAX_PADS];
extern C360Controller g_360Controller;
extern C360KeyMap g_360KeyMap;
// The one input state of the program.
extern CInputPlus g_InputPlus;
extern CPadVibManager g_PadVibManager;
extern CPadVibration g_PadVibration;
// The windowless control manager that the task controller feeds every frame.
extern GsUIF::CControl g_UIControl;
extern SFpsCounter g_FpsCounter;
// The already-read text flags, and a second store of the same kind that nothing fills; both
// are kept in the global save.
extern CBitSwitchDynamic g_ReadTextFlags;
extern CBitSwitchDynamic g_ReadTextFlags2;
// The system-memory surfaces the save thumbnails are drawn into.
extern CSSurface SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACES];
extern CEsMosaicArea g_MosaicArea;
// The screen-object manager, the sound manager and its sound stack.
extern AdvObject::CManager g_AdvObjectManager;
extern AdvSound::CSndManager g_SndManager;
extern AdvSound::CSoundStack g_SoundStack;
// The names of the global and of the local scenario variables, and the global set.
extern CScenarioVariableNameList g_GlobalVariableNames;
extern CScenarioVariableNameList g_LocalVariableNames;
extern CScenarioVariable g_GlobalVariables;
// The automatic-save and the quick-save rotations.
extern CLocalSaveDeque g_AutoSaveDeque;
extern CLocalSaveDeque g_QuickSaveDeque;
// The one background job worker; other code reaches it through the job wrappers.
extern CThreadWorker g_ThreadWorker;
// Low bytes of the first 262,144 values of the run-time generator on the main thread, taken
// before anything seeds it: the same on every run. The vibrate effect reads it.
extern signed char VibrateNoiseTable[VIBRATE_NOISE_SIZE];

// The Direct3D object: made by the application's initialisation, released by the shutdown.
extern IDirect3D9* g_pDirect3D9;
