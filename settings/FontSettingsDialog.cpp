/*
 * Lets the user edit one font, and optionally two colours, and hands the result back as a
 * FontSpec. The functions in fontdialog parse texts, edit the font word and look up faces; the
 * dialog's members carry values between them and the controls. OnInitDialog fills the controls
 * from m_font, and from then on the controls hold the edit: UpdatePreview reads them on each
 * mapped change, and only OnOK writes m_font, after all its checks have passed. Colours take
 * another path: the popup answers with a message, and ColourChosen stores the colour in m_colours
 * at once.
 */
#include "settings/FontSettingsDialog.h"

#include "framework/KBalloonTip.h"
#include "framework/KColorPicker.h"
#include "settings/SettingsResources.h"

#include <cwctype>

namespace fontdialog {

// The index is the size code itself: OnInitDialog adds the names in this order and ShownSizeCode
// returns the position unchanged, so 小四 is code 7. Reordering the names would change what stored
// words mean.
const wchar_t* const kSizeNames[10] = {L"一号", L"小一", L"二号", L"小二", L"三号",
                                       L"小三", L"四号", L"小四", L"五号", L"小五"};

namespace {

// Suggestions only: OnOK parses the text of the box, so 75% passes as well.
constexpr const wchar_t* kWidths[] = {L"200%", L"150%", L"100%", L"90%", L"80%", L"66%", L"50%", L"33%"};
constexpr std::uint32_t kSizeBits = 0xFu;
// Nine bits, 4 to 12, hold values up to 511, so the parser's upper limit of 500 fits.
constexpr std::uint32_t kWidthBits = 0x1FFu << 4;
constexpr std::uint32_t kStyleBits = fontword::kBold | fontword::kItalic | fontword::kUnderline;
// Nine bits again, 17 to 25, for a typed size of up to 500. EditWord keeps whatever lies above
// them.
constexpr std::uint32_t kExplicitBits = 0x1FFu << 17;

// A leading whole number of at most six digits, with its sign.
std::optional<long> LeadingNumber(std::wstring_view text, bool signedAllowed, bool wholeText) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == L' ') ++i;
    bool negative = false;
    // The sign is consumed here, so the digit count below starts after it. Without signedAllowed a
    // sign is no digit and the text yields nothing.
    if (signedAllowed && i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    const std::size_t first = i;
    // The limit of six digits keeps the value at 999999 or less, so a long cannot overflow. A
    // seventh digit stays unread, which makes a wholeText call fail.
    long value = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && i - first < 6)
        value = value * 10 + (text[i++] - L'0');
    if (i == first) return std::nullopt;
    if (wholeText) {
        while (i < text.size() && text[i] == L' ') ++i;
        if (i != text.size()) return std::nullopt;
    }
    return negative ? -value : value;
}

// Compares one UTF-16 unit at a time, so texts of different length are never equal. Characters
// without case, such as Chinese ones, must match exactly.
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* faces = reinterpret_cast<std::vector<std::wstring>*>(param);
    // Returning 1 keeps the enumeration going, so a rejected font is merely skipped; 0 would end
    // the list at that point.
    if (!(type & TRUETYPE_FONTTYPE)) return 1;
    if (font->lfCharSet != GB2312_CHARSET && font->lfCharSet != CHINESEBIG5_CHARSET) return 1;
    if (font->lfFaceName[0] == L'@' || font->lfFaceName[0] == 0) return 1;
    // The enumeration reports a face once for each character set it supports, so one with both
    // GB2312 and Big5 arrives twice.
    for (const std::wstring& known : *faces)
        if (known == font->lfFaceName) return 1;
    faces->emplace_back(font->lfFaceName);
    return 1;
}

}  // namespace

// Text after the digits is ignored: "150.5%" reads 150. "-90%" gives nullopt because no sign is
// accepted, and "0.9" reads 0 and fails the range.
std::optional<unsigned> ParseWidthPercent(std::wstring_view text) {
    std::optional<long> n = LeadingNumber(text, false, false);
    if (!n || *n < 10 || *n > 500) return std::nullopt;
    return unsigned(*n);
}

// Nothing but spaces may surround the number: " +105 " gives 105, while "10.5" fails at the point.
// "-20" does parse, but the range then rejects it.
std::optional<unsigned> ParseTypedSize(std::wstring_view text) {
    std::optional<long> n = LeadingNumber(text, true, true);
    if (!n || *n < 10 || *n > 500) return std::nullopt;
    return unsigned(*n);
}

