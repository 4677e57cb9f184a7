/*
 * Sets the logical resolution at construction and scales each requested font size by it before the
 * text renderer makes the font: size 105, which is 10.5 points, is passed on as 2100 at 1440 units
 * an inch and as 10500 at 7200.
 */
#include "printing/KDocumentRenderer.h"

#include "framework/KSystem.h"

KDocumentRenderer::KDocumentRenderer() { UnitsPerInch = GetWindowsVersionCode() >= 16 ? 7200 : 1440; }

KFont* KDocumentRenderer::CreateFont(int size, const wchar_t* face, bool vertical, bool bold, bool italic,
                                     bool underline, bool strikeout, int widthPercent) {
    return KTextRenderer::CreateFont(size * UnitsPerInch / 72, face, vertical, bold, italic, underline, strikeout,
                                     widthPercent);
}

KFont* KDocumentRenderer::CreateRotatedFont(int size, const wchar_t* face, int angle, bool bold, bool italic,
                                            bool underline, bool strikeout, int widthPercent) {
    return KTextRenderer::CreateRotatedFont(size * UnitsPerInch / 72, face, angle, bold, italic, underline, strikeout,
                                            widthPercent);
}
