/*
 * Shows message boxes that can count down, take custom button texts and remember an answer.
 * AppMessageBoxEx first looks for a remembered answer, then asks an installed responder, and only
 * then builds a KMessageBox. The box measures its text and buttons, creates a dialog from that
 * layout and pumps messages in Run until Finish stores an answer; button presses, Esc and the
 * countdown all end in Finish. Remembered answers are found by a checksum of the message text, and
 * the observer and the length of a second are shared by all boxes.
 */
#include "framework/KMessageBox.h"

#include "framework/KDialog.h"
#include "framework/KDlgTemplate.h"
#include "framework/KGdi.h"
#include "framework/KMessageSeam.h"
#include "framework/KSystem.h"
#include "framework/KUniqueHandle.h"
#include "framework/KWindowUtil.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Separate ids let both countdowns run at the same time, and OnTimer tells them apart by these.
constexpr UINT_PTR kDefaultTimer = 1;
constexpr UINT_PTR kEnableTimer = 2;

std::function<void(HWND)> g_observer;
// Milliseconds between two countdown steps; a smaller value speeds up both countdowns.
UINT g_second = 1000;

// The text is a borrowed pointer, to a literal or into the caller's custom texts, so those strings
// must outlive the set.
struct ButtonSpec {
    int id;
    const wchar_t* text;
};

constexpr ButtonSpec kOk{IDOK, L"确定(&O)"};
constexpr ButtonSpec kCancel{IDCANCEL, L"取消(&C)"};
constexpr ButtonSpec kAbort{IDABORT, L"中止(&A)"};
constexpr ButtonSpec kRetry{IDRETRY, L"重试(&R)"};
constexpr ButtonSpec kIgnore{IDIGNORE, L"忽略(&I)"};
constexpr ButtonSpec kYes{IDYES, L"是(&Y)"};
constexpr ButtonSpec kNo{IDNO, L"否(&N)"};
constexpr ButtonSpec kTryAgain{kIdTryAgain, L"再试一次"};
constexpr ButtonSpec kContinue{kIdContinue, L"继续(&C)"};
constexpr ButtonSpec kSkip{kIdSkip, L"跳过(&S)"};
constexpr ButtonSpec kSkipAll{kIdSkipAll, L"全部跳过"};
constexpr ButtonSpec kIgnoreAll{kIdIgnoreAll, L"全部忽略)"};
constexpr ButtonSpec kYesToAll{kIdYesToAll, L"全部选是"};
constexpr ButtonSpec kNoToAll{kIdNoToAll, L"全部选否"};
constexpr ButtonSpec kHelpButton{kIdHelp, L"帮助(&H)"};

// The buttons of a set left to right, and what Esc and Close answer (0: disabled).
struct ButtonSet {
    std::vector<ButtonSpec> buttons;
    int escapeAnswer;
};

// Custom texts override the set chosen in the flags. Their buttons point into customTexts, which
// must not be changed while the set is in use; the ids count up from kIdCustomFirst in the order
// of the texts.
ButtonSet MakeButtonSet(UINT flags, std::vector<std::wstring>& customTexts) {
    ButtonSet set;
    if (!customTexts.empty()) {
        for (size_t i = 0; i < customTexts.size(); ++i)
            set.buttons.push_back({kIdCustomFirst + static_cast<int>(i), customTexts[i].c_str()});
        set.escapeAnswer = 0;
    } else {
        switch (flags & kMbButtonSetMask) {
        case 0:
            set = {{kOk}, IDOK};
            break;
        case 1:
            set = {{kOk, kCancel}, IDCANCEL};
            break;
        case 2:
            set = {{kAbort, kRetry, kIgnore}, 0};
            break;
        // Sets 3 and 4 differ in the Cancel button and the Esc answer. The optional buttons shift
        // the later ones: in set 3 position 2 is Cancel, but with kMbYesToAll it is No, which
        // matters for the default button number.
        case 3:
        case 4:
            set.buttons.push_back(kYes);
            if (flags & kMbYesToAll) set.buttons.push_back(kYesToAll);
            set.buttons.push_back(kNo);
            if (flags & kMbNoToAll) set.buttons.push_back(kNoToAll);
            if ((flags & kMbButtonSetMask) == 3) set.buttons.push_back(kCancel);
            set.escapeAnswer = (flags & kMbButtonSetMask) == 3 ? IDCANCEL : 0;
            break;
        case 5:
            set = {{kRetry, kCancel}, IDCANCEL};
            break;
        case 6:
            set = {{kCancel, kTryAgain, kContinue}, IDCANCEL};
            break;
        case 7:
            set = {{kContinue, kAbort}, 0};
            break;
        case 8:
            set = {{kSkip, kSkipAll, kCancel}, IDCANCEL};
            break;
        case 9:
            set = {{kIgnore, kIgnoreAll, kCancel}, IDCANCEL};
            break;
        default:
            // An unknown set gets a lone OK and no Esc answer, so the button itself has to be
            // pressed.
            set = {{kOk}, 0};
            break;
        }
    }
    // Help comes last so that it does not shift the positions of the other buttons.
    if (flags & kMbHelp) set.buttons.push_back(kHelpButton);
    return set;
}

