// The action bits of the input masks: what a screen asks for (decide, cancel, a direction), not
// which key gave it. The input state (InputPlus.h) folds keys into them and the control library
// reads them; both take them from here.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr ULONGLONG INPUT_LEFT_CLICK = 0x1;
constexpr ULONGLONG INPUT_RIGHT_CLICK = 0x2;
constexpr ULONGLONG INPUT_MIDDLE_CLICK = 0x4;
constexpr ULONGLONG INPUT_CLICKS = INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK | INPUT_MIDDLE_CLICK;
constexpr ULONGLONG INPUT_UP = 0x8;
constexpr ULONGLONG INPUT_DOWN = 0x10;
constexpr ULONGLONG INPUT_LEFT = 0x20;
constexpr ULONGLONG INPUT_RIGHT = 0x40;
constexpr ULONGLONG INPUT_DECIDE = 0x80;
constexpr ULONGLONG INPUT_CANCEL = 0x100;
constexpr ULONGLONG INPUT_MENU = 0x200;
constexpr ULONGLONG INPUT_PREVIOUS = 0x400;
constexpr ULONGLONG INPUT_NEXT = 0x800;
constexpr ULONGLONG INPUT_FAST_FORWARD = 0x1000;
constexpr ULONGLONG INPUT_SKIP_MODE = 0x2000;
constexpr ULONGLONG INPUT_AUTO_MODE = 0x4000;
constexpr ULONGLONG INPUT_BACK_LOG = 0x8000;
constexpr ULONGLONG INPUT_HIDE_WINDOWS = 0x10000;
constexpr ULONGLONG INPUT_SETTINGS = 0x80000;
constexpr ULONGLONG INPUT_SAVE = 0x100000;
constexpr ULONGLONG INPUT_LOAD = 0x200000;
constexpr ULONGLONG INPUT_QUICK_SAVE = 0x400000;
constexpr ULONGLONG INPUT_QUICK_LOAD = 0x800000;
