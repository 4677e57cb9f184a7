#pragma once
// The folder picker and the open and save dialogs. Each remembers the last
// folder used under the current user ("LastVisitedFolder" of the ComDlg32
// key, and of its OpenSaveMRU\* key for files), so the next dialog starts
// there, also after a restart.
#include "framework/KString.h"

#include <commdlg.h>
#include <shlobj.h>

// The chosen folder ending with a backslash; empty when cancelled.
KString BrowseForFolder(HWND owner, const wchar_t* title);
// filter: descriptions and patterns separated by "|", such as
// "自定义拼版数据文件|*.LFJBPB". The chosen file's path; empty when cancelled.
KString ShowOpenFileDialog(HWND owner, const wchar_t* filter, const wchar_t* title, DWORD flags = 0);
KString ShowSaveFileDialog(HWND owner, const wchar_t* filter, const wchar_t* defaultName,
                           const wchar_t* defaultExtension, const wchar_t* title, DWORD flags = 0);

// The registry keys (under the current user) that remember the folders.
extern const wchar_t kFolderPickerKey[];
extern const wchar_t kFileDialogKey[];
extern const wchar_t kLastVisitedFolderValue[];

// The system calls behind the dialogs, replaceable so that tests answer them
// instead of a person. Null members (or a null table) mean the system's own.
struct KFileDialogCalls {
    BOOL(WINAPI* getOpenFileName)(OPENFILENAMEW*) = nullptr;
    BOOL(WINAPI* getSaveFileName)(OPENFILENAMEW*) = nullptr;
    PIDLIST_ABSOLUTE(WINAPI* browseForFolder)(BROWSEINFOW*) = nullptr;
};
void SetFileDialogCalls(const KFileDialogCalls* calls);
