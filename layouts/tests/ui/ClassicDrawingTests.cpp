// The classic chart styles drawn for real into pictures: each page draws
// exactly what its measuring pass placed, names are red on the screen and
// black on paper, the 后转 styles mark carried-over entries with "提" and the
// 吊线 styles join fathers and children. One picture per style is saved for a
// person to look at.
#include "layouts/tests/ClassicFixture.h"

#include "testsupport/PixelCanvas.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>
#include <string>

namespace {

// One pixel for forty logical units: a page of 40000 x 56000 is 1000 x 1400.
constexpr int kScale = 40;

class ClassicDrawing : public ClassicBook {
protected:
    // A white picture of one page in the document's units.
    struct PagePicture {
        testsupport::PixelCanvas canvas{kPageWidth / kScale, kPageHeight / kScale, RGB(255, 255, 255)};
        PagePicture() {
            ::SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
            ::SetWindowExtEx(canvas.Dc(), kScale, kScale, nullptr);
            ::SetViewportExtEx(canvas.Dc(), 1, 1, nullptr);
        }
        // Pixels of a logical rectangle for which the test holds.
        int Count(const RECT& logical, const std::function<bool(COLORREF)>& test) {
            ::SetMapMode(canvas.Dc(), MM_TEXT);
            int n = 0;
            for (int y = std::max<int>(0, logical.top / kScale);
                 y < std::min<int>(canvas.Height(), logical.bottom / kScale); ++y)
                for (int x = std::max<int>(0, logical.left / kScale);
                     x < std::min<int>(canvas.Width(), logical.right / kScale); ++x)
                    if (test(canvas.At(x, y))) ++n;
            ::SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
            ::SetWindowExtEx(canvas.Dc(), kScale, kScale, nullptr);
            ::SetViewportExtEx(canvas.Dc(), 1, 1, nullptr);
            return n;
        }
        void Save(const wchar_t* name) {
            ASSERT_TRUE(testsupport::SaveDcPicture(canvas.Dc(), canvas.Width(), canvas.Height(), name));
        }
    };

    static bool Ink(COLORREF c) { return c != RGB(255, 255, 255); }
    static bool Red(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 90 && GetBValue(c) < 90; }
    static bool Blue(COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 90 && GetGValue(c) < 90; }

    // The body rectangle of a page as the frame gives it.
    RECT BodyRect(BookDocument& doc, int page) {
        RECT r = {0, 0, kPageWidth, kPageHeight};
        doc.DrawPageFrame(EntryOnPage(doc, page), page, &r, nullptr, nullptr, false, true);
        return r;
    }
    // The name column of an entry placed on the page, over its band.
    RECT NameColumn(BookDocument& doc, const BookEntry* e, const RECT& body) {
        RECT band = body;
        const int m = Classic(doc).GetBandRect(e->level, &band, doc.generationsPerTable, false);
        const int right = body.left + 500 + e->columnPosition;
        return RECT{right - doc.nameCellWidth - 1000, band.top - m, right, band.bottom + m};
    }
};

TEST_F(ClassicDrawing, EachStyleDrawsWhatItMeasured) {
    for (int style = 0; style <= 3; ++style) {
        SCOPED_TRACE(style);
        int pages = 0;
        BookDocument& doc = PaginatedClan(style, &pages);
        ASSERT_GE(pages, 2);
        for (int page = 1; page <= 2; ++page) {
            PagePicture picture;
            const RECT body = BodyRect(doc, page);
            EXPECT_EQ(DrawBodyPage(doc, picture.canvas.Dc(), page), m_ends[page]) << "page " << page;
            int names = 0;
            for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
                if (e->page != page || e->columnPosition < 0) continue;
                EXPECT_GT(picture.Count(NameColumn(doc, e, body), Ink), 20) << Narrow(Wide(e->displayName));
                ++names;
            }
            EXPECT_GT(names, 0) << "page " << page;
            // Nothing is drawn left of the body.
            EXPECT_EQ(picture.Count(RECT{0, body.top + 200, body.left - 200, body.bottom - 200}, Red), 0);
            if (page == 1) {
                const std::wstring file = L"classic-style-" + std::to_wstring(style) + L".png";
                picture.Save(file.c_str());
            }
        }
    }
}

