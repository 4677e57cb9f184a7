#pragma once
// Dialog 141 "字体设置": one font of the layout record (a face and a font
// word) chosen from the system's Chinese TrueType faces, the size names or a
// typed size, a width and three styles, with a live preview. OK returns the
// new font; every bit of the word the dialog does not edit (strike-out and
// the bits above the explicit size) is kept.
#include "framework/KColorLabel.h"
#include "framework/KDialog.h"
#include "framework/KGdi.h"
#include "settings/LayoutSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fontdialog {

// The longest face a font of the record holds.
inline constexpr std::size_t kMaxFaceLength = 15;

// The size names in size-code order.
extern const wchar_t* const kSizeNames[10];

// The number at the start of a width text ("90%" reads 90), when it is 10 to
// 500; nullopt otherwise.
std::optional<unsigned> ParseWidthPercent(std::wstring_view text);
// A typed size (a whole number, possibly signed) when it is 10 to 500.
std::optional<unsigned> ParseTypedSize(std::wstring_view text);

// The word with the dialog's fields replaced: a size code (explicit size 0) or,
// with sizeCode < 0, the explicit size with size code 0; the width and the
// three styles. Every other bit of `word` stays.
std::uint32_t EditWord(std::uint32_t word, int sizeCode, unsigned explicitSize, unsigned widthPercent, bool bold,
                       bool italic, bool underline);

// The index of the face to select for a stored face: an exact match (letter
// case ignored) before the first face that begins with it; -1 for none or an
// empty face.
int FindFace(const std::vector<std::wstring>& faces, const std::wstring& stored);

// The Chinese TrueType faces of the screen (GB2312 or Big5), without the
// vertical "@" faces, each once, in enumeration order.
std::vector<std::wstring> ChineseTrueTypeFaces();

}  // namespace fontdialog

// The two colours a font may carry besides its face and word; kNoColour for
// none.
struct FontColours {
    static constexpr COLORREF kNoColour = COLORREF(-1);
    COLORREF background = kNoColour;
    COLORREF text = kNoColour;
};

class FontSettingsDialog : public KDialog {
    K_DECLARE_MESSAGE_MAP()

public:
    // The message a swatch's colour popup answers with (wParam the swatch,
    // lParam the colour or -1).
    static constexpr UINT kColourChosen = WM_USER + 1;

    // captionName: the caption becomes "字体设置 -【name】"; null keeps "字体设置".
    // Without colours the swatches are hidden and both colours are none.
    FontSettingsDialog(const wchar_t* captionName, const FontSpec& font);
    // With colours: a missing background starts white, a missing text colour
    // black; OK returns both.
    FontSettingsDialog(const wchar_t* captionName, const FontSpec& font, const FontColours& colours);
    // IDOK with Font() the new font, IDCANCEL with the font as given.
    int Run();
    const FontSpec& Font() const { return m_font; }
    const FontColours& Colours() const { return m_colours; }
    // The font the preview paints in now.
    HFONT PreviewFont() const { return m_preview.Font(); }

    bool OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void ChooseBackground();
    void ChooseText();
    // Drops the colour popup below the swatch.
    void OpenPicker(int swatch);
    void ColourChosen(int swatch, COLORREF colour);
    void PaintSwatch(const DRAWITEMSTRUCT& item) const;
    void UpdatePreview();
    // The size code of the size shown (-1 for a typed size).
    int ShownSizeCode() const;

    std::wstring m_captionName;
    FontSpec m_font;
    KColorLabel m_preview;
    bool m_withColours = false;
    FontColours m_colours;
    KGdiObject m_backBrush;
    KGdiObject m_textBrush;
};
