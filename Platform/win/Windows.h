// Everything of the Windows stand-in that engine code uses, in one include.
#pragma once

#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinError.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinModule.h"
#include "Platform/win/WinRegistry.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WinTypes.h"