std::uint32_t EditWord(std::uint32_t word, int sizeCode, unsigned explicitSize, unsigned widthPercent, bool bold,
                       bool italic, bool underline) {
    // The edited fields are cleared first; otherwise the final OR would mix old and new bits, and
    // a style switched off would stay on.
    std::uint32_t kept = word & ~(kSizeBits | kWidthBits | kStyleBits | kExplicitBits);
    std::uint32_t styles =
        (bold ? fontword::kBold : 0) | (italic ? fontword::kItalic : 0) | (underline ? fontword::kUnderline : 0);
    std::uint32_t edited = fontword::Make(sizeCode < 0 ? 0u : unsigned(sizeCode), widthPercent, styles);
    if (sizeCode < 0) edited = fontword::WithExplicitSize(edited, explicitSize);
    return kept | edited;
}

int FindFace(const std::vector<std::wstring>& faces, const std::wstring& stored) {
    if (stored.empty()) return -1;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (SameIgnoringCase(faces[i], stored)) return int(i);
    // Runs only after the whole list has been searched for a full match. With faces "SimSun-ExtB"
    // and "SimSun", the stored name "simsun" gives 1, not 0.
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].size() > stored.size() &&
            SameIgnoringCase(std::wstring_view(faces[i]).substr(0, stored.size()), stored))
            return int(i);
    return -1;
}

std::vector<std::wstring> ChineseTrueTypeFaces() {
    std::vector<std::wstring> faces;
    HDC dc = ::GetDC(nullptr);
    LOGFONTW query{};
    // Together with the empty face name of the zeroed query this asks for every face in every
    // character set; CollectFace does the filtering.
    query.lfCharSet = DEFAULT_CHARSET;
    ::EnumFontFamiliesExW(dc, &query, CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
    ::ReleaseDC(nullptr, dc);
    return faces;
}

}  // namespace fontdialog

// The width box has no entry because UpdatePreview does not read the width.
K_BEGIN_MESSAGE_MAP(FontSettingsDialog, KDialog)
    K_ON_CONTROL(LBN_SELCHANGE, IDC_FONT_FACES, UpdatePreview)
    K_ON_CONTROL(CBN_SELCHANGE, IDC_FONT_SIZE, UpdatePreview)
    K_ON_CONTROL(CBN_EDITCHANGE, IDC_FONT_SIZE, UpdatePreview)
    K_ON_BN_CLICKED(IDC_FONT_BOLD, UpdatePreview)
    K_ON_BN_CLICKED(IDC_FONT_ITALIC, UpdatePreview)
    K_ON_BN_CLICKED(IDC_FONT_UNDERLINE, UpdatePreview)
    K_ON_CONTROL(STN_CLICKED, IDC_FONT_BACK, ChooseBackground)
    K_ON_CONTROL(STN_CLICKED, IDC_FONT_TEXT, ChooseText)
K_END_MESSAGE_MAP()

FontSettingsDialog::FontSettingsDialog(const wchar_t* captionName, const FontSpec& font)
    : m_captionName(captionName ? captionName : L""), m_font(font) {}

// Choosing this constructor is what sets m_withColours, which shows the swatches and lets
// OpenPicker work. A null name becomes an empty one, since a wstring must not be built from null.
FontSettingsDialog::FontSettingsDialog(const wchar_t* captionName, const FontSpec& font, const FontColours& colours)
    : m_captionName(captionName ? captionName : L""), m_font(font), m_withColours(true), m_colours(colours) {}

int FontSettingsDialog::Run() { return DoModal(IDD_FONT_SETTINGS); }

