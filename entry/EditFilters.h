#pragma once
// The window filters of genealogy-text controls: subclass nodes whose data
// word is the control's InputFilterFlags (changeable while the control
// lives), applying the rules of InputFilter.h to typed characters, pastes,
// Ctrl+V and input-method results, plus the controls' context menu and the
// default format of a rich edit.
#include "entry/InputFilter.h"
#include "framework/KSubclass.h"

#include <string>

// Context-menu commands of filtered controls.
enum EditMenuCommand : UINT {
    kEditMenuCut = 1000,
    kEditMenuCopy,
    kEditMenuPaste,
    kEditMenuDelete,
    kEditMenuSelectAll,
    kEditMenuDeleteAll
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

// The era-year tip: what a selected year phrase gives, "公元 1900 年【光绪廿六年庚子】"
// or "公元前 %u 年【...】" for a year it places, "无此年号或干支" for an era or
// sexagenary year it cannot place, and "" (no tip) for anything else.
std::wstring EraYearTipText(const std::wstring& selection);
// A reading of a selection into tip text ("" for no tip), for a program that
// reads era years its own way.
using EraYearTipReader = std::wstring (*)(const std::wstring& selection);
// Shows the tip of the control's selection (a plain edit or a rich edit) as a
// balloon at the selection's end, a third of the text height below it; any
// key or click closes it. Nothing for an empty selection or no tip text.
// reader: how the selection is read (EraYearTipText when null).
void ShowEraYearTip(HWND control, EraYearTipReader reader = nullptr);
// The tips the control shows on a click (its rich-edit filter's, or the one
// InstallEraYearTip gave it) are read by reader from now on.
void SetEraYearTipReader(HWND control, EraYearTipReader reader);
// Shows the tip whenever the left button is released in the control (rich
// edits with their filter have it already).
KSubclassNode* InstallEraYearTip(HWND control);
