// The boot parameters: what the start-up fills, the boot settings dialog edits and the device
// start consumes.
#pragma once

#include "Platform/win/WinTypes.h"

struct SBootParam {
    BYTE fullScreenOnly;  // the desktop cannot hold a window
    DWORD width;
    DWORD height;
    DWORD pixelShaderLimit;
    DWORD vertexShaderLimit;
    DWORD adapter;
    DWORD deviceType;
    DWORD screenFormat;  // 0 for a windowed start, else the full-screen format
    DWORD textureFormat;
    DWORD textureFilter;  // 0 to 6
    DWORD multiSample;
    BYTE hardwareTnL;
    BYTE vsync;
    BYTE pixelShader;
    BYTE vertexShader;
    BYTE mipmap;
    BYTE windowedOnly;  // the adapter cannot run full-screen
};

constexpr DWORD BOOT_PIXEL_SHADER_LIMIT = 0xFFFF0100;
constexpr DWORD BOOT_VERTEX_SHADER_LIMIT = 0xFFFE0100;

// Copies the boot block of the system settings into the parameters, and back.
void LoadBootSettings(SBootParam* params);
bool StoreBootSettings(const SBootParam* params);