TEST_F(ClassicDrawing, NamesAreRedOnTheScreenAndBlackOnPaper) {
    int pages = 0;
    BookDocument& doc = PaginatedClan(0, &pages);
    const RECT body = BodyRect(doc, 1);
    const BookEntry* founder = doc.firstEntry;
    ASSERT_EQ(founder->page, 1);
    for (const std::uint32_t red : {1u, 0u}) {
        SCOPED_TRACE(red);
        doc.redNamesNow = red;
        PagePicture picture;
        DrawBodyPage(doc, picture.canvas.Dc(), 1);
        const int redInk = picture.Count(NameColumn(doc, founder, body), Red);
        if (red) {
            EXPECT_GT(redInk, 20);
        } else {
            EXPECT_EQ(picture.Count(RECT{0, 0, kPageWidth, kPageHeight}, Red), 0);
        }
        // The name is there either way.
        EXPECT_GT(picture.Count(NameColumn(doc, founder, body), Ink), 20);
    }
}

TEST_F(ClassicDrawing, CarriedOverEntriesAreMarkedAndHangingLinesJoinFamilies) {
    struct Case {
        int style;
        bool marks;  // 后转: "提" in the line colour under carried-over names
        bool lines;  // 吊线: lines and circles in the line colour
    };
    const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        m_settings.Set(layout::kHangingLineColour, RGB(0, 0, 255));
        m_settings.Set(layout::kHangingLineThickness, 60);
        int pages = 0;
        BookDocument& doc = PaginatedClan(c.style, &pages);
        const BookEntry* carried = nullptr;
        for (const BookEntry* e = doc.firstEntry; e && !carried; e = e->Next())
            if (e->nameOnly && !e->continuation && e->columnPosition >= 0) carried = e;
        if (c.marks) {
            ASSERT_NE(carried, nullptr);
        }
        const int page = carried ? carried->page : 1;
        ASSERT_LE(page, pages);
        PagePicture picture;
        DrawBodyPage(doc, picture.canvas.Dc(), page);
        const RECT body = BodyRect(doc, page);
        if (carried) {
            // "提" stands in the lower part of the carried entry's column.
            RECT column = NameColumn(doc, carried, body);
            column.top = (column.top + column.bottom) / 2;
            const int mark = picture.Count(column, Blue);
            if (c.marks) {
                EXPECT_GT(mark, 10);
            } else if (!c.lines) {
                EXPECT_EQ(mark, 0);
            }
        }
        const int blue = picture.Count(RECT{0, 0, kPageWidth, kPageHeight}, Blue);
        if (c.lines || c.marks) {
            EXPECT_GT(blue, 10);
        } else {
            EXPECT_EQ(blue, 0);
        }
        if (c.marks) {
            const std::wstring file = L"classic-carried-over-" + std::to_wstring(c.style) + L".png";
            picture.Save(file.c_str());
        }
    }
}

}  // namespace

namespace {

TEST_F(ClassicDrawing, FatherLinesStandAboveTheNamesWhenAsked) {
    for (const int place : {0, 1}) {
        SCOPED_TRACE(place);
        m_settings.Set(layout::kFatherRelationPlace, static_cast<std::uint8_t>(place));
        int pages = 0;
        BookDocument& doc = PaginatedClan(0, &pages);
        const BookEntry* de = Find(doc.firstEntry, L"王德");
        ASSERT_NE(de, nullptr);
        ASSERT_EQ(Wide(de->heading), L"王始祖长子");
        PagePicture picture;
        EXPECT_EQ(DrawBodyPage(doc, picture.canvas.Dc(), de->page), m_ends[de->page]);
        // The top of the name column: the father line (five characters in two
        // columns) above the name, or nothing above a name centred in its band.
        RECT top = NameColumn(doc, de, BodyRect(doc, de->page));
        top.bottom = top.top + 2 * doc.fatherLineFont->cellHeight;
        const int ink = picture.Count(top, Ink);
        if (place == 1) {
            EXPECT_GT(ink, 20);
            picture.Save(L"classic-father-above.png");
        } else {
            EXPECT_EQ(ink, 0);
        }
    }
}

}  // namespace

namespace {

TEST_F(ClassicDrawing, TheTextGoesOnUnderTheNameWhenAsked) {
    for (const bool around : {false, true}) {
        SCOPED_TRACE(around);
        m_settings.Set(layout::kEntryAroundName, around);
        int pages = 0;
        BookDocument& doc = PaginatedClan(0, &pages);
        const BookEntry* e = Find(doc.firstEntry, L"王甲寅");
        ASSERT_NE(e, nullptr);
        PagePicture picture;
        EXPECT_EQ(DrawBodyPage(doc, picture.canvas.Dc(), e->page), m_ends[e->page]);
        // The lowest quarter of the name column: empty under a centred name
        // unless the text goes on there.
        RECT under = NameColumn(doc, e, BodyRect(doc, e->page));
        under.top = under.bottom - (under.bottom - under.top) / 4;
        const int ink = picture.Count(under, Ink);
        if (around) {
            EXPECT_GT(ink, 20);
            picture.Save(L"classic-text-round-name.png");
        } else {
            EXPECT_EQ(ink, 0);
        }
    }
}

}  // namespace

