#pragma once
// PrintImage: a picture of the print model kept cheaply between pages. It is
// decoded once to learn its size; unless it is to stay decoded, its own
// compressed bytes are kept and the pixels dropped, and it is decoded again
// only while a page is drawn. JPEG data goes to printers that take JPEG.
//
// Invariants:
//  1. Exactly one of `parked` (the compressed bytes) and a non-empty
//     `picture` holds the picture after creation.
//  2. The bytes of a picture (often deciphered from the genealogy) never
//     reach a file: they are parked in the process's own memory.
//  3. ResizePrintImage replaces the parked bytes only with bytes it made;
//     a picture the encoder refuses keeps its old bytes.
#include "printing/KDib.h"

#include <cstdint>
#include <vector>

struct PrintImage {
    int isJpeg = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> parked;
    KDib picture;
    int resized = 0;
};

bool IsJpegData(const void* bytes, int length);
PrintImage* CreatePrintImage(const void* bytes, int length, bool keepAsFile);
bool FreePrintImage(PrintImage* image);
bool GetPrintImageSize(const PrintImage* image, int size[2]);
void ResizePrintImage(PrintImage* image, int width, int height);
bool DrawPrintImage(HDC dc, int x, int y, int width, int height, PrintImage* image);
