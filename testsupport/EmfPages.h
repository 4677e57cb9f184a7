#pragma once
// Pages and pictures for tests of the electronic book and its page renderer,
// made through GDI only (no framework), so that test programs of either
// configuration can use them.
#include <windows.h>

#include <string>

namespace testsupport {

// A genealogy page recorded through GDI into an EMF of width x height pixels
// (the reference device is the screen): a frame of lines, columns of vertical
// Chinese text in 宋体 (a different text for each seed), a small picture drawn
// with StretchDIBits, and a clipped block. Returns the EMF bytes.
std::string RecordGenealogyPage(int seed, int width = 400, int height = 560);
// A tiny BMP file (width x height, 24-bit) of one colour: the cover pictures.
std::string MakeBmpFile(int width, int height, COLORREF colour);

}  // namespace testsupport
