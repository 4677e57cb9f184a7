// As a user works, in each page style that lays out its body besides the
// classic ones: a clan of 40 typed into the data-entry window, 打印预览
// (40003), the volume chosen, the book previewed (screenshots of its first
// page and of the page the preview's find gives for a fourth-generation
// member) and closed.
#include "shell/tests/ui/PreviewClanFixture.h"

#include "printing/PrintingResources.h"
#include "settings/LayoutFields.h"
#include "testsupport/Screenshot.h"

namespace {

constexpr int kClan = 40;

struct PreviewStyle {
    int style;
    std::uint8_t suColumns;  // 苏式: 0 free widths, 1 to 3 the fixed columns' modes
};

class StylePreview : public PreviewClanTest, public ::testing::WithParamInterface<PreviewStyle> {};

TEST_P(StylePreview, TheClanIsPreviewedOverPagesAndFoundByName) {
    const int style = GetParam().style;
    MakeClanGenealogy(style, kClan);
    OpenEntryWindow();
    EnterClan(kClan);
    m_session.layout.Set(layout::kSuColumnLayout, GetParam().suColumns);
    m_boxTexts.clear();
    DialogScript script({{L"打印预览", [](HWND dialog) { DialogScript::Press(dialog, IDOK); }}});
    int sides = -1, foundSide = -1;
    std::wstring caption;
    const std::wstring shot = L"preview-style" + std::to_wstring(style) +
                              (GetParam().suColumns ? L"-fixed-columns" + std::to_wstring(GetParam().suColumns) : L"");
    CaptionPrefixWatch preview(L"打印预览 - ", [&](HWND window) {
        caption = WindowText(window);
        const size_t count = caption.find(L"[共 ");
        if (count != std::wstring::npos) sides = _wtoi(caption.c_str() + count + 3);
        Pump(300);
        EXPECT_FALSE(testsupport::SaveWindowScreenshot(window, (shot + L"-first").c_str()).empty());
        // Member 39 stands in the fourth generation, far from the founder.
        SetDlgItemTextW(window, IDC_PREVIEW_FIND_TEXT, ClanMemberName(39).c_str());
        DialogScript::Press(window, IDC_PREVIEW_FIND);
        foundSide = _wtoi(WindowText(GetDlgItem(window, IDC_PREVIEW_SIDE_NUMBER)).c_str());
        Pump(300);
        EXPECT_FALSE(testsupport::SaveWindowScreenshot(window, (shot + L"-found").c_str()).empty());
        DialogScript::Press(window, IDCANCEL);
    });
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(script.Done()) << "steps run: " << script.StepsRun();
    ASSERT_TRUE(preview.Acted()) << "no preview window";
    EXPECT_TRUE(m_boxTexts.empty()) << Utf8(m_boxTexts.empty() ? L"" : m_boxTexts.front());
    EXPECT_GT(sides, 1) << Utf8(caption);
    EXPECT_GT(foundSide, 1) << "the fourth generation stands after the first page";
    EXPECT_LE(foundSide, sides);
}

// 苏式 (free widths, fixed columns of two lines, of one line with the life
// dates side by side) and the four modern chart styles.
INSTANTIATE_TEST_SUITE_P(Styles, StylePreview,
                         ::testing::Values(PreviewStyle{4, 0}, PreviewStyle{4, 2}, PreviewStyle{4, 3},
                                           PreviewStyle{5, 0}, PreviewStyle{6, 0}, PreviewStyle{7, 0},
                                           PreviewStyle{8, 0}));

// 苏式 in one-line columns with the life dates side by side: a bracketed
// burial note that no column can hold ends the preview's pagination with
// the two-row warning, shown once, and no preview opens.
using OversizedNotePreview = PreviewClanTest;

TEST_F(OversizedNotePreview, IsWarnedOnceAndOpensNoPreview) {
    // Six members, member 4 with a burial note of 3,000 characters.
    constexpr int kPersons = 6;
    MakeClanGenealogy(4, kPersons);
    OpenEntryWindow();
    std::wstring note;
    while (note.size() < 3000) note += L"祖山之阳";
    for (int i = 1; i < kPersons; ++i) {
        std::wstring text = ClanMemberText(i, kPersons);
        if (i == 4) text += L"，葬（" + note + L"）";
        Enter(text);
        ASSERT_GT(IdOf(ClanMemberName(i).c_str()), 0) << i;
    }
    m_session.layout.Set(layout::kSuColumnLayout, static_cast<std::uint8_t>(3));
    m_boxTexts.clear();
    DialogScript script({{L"打印预览", [](HWND dialog) { DialogScript::Press(dialog, IDOK); }}});
    CaptionPrefixWatch preview(L"打印预览 - ", [](HWND window) { DialogScript::Press(window, IDCANCEL); });
    Command(ID_FILE_PRINT_PREVIEW);
    Pump(300);
    EXPECT_TRUE(script.Done()) << "steps run: " << script.StepsRun();
    EXPECT_FALSE(preview.Acted()) << "the preview opened";
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(m_boxTexts[0].rfind(L"纸张高度太小，无法放置双排文字！", 0), 0u) << Utf8(m_boxTexts[0]);
    // The quote of the rest of the text is cut short.
    EXPECT_LT(m_boxTexts[0].size(), 400u);
}

}  // namespace