// Cuts the texts at line feeds and drops a carriage return before one: "A\r\nB" gives "A" and "B".
// At most four texts are taken and the rest is ignored. An empty line counts as a text, so "A\n"
// gives "A" and an empty one.
std::vector<std::wstring> SplitCustomTexts(const wchar_t* texts) {
    std::vector<std::wstring> out;
    if (!texts) return out;
    std::wstring all(texts);
    size_t start = 0;
    while (out.size() < 4 && start <= all.size()) {
        size_t end = all.find(L'\n', start);
        if (end == std::wstring::npos) end = all.size();
        std::wstring part = all.substr(start, end - start);
        if (!part.empty() && part.back() == L'\r') part.pop_back();
        out.push_back(part);
        if (end == all.size()) break;
        start = end + 1;
    }
    return out;
}

// Picks one bit when several are set, in this order of precedence; the result selects the check
// box text and marks the stored answer.
UINT CheckBoxBit(UINT flags) {
    if (flags & kMbDontAskAgain) return kMbDontAskAgain;
    if (flags & kMbDontRemindAgain) return kMbDontRemindAgain;
    if (flags & kMbDontShowAgain) return kMbDontShowAgain;
    return 0;
}

const wchar_t* CheckBoxText(UINT bit) {
    switch (bit) {
    case kMbDontAskAgain:
        return L"不再询问(&D)";
    case kMbDontRemindAgain:
        return L"不再提示(&T)";
    default:
        return L"不再显示(&S)";
    }
}

// The application title is part of the key, so answers remembered under one title are not found
// under another.
std::wstring ProgramKeyPath() { return std::wstring(L"Software\\") + static_cast<const wchar_t*>(GetAppTitle()); }

// Gives 0 for a missing key, a missing value or a wrong type. As 0 carries no check box bit,
// AppMessageBoxEx then goes on to ask.
DWORD ReadRememberedAnswer(const wchar_t* text) {
    wchar_t name[16];
    RememberedAnswerName(text, name);
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, ProgramKeyPath().c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return 0;
    const KRegKeyHandle key(opened);
    DWORD value = 0, type = 0, size = sizeof(value);
    if (::RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        value = 0;
    return value;
}

// A failed write is ignored; the question is then simply asked again next time.
void WriteRememberedAnswer(const wchar_t* text, DWORD value) {
    wchar_t name[16];
    RememberedAnswerName(text, name);
    HKEY created = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, ProgramKeyPath().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                          nullptr) != ERROR_SUCCESS)
        return;
    const KRegKeyHandle key(created);
    ::RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// A ticked answer goes to the caller's answer cell when one is given, else to the registry.
void RememberAnswer(const wchar_t* text, const KMessageBoxParams& params, int answer) {
    if (params.answerCell) {
        *params.answerCell = static_cast<uint32_t>(answer);
    } else {
        WriteRememberedAnswer(text, static_cast<DWORD>(answer));
    }
}

