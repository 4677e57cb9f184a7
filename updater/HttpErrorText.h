#pragma once
// The texts the updater shows for WinINet's error codes.
#include "framework/KString.h"

// The table's text; 12003 gives the server's last response text, 12034 and
// 12041 nothing, and any code outside the table the system's text.
KString GetInternetErrorText(DWORD code);
