#pragma once
// Resource ids of the skin library (Skin.rc). The ids are the system's own.

// The theme module: a resource-only image of the theme's texts and pictures.
#define IDR_SKIN_THEME 217
