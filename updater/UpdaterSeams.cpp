/*
 * Performs the updater's system actions, or hands them to a responder when one is set. Each kind
 * of action has one slot, and an empty slot means the real call. CloseRunningProgram gathers the
 * matching process ids and leaves the closing to CloseProcessById, which itself consults no
 * responder. RestartWindows goes through EnableShutdownPrivilege first.
 */
#include "updater/UpdaterSeams.h"

#include <softpub.h>
#include <tlhelp32.h>
#include <wintrust.h>

#include <string>
#include <vector>

namespace {

// The slot is built on first use, so it does not depend on the initialization order of other
// globals. It is returned by reference so that Swap can change it.
KSignatureResponder& SignatureResponder() {
    static KSignatureResponder r;
    return r;
}
KProgramCloserResponder& CloserResponder() {
    static KProgramCloserResponder r;
    return r;
}
KPrivilegeResponder& PrivilegeResponder() {
    static KPrivilegeResponder r;
    return r;
}
KRestartResponder& RestartResponder() {
    static KRestartResponder r;
    return r;
}

// Gives back the former responder, which lets a caller restore it later.
template <class R>
R Swap(R& slot, R responder) {
    R previous = std::move(slot);
    slot = std::move(responder);
    return previous;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Accepts both slashes: "C:\a/b.exe" gives "b.exe", and a text without a slash comes back whole.
std::wstring NameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Returns TRUE even after a match, because a process may own several top-level windows and each
// has to be asked.
BOOL CALLBACK AskWindowToEnd(HWND hwnd, LPARAM param) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != static_cast<DWORD>(param)) return TRUE;
    DWORD_PTR answer = 0;
    // WM_CLOSE goes only to a window that agrees to end within 100 ms; a hung one is passed over.
    // It is posted, not sent, so a prompt shown on closing does not block the updater.
    if (::SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 100, &answer) && answer)
        ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

KSignatureResponder SetSignatureResponder(KSignatureResponder r) { return Swap(SignatureResponder(), std::move(r)); }
KProgramCloserResponder SetProgramCloserResponder(KProgramCloserResponder r) {
    return Swap(CloserResponder(), std::move(r));
}
KPrivilegeResponder SetShutdownPrivilegeResponder(KPrivilegeResponder r) {
    return Swap(PrivilegeResponder(), std::move(r));
}
KRestartResponder SetRestartResponder(KRestartResponder r) { return Swap(RestartResponder(), std::move(r)); }

bool VerifyCodeSignature(const wchar_t* path) {
    if (!path || !*path) return false;
    if (SignatureResponder()) return SignatureResponder()(path);
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE instead of a window tells WinVerifyTrust that no user is present.
    const LONG result = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The second call frees the state the verification allocated; the verdict is the first call's
    // result.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result == ERROR_SUCCESS;
}

bool CloseProcessById(DWORD pid) {
    ::EnumWindows(AskWindowToEnd, static_cast<LPARAM>(pid));
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return true;  // gone already
    // The process is never terminated by force; when the 5 seconds run out the answer is false.
    const bool ended = ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

bool CloseRunningProgram(const wchar_t* path) {
    if (!path || !*path) return true;
    if (CloserResponder()) return CloserResponder()(path);
    const std::wstring wanted = path;
    const bool byPath = wanted.find(L'\\') != std::wstring::npos;
    const std::wstring wantedName = NameOf(wanted);
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return true;
    std::vector<DWORD> matches;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    // The updater's own process is left out, or it could ask itself to close.
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self || !SameText(NameOf(entry.szExeFile), wantedName)) continue;
        if (!byPath) {
            matches.push_back(entry.th32ProcessID);
            continue;
        }
        // An equal file name is not enough when a full path was given. The first module of a
        // process is its program, so that module's path decides.
        HANDLE modules = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, entry.th32ProcessID);
        if (modules == INVALID_HANDLE_VALUE) continue;
        MODULEENTRY32W module{};
        module.dwSize = sizeof(module);
        if (::Module32FirstW(modules, &module) && SameText(module.szExePath, wanted))
            matches.push_back(entry.th32ProcessID);
        ::CloseHandle(modules);
    }
    ::CloseHandle(snapshot);
    bool all = true;
    // The call stands left of &&, so the remaining processes are still asked after one has failed.
    // With three matches the waits can add up to 15 seconds.
    for (DWORD pid : matches) all = CloseProcessById(pid) && all;
    return all;
}

bool EnableShutdownPrivilege() {
    if (PrivilegeResponder()) return PrivilegeResponder()();
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges succeeds even when the token lacks the privilege, and only the last
    // error tells. It has to be read before CloseHandle can change it.
    bool ok = ::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid) &&
              ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
              ::GetLastError() == ERROR_SUCCESS;
    ::CloseHandle(token);
    return ok;
}

bool RestartWindows() {
    // The result is not needed, as the restart call reports its own success. This runs before the
    // restart responder is looked at, so replacing only that one still adjusts the real privilege.
    EnableShutdownPrivilege();
    if (RestartResponder()) return RestartResponder()();
    return ::ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED) !=
           FALSE;
}
