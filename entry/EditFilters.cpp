/*
 * Subclasses edit and rich edit controls so that typed, pasted and some IME text passes through
 * input filters, a right click opens an edit menu, and releasing the left button over a selected
 * era year shows its year in a balloon. Each feature is a separate subclass procedure whose
 * setting sits in its node's data word: flags for the filters and the menu, a function pointer for
 * the tip reader. A procedure either answers a message itself or hands it on with
 * CallNextSubclassProc. Several nodes can therefore work on one control, each found again by the
 * address of its procedure.
 */
#include "entry/EditFilters.h"

#include "framework/KBalloonTip.h"
#include "framework/KGdi.h"
#include "framework/KWindowUtil.h"
#include "textengine/EraYear.h"

#include <imm.h>
#include <richedit.h>
#include <string>

namespace {

// An empty result stands for no text, no access to the clipboard or an empty text alike; the paste
// code then leaves the control as it is.
std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(owner)) return text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // Copies up to the terminating null while the memory is locked; the clipboard owns
            // that memory, so the pointer is not kept.
            text = p;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// The TRUE argument lets the user undo the replacement.
void ReplaceSelection(HWND control, const std::wstring& text) {
    ::SendMessageW(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// The dialog manager may ask for the dialog code without a pending message, hence the null test.
// Ctrl+Enter arrives as the character L'\n', plain Enter as VK_RETURN.
bool IsEnterMessage(const MSG* m) {
    return m && (m->message == WM_KEYDOWN || m->message == WM_CHAR) && (m->wParam == VK_RETURN || m->wParam == L'\n');
}

// Claiming all keys makes the pending Enter reach the control instead of pressing the dialog's
// default button. Without one of the three flags Enter stays with the dialog, while arrows and
// characters still come here.
LRESULT DialogCode(KSubclassNode* node, InputFilterFlags flags, LPARAM lParam) {
    const MSG* pending = reinterpret_cast<const MSG*>(lParam);
    if (IsEnterMessage(pending) &&
        (flags & (inputfilter::kEnterBreaks | inputfilter::kCtrlEnterPressesOk | inputfilter::kEnterInsertsMark)))
        return DLGC_WANTALLKEYS;
    (void)node;
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

LRESULT EditFilterProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const InputFilterFlags flags = GetFilterFlags(node);
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) return 0;
        break;
    case WM_CHAR: {
        wchar_t c = wchar_t(wParam);
        // Ctrl+C, Backspace, Ctrl+V, Ctrl+X, Ctrl+Z and the full stop bypass the character filter.
        // Ctrl+V makes a plain edit send itself WM_PASTE, so its text is still filtered below.
        if (c == 3 || c == L'\b' || c == 0x16 || c == 0x18 || c == 0x1A || c == L'.') break;
        if (!FilterEditChar(flags, hwnd, c)) return 0;
        return CallNextSubclassProc(node, msg, c, lParam);
    }
    case WM_GETDLGCODE:
        return DialogCode(node, flags, lParam);
    case WM_PASTE: {
        std::wstring text = ClipboardText(hwnd);
        if (text.empty()) return 0;
        // If the filter leaves nothing, the empty text still replaces the selection and so deletes
        // it.
        FilterPastedEditText(flags, text);
        ReplaceSelection(hwnd, text);
        return 0;
    }
    }
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

void PasteFiltered(HWND hwnd, InputFilterFlags flags) {
    std::wstring text = ClipboardText(hwnd);
    if (text.empty()) return;
    // With flags 0 the clipboard text goes in unchanged.
    if (flags) FilterPastedText(flags, text);
    ReplaceSelection(hwnd, text);
}

// A node that only keeps the control's tip reader in its data word.
LRESULT TipReaderProc(KSubclassNode* node, HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

EraYearTipReader TipReaderOf(HWND control) {
    // The address of TipReaderProc is the key to the node. Without a node the null result makes
    // ShowEraYearTip use EraYearTipText.
    const KSubclassNode* node = FindSubclassNode(control, &TipReaderProc);
    return node ? reinterpret_cast<EraYearTipReader>(GetSubclassData(node)) : nullptr;
}

LRESULT RichEditFilterProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const InputFilterFlags flags = GetFilterFlags(node);
    switch (msg) {
    case WM_GETDLGCODE:
        return DialogCode(node, flags, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_RETURN && !(flags & inputfilter::kEnterBreaks)) return 0;
        // In a rich edit Ctrl+V is taken at the key press, so that the text passes the filter. A
        // plain edit is left out because it turns the key into WM_PASTE, which is handled below.
        if (wParam == L'V' && (::GetKeyState(VK_CONTROL) & 0x8000) && !IsWindowClass(hwnd, L"EDIT")) {
            PasteFiltered(hwnd, flags);
            return 0;
        }
        break;
    case WM_CHAR: {
        wchar_t c = wchar_t(wParam);
        if (!FilterRichEditChar(hwnd, flags, c)) return 0;
        return CallNextSubclassProc(node, msg, c, lParam);
    }
    case WM_IME_COMPOSITION:
        // Acts on the text the IME commits, not on the composition still being typed.
        if (lParam & GCS_RESULTSTR) {
            HIMC context = ::ImmGetContext(hwnd);
            std::wstring result;
            if (context) {
                // The first call, without a buffer, gives the length in bytes, hence the division
                // for the string's size; a negative value is an error and leaves the result empty.
                LONG bytes = ::ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
                if (bytes > 0) {
                    result.resize(size_t(bytes) / sizeof(wchar_t));
                    ::ImmGetCompositionStringW(context, GCS_RESULTSTR, result.data(), DWORD(bytes));
                }
                ::ImmReleaseContext(hwnd, context);
            }
            // The last character decides: a result ending in a space, comma, digit or one of the
            // listed full-width signs is filtered and inserted here, and returning 0 keeps the
            // control from inserting it a second time. "1980" takes this path, while "张三" goes on
            // to the control.
            if (!result.empty() &&
                std::wstring_view(L" ,0123456789\x3000０１２３４５６７８９／｜").find(result.back()) !=
                    std::wstring_view::npos) {
                FilterPastedText(flags, result);
                ReplaceSelection(hwnd, result);
                return 0;
            }
        }
        break;
    case WM_PASTE:
        PasteFiltered(hwnd, flags);
        return 0;
    case WM_LBUTTONUP:
        ShowEraYearTip(hwnd, TipReaderOf(hwnd));
        break;
    }
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

LRESULT EraYearTipProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // For controls without the rich edit filter, which shows the tip itself. The message goes on
    // either way.
    if (msg == WM_LBUTTONUP) ShowEraYearTip(hwnd, TipReaderOf(hwnd));
    return CallNextSubclassProc(node, msg, wParam, lParam);
}

// The client position of a character, or false when the control gives none
// (a plain edit has no position after its last character).
bool CharPosition(HWND control, bool plain, LONG index, POINT& at) {
    if (plain) {
        // A plain edit returns both coordinates packed in the result. The casts to short keep the
        // sign of a character scrolled out to the left or above; a rich edit fills a POINTL
        // instead.
        const LRESULT packed = ::SendMessageW(control, EM_POSFROMCHAR, WPARAM(index), 0);
        if (packed == -1) return false;
        at = {static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
        return true;
    }
    POINTL point{};
    ::SendMessageW(control, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), index);
    at = {point.x, point.y};
    return true;
}

// A third of the selection's text height: measured in the control's font for
// a plain edit, from the selection's character height for a rich edit.
int TipDrop(HWND control, bool plain, const std::wstring& selection) {
    if (!plain) {
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        format.dwMask = CFM_SIZE;
        ::SendMessageW(control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        // yHeight is in twips, 1440 to the inch. At 96 pixels to the inch a third of the height is
        // yHeight * 96 / (1440 * 3): 320 twips give 7 pixels.
        return int(format.yHeight * 96 / 4320);
    }
    KClientDC windowDc(control);
    HDC dc = windowDc.Dc();
    // A fresh device context holds the system font, so the control's own must be selected before
    // measuring.
    KSelectObject useFont(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, selection.c_str(), int(selection.size()), &size);
    useFont.Restore();
    return size.cy / 3;
}

LRESULT EditMenuProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Taking the button release without passing it on also keeps the control's built-in context
    // menu from opening.
    if (msg != WM_RBUTTONUP) return CallNextSubclassProc(node, msg, wParam, lParam);
    ::SetFocus(hwnd);
    HCURSOR oldCursor = ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    bool selection = false;
    if (IsWindowClass(hwnd, L"EDIT")) {
        DWORD start = 0, end = 0;
        ::SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        selection = start != end;
    } else {
        CHARRANGE range{};
        ::SendMessageW(hwnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        selection = range.cpMin != range.cpMax;
    }
    const bool anyText = ::GetWindowTextLengthW(hwnd) > 0;
    HMENU menu = ::CreatePopupMenu();
    auto item = [menu](UINT id, const wchar_t* text, bool enabled) {
        ::AppendMenuW(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, text);
    };
    item(kEditMenuCut, L"剪切(&X)\tCtrl+X", selection);
    item(kEditMenuCopy, L"复制(&C)\tCtrl+C", selection);
    item(kEditMenuPaste, L"粘贴(&V)\tCtrl+V", ::IsClipboardFormatAvailable(CF_UNICODETEXT) != 0);
    item(kEditMenuDelete, L"删除(&D)\tDel", selection);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    item(kEditMenuSelectAll, L"全选(&A)\tCtrl+A", selection || anyText);
    item(kEditMenuDeleteAll, L"全部删除", selection || anyText);
    // The casts to short keep negative client coordinates negative; LOWORD alone would make them
    // large positive numbers.
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ClientToScreen(hwnd, &at);
    // TPM_RETURNCMD hands back the chosen id instead of sending WM_COMMAND. A dismissed menu gives
    // 0, which matches no case.
    UINT command = UINT(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr));
    ::DestroyMenu(menu);
    switch (command) {
    case kEditMenuCut:
        ::SendMessageW(hwnd, WM_CUT, 0, 0);
        break;
    case kEditMenuCopy:
        ::SendMessageW(hwnd, WM_COPY, 0, 0);
        break;
    case kEditMenuPaste:
        // The node's data word holds the flags: PrepareRichEditBox stores its own, InstallEditMenu
        // stores 0, which pastes the text unfiltered.
        PasteFiltered(hwnd, InputFilterFlags(GetSubclassData(node)));
        break;
    case kEditMenuDelete:
        ::SendMessageW(hwnd, WM_CLEAR, 0, 0);
        break;
    case kEditMenuSelectAll:
        ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
        break;
    // WM_CLEAR deletes just the selection, so the whole text, 0 to -1, is selected first.
    case kEditMenuDeleteAll:
        ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
        ::SendMessageW(hwnd, WM_CLEAR, 0, 0);
        break;
    }
    ::SetCursor(oldCursor);
    return 0;
}

}  // namespace

