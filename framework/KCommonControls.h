#pragma once
// Start-up services for controls: the common-control window classes must be
// registered before the first control is made, and the rich-edit library
// ("RichEdit50W" in Msftedit.dll) loaded before any genealogy-text input.
#include "framework/KWin32.h"

// Registers the common-control classes named by the ICC_ bits. Calling it
// again is harmless.
bool InitCommonControlClasses(DWORD classes);

// Loads the library once per process and keeps it in the application state
// until exit; true when a module is held (now or from before). A failed load
// is tried again on the next call; a held module is never replaced.
bool LoadRichEditLibrary(const wchar_t* fileName);