namespace {

TEST_F(ClassicDrawing, AnEmptyPhotoFrameStandsBetweenTheNameAndTheText) {
    constexpr int kWidth = 3000, kHeight = 4000;
    m_settings.Set(layout::kPhotoSize, static_cast<std::int32_t>(kWidth | (kHeight << 16)));
    MakeClan(0);
    BookDocument& doc = Book();
    Prepare(doc);
    BookEntry* de = const_cast<BookEntry*>(Find(doc.firstEntry, L"王德"));
    ASSERT_NE(de, nullptr);
    de->photo1 = kEmptyPhotoFrame;
    Paginate(doc);
    ASSERT_EQ(de->page, 1);
    PagePicture picture;
    EXPECT_EQ(DrawBodyPage(doc, picture.canvas.Dc(), 1), m_ends[1]);
    const RECT body = BodyRect(doc, 1);
    RECT band = body;
    Classic(doc).GetBandRect(de->level, &band, doc.generationsPerTable, false);
    // At the right end of the text area, against the name column, centred in the band.
    const int right = body.left + 500 + de->columnPosition - (doc.nameCellWidth + 1000);
    const RECT frame = {right - kWidth, (band.top + band.bottom - kHeight) / 2, right,
                        (band.top + band.bottom + kHeight) / 2};
    const int edge = kWidth / kScale;
    EXPECT_GT(picture.Count(RECT{frame.left, frame.top - 60, frame.right, frame.top + 60}, Ink), edge * 8 / 10);
    EXPECT_GT(picture.Count(RECT{frame.left, frame.bottom - 60, frame.right, frame.bottom + 60}, Ink), edge * 8 / 10);
    // "照片" inside it, and the text 500 away from it.
    EXPECT_GT(picture.Count(RECT{frame.left + 200, frame.top + 200, frame.right - 200, frame.bottom - 200}, Ink), 20);
    EXPECT_EQ(picture.Count(RECT{frame.left - 400, band.top, frame.left - 100, band.bottom}, Ink), 0);
    picture.Save(L"classic-photo-frame.png");
}

}  // namespace

namespace {

// 欧式 arranged by family, three generations a block: every family spliced
// under its father that its bands did not show gets a generation column
// right of its column, over the bands it takes and none other.
class ClassicFamilyDrawing : public ClassicDrawing {
protected:
    // Dark pixels: the cores of the strokes, not the grey of their edges.
    static bool Dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110; }
    // The dark ink of a logical rectangle cut to its bounding box (pixels, row by row).
    struct Ink {
        int width = 0, height = 0;
        std::vector<bool> bits;
    };
    static Ink InkOf(PagePicture& picture, const RECT& logical) {
        const int x0 = std::max<int>(0, logical.left / kScale), y0 = std::max<int>(0, logical.top / kScale);
        const int x1 = std::min<int>(picture.canvas.Width(), logical.right / kScale);
        const int y1 = std::min<int>(picture.canvas.Height(), logical.bottom / kScale);
        RECT box = {x1, y1, x0, y0};
        ::SetMapMode(picture.canvas.Dc(), MM_TEXT);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Dark(picture.canvas.At(x, y))) {
                    box.left = std::min<int>(box.left, x);
                    box.top = std::min<int>(box.top, y);
                    box.right = std::max<int>(box.right, x + 1);
                    box.bottom = std::max<int>(box.bottom, y + 1);
                }
        Ink ink;
        if (box.right > box.left) {
            ink.width = box.right - box.left;
            ink.height = box.bottom - box.top;
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x) ink.bits.push_back(Dark(picture.canvas.At(x, y)));
        }
        ::SetMapMode(picture.canvas.Dc(), MM_ANISOTROPIC);
        ::SetWindowExtEx(picture.canvas.Dc(), kScale, kScale, nullptr);
        ::SetViewportExtEx(picture.canvas.Dc(), 1, 1, nullptr);
        return ink;
    }
    // How much alike two labels are: of the pixels inked in either, the
    // share inked in both, at the best of the shifts by a pixel (text lands
    // on the pixels a little differently at different places).
    static double Likeness(const Ink& a, const Ink& b) {
        if (a.bits.empty() || b.bits.empty() || std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1)
            return 0;
        double best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int both = 0, either = 0;
                for (int y = -1; y <= std::max(a.height, b.height); ++y)
                    for (int x = -1; x <= std::max(a.width, b.width); ++x) {
                        auto inked = [](const Ink& i, int px, int py) {
                            return px >= 0 && py >= 0 && px < i.width && py < i.height && i.bits[py * i.width + px];
                        };
                        const bool ia = inked(a, x, y), ib = inked(b, x + dx, y + dy);
                        both += ia && ib;
                        either += ia || ib;
                    }
                if (either) best = std::max(best, static_cast<double>(both) / either);
            }
        return best;
    }
    // Band b of the body, inside its margins and clear of the lines between bands.
    RECT Band(BookDocument& doc, const RECT& body, int b, int left, int right) {
        RECT band = body;
        Classic(doc).GetBandRect(b, &band, doc.generationsPerTable, false);
        return RECT{left, band.top + 200, right, band.bottom - 200};
    }
};

