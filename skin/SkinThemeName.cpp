#include "skin/SkinThemeName.h"

#include "framework/KGdi.h"
#include "skin/SkinResourceTheme.h"

#include <cwchar>

namespace {

struct Palette {
    COLORREF slots[FallbackPalette::kSlots] = {};
    Palette() { Read(); }
    void Read() {
        slots[0] = RGB(0, 0, 0);
        for (int i = 1; i <= 29; ++i) slots[i] = ::GetSysColor(i);
    }
    static Palette& Get() {
        static Palette palette;
        return palette;
    }
};

// Copies text into a buffer of chars units only when it fits with its end.
void CopyWhenItFits(wchar_t* buffer, int chars, const KString& text) {
    if (!buffer || text.GetLength() >= chars) return;
    std::wmemcpy(buffer, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
}

}  // namespace

KString ThemeColourNameOf(const KString& schemeName) {
    KString name = schemeName;
    ::CharUpperBuffW(name.GetBuffer(name.GetLength()), static_cast<DWORD>(name.GetLength()));
    name.ReleaseBuffer(schemeName.GetLength());
    if (name.Find(L"METALLIC") >= 0) name = L"metallic";
    if (name.Find(L"BLUE") >= 0) name = L"normalcolor";
    if (name.Find(L"HOMESTEAD") >= 0) name = L"homestead";
    return name;
}

HRESULT ReportThemeName(const SkinResourceTheme* loader, wchar_t* themeFileName, int themeFileNameChars,
                        wchar_t* colourName, int colourNameChars, wchar_t*, int) {
    if (!loader) return E_FAIL;
    CopyWhenItFits(themeFileName, themeFileNameChars, loader->ThemePath());
    if (!colourName) return S_OK;
    CopyWhenItFits(colourName, colourNameChars, ThemeColourNameOf(loader->SchemeName()));
    return S_OK;
}

COLORREF FallbackPalette::Get(DWORD index) {
    if (index >= static_cast<DWORD>(kSlots)) return index;
    return Palette::Get().slots[index];
}

void FallbackPalette::Refresh() { Palette::Get().Read(); }

bool IsLowColourDisplay(HDC dc) {
    if (dc) return IsLowColourDepth(::GetDeviceCaps(dc, BITSPIXEL));
    KClientDC screen(::GetDesktopWindow());
    return screen.Dc() && IsLowColourDepth(::GetDeviceCaps(screen.Dc(), BITSPIXEL));
}
