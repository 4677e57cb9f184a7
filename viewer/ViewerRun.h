#pragma once
// Folivue's start: the book header read and deciphered (asking the access
// password where the book has one), the pictures checked, the appended page
// data found and a volume opened.
#include "framework/KBuffer.h"
#include "framework/KWin32.h"

// Reads the header from resource 0 under the built-in key, or from resource 1
// through the password dialog. False (after its message, or silently when the
// reader gave up or a resource-0 header lacks the check value) when there is no
// usable header.
bool LoadBookHeader(KBuffer& header);
// Checks the picture blob (resource 2) against the header; false after its message.
bool CheckBookImages(const KBuffer& header);
// Finds the appended data and opens the volume to start with: the only one of
// a one-volume book, else the one chosen in the volume dialog. False after its
// message, or silently on Cancel.
bool OpenStartVolume(const KBuffer& header);
// Folivue's entry: 0 in every case.
int RunBookViewer(HINSTANCE instance);