bool FontSettingsDialog::OnInitDialog() {
    HWND dialog = Hwnd();
    m_preview.SubclassWindow(::GetDlgItem(dialog, IDC_FONT_PREVIEW), KWindowBase::kPlainObject);
    // Pale yellow is the default background; the colour branch below replaces it.
    m_preview.SetBackColors(RGB(255, 255, 225), CLR_INVALID);
    if (!m_captionName.empty()) ::SetWindowTextW(dialog, (L"字体设置 -【" + m_captionName + L"】").c_str());
    for (int id : {IDC_FONT_BACK_LABEL, IDC_FONT_BACK, IDC_FONT_TEXT_LABEL, IDC_FONT_TEXT})
        ::ShowWindow(::GetDlgItem(dialog, id), m_withColours ? SW_SHOW : SW_HIDE);
    if (m_withColours) {
        if (m_colours.background == FontColours::kNoColour) m_colours.background = RGB(255, 255, 255);
        if (m_colours.text == FontColours::kNoColour) m_colours.text = RGB(0, 0, 0);
        m_backBrush.Replace(::CreateSolidBrush(m_colours.background));
        m_textBrush.Replace(::CreateSolidBrush(m_colours.text));
        m_preview.SetBackColors(m_colours.background, m_colours.background);
        m_preview.SetTextColor(m_colours.text);
    } else {
        m_colours = FontColours{};
    }

    HWND list = ::GetDlgItem(dialog, IDC_FONT_FACES);
    const std::vector<std::wstring> faces = fontdialog::ChineseTrueTypeFaces();
    for (const std::wstring& face : faces)
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    // The result indexes faces but is used as a list position, so the list box must keep the order
    // in which the faces were added.
    int selected = fontdialog::FindFace(faces, m_font.face);
    if (selected < 0 && !m_font.face.empty()) {
        // A stored face the system does not list under that name (a
        // substitute, or not installed) is offered as it is, never replaced
        // by another face unasked.
        ::SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(m_font.face.c_str()));
        selected = 0;
    }
    ::SendMessageW(list, LB_SETCURSEL, WPARAM(selected), 0);

    HWND size = ::GetDlgItem(dialog, IDC_FONT_SIZE);
    for (const wchar_t* name : fontdialog::kSizeNames)
        ::SendMessageW(size, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // Tested before the size code, because a word with an explicit size carries code 0 and would
    // otherwise show as 一号.
    if (unsigned explicitSize = fontword::ExplicitSize(m_font.word))
        ::SetWindowTextW(size, std::to_wstring(explicitSize).c_str());
    else
        ::SendMessageW(size, CB_SETCURSEL,
                       WPARAM(fontword::SizeCode(m_font.word) < 10 ? int(fontword::SizeCode(m_font.word)) : -1), 0);

    HWND width = ::GetDlgItem(dialog, IDC_FONT_WIDTH);
    for (const wchar_t* w : fontdialog::kWidths) ::SendMessageW(width, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w));
    ::SetWindowTextW(width, (std::to_wstring(fontword::WidthPercent(m_font.word)) + L"%").c_str());

    ::CheckDlgButton(dialog, IDC_FONT_BOLD, (m_font.word & fontword::kBold) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dialog, IDC_FONT_ITALIC, (m_font.word & fontword::kItalic) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dialog, IDC_FONT_UNDERLINE, (m_font.word & fontword::kUnderline) ? BST_CHECKED : BST_UNCHECKED);
    // Must follow the filling of the controls, since the preview is built from them and not from
    // m_font.
    UpdatePreview();
    return KDialog::OnInitDialog();
}

