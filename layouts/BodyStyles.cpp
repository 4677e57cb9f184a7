#include "layouts/BodyStyles.h"

#include "book/BookDocument.h"
#include "layouts/ClassicStyles.h"
#include "layouts/ModernStyles.h"
#include "layouts/SuStyle.h"
#include "settings/LayoutFields.h"

namespace {

using Maker = std::unique_ptr<BodyStyle> (*)(BookDocument& book, PageStyle style);

std::unique_ptr<BodyStyle> Classic(BookDocument& book, PageStyle style) {
    return std::make_unique<ClassicStyle>(book, style);
}
std::unique_ptr<BodyStyle> Modern(BookDocument& book, PageStyle style) {
    return std::make_unique<ModernStyle>(book, style);
}
std::unique_ptr<BodyStyle> Unplaced(BookDocument&, PageStyle) { return std::make_unique<UnplacedBodyStyle>(); }
// 苏式 in free column widths or in fixed columns of two text lines; the
// fixed columns of one line (with their two-row notes) are not laid out yet.
std::unique_ptr<BodyStyle> Su(BookDocument& book, PageStyle style) {
    const int mode = book.layout.Get(layout::kSuColumnLayout);
    if (mode != 0 && mode != 2) return Unplaced(book, style);
    return std::make_unique<SuStyle>(book);
}

struct Row {
    PageStyle style;
    Maker make;
};
constexpr Row kRows[] = {
    {PageStyle::kOu, Classic},
    {PageStyle::kHangingLine, Classic},
    {PageStyle::kOuTurnBack, Classic},
    {PageStyle::kHangingLineTurnBack, Classic},
    {PageStyle::kSu, Su},
    {PageStyle::kModernOu, Modern},
    {PageStyle::kModernHangingLine, Modern},
    {PageStyle::kModernOuTurnBack, Modern},
    {PageStyle::kModernHangingLineTurnBack, Modern},
    {PageStyle::kBook, Unplaced},
    {PageStyle::kBookColumns, Unplaced},
};
static_assert(sizeof kRows / sizeof kRows[0] == kPageStyleCount, "one row a style code");

}  // namespace

std::unique_ptr<BodyStyle> MakeBodyStyle(PageStyle style, BookDocument& book) {
    for (const Row& row : kRows)
        if (row.style == style) return row.make(book, style);
    return Unplaced(book, style);
}

void AttachBodyStyle(BookDocument& book) { book.SetBodyStyle(MakeBodyStyle(book.styleCode, book)); }
