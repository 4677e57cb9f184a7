#pragma once
// The automatic-proofing window: an MDI child of the main frame that exists at
// most once. The frame's pointer to it is cleared when its window is gone.
// Its form (the problem list and its commands) lives inside it.
#include "framework/KSingletonMDIChild.h"

class ProofingWindow : public KSingletonMDIChild {
public:
    explicit ProofingWindow(KMDIChildWnd** frameSlot) : KSingletonMDIChild(frameSlot) {}
};
