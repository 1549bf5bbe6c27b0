// The program's title: the main window's caption and the caption of the program's message boxes.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr const WCHAR* APP_TITLE = u"Orvia";
