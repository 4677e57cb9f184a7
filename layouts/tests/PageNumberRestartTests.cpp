// The father-child page numbers that never settle: a layout in which a son's
// page number in his father's text moves the son to another page, whose
// number moves him back. The pagination restarts for each change; the
// second time it would restart from the same page with the same placements
// and texts it stops with a message instead.
#include "layouts/tests/ClassicFixture.h"

#include <gtest/gtest.h>

namespace {

// The text of the first child slot of a text (empty when none).
std::wstring FirstChildSlot(const KString& body) {
    const std::wstring text = Wide(body);
    for (size_t i = text.find(L'\x01'); i != std::wstring::npos; i = text.find(L'\x01', i + 1)) {
        if (i + 1 >= text.size() || text[i + 1] < L'\u0385' || text[i + 1] > L'\u03E7') continue;
        const size_t end = text.find(L'\x02', i + 2);
        return end == std::wstring::npos ? std::wstring() : text.substr(i + 2, end - i - 2);
    }
    return {};
}

// One entry a page, except that the father shares his page with his first
// son while his text gives that son page 2; its measure reads the number, so
// every new number changes the father's layout.
class SeesawStyle : public BodyStyle {
public:
    explicit SeesawStyle(BookEntry* father) : m_father(father) {}
    BookEntry* LayoutBodyPage(BookEntry* first, HDC, RECT*, int page, BookEntry** state) override {
        if (!state) return nullptr;
        *state = nullptr;
        if (!first) return nullptr;
        BookEntry* e = first;
        const bool together = e == m_father && FirstChildSlot(e->body) == L"2";
        for (int n = together ? 2 : 1; n > 0 && e; --n, e = e->Next()) {
            e->page = page;
            e->partCount = 0;
            e->measuredExtent = MeasureBodyEntryText(nullptr, 0, 0, e);
            if (!*state) *state = e;
        }
        return e;
    }
    int MeasureBodyEntryText(HDC, int, int, BookEntry* e) override {
        return e == m_father ? static_cast<int>(std::wcstol(FirstChildSlot(e->body).c_str(), nullptr, 10)) : 0;
    }

private:
    BookEntry* m_father;
};

class PageNumberRestarts : public ClassicBook {};

TEST_F(PageNumberRestarts, ALayoutThatNeverSettlesStopsWithAMessage) {
    m_settings.Set(layout::kFatherChildPageNumbers, true);
    m_generations = 3;
    MakeClan(0);
    BookDocument& doc = Book();
    ASSERT_TRUE(Build(doc));
    BookEntry* father = doc.firstEntry;
    ASSERT_NE(father->Next(), nullptr);
    ASSERT_EQ(father->Next()->parent, father);
    ASSERT_FALSE(FirstChildSlot(father->body).empty());
    doc.SetBodyStyle(std::make_unique<SeesawStyle>(father));
    std::vector<std::wstring> shown;
    KScopedMessageBoxResponder answer([&shown](const KMessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    HDC dc = ::GetDC(nullptr);
    int pages = 0;
    EXPECT_FALSE(doc.Paginate(dc, kPageWidth, kPageHeight, &pages));
    ::ReleaseDC(nullptr, dc);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"父子页码无法稳定"), std::wstring::npos);
    EXPECT_NE(shown[0].find(L"第 1 页"), std::wstring::npos);

    // A layout that settles: the same book paginates.
    doc.SetBodyStyle(nullptr);
    AttachBodyStyle(doc);
    shown.clear();
    dc = ::GetDC(nullptr);
    EXPECT_TRUE(doc.Paginate(dc, kPageWidth, kPageHeight, &pages));
    ::ReleaseDC(nullptr, dc);
    EXPECT_TRUE(shown.empty());
    doc.ReleasePageFonts();
}

}  // namespace