// Null means no stock icon, and the layout then gives the text the icon's space.
LPCWSTR StockIconOf(UINT flags) {
    switch (flags & kMbIconMask) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

// The box: a modeless dialog from an in-memory template with its own loop.
class KMessageBox : public KIndirectDialog {
public:
    KMessageBox(const wchar_t* text, UINT flags, const KMessageBoxParams& params)
        : m_text(text ? text : L""), m_flags(flags), m_params(params) {
        // Must run before MakeButtonSet, whose buttons keep pointers into these strings.
        m_customTexts = SplitCustomTexts(params.customTexts);
        m_set = MakeButtonSet(flags, m_customTexts);
        m_checkBit = CheckBoxBit(flags);
        // The number sits in the bits from 8 up: 0x200 gives index 2, the third button. A number
        // beyond the set, such as 2 with two buttons, falls back to the first.
        const UINT defaultNumber = (flags & kMbDefaultMask) >> 8;
        m_defaultIndex =
            defaultNumber >= 1 && defaultNumber <= 5 && defaultNumber < m_set.buttons.size() ? defaultNumber : 0;
        m_defaultCount = params.defaultCountdown;
        m_enableCount = params.enableCountdown;
    }
    ~KMessageBox() override {
        // A stock icon is shared by the system and must not be destroyed, so only one loaded by
        // LoadIcon from a module is.
        if (m_icon && m_ownIcon) ::DestroyIcon(m_icon);
    }

    // 2 when the template cannot be built; 0 when WM_QUIT ended the box.
    int Run() {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        // The font is needed for measuring and later by the controls, so it is a member that lives
        // as long as the box.
        if (!m_font.Attach(::CreateFontIndirectW(&metrics.lfMessageFont))) return IDCANCEL;
        // Has to come before BuildTemplate, which makes room for the icon only when m_icon is set.
        LoadIcon();
        KDlgTemplate* built = BuildTemplate(metrics.lfMessageFont);
        if (!built || !built->Template()) {
            delete built;
            return IDCANCEL;
        }
        HWND disabledTop = nullptr;
        HWND owner = FindModalOwner(nullptr, &disabledTop);
        const bool ok = Create(built->Template(), owner);
        // The template is needed only while the dialog is being created.
        delete built;
        if (!ok) {
            // The window reported in disabledTop is enabled again on this path too, or it would
            // stay dead after a failed creation.
            if (disabledTop && ::IsWindow(disabledTop)) ::EnableWindow(disabledTop, TRUE);
            return IDCANCEL;
        }
        // Remembers whether the owner was enabled, so that a box over an already disabled owner
        // does not enable it at the end.
        const bool disabledOwner = owner && ::IsWindowEnabled(owner);
        if (disabledOwner) ::EnableWindow(owner, FALSE);
        // Posted rather than called, so the observer runs from the loop below, once the box is up
        // and its owner disabled.
        if (g_observer) ::PostMessageW(Hwnd(), kObserve, 0, 0);
        while (!m_answered) {
            MSG msg;
            if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::WaitMessage();
                continue;
            }
            // The quit message has been taken off the queue, so it is posted again for the outer
            // loop; the box ends without an answer and Run gives 0.
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            // A click on a button goes to that child window and not to the box's WindowProc, so it
            // has to be caught here, before it is dispatched.
            if (IsClickInBox(msg)) StopDefaultCountdown();
            if (::IsDialogMessageW(Hwnd(), &msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            // A dispatched message may have destroyed the box; without this test the loop would
            // wait for an answer that cannot come.
            if (!::IsWindow(Hwnd())) break;
        }
        // The owner must be enabled before the box is destroyed, since the system cannot activate
        // a disabled window and would pick another one.
        if (disabledOwner) ::EnableWindow(owner, TRUE);
        if (owner && ::GetActiveWindow() == Hwnd()) ::SetActiveWindow(owner);
        DestroyWindow();
        if (disabledTop && ::IsWindow(disabledTop)) ::EnableWindow(disabledTop, TRUE);
        return m_answered ? m_answer : 0;
    }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case WM_INITDIALOG:
            return Initialise();
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            // Also covers clicks delivered by a loop other than Run's; stopping a countdown twice
            // does nothing.
            StopDefaultCountdown();
            break;
        case kObserve:
            // Tested again because the observer may have been cleared after the message was
            // posted.
            if (g_observer) g_observer(Hwnd());
            return 0;
        default:
            break;
        }
        return KIndirectDialog::WindowProc(msg, wParam, lParam);
    }

private:
    // Taken from the WM_APP range because dialogs use messages in the WM_USER range themselves.
    static constexpr UINT kObserve = WM_APP + 0x3F1;

    void LoadIcon() {
        // A custom icon that fails to load leaves m_icon null, and the stock icon of the flags is
        // tried instead.
        if (m_params.customIconId) {
            HMODULE module = m_params.iconModule ? m_params.iconModule : GetInstanceHandle();
            m_icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(m_params.customIconId & 0xFFFF),
                                                     IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
            m_ownIcon = m_icon != nullptr;
        }
        if (!m_icon) {
            if (LPCWSTR stock = StockIconOf(m_flags)) m_icon = ::LoadIconW(nullptr, stock);
        }
    }

    bool HasCancel() const { return m_set.escapeAnswer != 0; }

    // Lays everything out in pixels, then converts to the dialog units a template needs. The
    // caller owns the result; null means no device context was available.
    KDlgTemplate* BuildTemplate(const LOGFONTW& font) {
        KClientDC screenDc;
        HDC dc = screenDc.Dc();
        if (!dc) return nullptr;
        KSelectObject selection(dc, m_font.Object());
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        SIZE abc{};
        ::GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &abc);
        // Averages the width of 52 letters with rounding: an extent of 364 gives (14 + 1) / 2 = 7.
        // The lower limit of 1 keeps the conversions below from dividing by zero.
        const int baseX = std::max(1, static_cast<int>((abc.cx / 26 + 1) / 2));
        const int baseY = std::max(1, static_cast<int>(tm.tmHeight));
        // With a base of 7, 38 units are 66.5 pixels, rounded to 67, and 67 pixels convert back to
        // 38 units.
        auto toPxX = [&](int du) { return ::MulDiv(du, baseX, 4); };
        auto toPxY = [&](int du) { return ::MulDiv(du, baseY, 8); };
        auto toDuX = [&](int px) { return static_cast<short>(::MulDiv(px, 4, baseX)); };
        auto toDuY = [&](int px) { return static_cast<short>(::MulDiv(px, 8, baseY)); };

        const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
        const int iconSize = m_icon ? ::GetSystemMetrics(SM_CXICON) : 0;
        // The widest line before wrapping: on a screen 1920 wide it is 960 - 32 + 64 = 992 with a
        // 32-pixel icon and 1040 without. DT_CALCRECT then sets the rectangle to the size the text
        // really takes.
        RECT textRect{0, 0, m_icon ? screenWidth / 2 - iconSize + 64 : screenWidth / 2 + 80, 0};
        ::DrawTextW(dc, m_text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        const int textLeft = 16 + (m_icon ? iconSize + 8 : 0);
        const int textTop = 16;
        const int textWidth = textRect.right - textRect.left;
        const int textHeight = textRect.bottom - textRect.top;

        std::vector<int> widths;
        int row = 0;
        for (const ButtonSpec& b : m_set.buttons) {
            SIZE size{};
            ::GetTextExtentPoint32W(dc, b.text, static_cast<int>(wcslen(b.text)), &size);
            // A 40-pixel text gives max(60, 67) = 67 at a base of 7. A default countdown adds 13
            // units, 23 pixels, to each button for the number behind the text.
            int width = std::max(static_cast<int>(size.cx) + 20, toPxX(38));
            if (m_defaultCount) width += toPxX(13);
            widths.push_back(width);
            row += width;
        }
        // There is one gap fewer than buttons; the test keeps the unsigned subtraction from
        // wrapping when there are none.
        row += 6 * static_cast<int>(widths.size() > 0 ? widths.size() - 1 : 0);
        selection.Restore();

        const int contentBottom = std::max(textTop + textHeight, m_icon ? 8 + iconSize : 0);
        // With a 32-pixel icon, 32 pixels of text and a base height of 16: the content ends at 48,
        // the buttons start at 62 and are 22 high, and the box ends at 96.
        const int buttonTop = contentBottom + (m_icon ? 14 : 5);
        const int buttonHeight = toPxY(11);
        int width = std::max(row + 32, textLeft + textWidth + 16);
        int bottom = buttonTop + buttonHeight + 12;
        const int checkTop = buttonTop + buttonHeight + 12;
        // In the same example the check box starts at 96 and the box grows to 96 + 20 + 10 = 126.
        if (m_checkBit) bottom = checkTop + toPxY(10) + 10;
        if (m_checkBit) width = std::max(width, 17 + toPxX(80));

        DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME;
        if (m_flags & kMbSystemModal) style |= DS_SYSMODAL;
        // The template carries the message font, so dialog units match the measurements.
        auto* t = new KDlgTemplate(GetAppTitle(), 0, style, 0, 0, toDuX(width), toDuY(bottom), &font);
        if (m_icon)
            t->AddControl(KDlgTemplate::kStatic, nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, 0, toDuX(8), toDuY(8),
                          toDuX(iconSize), toDuY(iconSize), kMbIconControl);
        // One extra unit each way makes up for rounding, which could otherwise wrap or clip the
        // last word.
        t->AddControl(KDlgTemplate::kStatic, m_text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0,
                      toDuX(textLeft), toDuY(textTop), static_cast<short>(toDuX(textWidth) + 1),
                      static_cast<short>(toDuY(textHeight) + 1), kMbTextControl);
        int x = (width - row) / 2;
        for (size_t i = 0; i < m_set.buttons.size(); ++i) {
            // WS_GROUP on the first button alone makes the row one group for the arrow keys.
            const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                                      (i == m_defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                                      (i == 0 ? WS_GROUP : 0);
            t->AddControl(KDlgTemplate::kButton, m_set.buttons[i].text, buttonStyle, 0, toDuX(x), toDuY(buttonTop),
                          toDuX(widths[i]), 11, static_cast<uint16_t>(m_set.buttons[i].id));
            x += widths[i] + 6;
        }
        if (m_checkBit)
            t->AddControl(KDlgTemplate::kButton, CheckBoxText(m_checkBit),
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, toDuX(17), toDuY(checkTop),
                          toDuX(width - 34), 10, kMbCheckBoxControl);
        return t;
    }

    BOOL Initialise() {
        HWND hwnd = Hwnd();
        for (HWND c = ::GetWindow(hwnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
            ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Object()), FALSE);
        // The template's icon control names no resource, so the picture is handed over as a handle
        // once the control exists.
        if (m_icon) ::SendDlgItemMessageW(hwnd, kMbIconControl, STM_SETICON, reinterpret_cast<WPARAM>(m_icon), 0);
        if (m_checkBit) ::CheckDlgButton(hwnd, kMbCheckBoxControl, BST_UNCHECKED);
        HMENU system = ::GetSystemMenu(hwnd, FALSE);
        // While this countdown runs the buttons are disabled and Close is greyed, so the box
        // cannot be answered before OnTimer releases it.
        if (m_enableCount) {
            EnableButtons(false);
            if (system) ::EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
            ShowEnableCountdown();
            ::SetTimer(hwnd, kEnableTimer, g_second, nullptr);
        }
        // A box without an Esc answer keeps Close greyed for good; OnTimer makes the same test
        // before enabling it.
        if (!HasCancel() && system) ::EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        if (m_flags & kMbTopmost) ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (m_flags & kMbForeground) ::SetForegroundWindow(hwnd);
        CenterWindow();
        if (m_defaultCount) {
            ShowDefaultCountdown();
            ::SetTimer(hwnd, kDefaultTimer, g_second, nullptr);
        }
        if (HWND def = DefaultButton()) {
            ::SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(def), TRUE);
            // FALSE tells the dialog manager that the focus has been set; TRUE would let it choose
            // a control itself.
            return FALSE;
        }
        return TRUE;
    }

    HWND DefaultButton() const {
        if (m_set.buttons.empty()) return nullptr;
        // The index is in range because the constructor checked it against this set.
        return ::GetDlgItem(Hwnd(), m_set.buttons[m_defaultIndex].id);
    }

    void EnableButtons(bool on) {
        for (const ButtonSpec& b : m_set.buttons) ::EnableWindow(::GetDlgItem(Hwnd(), b.id), on);
    }

    void ShowDefaultCountdown() {
        wchar_t text[128];
        // Puts the remaining count behind the button's own text, as in "确定(&O) = 10".
        swprintf(text, 128, L"%ls = %d", m_set.buttons[m_defaultIndex].text, static_cast<int>(m_defaultCount));
        ::SetWindowTextW(DefaultButton(), text);
    }

    void ShowEnableCountdown() {
        wchar_t text[256];
        swprintf(text, 256, L"%ls %d", static_cast<const wchar_t*>(GetAppTitle()), static_cast<int>(m_enableCount));
        ::SetWindowTextW(Hwnd(), text);
    }

    // Any sign of the user ends the countdown for good: the flag keeps it from running again, and
    // the button gets its plain text back.
    void StopDefaultCountdown() {
        if (!DefaultCountdownRunning()) return;
        ::KillTimer(Hwnd(), kDefaultTimer);
        m_defaultCount = 0;
        m_defaultStopped = true;
        if (HWND def = DefaultButton()) ::SetWindowTextW(def, m_set.buttons[m_defaultIndex].text);
    }
    bool DefaultCountdownRunning() const { return m_defaultCount > 0 && !m_defaultStopped; }

    void OnTimer(WPARAM id) {
        if (id == kDefaultTimer && DefaultCountdownRunning()) {
            // A count of 3 is shown by Initialise, the first two ticks show 2 and 1, and the third
            // presses the button.
            if (--m_defaultCount > 0) {
                ShowDefaultCountdown();
                return;
            }
            ::KillTimer(Hwnd(), kDefaultTimer);
            ::SetWindowTextW(DefaultButton(), m_set.buttons[m_defaultIndex].text);
            Finish(m_set.buttons[m_defaultIndex].id, true);
        } else if (id == kEnableTimer) {
            // Reaches 0 before the buttons are enabled, and OnCommand relies on that to accept Esc
            // again.
            if (m_enableCount > 0 && --m_enableCount > 0) {
                ShowEnableCountdown();
                return;
            }
            ::KillTimer(Hwnd(), kEnableTimer);
            EnableButtons(true);
            if (HasCancel()) {
                if (HMENU system = ::GetSystemMenu(Hwnd(), FALSE))
                    ::EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
            }
            ::SetWindowTextW(Hwnd(), GetAppTitle());
        }
    }

    void OnCommand(int id, UINT code) {
        // Ticking the box is not an answer; Finish reads its state when a button is pressed.
        if (id == kMbCheckBoxControl) return;
        if (code != BN_CLICKED) return;
        StopDefaultCountdown();
        // Help leaves the box open, so it must be handled before the ids that finish it.
        if (id == kIdHelp) {
            OpenHelp();
            return;
        }
        // Esc sends IDCANCEL even when the set has no Cancel button. A lone OK then answers IDOK,
        // and a set with escape answer 0 ignores it, as does a box still counting down to enable.
        if (id == IDCANCEL && !HasButton(IDCANCEL)) {
            // Esc or the close box.
            if (m_set.escapeAnswer && !m_enableCount) Finish(m_set.escapeAnswer, false);
            return;
        }
        if (!HasButton(id)) return;
        Finish(id, false);
    }

    // Also false for a button that is present but disabled, so a command cannot answer the box
    // during the enable countdown.
    bool HasButton(int id) const {
        for (const ButtonSpec& b : m_set.buttons)
            if (b.id == id) return ::IsWindowEnabled(::GetDlgItem(Hwnd(), id)) != FALSE;
        return false;
    }

    void OpenHelp() {
        wchar_t path[MAX_PATH];
        DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        // A length of MAX_PATH means the path was cut off, so no help file name can be made from
        // it.
        if (!n || n >= MAX_PATH) return;
        wchar_t* dot = wcsrchr(path, L'.');
        // Looks for the help file beside the program under the same name: tool.exe leads to
        // tool.hlp.
        if (dot) wcscpy(dot, L".hlp");
        if (m_params.helpContextId) {
            ::WinHelpW(Hwnd(), path, HELP_CONTEXT, m_params.helpContextId);
        } else {
            ::WinHelpW(Hwnd(), path, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(L""));
        }
    }

    void Finish(int id, bool byCountdown) {
        if (m_answered) return;  // the first answer stands
        int answer = id;
        if (m_checkBit && ::IsDlgButtonChecked(Hwnd(), kMbCheckBoxControl) == BST_CHECKED) {
            // The check box bit is stored with the answer because it marks a stored value as a
            // real one. It is then masked out, so callers compare plain ids: a ticked Yes is
            // remembered as 6 plus the bit and returned as 6.
            answer |= static_cast<int>(m_checkBit);
            RememberAnswer(m_text.c_str(), m_params, answer);
        }
        answer &= ~static_cast<int>(kMbCheckBoxMask);
        // Added after the answer was remembered, so a later call that finds it does not report a
        // countdown.
        if (byCountdown) answer |= kMbPressedByCountdown;
        m_answer = answer;
        m_answered = true;
    }

    bool IsClickInBox(const MSG& msg) const {
        // The message has not been dispatched yet, so its window may be the box or one of its
        // controls; clicks in other windows do not count.
        if (msg.message != WM_LBUTTONDOWN && msg.message != WM_RBUTTONDOWN && msg.message != WM_NCLBUTTONDOWN)
            return false;
        return msg.hwnd == Hwnd() || ::IsChild(Hwnd(), msg.hwnd);
    }

    std::wstring m_text;
    UINT m_flags;
    KMessageBoxParams m_params;
    std::vector<std::wstring> m_customTexts;
    ButtonSet m_set;
    UINT m_checkBit = 0;
    size_t m_defaultIndex = 0;
    uint32_t m_defaultCount = 0;
    uint32_t m_enableCount = 0;
    bool m_defaultStopped = false;
    KGdiObject m_font;
    HICON m_icon = nullptr;
    bool m_ownIcon = false;
    bool m_answered = false;
    int m_answer = 0;
};

}  // namespace

