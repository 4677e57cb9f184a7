#pragma once
// The data-entry window: an MDI child of the main frame that exists at most
// once. The frame's pointer to it is cleared when its window is gone. The
// entry form of the work mode lives inside it.
#include "framework/KSingletonMDIChild.h"

class DataEntryWindow : public KSingletonMDIChild {
public:
    explicit DataEntryWindow(KMDIChildWnd** frameSlot) : KSingletonMDIChild(frameSlot) {}
};
