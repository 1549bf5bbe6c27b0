// The engine's global objects, constructed before the entry point in one fixed order (the
// order of their definitions in GlobalObjects.cpp) and destroyed in reverse. Their constructors
// do no work that can fail: each starts empty, the start-up fills it and the shutdown releases
// what it holds, so that destruction only frees memory.
//
// Each object is declared in its owner's header; this header gathers them for the start-up and
// the definitions. Code outside Common/main includes the owners' headers.
#pragma once

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/VibrateNoise.h"
#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/EffectControl/TransManager.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/ScenarioControl/ReadTextFlags.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SoundControl/SoundStack.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/main/FrameTimer.h"
