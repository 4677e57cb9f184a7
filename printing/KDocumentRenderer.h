#pragma once
// KDocumentRenderer: the text renderer of a printable document. Its logical
// unit is 1/UnitsPerInch inch and its fonts are asked for in tenths of a
// point, so that the print document (the page settings and the job) and the
// document that draws the pages measure in the same units without one being
// the other.
#include "printing/KTextRenderer.h"

#include <cstdint>

class KDocumentRenderer : public KTextRenderer {
public:
    KDocumentRenderer();

    // Sizes in tenths of a point: the height is size × UnitsPerInch / 72
    // (integer division) in tenths of logical units.
    KFont* CreateFont(int size, const wchar_t* face, bool vertical, bool bold, bool italic, bool underline,
                      bool strikeout, int widthPercent) override;
    KFont* CreateRotatedFont(int size, const wchar_t* face, int angle, bool bold, bool italic, bool underline,
                             bool strikeout, int widthPercent) override;

    // Logical units per inch: 7200 on the NT line, else 1440.
    int16_t UnitsPerInch = 7200;
};