namespace {

std::wstring ControlText(HWND control) {
    // One unit more than the length leaves room for the terminator. The copied count then trims it
    // off, so an empty control gives an empty string.
    std::wstring text(std::size_t(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(std::size_t(::GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

std::wstring SelectedFace(HWND list) {
    LRESULT at = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    // With nothing selected the empty name goes back to the caller, and OnOK refuses it.
    if (at == LB_ERR) return L"";
    std::wstring face(std::size_t(::SendMessageW(list, LB_GETTEXTLEN, WPARAM(at), 0)) + 1, L'\0');
    face.resize(std::size_t(::SendMessageW(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(face.data()))));
    return face;
}

}  // namespace

int FontSettingsDialog::ShownSizeCode() const {
    HWND size = ::GetDlgItem(Hwnd(), IDC_FONT_SIZE);
    LRESULT at = ::SendMessageW(size, CB_GETCURSEL, 0, 0);
    // The list index must come first: during CBN_SELCHANGE the edit part still holds the old text.
    if (at != CB_ERR) return int(at);
    // A size name typed out counts as chosen.
    const std::wstring typed = ControlText(size);
    for (int code = 0; code < 10; ++code)
        if (typed == fontdialog::kSizeNames[code]) return code;
    return -1;
}

// Works from the controls alone and leaves m_font untouched, so cancelling has nothing to undo.
void FontSettingsDialog::UpdatePreview() {
    HWND dialog = Hwnd();
    const int code = ShownSizeCode();
    unsigned tenths = 0;
    if (code >= 0) {
        tenths = fontword::SizeInTenths(fontword::Make(unsigned(code)));
    } else {
        // A typed number is taken as tenths directly: 105 is passed on as 105. While the text is
        // not yet valid, as after the first digit, the preview falls back to 10.
        std::optional<long> typed = fontdialog::ParseTypedSize(ControlText(::GetDlgItem(dialog, IDC_FONT_SIZE)));
        tenths = typed ? unsigned(*typed) : 10u;
    }
    m_preview.SetFont(SelectedFace(::GetDlgItem(dialog, IDC_FONT_FACES)).c_str(), int(tenths),
                      ::IsDlgButtonChecked(dialog, IDC_FONT_BOLD) == BST_CHECKED,
                      ::IsDlgButtonChecked(dialog, IDC_FONT_ITALIC) == BST_CHECKED,
                      ::IsDlgButtonChecked(dialog, IDC_FONT_UNDERLINE) == BST_CHECKED);
    m_preview.Redraw();
}

void FontSettingsDialog::ChooseBackground() { OpenPicker(IDC_FONT_BACK); }
void FontSettingsDialog::ChooseText() { OpenPicker(IDC_FONT_TEXT); }

void FontSettingsDialog::OpenPicker(int swatch) {
    if (!m_withColours) return;
    RECT r{};
    ::GetWindowRect(::GetDlgItem(Hwnd(), swatch), &r);
    const bool back = swatch == IDC_FONT_BACK;
    // The position is the lower left corner in screen coordinates. The swatch id travels as WPARAM
    // and comes back with kColourChosen, telling ColourChosen which colour to set.
    ShowColorPicker(Hwnd(), r.left, r.bottom, back ? RGB(255, 255, 255) : RGB(0, 0, 0),
                    back ? m_colours.background : m_colours.text, kColourChosen, WPARAM(swatch));
}

void FontSettingsDialog::ColourChosen(int swatch, COLORREF colour) {
    if (colour == FontColours::kNoColour) return;  // the popup was cancelled
    if (swatch == IDC_FONT_BACK) {
        // The colour is stored only once its brush is in place, so the swatch and the returned
        // colour agree.
        if (!m_backBrush.Replace(::CreateSolidBrush(colour))) return;
        m_colours.background = colour;
        m_preview.SetBackColors(colour, colour);
    } else if (swatch == IDC_FONT_TEXT) {
        if (!m_textBrush.Replace(::CreateSolidBrush(colour))) return;
        m_colours.text = colour;
        m_preview.SetTextColor(colour);
    } else {
        return;
    }
    m_preview.Redraw();
    ::InvalidateRect(::GetDlgItem(Hwnd(), swatch), nullptr, TRUE);
}

void FontSettingsDialog::PaintSwatch(const DRAWITEMSTRUCT& item) const {
    // Anything but the background id selects the text brush; WindowProc lets only the two swatches
    // through.
    const KGdiObject& brush = item.CtlID == IDC_FONT_BACK ? m_backBrush : m_textBrush;
    if (brush.Brush()) ::FillRect(item.hDC, &item.rcItem, brush.Brush());
}

LRESULT FontSettingsDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kColourChosen) {
        ColourChosen(int(wParam), COLORREF(lParam));
        return 0;
    }
    if (msg == WM_DRAWITEM && lParam) {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlID == IDC_FONT_BACK || item.CtlID == IDC_FONT_TEXT) {
            PaintSwatch(item);
            return TRUE;
        }
    }
    return KDialog::WindowProc(msg, wParam, lParam);
}

// Checks width, size and face in that order. The first failure shows a balloon at its control and
// returns, leaving the dialog open and m_font unchanged.
void FontSettingsDialog::OnOK() {
    HWND dialog = Hwnd();
    HWND widthBox = ::GetDlgItem(dialog, IDC_FONT_WIDTH);
    const std::optional<unsigned> width = fontdialog::ParseWidthPercent(ControlText(widthBox));
    if (!width) {
        KBalloonTip::Show(widthBox, L"字符宽度的缩放比例必须介于 10 和 500 之间。", 0);
        return;
    }
    HWND sizeBox = ::GetDlgItem(dialog, IDC_FONT_SIZE);
    const int code = ShownSizeCode();
    // Stays 0 when a size name is chosen; EditWord reads it only for a negative code.
    unsigned explicitSize = 0;
    if (code < 0) {
        const std::optional<unsigned> typed = fontdialog::ParseTypedSize(ControlText(sizeBox));
        if (!typed) {
            KBalloonTip::Show(sizeBox, L"字号大小必须介于 10 和 500 之间。", 0);
            return;
        }
        explicitSize = *typed;
    }
    HWND list = ::GetDlgItem(dialog, IDC_FONT_FACES);
    const std::wstring face = SelectedFace(list);
    // The record holds 15 characters of a face: a longer one would be cut
    // into another font's name, an empty one prints in no face at all.
    if (face.empty()) {
        KBalloonTip::Show(list, L"请选择一种字体！", 0);
        return;
    }
    if (face.size() > fontdialog::kMaxFaceLength) {
        KBalloonTip::Show(list, L"字体名称不能超过15个字符，请选择其他字体！", 0);
        return;
    }
    m_font.face = face;
    // The old word goes in as the base, so the bits that have no control here survive.
    m_font.word = fontdialog::EditWord(m_font.word, code, explicitSize, *width,
                                       ::IsDlgButtonChecked(dialog, IDC_FONT_BOLD) == BST_CHECKED,
                                       ::IsDlgButtonChecked(dialog, IDC_FONT_ITALIC) == BST_CHECKED,
                                       ::IsDlgButtonChecked(dialog, IDC_FONT_UNDERLINE) == BST_CHECKED);
    EndDialog(IDOK);
}
