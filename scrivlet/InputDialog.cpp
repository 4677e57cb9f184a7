/*
 * Runs one input box in five modes. Run passes the mode through the init parameter, SetMode adapts
 * the texts, and OnOK checks the input and hands it to the operation for that mode. The operations
 * return true only after the work is done and the result fields are set; on false the dialog stays
 * open so that the user can correct the text. File and volume work goes through ZpDocument, not
 * the session's own connection.
 */
#include "scrivlet/InputDialog.h"

#include "entry/ExchangeDocument.h"
#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KPathHelpers.h"
#include "framework/KSystem.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/ScrivletResources.h"

#include <cwchar>

namespace {

const wchar_t kDataFileExtension[] = L".ZP";

}  // namespace

// Null and empty names are refused first, which also keeps the look at the last character below
// within the string.
bool InputDialog::IsPlainFileName(const wchar_t* name) {
    if (!name || !*name) return false;
    if (std::wcsstr(name, L"..")) return false;
    for (const wchar_t* p = name; *p; ++p)
        if (*p < 0x20 || std::wcschr(L"\\/:*?\"<>|", *p)) return false;
    // Windows drops a trailing dot or blank, and a device name opens the device.
    const wchar_t last = name[std::wcslen(name) - 1];
    return last != L'.' && last != L' ' && !IsReservedDeviceName(name);
}

// The mode travels as the init parameter because the controls that SetMode changes exist only once
// the window has been created.
int InputDialog::Run(Mode mode) { return DoModal(IDD_SCRIVLET_INPUT, mode); }

bool InputDialog::OnInitDialog(LPARAM initParam) {
    SetMode(static_cast<Mode>(initParam));
    return KDialog::OnInitDialog(initParam);
}

// NewGeneration and ChangeGeneration share their prompt, but only the latter shows the present
// value; RenameVolume shows the current name from result.
void InputDialog::SetMode(Mode mode) {
    m_mode = mode;
    HWND edit = ::GetDlgItem(Hwnd(), IDC_INPUT_TEXT);
    switch (mode) {
    case NewVolume:
        ::SetWindowTextW(Hwnd(), L"新建分卷");
        ::SetDlgItemTextW(Hwnd(), IDC_INPUT_PROMPT, L"分卷名称：");
        break;
    case NewDataFile:
        break;  // the resource's own texts
    case NewGeneration:
    case ChangeGeneration:
        ::SetWindowTextW(Hwnd(), mode == NewGeneration ? L"指定世数" : L"修改世数");
        ::SetDlgItemTextW(Hwnd(), IDC_INPUT_PROMPT, L"请输入此人的世数：");
        ::SetWindowLongPtrW(edit, GWL_STYLE, ::GetWindowLongPtrW(edit, GWL_STYLE) | ES_NUMBER);
        if (mode == ChangeGeneration) ::SetDlgItemInt(Hwnd(), IDC_INPUT_TEXT, static_cast<UINT>(generation), FALSE);
        break;
    case RenameVolume:
        ::SetWindowTextW(Hwnd(), L"修改分卷名称");
        ::SetDlgItemTextW(Hwnd(), IDC_INPUT_PROMPT, L"分卷名称：");
        ::SetWindowTextW(edit, result);
        break;
    }
}

void InputDialog::Warn(const wchar_t* text) { AppMessageBox(text, MB_OK | MB_ICONWARNING); }