KSubclassNode* InstallEditFilter(HWND edit, InputFilterFlags flags) {
    return edit ? InstallSubclass(edit, &EditFilterProc, LONG_PTR(flags)) : nullptr;
}
KSubclassNode* InstallRichEditFilter(HWND richEdit, InputFilterFlags flags) {
    return richEdit ? InstallSubclass(richEdit, &RichEditFilterProc, LONG_PTR(flags)) : nullptr;
}
KSubclassNode* FindEditFilter(HWND edit) { return FindSubclassNode(edit, &EditFilterProc); }
KSubclassNode* FindRichEditFilter(HWND richEdit) { return FindSubclassNode(richEdit, &RichEditFilterProc); }
// A null node reads as no flags, so the result of a failed search can be passed straight in.
InputFilterFlags GetFilterFlags(const KSubclassNode* node) {
    return node ? InputFilterFlags(GetSubclassData(node)) : 0;
}
void SetFilterFlags(KSubclassNode* node, InputFilterFlags flags) {
    if (node) SetSubclassData(node, LONG_PTR(flags));
}

KSubclassNode* InstallEditMenu(HWND control) { return control ? InstallSubclass(control, &EditMenuProc, 0) : nullptr; }

// Sets the default font, change notifications, border and edit menu. The flags given here serve
// the menu's paste; typed characters are filtered only after InstallRichEditFilter.
void PrepareRichEditBox(HWND richEdit, InputFilterFlags flags) {
    if (!richEdit) return;
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_CHARSET;
    format.dwEffects = CFE_BOLD;
    // 320 twips are 16 points.
    format.yHeight = 320;
    format.bCharSet = GB2312_CHARSET;
    lstrcpynW(format.szFaceName, L"宋体", LF_FACESIZE);
    ::SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    ::SendMessageW(richEdit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    // SWP_FRAMECHANGED makes Windows recalculate the frame, without which the removed border style
    // would not show.
    ModifyWindowStyle(richEdit, WS_THICKFRAME, 0, SWP_FRAMECHANGED);
    LRESULT options = ::SendMessageW(richEdit, EM_GETLANGOPTIONS, 0, 0);
    // Turns off the mode in which the control switches to another font for Latin text, so that
    // digits and letters keep the font set above.
    if (options & IMF_DUALFONT) ::SendMessageW(richEdit, EM_SETLANGOPTIONS, 0, options & ~IMF_DUALFONT);
    InstallSubclass(richEdit, &EditMenuProc, LONG_PTR(flags));
}

std::wstring EraYearTipText(const std::wstring& selection) {
    EraYearNames names;
    const int year = ParseEraYear(selection.c_str(), &names);
    // Of the results that give no year, this one alone gets a message. Year 0, which the calendar
    // lacks, and values below -99999 give an empty text, and ShowEraYearTip then shows no balloon.
    if (year == kYearOutOfRange) return L"无此年号或干支";
    if (year < -99999 || year == 0) return L"";
    // The sign chooses the era and is then dropped: 1644 begins "公元 1644 年【", and -221 begins "公元前
    // 221 年【".
    return std::wstring(year > 0 ? L"公元 " : L"公元前 ") + std::to_wstring(year > 0 ? year : -year) + L" 年【" +
           names.eraYearText + names.ganzhiText + L"】";
}

void ShowEraYearTip(HWND control, EraYearTipReader reader) {
    if (!control) return;
    const bool plain = IsWindowClass(control, L"EDIT");
    LONG start = 0, end = 0;
    std::wstring selection;
    if (plain) {
        DWORD from = 0, to = 0;
        ::SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        const int length = ::GetWindowTextLengthW(control);
        // One extra place for the terminating null; the string is then cut to the length really
        // copied.
        std::wstring all(size_t(length) + 1, L'\0');
        all.resize(size_t(::GetWindowTextW(control, all.data(), length + 1)));
        start = LONG(from);
        end = LONG(to);
        // The text copied can be shorter than the selection's end suggests, and substr must stay
        // inside it.
        if (end > LONG(all.size())) end = LONG(all.size());
        if (start < end) selection = all.substr(size_t(start), size_t(end - start));
    } else {
        CHARRANGE range{};
        ::SendMessageW(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        start = range.cpMin;
        end = range.cpMax;
        if (start < end) {
            // EM_GETSELTEXT writes a terminating null too, hence the extra place; its result
            // counts the characters without it.
            selection.resize(size_t(end - start) + 1);
            const LRESULT got = ::SendMessageW(control, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(selection.data()));
            selection.resize(size_t(got > 0 ? got : 0));
        }
    }
    if (selection.empty()) return;
    const std::wstring tip = (reader ? reader : &EraYearTipText)(selection);
    if (tip.empty()) return;
    POINT at{};
    // Tries the place just after the selection first. A failure or an x of 1 leads to start + 3,
    // and a further failure to the last selected character. In a plain edit holding two
    // characters, both selected, positions 2 and 3 fail and 1 is used.
    bool placed = CharPosition(control, plain, end, at) && at.x != 1;
    if (!placed) placed = CharPosition(control, plain, start + 3, at);
    if (!placed) CharPosition(control, plain, end - 1, at);  // a plain edit's selection ending the text
    // Moves the point down by a third of the text height, still in client coordinates; the balloon
    // gets it in screen coordinates.
    at.y += TipDrop(control, plain, selection);
    ::ClientToScreen(control, &at);
    KBalloonTip::Show(control, tip.c_str(), 0, &at);
}

void SetEraYearTipReader(HWND control, EraYearTipReader reader) {
    if (!control) return;
    KSubclassNode* node = FindSubclassNode(control, &TipReaderProc);
    // A control keeps one reader node: a later call finds it and replaces the reader, and a null
    // reader brings back the default text.
    if (!node) node = InstallSubclass(control, &TipReaderProc, 0);
    if (node) SetSubclassData(node, reinterpret_cast<LONG_PTR>(reader));
}

KSubclassNode* InstallEraYearTip(HWND control) {
    return control ? InstallSubclass(control, &EraYearTipProc, 0) : nullptr;
}
