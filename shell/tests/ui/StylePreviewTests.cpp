// As a user works, in each page style that lays out its body besides the
// classic ones: a clan of 40 typed into the data-entry window, 打印预览
// (40003), the volume chosen, the book previewed (screenshots of its first
// page and of the page the preview's find gives for a fourth-generation
// member) and closed.
#include "shell/tests/ui/PreviewClanFixture.h"

#include "printing/PrintingResources.h"
#include "testsupport/Screenshot.h"

namespace {

constexpr int kClan = 40;

class StylePreview : public PreviewClanTest, public ::testing::WithParamInterface<int> {};

TEST_P(StylePreview, TheClanIsPreviewedOverPagesAndFoundByName) {
    const int style = GetParam();
    MakeClanGenealogy(style, kClan);
    OpenEntryWindow();
    EnterClan(kClan);
    m_boxTexts.clear();
    DialogScript script({{L"打印预览", [](HWND dialog) { DialogScript::Press(dialog, IDOK); }}});
    int sides = -1, foundSide = -1;
    std::wstring caption;
    const std::wstring shot = L"preview-style" + std::to_wstring(style);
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

// 苏式 (free columns) and the four modern chart styles.
INSTANTIATE_TEST_SUITE_P(Styles, StylePreview, ::testing::Values(4, 5, 6, 7, 8));

}  // namespace