void InputDialog::OnOK() {
    // Indexed by the Mode value, so the texts must stay in the order of the enum, 0 to 4.
    static const wchar_t* const kEmpty[] = {L"请输入要新建的分卷名称。", L"请输入要新建的数据文件名称。",
                                            L"请输入要添加的这个人的世数。", L"请输入修改后的世数。",
                                            L"请输入修改后的分卷名称！"};
    HWND edit = ::GetDlgItem(Hwnd(), IDC_INPUT_TEXT);
    const KString typed = GetDlgItemText(IDC_INPUT_TEXT);
    if (typed.IsEmpty()) {
        KBalloonTip::Show(edit, kEmpty[m_mode], 0);
        return;
    }
    bool done = false;
    switch (m_mode) {
    case NewDataFile:
        done = CreateDataFile(typed);
        break;
    case NewVolume:
        done = CreateVolume(typed);
        break;
    case RenameVolume:
        // Ends as a cancel, so the caller sees no change and the data file is not opened.
        if (typed == result) {
            EndDialog(IDCANCEL);  // the same name: nothing to do
            return;
        }
        done = RenameTo(typed);
        break;
    case NewGeneration:
    case ChangeGeneration: {
        // ES_NUMBER stops typed letters but not pasted ones, so the text is parsed again: "12a"
        // counts as 12, while "0" and "abc" both give 0 and are refused.
        const int value = ProjectSettings::LeadingNumber(typed);
        if (value <= 0) {
            KBalloonTip::Show(edit, L"请输入有效的世数！", 0);
            return;
        }
        generation = value;
        done = true;
        break;
    }
    }
    if (done) EndDialog(IDOK);
}

// Checks the name, completes the extension, refuses an existing file and only then creates one
// stamped with the project's modes and key.
bool InputDialog::CreateDataFile(const KString& typed) {
    HWND edit = ::GetDlgItem(Hwnd(), IDC_INPUT_TEXT);
    // The name becomes a file of the program folder and nothing else.
    if (!IsPlainFileName(typed)) {
        KBalloonTip::Show(edit, L"数据文件名称只能是一个文件名，不能含有 \\ / : * ? \" < > | 或 ..！", 0);
        return false;
    }
    KString name = typed;
    const int length = name.GetLength();
    // The comparison ignores case: "book.zp" stays as typed, "book" becomes "book.ZP" and
    // "book.txt" becomes "book.txt.ZP". This must come before the existence check, which has to
    // test the final name.
    if (length < 3 || ::_wcsicmp(name.GetString() + length - 3, kDataFileExtension) != 0) name += kDataFileExtension;
    const KString path = MakeFullPathIn(EntrySession::Current().dataFolder, name);
    if (FileExists(path)) {
        KBalloonTip::Show(edit, L"数据文件名称已经被使用，请另用一个名称！", 0);
        return false;
    }
    const ProjectSettings& settings = EntrySession::Current().settings;
    ZpConfig config;
    config.laopuMode = settings.laopuMode;
    config.sushiMode = settings.sushiMode;
    config.userinfo = settings.key.GetString();
    switch (ZpDocument::Create(path, config)) {
    case ZpDocument::CreateResult::CannotCreate:
        Warn(L"创建数据文件失败！");
        return false;
    case ZpDocument::CreateResult::CannotInitialise:
        Warn(L"初始化数据文件失败！");
        return false;
    case ZpDocument::CreateResult::Created:
        break;
    }
    // The caller gets the name with its extension, which can differ from what was typed, and the
    // full path.
    result = name;
    newFilePath = path;
    return true;
}

bool InputDialog::CreateVolume(const KString& typed) {
    KDatabase db;
    if (!ZpDocument::Open(db, dataFilePath)) {
        Warn(L"创建分卷失败！");
        return false;
    }
    // A volume's name is also the name of its record table, so any table of that name blocks it,
    // not just another volume's.
    if (db.TableExists(typed)) {
        Warn(L"分卷已经存在！");
        return false;
    }
    const int id = ZpDocument::AddVolume(db, typed);
    // A negative id reports failure; otherwise it is the new volume's bookid.
    if (id < 0) {
        Warn(L"创建分卷失败！");
        return false;
    }
    result = typed;
    bookid = id;
    return true;
}

// Expects bookid and result to describe the volume as it is now; result serves as the old name
// until the rename has succeeded.
bool InputDialog::RenameTo(const KString& typed) {
    KDatabase db;
    if (!ZpDocument::Open(db, dataFilePath)) {
        Warn(L"无法打开数据文件，修改分卷名称失败！");
        return false;
    }
    if (db.TableExists(typed)) {
        Warn(L"分卷已经存在！");
        return false;
    }
    if (!ZpDocument::RenameVolume(db, bookid, result, typed)) {
        Warn(L"修改分卷名称失败！");
        return false;
    }
    result = typed;
    return true;
}
