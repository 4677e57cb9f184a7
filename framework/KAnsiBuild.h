#pragma once
// Included before every source of the ANSI configuration (Folivue's; see
// cmake/KinloomTargets.cmake). The framework calls the wide ("W") functions of
// Windows by name in both configurations, so the predefined resource names
// that its code passes to them (IDC_ARROW, IDI_INFORMATION, RT_GROUP_ICON...)
// stay wide resource names here too; code of the ANSI configuration that asks
// for an ANSI one writes MAKEINTRESOURCEA.
#include "framework/KWin32.h"

#undef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEW
