// As a user works: a clan of 300 persons in the European style, previewed;
// then the layout sheet: the body font one size larger, 行间距 150%, a new
// title at the top of the fold margin and Chinese chapter numbers; then the
// preview again (more pages, the new title in the margin band) and, run by
// layout-sheet-to-pdf.sh, printed to the test run's PDF printer.
#include "shell/tests/ui/LayoutSheetFixture.h"
#include "shell/tests/ui/PreviewClanFixture.h"

#include "printing/PrintingResources.h"
#include "settings/SettingsResources.h"

#include <cstdio>

using namespace layout;
namespace ls = layoutsheettest;

namespace {

constexpr int kPersons = 300;
constexpr const wchar_t kNewTitle[] = L"太原王氏家乘";
// The lower title prints as text (the upper one as outlines): the PDF reader
// finds this one.
constexpr const wchar_t kNewLowerTitle[] = L"太原堂";

class LayoutSheetUserRun : public PreviewClanTest {
protected:
    // 40003 through the volume dialog; the preview's side count, with the
    // action on the preview window.
    // With print, the preview's 打印 prints to the default printer.
    int Preview(bool print, const std::function<void(HWND)>& act) {
        std::vector<DialogScript::Step> steps = {
            {L"打印预览", [&](HWND dialog) { DialogScript::Press(dialog, IDOK); }}};
        if (print) steps.push_back({L"打印", [](HWND dialog) { DialogScript::Press(dialog, IDOK); }});
        DialogScript script(std::move(steps));
        int sides = -1;
        CaptionPrefixWatch preview(L"打印预览 - ", [&](HWND window) {
            const std::wstring caption = WindowText(window);
            const size_t count = caption.find(L"[共 ");
            if (count != std::wstring::npos) sides = _wtoi(caption.c_str() + count + 3);
            Pump(300);
            act(window);
            if (print) DialogScript::Press(window, IDC_PREVIEW_PRINT);
            DialogScript::Press(window, IDCANCEL);
        });
        Command(ID_FILE_PRINT_PREVIEW);
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(preview.Acted()) << "no preview window";
        return sides;
    }
    // The list page's bound field changed as the list changes it: the value
    // in the record, then the page told.
    static void SetListByte(HWND page, LayoutSettings& record, ByteField field, std::uint8_t value) {
        record.Set(field, value);
        ls::ChangeItem(page, record.Data() + field.offset);
    }
};

// The names the PDF must show and the title every body page carries, for the
// script that reads the printed PDF back.
void WriteExpected(const wchar_t* path, int sides) {
    FILE* out = _wfopen(path, L"wb");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%d\n%s\n", sides, Utf8(kNewLowerTitle).c_str());
    for (int i = 0; i < kPersons; ++i) std::fprintf(out, "%s\n", Utf8(ClanMemberName(i)).c_str());
    std::fclose(out);
}

}  // namespace

TEST_F(LayoutSheetUserRun, ALargerBodyFontAndANewTitleReachThePrintedBook) {
    wchar_t expect[MAX_PATH] = {};
    const bool printing = GetEnvironmentVariableW(L"KINLOOM_SHEET_EXPECT", expect, MAX_PATH) != 0;
    MakeClanGenealogy(0, kPersons);
    OpenEntryWindow();
    EnterClan(kPersons);
    m_boxTexts.clear();
    const int sidesBefore = Preview(false, [](HWND) {});
    ASSERT_GT(sidesBefore, 1);

    // The sheet as 40011 runs it, on the genealogy's record.
    LayoutSheetContext context;
    context.db = &m_session.database;
    context.generationPoem = m_session.generationPoem.GetString();
    context.firstGeneration = m_session.generationBase + 1;
    const LayoutSettings before = m_session.layout;
    const unsigned sizeBefore = fontword::SizeCode(before.Get(kBodyFont).word);
    ASSERT_GT(sizeBefore, 0u) << "a larger size exists";
    LayoutSettingsSheet sheet(m_session.layout, context);
    auto record = [&]() -> LayoutSettings& { return const_cast<LayoutSettings&>(sheet.Record()); };
    bool fontShown = false;
    static int changed = 0;
    DialogScript script({
        {L"版面设置",
         [&](HWND window) {
             HWND page = ls::ShowPage(window, L"世表");
             ls::Snapshot(window, L"layout-sheet-user-entries");
             SetListByte(page, record(), kBodyLineSpacing, 150);
             // The 正文 font's button, as the list reports a click on it.
             PostMessageW(page, KM_PROPBUTTON, reinterpret_cast<WPARAM>(record().Data() + kBodyFont.offset),
                          reinterpret_cast<LPARAM>(&changed));
         }},
        {L"字体设置 -【正文字体】",
         [&](HWND dialog) {
             fontShown = true;
             // One size larger: the size names run from the largest.
             SendDlgItemMessageW(dialog, IDC_FONT_SIZE, CB_SETCURSEL, WPARAM(sizeBefore - 1), 0);
             DialogScript::Press(dialog, IDOK);
         }},
        {L"版面设置",
         [&](HWND window) {
             HWND heads = ls::ShowPage(window, L"页眉页脚");
             record().Set(kFoldUpperMainTitleText, kNewTitle);
             ls::ChangeItem(heads, record().Data() + kFoldUpperMainTitleText.offset);
             record().Set(kFoldLowerMainTitleText, kNewLowerTitle);
             ls::ChangeItem(heads, record().Data() + kFoldLowerMainTitleText.offset);
             ls::Snapshot(window, L"layout-sheet-user-running-heads");
             HWND contents = ls::ShowPage(window, L"目录");
             ls::Click(contents, IDC_LS_CHAPTER_CHINESE);
             ls::PressOk(window);
         }},
    });
    const std::optional<LayoutSettings> chosen = sheet.Run();
    ASSERT_TRUE(script.Done()) << "steps run: " << script.StepsRun();
    ASSERT_TRUE(fontShown);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(fontword::SizeCode(chosen->Get(kBodyFont).word), sizeBefore - 1);
    EXPECT_EQ(chosen->Get(kBodyLineSpacing), 150);
    EXPECT_EQ(chosen->Get(kFoldUpperMainTitleText), kNewTitle);
    EXPECT_EQ(chosen->Get(kFoldLowerMainTitleText), kNewLowerTitle);
    EXPECT_NE(chosen->Get(kChapterNumberChinese), before.Get(kChapterNumberChinese));
    // Stored as the frame stores the sheet's answer.
    ASSERT_TRUE(LayoutChangeResetsPageLinks(before, *chosen)) << "a larger font moves pages";
    m_session.layout = *chosen;
    ASSERT_TRUE(SaveLayoutSettings(m_session, true));

    const int sidesAfter = Preview(printing, [&](HWND window) {
        EXPECT_FALSE(testsupport::SaveWindowScreenshot(window, L"preview-after-layout-sheet").empty());
    });
    EXPECT_GT(sidesAfter, sidesBefore) << "a larger font and wider lines take more pages";
    std::printf("preview sides before the sheet %d, after %d\n", sidesBefore, sidesAfter);
    if (printing) WriteExpected(expect, sidesAfter);
    EXPECT_TRUE(m_boxTexts.empty()) << Utf8(m_boxTexts.empty() ? L"" : m_boxTexts.front());
}
