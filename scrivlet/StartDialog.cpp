#include "scrivlet/StartDialog.h"

#include "entry/ExchangeDocument.h"
#include "framework/KBalloonTip.h"
#include "framework/KFindFile.h"
#include "framework/KGdi.h"
#include "framework/KNumericEdit.h"
#include "framework/KPathHelpers.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/InputDialog.h"
#include "scrivlet/ScrivletResources.h"

namespace {

HWND Item(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }

int ComboSelection(HWND dialog, int id) {
    return static_cast<int>(::SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

int AddComboEntry(HWND combo, const wchar_t* text, LPARAM data) {
    const int index = static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, index, data);
    return index;
}

// Draws one line of the banner centred at y: a black shadow one pixel right
// and down, the text in white over it.
void DrawBannerLine(HDC dc, const RECT& client, int y, const wchar_t* text) {
    SIZE size = {};
    const int length = static_cast<int>(::wcslen(text));
    ::GetTextExtentPoint32W(dc, text, length, &size);
    const int x = (client.right - client.left - size.cx) / 2;
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::TextOutW(dc, x + 1, y + 1, text, length);
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::TextOutW(dc, x, y, text, length);
}

}  // namespace

// The banner picture paints its bitmap, then the project's title and
// "专用Scrivlet" in the dialog's banner font over it.
LRESULT EntryBannerProc(KSubclassNode* node, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return CallNextSubclassProc(node, msg, wParam, lParam);
    auto* dialog = reinterpret_cast<StartDialog*>(GetSubclassData(node));
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    CallNextSubclassProc(node, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(hwnd, &client);
    KSelectObject selection(dc, dialog->BannerFont());
    ::SetBkMode(dc, TRANSPARENT);
    TEXTMETRICW metrics = {};
    ::GetTextMetricsW(dc, &metrics);
    const int h = metrics.tmHeight;
    const int first = (client.bottom - client.top - 2 * h - 5) / 2;
    DrawBannerLine(dc, client, first, EntrySession::Current().settings.title);
    DrawBannerLine(dc, client, first + h + 5, L"专用Scrivlet");
    selection.Restore();
    ::EndPaint(hwnd, &ps);
    return 0;
}

K_BEGIN_MESSAGE_MAP(StartDialog, KDialog)
    K_ON_COMMAND(IDC_START_NEW_DATA_FILE, NewDataFile)
    K_ON_COMMAND(IDC_START_NEW_VOLUME, NewVolume)
    K_ON_COMMAND(IDC_START_RENAME_VOLUME, RenameVolume)
    K_ON_CONTROL(CBN_SELENDOK, IDC_START_DATA_FILE, FillVolumes)
    K_ON_CONTROL(CBN_SELENDOK, IDC_START_VOLUME, OnVolumeChosen)
K_END_MESSAGE_MAP()

int StartDialog::Run() { return DoModal(IDD_SCRIVLET_START); }

bool StartDialog::OnInitDialog(LPARAM initParam) {
    ::SetWindowTextW(Hwnd(), GetAppTitle());
    LOGFONTW font = {};
    font.lfHeight = 28;
    font.lfWeight = FW_HEAVY;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = ANTIALIASED_QUALITY;
    ::wcscpy(font.lfFaceName, L"宋体");
    m_bannerFont.Replace(::CreateFontIndirectW(&font));
    InstallSubclass(Item(Hwnd(), IDC_START_BANNER), EntryBannerProc, reinterpret_cast<LONG_PTR>(this));
    SetComboBoxItemHeight(Item(Hwnd(), IDC_START_DATA_FILE), 20);
    SetComboBoxItemHeight(Item(Hwnd(), IDC_START_VOLUME), 20);
    ListDataFiles();
    EnableDlgItem(IDC_START_VOLUME, false);
    EnableDlgItem(IDC_START_NEW_VOLUME, false);
    EnableDlgItem(IDC_START_RENAME_VOLUME, false);
    return KDialog::OnInitDialog(initParam);
}

void StartDialog::ListDataFiles() {
    const EntrySession& session = EntrySession::Current();
    const KString pattern = MakeFullPathIn(session.dataFolder, L"*.ZP");
    HWND combo = Item(Hwnd(), IDC_START_DATA_FILE);
    KFindFile find;
    for (bool more = find.FindFirst(pattern, false); more; more = find.FindNext()) {
        if (find.HasAttribute(FILE_ATTRIBUTE_DIRECTORY)) continue;
        KString path;
        find.GetFilePath(path);
        if (!ZpDocument::BelongsToProject(path, session.settings.key)) continue;
        AddComboEntry(combo, find.GetFileName(), static_cast<LPARAM>(m_paths.size()));
        m_paths.push_back(path);
    }
}

const wchar_t* StartDialog::ChosenPath() const {
    const int index = ComboSelection(Hwnd(), IDC_START_DATA_FILE);
    if (index < 0) return nullptr;
    const LRESULT data = ::SendDlgItemMessageW(Hwnd(), IDC_START_DATA_FILE, CB_GETITEMDATA, index, 0);
    if (data < 0 || static_cast<size_t>(data) >= m_paths.size()) return nullptr;
    return m_paths[static_cast<size_t>(data)];
}

void StartDialog::FillVolumes() {
    HWND combo = Item(Hwnd(), IDC_START_VOLUME);
    ::SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const wchar_t* path = ChosenPath();
    if (path) {
        EnableDlgItem(IDC_START_VOLUME, true);
        EnableDlgItem(IDC_START_NEW_VOLUME, true);
        KDatabase db;
        if (ZpDocument::Open(db, path))
            for (const ZpVolume& v : ZpDocument::ReadVolumes(db, false))
                AddComboEntry(combo, v.bookname.c_str(), v.bookid);
    } else {
        EnableDlgItem(IDC_START_VOLUME, false);
        EnableDlgItem(IDC_START_NEW_VOLUME, false);
    }
    EnableDlgItem(IDC_START_RENAME_VOLUME, false);
    ::SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(combo, nullptr, TRUE);
}

void StartDialog::OnVolumeChosen() {
    EnableDlgItem(IDC_START_RENAME_VOLUME, ComboSelection(Hwnd(), IDC_START_VOLUME) >= 0);
}

void StartDialog::NewDataFile() {
    InputDialog input;
    if (input.Run(InputDialog::NewDataFile) != IDOK) return;
    HWND combo = Item(Hwnd(), IDC_START_DATA_FILE);
    const int index = AddComboEntry(combo, input.result, static_cast<LPARAM>(m_paths.size()));
    m_paths.push_back(input.newFilePath);
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    FillVolumes();
}

void StartDialog::NewVolume() {
    const wchar_t* path = ChosenPath();
    if (!path) return;
    InputDialog input(path);
    if (input.Run(InputDialog::NewVolume) != IDOK) return;
    HWND combo = Item(Hwnd(), IDC_START_VOLUME);
    const int index = AddComboEntry(combo, input.result, input.bookid);
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    OnVolumeChosen();
}

void StartDialog::RenameVolume() {
    const wchar_t* path = ChosenPath();
    if (!path) {
        KBalloonTip::Show(Item(Hwnd(), IDC_START_DATA_FILE), L"请选择要改名的分卷属于哪个数据文件！", 0);
        return;
    }
    HWND combo = Item(Hwnd(), IDC_START_VOLUME);
    const int index = ComboSelection(Hwnd(), IDC_START_VOLUME);
    if (index < 0) {
        KBalloonTip::Show(combo, L"请选择要改名的分卷！", 0);
        return;
    }
    InputDialog input(path);
    input.bookid = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, index, 0));
    input.result = GetDlgItemText(IDC_START_VOLUME);
    if (input.Run(InputDialog::RenameVolume) != IDOK) return;
    ::SendMessageW(combo, CB_DELETESTRING, index, 0);
    ::SendMessageW(combo, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(input.result.GetString()));
    ::SendMessageW(combo, CB_SETITEMDATA, index, input.bookid);
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
}

void StartDialog::OnOK() {
    const wchar_t* path = ChosenPath();
    if (!path) {
        KBalloonTip::Show(Item(Hwnd(), IDC_START_DATA_FILE), L"请选择新录入的资料要保存到哪个数据文件！", 0);
        return;
    }
    const int volume = ComboSelection(Hwnd(), IDC_START_VOLUME);
    if (volume < 0) {
        KBalloonTip::Show(Item(Hwnd(), IDC_START_VOLUME), L"请选择新录入的资料要保存到数据文件中的哪个分卷！", 0);
        return;
    }
    EntrySession& session = EntrySession::Current();
    session.database.Close();
    if (!ZpDocument::Open(session.database, path)) {
        AppMessageBox(L"打开数据文件失败！", MB_OK | MB_ICONWARNING);
        return;
    }
    session.dataFileName = GetDlgItemText(IDC_START_DATA_FILE);
    session.volumeName = GetDlgItemText(IDC_START_VOLUME);
    session.volumeId = static_cast<int>(::SendDlgItemMessageW(Hwnd(), IDC_START_VOLUME, CB_GETITEMDATA, volume, 0));
    EndDialog(IDOK);
}
