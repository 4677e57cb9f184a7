#pragma once
// The one private font collection of the process: faces a page uses that the
// machine lacks are loaded into it from the page's DC. Every renderer takes a
// count; the last one to go deletes it. Used only from the page thread.
#include <windows.h>
#include <objidl.h>  // before GDI+: the lean Windows headers leave it out
#include <gdiplus.h>

namespace ViewerFontCollection {

void Acquire();
void Release();
// The collection, or null before the first Acquire or after the last Release.
Gdiplus::GpFontCollection* Get();
// Whether the collection holds any family.
bool HasFamilies();

}  // namespace ViewerFontCollection