TEST_F(ClassicFamilyDrawing, FamiliesGetTheirOwnGenerationColumns) {
    // The families whose bands showed other generations, and the bands they take.
    struct Case {
        const wchar_t* name;
        int firstBand, lastBand;
    };
    const Case cases[] = {{L"王甲戊", 0, 1}, {L"王甲乙", 2, 2}, {L"王甲庚", 0, 1}, {L"王仁", 1, 2},
                          {L"王甲壬", 0, 1}, {L"王甲丁", 2, 2}, {L"王甲子", 0, 1}};
    m_generations = 3;
    m_settings.Set(layout::kOuArrangeByFamily, true);
    int pages = 0;
    BookDocument& doc = PaginatedClan(0, &pages);
    ASSERT_EQ(doc.generationsPerTable, 3);
    ASSERT_GT(pages, 2);
    const int G = Classic(doc).GenerationColumnWidth();
    struct Label {
        int band, generation;
        Ink ink;
        const wchar_t* family;
    };
    std::vector<Label> labels;
    std::set<int> saved;
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const BookEntry* e = Find(doc.firstEntry, c.name);
        ASSERT_NE(e, nullptr);
        ASSERT_GE(e->page, 1);
        if (EntryOnPage(doc, e->page) == e) continue;  // a page's first family shows its bands already
        PagePicture picture;
        EXPECT_EQ(DrawBodyPage(doc, picture.canvas.Dc(), e->page), m_ends[e->page]);
        const RECT body = BodyRect(doc, e->page);
        const int right = body.left + e->columnPosition + G + 1000;
        for (int b = 0; b < 3; ++b) {
            Ink label = InkOf(picture, Band(doc, body, b, right - G, right));
            const bool taken = b >= c.firstBand && b <= c.lastBand;
            EXPECT_EQ(!label.bits.empty(), taken) << "band " << b;
            if (taken) labels.push_back({b, e->generation + b - e->level, std::move(label), c.name});
        }
        ++checked;
        if (saved.insert(e->page).second) {
            const std::wstring file = L"classic-family-" + std::to_wstring(e->page) + L".png";
            picture.Save(file.c_str());
        }
    }
    EXPECT_GE(checked, 4);
    // In one band, the labels of the same generation are alike and those of
    // different generations are not: each family is labelled from its own
    // generation.
    int same = 0, different = 0;
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const Label& a = labels[i];
            const Label& b = labels[j];
            if (a.band != b.band) continue;
            const double likeness = Likeness(a.ink, b.ink);
            EXPECT_EQ(likeness >= 0.9, a.generation == b.generation)
                << Narrow(a.family) << " and " << Narrow(b.family) << " in band " << a.band << ": " << likeness;
            ++(a.generation == b.generation ? same : different);
        }
    EXPECT_GT(same, 2);
    EXPECT_GT(different, 0);
}

}  // namespace

