/*
 * Runs the document's text drawing in measuring mode, without a DC, and turns the number of
 * characters placed into the offset where a following pass would begin.
 */
#include "layouts/detail/BodyText.h"

#include "book/BookDocument.h"

#include <algorithm>

namespace layouts {

int MeasureBodyText(BookDocument& doc, const BookEntry* e, int start, const RECT& area, int size[2]) {
    if (size) size[0] = size[1] = 0;
    const int length = e->body.GetLength();
    if (start >= length) return length;
    if (!doc.bodyFont || area.right <= area.left || area.bottom <= area.top) return start;
    doc.currentFont = doc.bodyFont;
    int used[2] = {0, 0};
    const int n = doc.DrawFormattedText(nullptr, e->body.GetString(), length, start, &area,
                                        doc.formatRuns.empty() ? nullptr : doc.formatRuns.data(),
                                        static_cast<int>(doc.formatRuns.size()), kTextMeasureOnly, used);
    if (size) {
        size[0] = used[0];
        size[1] = used[1];
    }
    // A negative result counts as nothing placed: the offset stays at start, which ends a
    // SumOfPasses loop.
    return start + std::max(0, n);
}

}  // namespace layouts