// Sums the bytes after mixing each with the high byte of a running 16-bit state, which depends on
// the bytes before it, so their order matters. Changing a constant changes the registry names, and
// answers remembered so far are no longer found.
uint32_t ChecksumBytes(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    uint16_t r = 55665;
    for (size_t i = 0; i < length; ++i) {
        // For the two bytes of L"A", 0x41 and 0: 0x41 ^ 0xD9 is 152 and the state becomes 27796;
        // then 0 ^ 0x6C is 108, and the sum is 260.
        const uint8_t c = static_cast<uint8_t>(p[i] ^ (r >> 8));
        sum += c;
        r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    }
    return sum;
}

void RememberedAnswerName(const wchar_t* text, wchar_t (&name)[16]) {
    // The terminating null is left out, and a null text counts as zero bytes, so the pointer is
    // not read.
    const size_t bytes = (text ? wcslen(text) : 0) * sizeof(wchar_t);
    const auto sum = static_cast<int32_t>(ChecksumBytes(text, bytes));
    // Padded to eight digits, so a sum of 260 is named "00000260"; the longest signed value takes
    // 11 characters and fits the array.
    swprintf(name, 16, L"%08d", sum);
}

void SetMessageBoxDialogObserver(std::function<void(HWND)> observer) { g_observer = std::move(observer); }
// Zero restores the normal second.
void SetMessageBoxSecond(UINT milliseconds) { g_second = milliseconds ? milliseconds : 1000; }