namespace {

TEST_F(ClassicDrawing, TheAncestorListAndTheBranchColumnStandAtTheRightEndOfTheColumn) {
    // 王甲戊 heads a block of three generations: the list of his ancestors runs
    // down all three bands, the 支下 text stands in the first band; his name
    // (red on the screen) moves left by what they take.
    auto black = [](COLORREF c) {
        const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        return r < 128 && std::abs(r - g) < 30 && std::abs(r - b) < 30;
    };
    for (const ExtraColumns& c : kExtraColumns) {
        SCOPED_TRACE(c.name);
        BookDocument& doc = ClanWithExtraColumns(c);
        const BookEntry* head = Find(doc.firstEntry, L"王甲戊");
        ASSERT_NE(head, nullptr);
        doc.redNamesNow = 1;
        PagePicture picture;
        EXPECT_EQ(DrawBodyPage(doc, picture.canvas.Dc(), head->page), m_ends[head->page]);
        const RECT body = BodyRect(doc, head->page);
        const int X = ExtraWidth(doc, c);
        const int right = body.left + 500 + head->columnPosition;
        RECT band[3];
        for (int b = 0; b < 3; ++b) {
            band[b] = body;
            Classic(doc).GetBandRect(b, &band[b], 3, false);
        }
        // The name in the first band, left of the extra columns.
        EXPECT_GT(
            picture.Count(RECT{right - X - doc.nameCellWidth - 1000, band[0].top, right - X, band[0].bottom}, Red), 20);
        // The extra columns: black text where the name would stand without them.
        const RECT extras = {right - X, band[0].top, right, band[0].bottom};
        EXPECT_EQ(picture.Count(extras, Red), 0);
        if (X > 0) {
            EXPECT_GT(picture.Count(extras, black), 20);
        }
        // The ancestors go on down the lower bands at the column's right end.
        for (int b = 1; b < 3; ++b) {
            // (The list is one 谱名 cell wide, 600 in from the column's right edge.)
            const RECT list = {right - 600 - doc.nameCellWidth, band[b].top, right - 300, band[b].bottom};
            EXPECT_EQ(picture.Count(list, black) > 20, c.ancestors) << "band " << b;
        }
        if (c.ancestors && c.branch) picture.Save(L"classic-ancestors-branch.png");
    }
}

}  // namespace

namespace {

// The hanging-line settings that move the lines: the father line above the
// name raises the horizontal line and the circles, the name at the band's
// top raises the circles; each beside today's default, with the sibling
// line above the circles and on them.
struct HangingLineCase {
    const char* name;
    int fatherPlace;  // 父子关系位置
    int nameDisplay;  // 谱名显示方式
    bool onCircle;    // 吊线的横线绘制在圆圈上
};
constexpr HangingLineCase kHangingLineCases[] = {
    {"default", 0, 0, false},     {"defaultOnCircles", 0, 0, true},
    {"fatherAbove", 1, 0, false}, {"fatherAboveOnCircles", 1, 0, true},
    {"nameAtTop", 0, 1, false},   {"nameAtTopOnCircles", 0, 1, true},
    {"nameSunk", 0, 2, false},
};

class HangingLines : public ClassicDrawing, public ::testing::WithParamInterface<HangingLineCase> {
protected:
    void Configure() {
        const HangingLineCase& c = GetParam();
        m_settings.Set(layout::kFatherRelationPlace, static_cast<std::uint8_t>(c.fatherPlace));
        m_settings.Set(layout::kNameDisplay, static_cast<std::uint8_t>(c.nameDisplay));
        m_settings.Set(layout::kHangingLineOnCircle, c.onCircle);
        m_settings.Set(layout::kGenerationOnEveryPage, false);
        m_settings.Set(layout::kHangingLineColour, RGB(0, 0, 255));
        m_settings.Set(layout::kHangingLineThickness, 60);
    }
    // The pixel rows (centres of runs) at which a line crosses the pixel
    // column x of the picture.
    static std::vector<int> LineRows(PagePicture& picture, int logicalX) {
        std::vector<int> rows;
        const RECT column{logicalX, 0, logicalX + kScale, kPageHeight};
        int runStart = -1;
        for (int y = 0; y <= kPageHeight / kScale; ++y) {
            const bool blue = y < kPageHeight / kScale &&
                              picture.Count(RECT{column.left, y * kScale, column.right, (y + 1) * kScale}, Blue) > 0;
            if (blue && runStart < 0) runStart = y;
            if (!blue && runStart >= 0) {
                rows.push_back((runStart + y - 1) / 2);
                runStart = -1;
            }
        }
        return rows;
    }
};

}  // namespace

