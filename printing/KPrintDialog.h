#pragma once
// The print dialog's own part: the template the common print dialog shows
// ("打印", with the print-job choices of a KPrintDocument beside the
// printer, range and copies the system fills) and its hook, which reads and
// writes the document's choices.
//
// Invariants:
//  1. The document changes only on OK; an offset text that is not a length
//     keeps the dialog open with a balloon at its edit.
//  2. "打印到EMF文件(&L)" shows only where the document offers metafile
//     output; while it is checked there is no subset and no duplex.
#include "framework/KWin32.h"

#include <vector>

class KPrintDocument;

namespace print_dialog {

// Control ids of the template beside those the common dialog fills.
enum : int {
    kDuplex = 1000,
    kSubset = 1001,
    kScalePaper = 1002,
    kMirror = 1003,
    kTextAsCurves = 1004,
    kToEmf = 1005,
    kFrontLeft = 1011,
    kFrontTop = 1012,
    kBackLeft = 1013,
    kBackTop = 1014,
};

// The template as a global block the common dialog reads
// (PD_ENABLEPRINTTEMPLATEHANDLE); the caller frees it.
HGLOBAL MakeTemplate();
// The hook; the document comes as the dialog's custom data.
UINT_PTR CALLBACK Hook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The paper of "按纸型缩放(&Z): " as height × 65536 + width in 0.1 mm, 0
// for "无缩放"; and the percentages a page of width × height takes to fill
// it (low 16 bits across, high 16 bits down; 0 without scaling).
struct ScalePaper {
    const wchar_t* text;
    int width, height;
};
const std::vector<ScalePaper>& ScalePapers();
unsigned ScalePercentages(unsigned paperValue, int width, int height);

}  // namespace print_dialog
