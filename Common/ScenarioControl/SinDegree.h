// The sine of a whole number of degrees from a constant table, without the floating-point
// library: the battle lays out and rotates with it, the cosine being the sine of the angle + 90.
#pragma once

#include "Platform/win/WinTypes.h"

// Any angle; exact 0, 1 and -1 at the quarter turns, and -0.0 at 180.
double SinDegree(LONG degrees);
