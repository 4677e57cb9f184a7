#pragma once
// The page layouts of the lineage body by page style: one row a style code,
// each naming the style object that lays out that style's pages. Adding the
// layout of a style is its unit under layouts/ and its row here.
#include "settings/PageStyle.h"

#include <memory>

class BodyStyle;
class BookDocument;
class LayoutSettings;

// The style object of the style for the document's pages; styles whose pages
// have no layout yet (and codes past the table) get one that places nothing.
std::unique_ptr<BodyStyle> MakeBodyStyle(PageStyle style, BookDocument& book);
// The book's own style object made for it and handed to it.
void AttachBodyStyle(BookDocument& book);
// True when the style's lineage-body pages have a layout under these settings
// (its row says so); the preview refuses a style without, rather than show a
// book of no pages.
bool HasBodyLayout(PageStyle style, const LayoutSettings& layout);
