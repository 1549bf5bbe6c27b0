// The skill set screen's drawing rules that do not need the screen: the trail of a move between
// grid and list, the list's offset and the dim of each phase.
#pragma once

#include "Platform/win/WinTypes.h"

// Point i (0: the moving item itself, 1..3 its trail) of a move from p0 to p1 that lasts d ms with
// n points s ms apart, at time t: p0 + (p1 - p0) x h / (d - s x n), h = t - s x i held to
// 0..d - s x n.
POINT GetSkillTrailPoint(POINT p0, POINT p1, DWORD d, DWORD s, DWORD n, DWORD i, LONG t);
constexpr DWORD SKILL_TRAIL_POINTS = 4;
constexpr POINT SKILL_TRAIL_TARGET{140, 270};
constexpr INT SKILL_LIST_REST_X = 500;
constexpr INT SKILL_LIST_OUT_X = 830;
