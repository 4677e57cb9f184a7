/*
 * Draws the background of the scheme's parts, state by state, on one labelled picture and saves it
 * twice, left to right and mirrored. PartsOfTheScheme collects the parts from the scheme's section
 * lines, and LayOutSheet places them. The layout runs first without a canvas to find the height
 * and then with one to draw, so both runs must skip the same parts and move down by the same
 * amounts. Failed draws and parts that leave no mark are gathered by label and fail the test.
 */
#include "skin/SkinDraw.h"
#include "skin/SkinImage.h"
#include "skin/SkinManager.h"
#include "skin/SkinSchemaNames.h"
#include "skin/SkinThemeClass.h"
#include "skin/tests/SkinTestTheme.h"
#include "testsupport/PixelCanvas.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

using testsupport::PixelCanvas;

namespace {

// One part of the scheme: its section text ("Window.Caption"), class and part.
struct SheetPart {
    std::wstring label;
    std::wstring className;
    int part;
};

// Keeps sections that name a class and a part but no state: "[Window.Caption]" gives the label
// "Window.Caption" and the class "Window". The parser gets an upper-case copy while the label
// keeps its case. A missing loader or scheme gives an empty list, which the test's count check
// catches.
std::vector<SheetPart> PartsOfTheScheme(SkinResourceTheme* loader) {
    std::vector<SheetPart> parts;
    if (!loader || !loader->Load(nullptr, L"LightBlue.ini")) return parts;
    KString line;
    while (loader->ReadSchemeLine(line)) {
        std::wstring text = line.GetString();
        // The length test comes first, so front and back are never asked of an empty string and at
        // least one character lies between the brackets.
        if (text.size() < 3 || text.front() != L'[' || text.back() != L']') continue;
        const std::wstring name = text.substr(1, text.size() - 2);
        std::wstring upper = name;
        for (auto& c : upper) c = static_cast<wchar_t>(::towupper(c));
        const SkinSectionName section = SkinSchema::ParseSectionName(upper);
        const std::size_t dot = name.find(L'.');
        if (!section.found || section.part == 0 || section.state != 0 || dot == std::wstring::npos) continue;
        parts.push_back(SheetPart{name, name.substr(0, dot), section.part});
    }
    return parts;
}

struct SheetResult {
    int parts = 0;
    int cells = 0;
    std::vector<std::wstring> failedDraws;
    std::vector<std::wstring> neverVisible;
};

constexpr COLORREF kSheetBack = RGB(255, 255, 240);

// Stops at the first pixel that is not the sheet's own colour; a part painted wholly in that
// colour counts as not drawn.
bool Touched(const PixelCanvas& canvas, const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (canvas.At(x, y) != kSheetBack) return true;
    return false;
}
constexpr int kSheetWidth = 1100;

// Lays the sheet out (drawing when a canvas is given) and answers its height.
int LayOutSheet(const std::vector<SheetPart>& parts, PixelCanvas* canvas, bool mirrored, SheetResult* result) {
    SkinManager* manager = GetSkinManager();
    const auto& p = SkinThemeClass::Prop();
    int y = 4;
    for (const SheetPart& sp : parts) {
        SkinThemeClass* c = manager->FindThemeClass(nullptr, sp.className.c_str());
        // Parts are skipped before y moves, so they leave no gap.
        if (!c) continue;
        const int bgType = c->GetEnum(sp.part, 0, p.bgType, 0);
        if (bgType == 2) continue;  // drawn as nothing
        // Kept for a part without a picture: one state, in a cell of 48 x 16.
        int count = 1, fw = 24, fh = 16;
        if (bgType == 0) {
            const KString file = c->GetString(sp.part, 0, p.imageFile, L"");
            if (file.IsEmpty()) continue;  // no background of its own (stock textures, tic colours)
            SkinImage* image = c->Image(file);
            if (!image) {
                if (result) result->failedDraws.push_back(sp.label + L" (no picture)");
                continue;
            }
            // At least 1, because the frame size is divided by it: a horizontal picture 120 wide
            // with 5 states has frames 24 wide.
            count = std::max(1, c->GetInt(sp.part, 0, p.imageCount, 1));
            const bool horizontal = c->GetEnum(sp.part, 0, p.imageLayout, 1) == 1;
            fw = horizontal ? image->Width() / count : image->Width();
            fh = horizontal ? image->Height() : image->Height() / count;
        }
        const int cw = std::clamp(fw * 2, 16, 96), ch = std::clamp(fh, 12, 40);
        if (canvas) {
            SetDcLayout(canvas->Dc(), mirrored ? LAYOUT_RTL : 0);
            RECT labelRect{4, y, 190, y + 16};
            ::SetBkMode(canvas->Dc(), TRANSPARENT);
            ::SetTextColor(canvas->Dc(), RGB(0, 0, 0));
            ::DrawTextW(canvas->Dc(), sp.label.c_str(), -1, &labelRect, DT_SINGLELINE | DT_NOPREFIX);
        }
        int x = 200, rowTop = y, rowHeight = ch + 16;
        bool visible = false;
        for (int state = 1; state <= count; ++state) {
            // Cells 96 wide advance by 104 from x 200, so eight fit before the row wraps.
            if (x + cw > kSheetWidth - 4) {
                x = 200;
                rowTop += rowHeight;
            }
            if (canvas) {
                const RECT cell{x, rowTop, x + cw, rowTop + ch};
                if (!c->DrawBackground(canvas->Dc(), sp.part, state, cell) && result)
                    result->failedDraws.push_back(sp.label + L"(" + std::to_wstring(state) + L")");
                // In a mirrored context the logical cell lies on the other side of the bitmap, so
                // visibility is judged in the plain run.
                if (!mirrored) visible = visible || Touched(*canvas, cell);
                RECT stateRect{x, rowTop + ch + 1, x + cw, rowTop + ch + 15};
                const std::wstring number = std::to_wstring(state);
                ::DrawTextW(canvas->Dc(), number.c_str(), -1, &stateRect, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
                if (result) ++result->cells;
            }
            x += cw + 8;
        }
        if (canvas && result) {
            ++result->parts;
            if (!mirrored && !visible) result->neverVisible.push_back(sp.label);
        }
        // Counted from the last wrapped row, not from the part's first one.
        y = rowTop + rowHeight + 6;
        if (canvas) SetDcLayout(canvas->Dc(), 0);
    }
    return y + 4;
}

// Narrows each character to a char, which is enough for plain ASCII labels.
std::string Join(const std::vector<std::wstring>& names) {
    std::string s;
    for (const auto& n : names) s += std::string(n.begin(), n.end()) + " ";
    return s;
}

TEST(SkinContactSheet, EveryPartOfTheThemeInEveryStateSavedForAPerson) {
    ASSERT_NE(skintest::LoadBuiltThemeIntoManager(), nullptr);
    const auto parts = PartsOfTheScheme(GetSkinManager()->Loader());
    ASSERT_GT(parts.size(), 60u);
    const int height = LayOutSheet(parts, nullptr, false, nullptr);
    for (bool mirrored : {false, true}) {
        PixelCanvas sheet(kSheetWidth, height, kSheetBack);
        SheetResult result;
        LayOutSheet(parts, &sheet, mirrored, &result);
        EXPECT_GT(result.parts, 60);
        // Holds only if some parts were drawn in several states.
        EXPECT_GT(result.cells, result.parts);
        EXPECT_TRUE(result.failedDraws.empty()) << Join(result.failedDraws);
        EXPECT_TRUE(result.neverVisible.empty()) << Join(result.neverVisible);
        const wchar_t* name = mirrored ? L"skin-contact-sheet-mirrored.png" : L"skin-contact-sheet.png";
        EXPECT_TRUE(testsupport::SaveDcPicture(sheet.Dc(), kSheetWidth, height, name));
    }
    RestartSkinManagerForTests();
}

}  // namespace