// A family split over pages: every line that leaves a page at its left edge
// (a sibling line, a text continued across the page, a line passing an
// empty band) goes on at the same height at the right edge of the next.
TEST_P(HangingLines, MeetAcrossThePages) {
    Configure();
    const std::wstring longText(600, L'谱');
    int pages = 0;
    BookDocument& doc = PaginatedClan(1, &pages, longText);
    ASSERT_GE(pages, 3);
    std::vector<std::vector<int>> leaving(static_cast<size_t>(pages) + 1), entering(leaving.size());
    for (int page = 1; page <= pages; ++page) {
        PagePicture picture;
        DrawBodyPage(doc, picture.canvas.Dc(), page);
        const RECT body = BodyRect(doc, page);
        leaving[static_cast<size_t>(page)] = LineRows(picture, body.left + 300);
        entering[static_cast<size_t>(page)] = LineRows(picture, body.right - 300);
        if (page == 2) {
            const std::string name = GetParam().name;
            picture.Save((L"classic-lines-" + std::wstring(name.begin(), name.end()) + L".png").c_str());
        }
    }
    int crossings = 0;
    for (int page = 1; page < pages; ++page)
        for (const int y : leaving[static_cast<size_t>(page)]) {
            ++crossings;
            const std::vector<int>& next = entering[static_cast<size_t>(page) + 1];
            const bool meets = std::any_of(next.begin(), next.end(), [&](int z) { return std::abs(z - y) <= 1; });
            EXPECT_TRUE(meets) << "the line leaving page " << page << " at row " << y
                               << " does not go on on the next page";
        }
    EXPECT_GE(crossings, 2) << "the clan must be split over pages";
}

// The first child's line starts under the father's name and its labels,
// wherever the settings put the name in its band.
TEST_P(HangingLines, TheFirstChildsLineStartsBelowTheFathersName) {
    Configure();
    const bool fatherAbove = GetParam().fatherPlace == 1;
    int pages = 0;
    BookDocument& doc = PaginatedClan(1, &pages);
    int pairs = 0;
    for (int page = 1; page <= pages && page <= 2; ++page) {
        PagePicture picture;
        DrawBodyPage(doc, picture.canvas.Dc(), page);
        const RECT body = BodyRect(doc, page);
        const int fatherCell = doc.fatherLineFont->cellWidth;
        const int nameWidth = std::max(doc.nameCellWidth + 1000, fatherAbove ? 2 * fatherCell + 1000 : 0);
        for (const BookEntry* f = doc.firstEntry; f; f = f->Next()) {
            const BookEntry* c = f->Next();
            while (c && c->continuation) c = c->Next();
            if (f->page != page || !c || c->page != page || c->level != f->level + 1 || c->columnPosition < 0 ||
                f->columnPosition != c->columnPosition)
                continue;
            RECT band = body;
            const int m = Classic(doc).GetBandRect(f->level, &band, doc.generationsPerTable, false);
            const int x = body.left + 500 + c->columnPosition - nameWidth / 2;
            const RECT strip{x - 2 * kScale, band.top - m, x + 3 * kScale, band.bottom + m};
            // The lowest ink of the father's name block, and the top of the
            // line that comes up into his band from the child's, in rows.
            int lowestInk = -1;
            for (int y = strip.top / kScale; y < strip.bottom / kScale; ++y) {
                const RECT row{strip.left, y * kScale, strip.right, (y + 1) * kScale};
                if (picture.Count(row, [](COLORREF p) { return Ink(p) && !Blue(p); }) > 0) lowestInk = y;
            }
            ASSERT_GE(lowestInk, 0) << "the father's name stands in his column: " << Narrow(Wide(f->displayName));
            RECT childBand = body;
            const int cm = Classic(doc).GetBandRect(c->level, &childBand, doc.generationsPerTable, false);
            int lineTop = -1;
            for (int y = (childBand.top - cm) / kScale; y >= strip.top / kScale; --y) {
                if (picture.Count(RECT{strip.left, y * kScale, strip.right, (y + 1) * kScale}, Blue) == 0) break;
                lineTop = y;
            }
            ASSERT_GE(lineTop, 0) << Narrow(Wide(c->displayName)) << "'s line comes down from the band above";
            EXPECT_GT(lineTop, lowestInk) << Narrow(Wide(c->displayName)) << "'s line starts inside "
                                          << Narrow(Wide(f->displayName)) << "'s name";
            ++pairs;
        }
    }
    EXPECT_GE(pairs, 3);
}

INSTANTIATE_TEST_SUITE_P(Settings, HangingLines, ::testing::ValuesIn(kHangingLineCases),
                         [](const auto& info) { return std::string(info.param.name); });
