#pragma once
// Screenshots for tests and for people to look at: a window or the whole
// screen captured through GDI and written as a PNG file.
#include <windows.h>
#include <string>

namespace testsupport {

// Folder where screenshots land (the build tree's "screenshots").
std::wstring ScreenshotFolder();

// Captures the window into <folder>\<name>.png: a shown window from the
// screen pixels under it (with its child windows), a hidden one through
// PrintWindow. Returns the full path, or empty on failure.
std::wstring SaveWindowScreenshot(HWND window, const wchar_t* name);

// Captures the whole virtual screen into <folder>\<name>.png.
std::wstring SaveScreenScreenshot(const wchar_t* name);

// Writes the picture selected into a memory device context (a 32-bit DIB
// section of that size, such as a PixelCanvas) as <folder>\<name>.
bool SaveDcPicture(HDC dc, int width, int height, const wchar_t* name);

// Writes a 32-bit top-down BGRA pixel block as a PNG file.
bool WritePng(const std::wstring& path, const void* bgra, int width, int height);

// Reads a PNG written by WritePng (or any 8-bit RGB/RGBA PNG) as BGRA pixels.
bool ReadPng(const std::wstring& path, std::string& bgra, int& width, int& height);

}  // namespace testsupport
