/*
 * Picks the object that lays out the lineage-body pages by searching a constant table for the
 * style code. A row is used when its predicate accepts the layout settings; otherwise the caller
 * gets an object that places nothing, not a null pointer. The yes-or-no query for the preview
 * reads the same rows, so both follow one table.
 */
#include "layouts/BodyStyles.h"

#include "book/BookDocument.h"
#include "layouts/ClassicStyles.h"
#include "layouts/ModernStyles.h"
#include "layouts/SuStyle.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"

namespace {

using Maker = std::unique_ptr<BodyStyle> (*)(BookDocument& book, PageStyle style);
// Whether the row's style lays out its pages under these settings.
using LaidOut = bool (*)(const LayoutSettings& layout);

bool Always(const LayoutSettings&) { return true; }
bool Never(const LayoutSettings&) { return false; }

std::unique_ptr<BodyStyle> Classic(BookDocument& book, PageStyle style) {
    return std::make_unique<ClassicStyle>(book, style);
}
std::unique_ptr<BodyStyle> Modern(BookDocument& book, PageStyle style) {
    return std::make_unique<ModernStyle>(book, style);
}
std::unique_ptr<BodyStyle> Unplaced(BookDocument&, PageStyle) { return std::make_unique<UnplacedBodyStyle>(); }
std::unique_ptr<BodyStyle> Su(BookDocument& book, PageStyle) { return std::make_unique<SuStyle>(book); }

struct Row {
    PageStyle style;
    Maker make;
    LaidOut laidOut;
};
// Rows are searched by code and not indexed by it, so their order is free. A code must stand once,
// because HasBodyLayout answers from the first match.
constexpr Row kRows[] = {
    {PageStyle::kOu, Classic, Always},
    {PageStyle::kHangingLine, Classic, Always},
    {PageStyle::kOuTurnBack, Classic, Always},
    {PageStyle::kHangingLineTurnBack, Classic, Always},
    {PageStyle::kSu, Su, Always},
    {PageStyle::kModernOu, Modern, Always},
    {PageStyle::kModernHangingLine, Modern, Always},
    {PageStyle::kModernOuTurnBack, Modern, Always},
    {PageStyle::kModernHangingLineTurnBack, Modern, Always},
    {PageStyle::kBook, Unplaced, Never},
    {PageStyle::kBookColumns, Unplaced, Never},
};
// Compares numbers alone: a new code without a row stops the build, but a doubled code could hide
// a missing one.
static_assert(sizeof kRows / sizeof kRows[0] == kPageStyleCount, "one row a style code");

}  // namespace

// A style that does not lay out its pages under the book's settings places
// nothing, whatever its row's maker: the same answer HasBodyLayout gives the
// preview.
std::unique_ptr<BodyStyle> MakeBodyStyle(PageStyle style, BookDocument& book) {
    for (const Row& row : kRows)
        if (row.style == style && row.laidOut(book.layout)) return row.make(book, style);
    return Unplaced(book, style);
}

bool HasBodyLayout(PageStyle style, const LayoutSettings& layout) {
    for (const Row& row : kRows)
        if (row.style == style) return row.laidOut(layout);
    return false;
}

// Works from the style code of this moment, so call it again after the code changes.
void AttachBodyStyle(BookDocument& book) { book.SetBodyStyle(MakeBodyStyle(book.styleCode, book)); }
