// As a user works: a clan of 300 persons typed into the data-entry window,
// 打印预览 (40003), the volume chosen in the print-volume dialog, the book
// previewed (screenshots) and printed from the preview window.
#include "shell/tests/ui/PreviewClanFixture.h"

#include "lineage/LineageResources.h"
#include "printing/PrintingResources.h"
#include "settings/LayoutFields.h"
#include "testsupport/Screenshot.h"
#include "textengine/TextFormatRules.h"

#include <cwctype>
#include <set>

namespace {

constexpr int kPersons = 300;

class PreviewCommandTest : public PreviewClanTest {
protected:
    void EnterClan() { PreviewClanTest::EnterClan(kPersons); }
};

// The names of the clan, one a line after the side count, for the script
// that reads the printed PDF back (print-book-to-pdf.sh).
void WriteExpectedPdf(const wchar_t* path, int sides) {
    FILE* out = _wfopen(path, L"wb");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%d\n", sides);
    for (int i = 0; i < kPersons; ++i) std::fprintf(out, "%s\n", Utf8(ClanMemberName(i)).c_str());
    std::fclose(out);
}

TEST_F(PreviewCommandTest, AClanOfThreeHundredEnteredIsAnalysedPreviewedAndPrinted) {
    // Run by print-book-to-pdf.sh with the test set-up's PDF printer, the
    // preview's 打印 prints the volume there.
    wchar_t expect[MAX_PATH] = {};
    const bool printing = GetEnvironmentVariableW(L"KINLOOM_PRINT_EXPECT", expect, MAX_PATH) != 0;
    MakeClanGenealogy(2, kPersons);  // 欧式后转式: a block's last generation turns back to the next block
    OpenEntryWindow();
    EnterClan();
    EXPECT_TRUE(m_boxTexts.empty()) << Utf8(m_boxTexts.empty() ? L"" : m_boxTexts.front());
    // Two persons lose their lineage (as an older genealogy may have them): the
    // command gives them one before the volume is chosen.
    ASSERT_TRUE(m_session.database.ExecF(L"UPDATE [tblShiBiao] SET sb_sxid=0 WHERE sb_id IN (%d,%d)",
                                         IdOf(ClanMemberName(40).c_str()), IdOf(ClanMemberName(250).c_str())));
    m_boxTexts.clear();

    int volumes = -1;
    bool offered = false, offeredAfter = true;
    int unlinkedAfterAnalysis = -1;
    std::vector<DialogScript::Step> steps = {
        {L"打印预览", [&](HWND dialog) {
             volumes = static_cast<int>(SendDlgItemMessageW(dialog, IDC_PRINT_VOLUME_LIST, CB_GETCOUNT, 0, 0));
             EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_PRINT_RED_NAMES)));
             // 分析全文页码: every volume paginated, the page references written.
             offered = IsWindowEnabled(GetDlgItem(dialog, IDC_PRINT_ANALYSE)) != FALSE;
             DialogScript::Press(dialog, IDC_PRINT_ANALYSE);
             offeredAfter = IsWindowEnabled(GetDlgItem(dialog, IDC_PRINT_ANALYSE)) != FALSE;
             unlinkedAfterAnalysis =
                 m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_turnnextbkpg=0");
             DialogScript::Press(dialog, IDOK);
         }}};
    // The system's print dialog: the default printer (the PDF printer) as it is.
    if (printing) steps.push_back({L"打印", [](HWND dialog) { DialogScript::Press(dialog, IDOK); }});
    DialogScript script(std::move(steps));

    std::wstring caption;
    int sides = -1, foundSide = -1;
    CaptionPrefixWatch preview(L"打印预览 - ", [&](HWND window) {
        caption = WindowText(window);
        const size_t count = caption.find(L"[共 ");
        if (count != std::wstring::npos) sides = _wtoi(caption.c_str() + count + 3);
        Pump(300);
        EXPECT_FALSE(testsupport::SaveWindowScreenshot(window, L"preview-first-chart-page").empty());
        // Member 40 heads the fifth generation: the last of the first block,
        // carried over to the top of the next block, which turns back to here.
        SetDlgItemTextW(window, IDC_PREVIEW_FIND_TEXT, ClanMemberName(40).c_str());
        DialogScript::Press(window, IDC_PREVIEW_FIND);
        foundSide = _wtoi(WindowText(GetDlgItem(window, IDC_PREVIEW_SIDE_NUMBER)).c_str());
        Pump(300);
        EXPECT_FALSE(testsupport::SaveWindowScreenshot(window, L"preview-turn-back-page").empty());
        if (printing) {
            DialogScript::Press(window, IDC_PREVIEW_PRINT);
            WriteExpectedPdf(expect, sides);
        }
        DialogScript::Press(window, IDCANCEL);
    });
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_TRUE(script.Done()) << "steps run: " << script.StepsRun();
    EXPECT_EQ(volumes, 1);
    EXPECT_TRUE(offered) << "a turn-back style with open references offers the analysis";
    EXPECT_EQ(unlinkedAfterAnalysis, 0) << "every person placed on a page of the volume";
    EXPECT_FALSE(offeredAfter) << "nothing left to analyse";
    EXPECT_TRUE(m_boxTexts.empty()) << Utf8(m_boxTexts.empty() ? L"" : m_boxTexts.front());
    ASSERT_TRUE(preview.Acted()) << "no preview window";
    EXPECT_EQ(caption.rfind(L"打印预览 - 王氏宗谱", 0), 0u) << Utf8(caption);
    EXPECT_GT(sides, 1) << Utf8(caption);
    EXPECT_GT(foundSide, 1) << "the fifth generation stands after the first block";
    EXPECT_NE(m_session.database.QueryIntF(L"SELECT sb_turnbackbkpg FROM [tblShiBiao] WHERE sb_id=%d",
                                           IdOf(ClanMemberName(40).c_str())),
              0)
        << "the carried-over person turns back to a page";
    EXPECT_EQ(m_session.database.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_sxid=0"), 0);
}

}  // namespace

