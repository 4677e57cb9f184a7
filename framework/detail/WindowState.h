#pragma once
// The window core's view of the thread state: the creation record, the
// message being handled, the main window object and the application
// accelerators. After the exit-time destruction of the thread state these
// fall back to a record of their own, so a window destroyed by a late static
// destructor still finds somewhere to write.
#include "framework/KThreadState.h"
#include "framework/KWin32.h"

class KWindowBase;
class KWindow;

namespace kwin::detail {

KWndThreadState& WndState();
MSG* CurrentMessage();
KWindow*& MainWindow();
HACCEL AppAccelerators();
void SetAppAccelerators(HACCEL accelerators);

}  // namespace kwin::detail
