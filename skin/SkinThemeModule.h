#pragma once
// The theme module: a resource-only 32-bit PE image held in the program's own
// resources ("SKIN" 217), mapped into memory so that the ordinary resource
// functions find its texts, pictures and strings with the view's base as the
// module handle.
//
// Invariants:
//  1. Nothing of the image is copied before every header field it uses is
//     checked against the image's length: e_lfanew, the optional header, the
//     section table, SizeOfHeaders, each section's raw range inside the image
//     and its virtual range inside SizeOfImage.
//  2. No handle is returned before the whole resource directory tree of the
//     view is checked: every directory, entry, name and data range inside the
//     resource section or the image, at most three levels deep and a bounded
//     number of entries, so a directory that points into itself cannot loop.
//  3. Every sum is made in 64 bits: in a 32-bit process SizeOfImage + 4096 or
//     an offset plus a size would wrap in size_t.
//  4. A refused image maps nothing and leaves no view behind.
#include "framework/KWin32.h"

#include <cstddef>
#include <cstdint>

// The largest image accepted; a theme of plain pictures is far smaller.
constexpr std::uint32_t kMaxThemeImageSize = 64u * 1024u * 1024u;

// Maps the image (headers and sections at their virtual addresses, at the
// preferred base when it is free); the base serves as the module handle. Null
// for an image that is refused or a mapping that fails.
HMODULE MapResourceModule(const void* image, std::size_t size);
// Ends a view made by MapResourceModule.
void UnmapResourceModule(HMODULE module);