namespace {

// The book styles can match 世表详 entries to their detailed entries first:
// with some left unmatched the command asks, and only No goes on to the volume.
struct SummaryQuestionCase {
    const char* name;
    int style;
    bool matchSummaries;  // +1649
    int answer;
    bool asked;
    bool volumeDialog;
};

class SummaryQuestion : public MainFrameTest, public ::testing::WithParamInterface<SummaryQuestionCase> {};

}  // namespace

TEST_P(SummaryQuestion, OnlyNoGoesOnToTheVolume) {
    const SummaryQuestionCase& c = GetParam();
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    ASSERT_TRUE(m_session.database.Exec(L"INSERT INTO [tblShiBiao](sb_min, sb_bx, sb_sxid) VALUES('李甲', 1, 1)"));
    m_session.layout.Set(layout::kStyleCode, static_cast<std::uint8_t>(c.style));
    m_session.layout.Set(layout::kBookMergeSummaryText, c.matchSummaries);
    std::vector<std::wstring> asked;
    std::vector<UINT> flags;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        asked.push_back(r.text ? r.text : L"");
        flags.push_back(r.flags);
        return c.answer;
    });
    bool volumeDialog = false;
    DialogScript script({{L"打印预览", [&](HWND dialog) {
                              volumeDialog = true;
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    Command(ID_FILE_PRINT_PREVIEW);
    Pump(300);
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
        EXPECT_EQ(asked[0],
                  L"系统还有一些“世表详”谱文没有找到对应的详细世表，\n您想现在就手工为他们指定对应的详细世表吗？");
        EXPECT_EQ(flags[0] & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
    }
    EXPECT_EQ(volumeDialog, c.volumeDialog);
    EXPECT_FALSE(TextFormatRuleCache::IsHeld()) << "the command releases the rules on every way out";
}

INSTANTIATE_TEST_SUITE_P(Table, SummaryQuestion,
                         ::testing::Values(SummaryQuestionCase{"cancelStops", 9, true, IDCANCEL, true, false},
                                           SummaryQuestionCase{"yesGoesToTheManager", 10, true, IDYES, true, false},
                                           SummaryQuestionCase{"noGoesOn", 9, true, IDNO, true, true},
                                           SummaryQuestionCase{"notMatched", 9, false, IDNO, false, true},
                                           SummaryQuestionCase{"chartStyle", 0, true, IDNO, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A style whose lineage-body pages have no layout yet: 打印预览 says so,
// naming the style, once the volume is chosen, and opens no preview; a
// style with a layout previews its volume.
struct StyleLayoutCase {
    const char* name;
    int style;
    const wchar_t* styleName;    // named in the message; null: the style previews
    std::uint8_t suColumns = 0;  // 苏式's column layout: 0 free widths, 1 to 3 fixed
};

class PreviewOfAStyle : public MainFrameTest, public ::testing::WithParamInterface<StyleLayoutCase> {};

}  // namespace

TEST_P(PreviewOfAStyle, WithoutALayoutSaysSoAndOpensNoPreview) {
    const StyleLayoutCase& c = GetParam();
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    m_session.layout.Set(layout::kStyleCode, static_cast<std::uint8_t>(c.style));
    m_session.layout.Set(layout::kBookMergeSummaryText, false);
    m_session.layout.Set(layout::kSuColumnLayout, c.suColumns);
    std::vector<std::wstring> told;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        told.push_back(r.text ? r.text : L"");
        return IDOK;
    });
    bool volumeChosen = false;
    DialogScript script({{L"打印预览", [&](HWND dialog) {
                              volumeChosen = true;
                              DialogScript::Press(dialog, IDOK);
                          }}});
    std::wstring caption;
    CaptionPrefixWatch preview(L"打印预览 - ", [&](HWND window) {
        caption = WindowText(window);
        DialogScript::Press(window, IDCANCEL);
    });
    Command(ID_FILE_PRINT_PREVIEW);
    Pump(300);
    EXPECT_TRUE(volumeChosen);
    if (c.styleName) {
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], std::wstring(L"本系统尚不能排印“") + c.styleName + L"”的世表页面，未打开打印预览。");
        EXPECT_FALSE(preview.Acted()) << Utf8(caption);
    } else {
        EXPECT_TRUE(told.empty()) << Utf8(told.empty() ? L"" : told.front());
        EXPECT_TRUE(preview.Acted()) << "the style with a layout previews";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, PreviewOfAStyle,
    ::testing::Values(StyleLayoutCase{"hangingLine", 1, nullptr}, StyleLayoutCase{"suFreeWidths", 4, nullptr},
                      StyleLayoutCase{"suOneLineColumns", 4, nullptr, 1}, StyleLayoutCase{"modernOu", 5, nullptr},
                      StyleLayoutCase{"modernHangingLineTurnBack", 8, nullptr}, StyleLayoutCase{"book", 9, L"书籍式"},
                      StyleLayoutCase{"bookColumns", 10, L"书籍分栏式"}),
    [](const auto& info) { return std::string(info.param.name); });
