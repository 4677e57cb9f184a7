/*
 * Two modal dialogs work on a book's header: one asks for a password until the header deciphers or
 * the tries run out, the other fills a list box from the volume records and opens the one picked.
 * Both close with IDOK only after that work has succeeded. A list item carries the address of its
 * volume record, so the records must stay in place while the volume dialog runs.
 */
#include "viewer/BookDialogs.h"

#include "framework/KNumericEdit.h"
#include "framework/KSystem.h"
#include "viewer/EBookData.h"
#include "viewer/ViewerResources.h"

#include <string>

std::string ControlTextAnsi(HWND control) {
    const int length = ::GetWindowTextLengthA(control);
    if (length <= 0) return std::string();
    // One byte more than the length, because GetWindowTextA writes a closing zero; the resize to
    // the copied count drops it again.
    std::string text(size_t(length) + 1, '\0');
    const int copied = ::GetWindowTextA(control, text.data(), length + 1);
    text.resize(size_t(copied > 0 ? copied : 0));
    return text;
}

namespace {

// SecureZeroMemory is a write the compiler may not drop, unlike a plain memset of a string about
// to die.
void Wipe(std::string& text) { ::SecureZeroMemory(text.data(), text.size()); }

void FocusControl(HWND dialog, int id) { ::SetFocus(::GetDlgItem(dialog, id)); }

}  // namespace

bool PasswordDialog::OnInitDialog() {
    m_wrongTries = 0;
    return KDialog::OnInitDialog();
}

void PasswordDialog::OnOK() {
    std::string password = ControlTextAnsi(::GetDlgItem(Hwnd(), IDC_BOOK_PASSWORD));
    if (password.empty()) {
        AppMessageBox(L"请输入访问密码！", MB_ICONWARNING);
        FocusControl(Hwnd(), IDC_BOOK_PASSWORD);
        return;
    }
    const bool opened =
        DecryptBookHeader(m_blob, m_blobSize, password.c_str(), m_header) && HasBookCheckValue(m_header);
    Wipe(password);
    if (opened) {
        EndDialog(IDOK);
        return;
    }
    // The deciphering may run through and only the check value fail, which leaves bytes in the
    // buffer; they go before the next try or the cancel.
    m_header.Free();
    if (++m_wrongTries >= kMaxWrongTries) {
        AppMessageBox(L"输入的密码错误次数太多，不能访问本电子谱！", MB_ICONSTOP);
        EndDialog(IDCANCEL);
        return;
    }
    AppMessageBox(L"输入的密码不正确！", MB_ICONWARNING);
    FocusControl(Hwnd(), IDC_BOOK_PASSWORD);
}

bool BookVolumeDialog::OnInitDialog() {
    HWND list = ::GetDlgItem(Hwnd(), IDC_BOOK_VOLUME_LIST);
    SetListBoxItemHeight(list, 20);
    int selected = 0;
    for (int i = 0, n = VolumeRecordCount(m_header); i < n; ++i) {
        const EBookVolume* volume = VolumeRecord(m_header, i);
        if (!IsListedVolume(*volume)) continue;
        const std::string name = VolumeName(*volume);
        const LRESULT item = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // A negative answer means that no item was made, so there is nothing to attach the record
        // to.
        if (item < 0) continue;
        ::SendMessageA(list, LB_SETITEMDATA, WPARAM(item), reinterpret_cast<LPARAM>(volume));
        if (volume == CurrentVolume()) selected = int(item);
    }
    ::SendMessageA(list, LB_SETCURSEL, WPARAM(selected), 0);
    ::SetWindowTextA(Hwnd(), BookTitle(m_header).c_str());
    return KDialog::OnInitDialog();
}

void BookVolumeDialog::OnOK() {
    HWND list = ::GetDlgItem(Hwnd(), IDC_BOOK_VOLUME_LIST);
    const LRESULT item = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (item < 0) return;
    const auto* volume = reinterpret_cast<const EBookVolume*>(::SendMessageA(list, LB_GETITEMDATA, WPARAM(item), 0));
    if (volume == nullptr || volume == reinterpret_cast<const EBookVolume*>(LB_ERR)) return;
    if (volume->pageCount <= 0) {
        AppMessageBox(L"选择的分卷中没有包含族谱数据！", MB_ICONWARNING);
        return;
    }
    if (!OpenVolume(volume)) {
        AppMessageBox(L"切换失败！", MB_ICONWARNING);
        return;
    }
    EndDialog(IDOK);
}
