#include "Common/main/GlobalObjects.h"

#include <cstdlib>

#include "Lib/user/Mixer.h"
#include "Platform/win/Random.h"

// Definition order is construction order. The dirty areas' shared work list needs no exit
// clean-up: it is never destroyed and gives its pool back with its last user.

namespace {

void InrResetMixerAtExit() {
    g_MixerHandy.Reset();
}

[[maybe_unused]] const int g_mixerResetRegistered = std::atexit(InrResetMixerAtExit);

}  // namespace

// The external-character keyword tables, end rows included, are constant data of their owner
// (Lib/user/compiler/EudcDatabase.cpp), complete before any object here is constructed.

CGraphics g_Graphics;
CDeviceInfoList g_DeviceInfoList;
CUserControlGuide g_UserControlGuide;
AdvWindow::CSkinDatabase AdvWindow::g_SkinDatabase;
CLumaviAudioPlayer g_LumaviAudioPlayer;
CDI g_DI;
CJoyStick g_JoyStick[DI_MAX_PADS];
C360Controller g_360Controller;
C360KeyMap g_360KeyMap;
CInputPlus g_InputPlus;
CPadVibManager g_PadVibManager;
CPadVibration g_PadVibration;
GsUIF::CControl g_UIControl;
SFpsCounter g_FpsCounter;
CBitSwitchDynamic g_ReadTextFlags;
CBitSwitchDynamic g_ReadTextFlags2;
CSSurface g_SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACES];
CEsMosaicArea g_MosaicArea;
AdvObject::CManager g_AdvObjectManager;
AdvSound::CSndManager g_SndManager;
AdvSound::CSoundStack g_SoundStack;
CScenarioVariableNameList g_GlobalVariableNames;
CScenarioVariableNameList g_LocalVariableNames;
CScenarioVariable g_GlobalVariables;
CLocalSaveDeque g_AutoSaveDeque;
CLocalSaveDeque g_QuickSaveDeque;
CThreadWorker g_ThreadWorker;
CTransManager g_TransManager;

signed char g_VibrateNoiseTable[VIBRATE_NOISE_SIZE];

namespace {

bool InrFillVibrateNoise() {
    for (signed char& value : g_VibrateNoiseTable)
        value = static_cast<signed char>(Platform::rand() & 0xFF);
    return true;
}

[[maybe_unused]] const bool g_vibrateNoiseFilled = InrFillVibrateNoise();

}  // namespace

// The phase tables of the system-task works (the quit confirmation's, the common system
// functions' and the wait screen's) follow here with those works.

IDirect3D9* g_pDirect3D9 = nullptr;
