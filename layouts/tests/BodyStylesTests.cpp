// The page layout chosen for each page style code: the classic and the
// modern chart styles get their family's layout with their own hanging-line
// and carry-over rules, every other code (and a code past the table) one
// that places nothing.
#include "book/BookDocument.h"
#include "framework/KDatabase.h"
#include "layouts/BodyStyles.h"
#include "layouts/ClassicStyles.h"
#include "layouts/ModernStyles.h"
#include "layouts/SuStyle.h"

#include <gtest/gtest.h>

namespace {

// A book over no genealogy at all: enough for the choice of its style object.
class BodyStyles : public ::testing::Test {
protected:
    BodyStyles() {
        source.db = &db;
        source.layout = &settings;
    }
    LayoutSettings settings;
    KDatabase db;
    BookSource source;
};

TEST_F(BodyStyles, EveryStyleCodeGetsTheLayoutOfItsFamily) {
    for (int code = 0; code <= kPageStyleCount; ++code) {
        SCOPED_TRACE(code);
        BookDocument doc(source, 2, false, false);
        doc.styleCode = PageStyleOf(code);
        AttachBodyStyle(doc);
        const bool classic = code <= CodeOf(PageStyle::kHangingLineTurnBack);
        const bool modern =
            code >= CodeOf(PageStyle::kModernOu) && code <= CodeOf(PageStyle::kModernHangingLineTurnBack);
        const bool su = code == CodeOf(PageStyle::kSu);  // in free columns, as a fresh layout has it
        EXPECT_EQ(dynamic_cast<ClassicStyle*>(&doc.Style()) != nullptr, classic);
        EXPECT_EQ(dynamic_cast<ModernStyle*>(&doc.Style()) != nullptr, modern);
        EXPECT_EQ(dynamic_cast<SuStyle*>(&doc.Style()) != nullptr, su);
        EXPECT_EQ(dynamic_cast<UnplacedBodyStyle*>(&doc.Style()) != nullptr, !classic && !modern && !su);
        if (classic || modern || su) continue;
        // No layout yet: the page places nothing and measures nothing.
        BookEntry entry;
        RECT area = {0, 0, 20000, 20000};
        BookEntry* placed = &entry;
        EXPECT_EQ(doc.LayoutBodyPage(&entry, nullptr, &area, 1, &placed), nullptr);
        EXPECT_EQ(placed, nullptr);
        EXPECT_EQ(doc.MeasureBodyEntryText(nullptr, 20000, 20000, &entry), -1);
    }
}

TEST_F(BodyStyles, TheSuStyleIsLaidOutInEveryColumnMode) {
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        settings.Set(layout::kSuColumnLayout, static_cast<std::uint8_t>(mode));
        BookDocument doc(source, 2, false, false);
        doc.styleCode = PageStyle::kSu;
        AttachBodyStyle(doc);
        EXPECT_NE(dynamic_cast<SuStyle*>(&doc.Style()), nullptr);
        EXPECT_TRUE(HasBodyLayout(PageStyle::kSu, settings));
    }
}

TEST_F(BodyStyles, ADocumentWithoutAStyleObjectPlacesNothing) {
    BookDocument doc(source, 2, false, false);
    EXPECT_NE(dynamic_cast<UnplacedBodyStyle*>(&doc.Style()), nullptr);
    doc.SetBodyStyle(std::make_unique<ClassicStyle>(doc, PageStyle::kOu));
    EXPECT_NE(dynamic_cast<ClassicStyle*>(&doc.Style()), nullptr);
    doc.SetBodyStyle(nullptr);  // back to the one that places nothing
    EXPECT_NE(dynamic_cast<UnplacedBodyStyle*>(&doc.Style()), nullptr);
}

}  // namespace
