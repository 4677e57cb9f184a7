#pragma once
// The one way the Windows headers come into the project: every file that needs
// the Win32 API includes this header, never <windows.h> directly. UTF-16 unless KINLOOM_ANSI (Folivue).
#if !defined(UNICODE) && !defined(KINLOOM_ANSI)
#define UNICODE
#endif
#if !defined(_UNICODE) && !defined(KINLOOM_ANSI)
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
