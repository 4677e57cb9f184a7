/*
 * Runs the system's folder, open and save dialogs and remembers in the registry where the user
 * last was. Each call reads the stored folder, starts the dialog there, and stores the new folder
 * only after a successful choice. Open and save share RunFileDialog and one registry key, while
 * the folder picker has its own. The system calls go through g_calls, where a null entry falls
 * back to the real function. Registry failures are silent: the dialog then simply starts without a
 * remembered folder.
 */
#include "framework/KFileDialogs.h"

#include "framework/KUniqueHandle.h"

#include <cwchar>
#include <vector>

const wchar_t kFolderPickerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32";
// The final asterisk is a literal key name, not a wildcard.
const wchar_t kFileDialogKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU\\*";
const wchar_t kLastVisitedFolderValue[] = L"LastVisitedFolder";

namespace {

KFileDialogCalls g_calls;

// Stored folders are read into 260 bytes; a longer value is ignored.
constexpr DWORD kStoredFolderBytes = 260;
constexpr int kFileBufferUnits = 256;

KString ReadLastFolder(const wchar_t* key) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return KString();
    KRegKeyHandle holder(opened);
    // 130 characters plus one spare, so the terminator written below fits even when the value
    // fills all 260 bytes.
    wchar_t buffer[kStoredFolderBytes / sizeof(wchar_t) + 1] = {};
    DWORD type = 0;
    DWORD bytes = kStoredFolderBytes;
    if (::RegQueryValueExW(opened, kLastVisitedFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return KString();
    // Registry strings need not be stored with a terminator. "C:\A" stored with its own is 10
    // bytes, so this writes index 5, just after it.
    buffer[bytes / sizeof(wchar_t)] = 0;
    return KString(buffer);
}

void StoreLastFolder(const wchar_t* key, const KString& folder) {
    HKEY created = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &created,
                          nullptr) != ERROR_SUCCESS)
        return;
    // The size passed below is in bytes and includes the terminator, as REG_SZ data requires.
    KRegKeyHandle holder(created);
    ::RegSetValueExW(created, kLastVisitedFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.GetString()),
                     static_cast<DWORD>((folder.GetLength() + 1) * sizeof(wchar_t)));
}

// "a|b|c|d" as the list of terminated texts the dialog wants.
std::vector<wchar_t> DialogFilter(const wchar_t* filter) {
    // "a|b" becomes a, 0, b, 0, 0: the extra null ends the list. A null filter gives an empty
    // vector, which the caller turns into a null pointer.
    std::vector<wchar_t> out;
    if (!filter) return out;
    for (const wchar_t* p = filter; *p; ++p) out.push_back(*p == L'|' ? L'\0' : *p);
    out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

// Returning 0 leaves every message to the dialog's default handling.
UINT_PTR CALLBACK PlainHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
    // The selection can be set only once the dialog exists, hence the wait for BFFM_INITIALIZED.
    // TRUE says that data is a path string and not an item list.
    if (message == BFFM_INITIALIZED && data) ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

KString RunFileDialog(bool save, HWND owner, const wchar_t* filter, const wchar_t* defaultName,
                      const wchar_t* defaultExtension, const wchar_t* title, DWORD flags) {
    // Kept in a local because ofn points into it, as it does into filterList and file, for the
    // whole call.
    const KString initialFolder = ReadLastFolder(kFileDialogKey);
    std::vector<wchar_t> filterList = DialogFilter(filter);
    wchar_t file[kFileBufferUnits] = {};
    // Copies at most 255 characters, so the zeroed last element still terminates the name.
    if (save && defaultName) std::wcsncpy(file, defaultName, kFileBufferUnits - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filterList.empty() ? nullptr : filterList.data();
    ofn.lpstrFile = file;
    ofn.nMaxFile = kFileBufferUnits;
    ofn.lpstrInitialDir = initialFolder.IsEmpty() ? nullptr : initialFolder.GetString();
    ofn.lpstrTitle = title && *title ? title : (save ? L"另存为" : L"打开");
    ofn.lpstrDefExt = defaultExtension;
    // The caller's flags are added to these and cannot switch any of them off.
    ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING |
                (save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST
                      : OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    ofn.lpfnHook = PlainHook;
    BOOL(WINAPI * call)
    (OPENFILENAMEW*) = save ? (g_calls.getSaveFileName ? g_calls.getSaveFileName : ::GetSaveFileNameW)
                            : (g_calls.getOpenFileName ? g_calls.getOpenFileName : ::GetOpenFileNameW);
    // A zero result covers both a cancel and an error, such as a path too long for the buffer;
    // both give an empty string.
    if (!call(&ofn)) return KString();
    file[kFileBufferUnits - 1] = 0;
    KString path(file);
    // nFileOffset is where the file name starts: for "C:\Data\a.txt" it is 8, which stores
    // "C:\Data\". An offset beyond the end of the string stores nothing.
    if (ofn.nFileOffset > 0 && ofn.nFileOffset <= path.GetLength())
        StoreLastFolder(kFileDialogKey, path.Left(ofn.nFileOffset));
    return path;
}

}  // namespace

// The table is copied, so the caller's need not outlive this call; null brings back the system
// functions.
void SetFileDialogCalls(const KFileDialogCalls* calls) { g_calls = calls ? *calls : KFileDialogCalls{}; }

KString BrowseForFolder(HWND owner, const wchar_t* title) {
    IMalloc* allocator = nullptr;
    if (FAILED(::SHGetMalloc(&allocator)) || !allocator) return KString();
    const KString lastFolder = ReadLastFolder(kFolderPickerKey);
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = displayName;
    info.lpszTitle = title && *title ? title : L"请选择一个目录：";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    info.lpfn = BrowseCallback;
    // The text belongs to lastFolder, which lives until the dialog has closed; 0 tells
    // BrowseCallback to select nothing.
    info.lParam = lastFolder.IsEmpty() ? 0 : reinterpret_cast<LPARAM>(lastFolder.GetString());
    PIDLIST_ABSOLUTE item = (g_calls.browseForFolder ? g_calls.browseForFolder : ::SHBrowseForFolderW)(&info);
    if (!item) {
        allocator->Release();
        return KString();
    }
    KString path;
    wchar_t* buffer = path.GetBuffer(MAX_PATH);
    const bool named = ::SHGetPathFromIDListW(item, buffer) != 0;
    // When the item has no file system path the string is emptied, and nothing is stored below.
    path.ReleaseBuffer(named ? -1 : 0);
    // The item list belongs to the caller and goes back to the shell's allocator, before the
    // allocator itself is released.
    allocator->Free(item);
    allocator->Release();
    if (!path.IsEmpty()) {
        // Stored as the shell returned it; the backslash is added only to the result. A root such
        // as "C:\" already has one and is not given a second.
        StoreLastFolder(kFolderPickerKey, path);
        if (path.GetAt(path.GetLength() - 1) != L'\\') path += L'\\';
    }
    return path;
}

KString ShowOpenFileDialog(HWND owner, const wchar_t* filter, const wchar_t* title, DWORD flags) {
    return RunFileDialog(false, owner, filter, nullptr, nullptr, title, flags);
}

KString ShowSaveFileDialog(HWND owner, const wchar_t* filter, const wchar_t* defaultName,
                           const wchar_t* defaultExtension, const wchar_t* title, DWORD flags) {
    return RunFileDialog(true, owner, filter, defaultName, defaultExtension, title, flags);
}