int AppMessageBoxEx(const wchar_t* text, UINT flags, const KMessageBoxParams* params) {
    // A system-modal box with the stop icon goes to the plain function, so the parameters have no
    // effect on it.
    if ((flags & kMbIconMask) == MB_ICONHAND && (flags & kMbSystemModal)) return AppMessageBox(text, flags);
    // Works on a copy, so the limits set below do not reach the caller's structure; the answer
    // cell is still the caller's own.
    KMessageBoxParams p = params ? *params : KMessageBoxParams{};
    const UINT checkBit = CheckBoxBit(flags);
    if (checkBit) {
        // The cell is read only when useAnswerCell is set, whereas RememberAnswer writes to it
        // whenever it is given. The bits of the mask tell a stored answer from an empty cell.
        if (p.useAnswerCell && p.answerCell && (*p.answerCell & kMbCheckBoxMask))
            return static_cast<int>(*p.answerCell & ~kMbCheckBoxMask);
        // A cell that holds no answer yet still finds one remembered in the registry.
        const DWORD remembered = ReadRememberedAnswer(text ? text : L"");
        // Returns before the beep and before the responder, so a remembered question passes
        // silently.
        if (remembered & kMbCheckBoxMask) return static_cast<int>(remembered & ~kMbCheckBoxMask);
    }
    // Counts above 999 are replaced by 10, not cut to the limit: 1000 becomes 10 while 999 stays.
    if (p.defaultCountdown > 999) p.defaultCountdown = 10;
    if (p.enableCountdown > 999) p.enableCountdown = 10;
    if (!(flags & kMbNoBeep)) ::MessageBeep(flags & kMbIconMask);
    // With a responder no window is made and no countdown runs, but a reply that carries this
    // box's check bit is remembered just like a ticked one.
    if (HasMessageBoxResponder()) {
        KMessageBoxRequest request{FindModalOwner(nullptr, nullptr), text, GetAppTitle(), flags};
        int answer = AskMessageBoxResponder(request);
        if (checkBit && (static_cast<UINT>(answer) & checkBit)) RememberAnswer(text ? text : L"", p, answer);
        return answer & ~static_cast<int>(kMbCheckBoxMask);
    }
    KMessageBox box(text, flags, p);
    return box.Run();
}
