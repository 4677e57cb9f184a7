#pragma once
// What the skinned process hears when it asks for the current visual style
// (the skin's scheme as one of the system's colour variants), the colours
// skinned windows use while no theme is loaded, and the low-colour test that
// keeps the skin off at 256 colours or fewer.
#include "framework/KString.h"
#include "framework/KWin32.h"

class SkinResourceTheme;

// The report for a loader: its theme path as the file name (empty for the
// built-in theme) and its scheme name as a colour name ("metallic",
// "normalcolor", "homestead" or the upper-cased name). A text is copied only
// into a buffer longer than it; sizeName is never written. E_FAIL without a
// loader.
HRESULT ReportThemeName(const SkinResourceTheme* loader, wchar_t* themeFileName, int themeFileNameChars,
                        wchar_t* colourName, int colourNameChars, wchar_t* sizeName, int sizeNameChars);
// The colour name the report gives for a scheme name.
KString ThemeColourNameOf(const KString& schemeName);

class FallbackPalette {
public:
    static constexpr int kSlots = 63;
    // The slot of an index up to 62; a larger value is returned as it is (a
    // literal colour where an index is expected).
    static COLORREF Get(DWORD index);
    // Reads the system colours 1 to 29 again (slot 0 stays black).
    static void Refresh();
};

// True when the device context (the screen's when null) has 1 to 8 bits per pixel.
bool IsLowColourDisplay(HDC dc);
// The same test of a depth.
constexpr bool IsLowColourDepth(int bitsPerPixel) { return bitsPerPixel >= 1 && bitsPerPixel <= 8; }
