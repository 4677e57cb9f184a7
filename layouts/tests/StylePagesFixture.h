#pragma once
// The clan of ClassicFixture.h in any page style, paginated by the book
// itself on a screen DC (the page fonts as the pagination makes them for the
// style), its messages collected; and a page drawn into a picture in memory
// at 1/20 of the logical units, read back as ink.
#include "layouts/tests/ClassicFixture.h"
#include "testsupport/PixelCanvas.h"
#include "testsupport/Screenshot.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

class StylePages : public ClassicBook {
protected:
    void SetUp() override {
        ClassicBook::SetUp();
        m_dc = ::GetDC(nullptr);
        m_responder = std::make_unique<KScopedMessageBoxResponder>([this](const KMessageBoxRequest& r) {
            m_shown.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override {
        if (m_doc) m_doc->ReleasePageFonts();
        m_responder.reset();
        ::ReleaseDC(nullptr, m_dc);
        ClassicBook::TearDown();
    }
    // The book paginated again at that size; false when the pagination failed.
    bool Repaginate(BookDocument& doc, int* pages, int width = kPageWidth, int height = kPageHeight) {
        doc.ReleasePageFonts();
        *pages = 0;
        return PaginateBook(doc, m_dc, width, height, pages);
    }
    // Everything the measuring pass writes of an entry, part widths included.
    struct Placed {
        std::wstring name;
        int page, column, parts;
        std::vector<int> starts, widths;
        bool operator==(const Placed&) const = default;
    };
    static std::vector<Placed> Placements(const BookDocument& doc) {
        std::vector<Placed> out;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            Placed p{Wide(e->displayName), e->page, e->columnPosition, e->partCount, {}, {}};
            for (int i = 0; i <= e->partCount; ++i) {
                p.starts.push_back(e->PartStart(i));
                p.widths.push_back(e->Position(i));
            }
            out.push_back(p);
        }
        return out;
    }
    // A second pagination at the same size gives the same pages and
    // placements.
    void ExpectStableRepagination(BookDocument& doc, int pages) {
        const std::vector<Placed> once = Placements(doc);
        int again = 0;
        ASSERT_TRUE(Repaginate(doc, &again));
        EXPECT_EQ(again, pages);
        EXPECT_EQ(Placements(doc), once);
    }
    // The body area of a page after its frame.
    static RECT BodyArea(BookDocument& doc, int page, int width = kPageWidth) {
        RECT r = {0, 0, width, kPageHeight};
        doc.DrawPageFrame(FirstOnPage(doc, page), page, &r, nullptr, nullptr, false, true);
        return r;
    }

    HDC m_dc = nullptr;
    std::unique_ptr<KScopedMessageBoxResponder> m_responder;
    std::vector<std::wstring> m_shown;
};

struct PagePicture {
    static constexpr int kScale = 20;
    testsupport::PixelCanvas canvas;
    PagePicture(int width, int height) : canvas(width / kScale, height / kScale) { Logical(); }
    void Logical() const {
        ::SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
        ::SetWindowExtEx(canvas.Dc(), kScale, kScale, nullptr);
        ::SetViewportExtEx(canvas.Dc(), 1, 1, nullptr);
    }
    static bool Dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 384; }
    // Dark pixels in a logical rectangle.
    int Ink(const RECT& r) const {
        ::SetMapMode(canvas.Dc(), MM_TEXT);
        int n = 0;
        for (int y = std::max(0L, r.top / kScale); y < r.bottom / kScale && y < canvas.Height(); ++y)
            for (int x = std::max(0L, r.left / kScale); x < r.right / kScale && x < canvas.Width(); ++x)
                if (Dark(canvas.At(x, y))) ++n;
        Logical();
        return n;
    }
    // The logical box of the ink in r (empty when none).
    RECT InkBox(const RECT& r) const {
        ::SetMapMode(canvas.Dc(), MM_TEXT);
        RECT box = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
        for (int y = std::max(0L, r.top / kScale); y < r.bottom / kScale && y < canvas.Height(); ++y)
            for (int x = std::max(0L, r.left / kScale); x < r.right / kScale && x < canvas.Width(); ++x)
                if (Dark(canvas.At(x, y))) {
                    box.left = std::min<LONG>(box.left, x * kScale);
                    box.top = std::min<LONG>(box.top, y * kScale);
                    box.right = std::max<LONG>(box.right, (x + 1) * kScale);
                    box.bottom = std::max<LONG>(box.bottom, (y + 1) * kScale);
                }
        Logical();
        if (box.left > box.right) return RECT{0, 0, 0, 0};
        return box;
    }
    // The first logical row with ink between left and right; -1 when none.
    int FirstInkRow(int left, int right, int top, int bottom) const {
        for (int y = std::max(0, top); y < bottom; y += kScale)
            if (Ink({left, y, right, y + kScale}) > 0) return y / kScale * kScale;
        return -1;
    }
    void Save(const wchar_t* name) const {
        ::SetMapMode(canvas.Dc(), MM_TEXT);
        testsupport::SaveDcPicture(canvas.Dc(), canvas.Width(), canvas.Height(), name);
        Logical();
    }
};
