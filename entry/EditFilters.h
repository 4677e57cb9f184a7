#pragma once
// The window filters of genealogy-text controls: subclass nodes whose data
// word is the control's InputFilterFlags (changeable while the control
// lives), applying the rules of InputFilter.h to typed characters, pastes,
// Ctrl+V and input-method results, plus the controls' context menu and the
// default format of a rich edit.
#include "entry/InputFilter.h"
#include "framework/KSubclass.h"

// Context-menu commands of filtered controls.
enum EditMenuCommand : UINT {
    kEditMenuCut = 1000, kEditMenuCopy, kEditMenuPaste, kEditMenuDelete, kEditMenuSelectAll, kEditMenuDeleteAll
};

KSubclassNode* InstallEditFilter(HWND edit, InputFilterFlags flags);
KSubclassNode* InstallRichEditFilter(HWND richEdit, InputFilterFlags flags);
KSubclassNode* FindEditFilter(HWND edit);
KSubclassNode* FindRichEditFilter(HWND richEdit);
InputFilterFlags GetFilterFlags(const KSubclassNode* node);
void SetFilterFlags(KSubclassNode* node, InputFilterFlags flags);

// 宋体 16 points bold GB2312 as the default format, EN_CHANGE notifications,
// no sizing border, no dual-font switching, then the context menu with flags.
void PrepareRichEditBox(HWND richEdit, InputFilterFlags flags);
// The context menu with flags 0 (pastes unfiltered).
KSubclassNode* InstallEditMenu(HWND control);
