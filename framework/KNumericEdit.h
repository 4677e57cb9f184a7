#pragma once
// Behaviours added to controls of a dialog resource by subclassing: a numeric
// edit (KNumericRules.h) and owner-drawn combo and list boxes with a row height
// of their own, drawn in the system colours. Each attaches a subclass node and
// frees its record when the window goes.
#include "framework/KWin32.h"

// False for a null window, a window that is not an EDIT, or no node. The edit
// loses its input-method context, so only the keyboard's own characters come.
bool MakeNumericEdit(HWND edit, int decimals, int maxIntegerDigits);

// The control must be owner-drawn with strings in its resource.
void SetComboBoxItemHeight(HWND combo, int height);
bool SetListBoxItemHeight(HWND list, int height);
