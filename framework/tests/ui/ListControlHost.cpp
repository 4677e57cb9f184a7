/*
 * Routes the colour result message to the host dialog's OnColour handler.
 */
#include "ListControlHost.h"

namespace listtest {

K_BEGIN_MESSAGE_MAP(HostDialog, KDialog)
    K_ON_MESSAGE(kColourResult, OnColour)
K_END_MESSAGE_MAP()

}  // namespace listtest
