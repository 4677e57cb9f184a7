#pragma once
// The import window: an MDI child of the main frame that exists at most once.
// The frame's pointer to it is cleared when its window is gone. The import
// form lives inside it.
#include "framework/KSingletonMDIChild.h"

class ImportWindow : public KSingletonMDIChild {
public:
    explicit ImportWindow(KMDIChildWnd** frameSlot) : KSingletonMDIChild(frameSlot) {}
};
