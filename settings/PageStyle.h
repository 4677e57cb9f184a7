#pragma once
// The page styles of a book, named by the code the layout record stores for
// them (layout::kStyleCode), and the families they fall into. Code that asks
// for a style names it here instead of comparing numbers.
#include <cstdint>

enum class PageStyle : std::uint8_t {
    kOu = 0,                         // 欧式
    kHangingLine = 1,                // 吊线式
    kOuTurnBack = 2,                 // 欧式后转式
    kHangingLineTurnBack = 3,        // 吊线后转式
    kSu = 4,                         // 苏式
    kModernOu = 5,                   // 现代欧式
    kModernHangingLine = 6,          // 现代吊线式
    kModernOuTurnBack = 7,           // 现代欧式后转式
    kModernHangingLineTurnBack = 8,  // 现代吊线后转式
    kBook = 9,                       // 书籍式
    kBookColumns = 10,               // 书籍分栏式
};

// The styles that have a code (0 .. kPageStyleCount - 1).
inline constexpr int kPageStyleCount = 11;

// A stored code as a style; a code outside the table stays what it is and
// falls into none of the families.
constexpr PageStyle PageStyleOf(int code) { return static_cast<PageStyle>(static_cast<std::uint8_t>(code)); }
constexpr int CodeOf(PageStyle style) { return static_cast<int>(style); }

namespace pagestyle {

// 欧式 to 苏式 write top to bottom and right to left.
constexpr bool WritesVertically(PageStyle s) { return CodeOf(s) <= CodeOf(PageStyle::kSu); }
// 后转: the deepest band of a block goes on as the first of the next.
constexpr bool TurnBack(PageStyle s) {
    return s == PageStyle::kOuTurnBack || s == PageStyle::kHangingLineTurnBack || s == PageStyle::kModernOuTurnBack ||
           s == PageStyle::kModernHangingLineTurnBack;
}
// 吊线: hanging lines join every father to his children.
constexpr bool HangingLine(PageStyle s) {
    return s == PageStyle::kHangingLine || s == PageStyle::kHangingLineTurnBack || s == PageStyle::kModernHangingLine ||
           s == PageStyle::kModernHangingLineTurnBack;
}
// The four classic chart styles.
constexpr bool TraditionalTable(PageStyle s) { return CodeOf(s) <= CodeOf(PageStyle::kHangingLineTurnBack); }
// The four modern chart styles.
constexpr bool ModernStyle(PageStyle s) {
    return CodeOf(s) >= CodeOf(PageStyle::kModernOu) && CodeOf(s) <= CodeOf(PageStyle::kModernHangingLineTurnBack);
}
constexpr bool ChartStyle(PageStyle s) { return TraditionalTable(s) || ModernStyle(s); }
constexpr bool SuStyle(PageStyle s) { return s == PageStyle::kSu; }
constexpr bool BookStyle(PageStyle s) { return s == PageStyle::kBook || s == PageStyle::kBookColumns; }
// The styles with a page frame (all but the book styles).
constexpr bool Framed(PageStyle s) { return CodeOf(s) <= CodeOf(PageStyle::kModernHangingLineTurnBack); }
// The 欧式 charts, classic and modern, with and without 后转.
constexpr bool OuFamily(PageStyle s) { return ChartStyle(s) && !HangingLine(s); }
constexpr bool ModernOu(PageStyle s) { return ModernStyle(s) && !HangingLine(s); }
constexpr bool ClassicHangingLine(PageStyle s) { return TraditionalTable(s) && HangingLine(s); }

}  // namespace pagestyle
