// The page set-up dialog under the virtual display, driven through its
// controls: the checks of OK with their balloons, the reactions of the paper
// list and the orientation, the imposition controls, bad lengths, the
// drawing, and the document's part (nothing saved without a change).
#include "TestBook.h"

#include "printing/KPageSetupDlg.h"

#include "framework/KBalloonTip.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::DialogScript;
using D = KPageSetupDlg;

std::wstring Text(HWND dialog, int id) {
    wchar_t text[128] = {};
    ::GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

// Types a text into an edit and leaves it, as a user tabbing on would.
void Type(HWND dialog, int id, const wchar_t* text) {
    ::SetDlgItemTextW(dialog, id, text);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// Chooses the list item with that text.
void Choose(HWND dialog, int id, const wchar_t* text) {
    // The search starts at -1 to cover the whole list, and it matches the full item text, so
    // leading spaces count. CB_SETCURSEL tells the parent nothing, so CBN_SELCHANGE is sent by
    // hand; without it the dialog would not react to the choice.
    HWND list = ::GetDlgItem(dialog, id);
    const LRESULT at =
        ::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    // A failed assertion leaves only this helper, and the caller goes on with the old selection.
    ASSERT_NE(at, CB_ERR) << "no item in list " << id;
    ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// BM_CLICK makes the button notify its parent itself, so no WM_COMMAND has to follow as it does
// for edits and lists.
void Click(HWND dialog, int id) { ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Gives an empty text when nothing is selected, as the buffer starts zeroed.
std::wstring Selected(HWND dialog, int id) {
    HWND list = ::GetDlgItem(dialog, id);
    const LRESULT at = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
    wchar_t text[64] = {};
    if (at != CB_ERR) ::SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
}

// Runs the dialog over settings; act gets it once shown and ends it.
bool RunSetup(PrinterSettings& settings, const std::function<void(HWND)>& act) {
    bool acted = false;
    DialogScript script({{L"页面设置", [&](HWND dialog) {
                              acted = true;
                              act(dialog);
                          }}});
    const bool changed = KPageSetupDlg::Run(settings);
    EXPECT_TRUE(acted) << "the dialog was not shown";
    // The balloon is shared by all dialogs through static calls, so one left open here could be
    // taken for a refusal by a later test.
    KBalloonTip::Close();
    return changed;
}

// OK refused: the dialog stays and the balloon says why at the edit.
struct Refusal {
    // With refused false, the text is empty and at is 0. Otherwise at is the control id of the
    // window the balloon points to, or 0 if it has none.
    bool refused;
    std::wstring text;
    int at;
};
Refusal PressOk(HWND dialog) {
    // A balloon from an earlier press would make an accepted OK look refused, since the balloon's
    // window is the only sign looked at.
    KBalloonTip::Close();
    DialogScript::Press(dialog, IDOK);
    // A refusal shows its balloon; an accepted OK ends the dialog with none.
    if (!KBalloonTip::Window()) return {false, L"", 0};
    const HWND target = KBalloonTip::Target();
    // The text is copied into the result, so it can still be compared after the balloon is closed.
    return {true, KBalloonTip::Text(), target ? ::GetDlgCtrlID(target) : 0};
}

struct CheckCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits.
    const char* name;
    std::vector<std::pair<int, const wchar_t*>> typed;  // edit, text
    const wchar_t* mode;                                // null: unchanged
    bool refused;
    // Compared only for refused cases, so passing ones leave it null and at 0.
    const wchar_t* message;
    int at;
};

class PageSetupChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PageSetupChecks, OkChecksInOrder) {
    const CheckCase& c = GetParam();
    PrinterSettings settings;  // A4 with the default margins
    Refusal got{};
    bool ended = false;
    const bool changed = RunSetup(settings, [&](HWND dialog) {
        // The mode comes before the typed texts because the sheet's edits are disabled until there
        // is one, and a user would have to go in this order too.
        if (c.mode) Choose(dialog, D::kMode, c.mode);
        for (const auto& [id, text] : c.typed) Type(dialog, id, text);
        got = PressOk(dialog);
        ended = !got.refused;
        // A refused OK leaves the dialog open, and without Cancel Run would not return.
        if (got.refused) DialogScript::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(got.refused, c.refused);
    if (c.refused) {
        EXPECT_EQ(got.text, c.message);
        EXPECT_EQ(got.at, c.at);
        EXPECT_FALSE(changed);
        // The refused values are still in the edits when Cancel is pressed, so this also shows
        // that Cancel takes none of them.
        EXPECT_TRUE(settings == PrinterSettings{}) << "a refused OK changed the settings";
    } else {
        EXPECT_TRUE(ended);
        EXPECT_TRUE(changed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageSetupChecks,
    ::testing::Values(
        CheckCase{"WidthOfFiveIsRefused", {{D::kWidth, L"5.00"}}, nullptr, true, L"宽度不能小于 5 厘米！", D::kWidth},
        CheckCase{"WidthJustAboveFivePasses",
                  {{D::kWidth, L"5.01"}, {D::kLeft, L"0"}, {D::kRight, L"0"}},
                  nullptr,
                  false,
                  nullptr,
                  0},
        CheckCase{"HeightOfFiveIsRefused", {{D::kHeight, L"5"}}, nullptr, true, L"高度不能小于 5 厘米！", D::kHeight},
        CheckCase{"MarginsOfEightOnTwentyOne",
                  {{D::kLeft, L"8.00"}, {D::kRight, L"8.00"}},
                  nullptr,
                  true,
                  L"可打印宽度（=纸宽-左边距-右边距）不能小于5厘米！",
                  D::kWidth},
        CheckCase{"MarginsJustBelowEight", {{D::kLeft, L"7.99"}, {D::kRight, L"7.99"}}, nullptr, false, nullptr, 0},
        CheckCase{"TopAndBottomLeaveTooLittle",
                  {{D::kTop, L"12.35"}, {D::kBottom, L"12.35"}},
                  nullptr,
                  true,
                  L"可打印高度（=纸高-上边距-下边距）不能小于5厘米！",
                  D::kHeight},
        CheckCase{"PairsOfA4OnAnA4Sheet",
                  {{D::kSheetWidth, L"21.00"}, {D::kSheetHeight, L"29.70"}},
                  L"拼页",
                  true,
                  L"拼版后的纸张宽度不能小于 42.00 厘米！",
                  D::kSheetWidth},
        CheckCase{"SheetMarginLeavesTooLittleWidth",
                  {{D::kSheetWidth, L"42.00"}, {D::kSheetLeft, L"0.50"}},
                  L"拼页",
                  true,
                  L"拼版后的纸张可用宽度不能小于 42.00 厘米！",
                  D::kSheetLeft},
        CheckCase{"SheetLowerThanThePage",
                  {{D::kSheetWidth, L"42.00"}, {D::kSheetHeight, L"29.69"}},
                  L"书籍折页",
                  true,
                  L"拼版后的纸张高度不能小于 29.70 厘米！",
                  D::kSheetHeight},
        CheckCase{"NegativeSheetMarginIsRefused",
                  {{D::kSheetWidth, L"45.00"}, {D::kSheetLeft, L"-1"}},
                  L"拼页",
                  true,
                  L"拼版后的纸张左边距不能小于 0！",
                  D::kSheetLeft},
        CheckCase{
            "AnEmptiedMarginIsRefused", {{D::kLeft, L""}}, nullptr, true, L"请输入以厘米为单位的长度！", D::kLeft}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(PageSetupDialog, PaperOrientationAndTheUnchangedOk) {
    PrinterSettings settings;
    // Filled while the dialog lives and checked after it, when its controls are gone.
    std::wstring width, height, paper;
    const bool changed = RunSetup(settings, [&](HWND dialog) {
        EXPECT_TRUE(::IsWindowEnabled(dialog));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, D::kWidth)));
        EXPECT_EQ(Selected(dialog, D::kPaper), L"A4");
        EXPECT_EQ(::IsDlgButtonChecked(dialog, D::kPortrait), BST_CHECKED);
        Click(dialog, D::kLandscape);
        // Choosing the paper again must keep the landscape orientation, so A4 comes out as 29.70
        // by 21.00 and not upright.
        Choose(dialog, D::kPaper, L"A4");
        width = Text(dialog, D::kWidth);
        height = Text(dialog, D::kHeight);
        // A typed size names its paper, else 自定义大小.
        Type(dialog, D::kWidth, L"18.20");
        // Only after both edits is the size 18.20 by 25.70, which is B5. Being higher than wide,
        // it also turns the orientation back to portrait, with no click.
        Type(dialog, D::kHeight, L"25.70");
        paper = Selected(dialog, D::kPaper);
        EXPECT_EQ(::IsDlgButtonChecked(dialog, D::kPortrait), BST_CHECKED);
        // A hundredth of a centimetre off is enough to lose the paper's name.
        Type(dialog, D::kWidth, L"18.21");
        EXPECT_EQ(Selected(dialog, D::kPaper), L"自定义大小");
        DialogScript::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(width, L"29.70");
    EXPECT_EQ(height, L"21.00");
    EXPECT_EQ(paper, L"B5");
    EXPECT_FALSE(changed);
    EXPECT_TRUE(settings == PrinterSettings{});

    // OK without a change: false, nothing taken.
    EXPECT_FALSE(RunSetup(settings, [](HWND dialog) { DialogScript::Press(dialog, IDOK); }));
    EXPECT_TRUE(settings == PrinterSettings{});
}

TEST(PageSetupDialog, ImpositionControlsFollowTheMode) {
    PrinterSettings settings;
    PrinterSettings chosen;
    const bool changed = RunSetup(settings, [&](HWND dialog) {
        // True only if all six controls with ids 294 to 299 are visible. One hidden control makes
        // it false, so a false result does not prove that all are hidden.
        auto gapsShown = [&] {
            for (int id = 294; id <= 299; ++id)
                if (!::IsWindowVisible(::GetDlgItem(dialog, id))) return false;
            return true;
        };
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, D::kSheetWidth)));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, D::kBookletSheets)));
        EXPECT_FALSE(gapsShown());
        // Four pages alone do not bring up the gaps; they need a mode as well, which the next
        // choice supplies.
        Choose(dialog, D::kPagesPerSide, L" 4 个");
        EXPECT_FALSE(gapsShown()) << "gaps without a mode";
        Choose(dialog, D::kMode, L"书籍折页");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, D::kSheetWidth)));
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog, D::kBookletSheets)));
        EXPECT_TRUE(gapsShown());
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, D::kAutoBooklet))) << "auto without a booklet size";
        Choose(dialog, D::kBookletSheets, L"40");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog, D::kAutoBooklet)));
        Click(dialog, D::kAutoBooklet);
        // Two pages a side have no gaps to set, so the controls go; going back to four lets OK
        // store that count.
        Choose(dialog, D::kPagesPerSide, L" 2 个");
        EXPECT_FALSE(gapsShown());
        Choose(dialog, D::kPagesPerSide, L" 4 个");
        // The smallest sheet for four A4 pages: 2 x 21.00 = 42.00 across and 2 x 29.70 = 59.40
        // down, so a sheet that fits exactly must be accepted.
        Type(dialog, D::kSheetWidth, L"42.00");
        Type(dialog, D::kSheetHeight, L"59.40");
        // An unexpected refusal must still end the dialog, or the test would hang in Run instead
        // of failing.
        if (PressOk(dialog).refused) {
            ADD_FAILURE() << "refused: "
                          << std::string(KBalloonTip::Text(), KBalloonTip::Text() + wcslen(KBalloonTip::Text())).size();
            DialogScript::Press(dialog, IDCANCEL);
        }
    });
    ASSERT_TRUE(changed);
    // The third mode is 书籍折页. Lengths are stored in tenths of a millimetre, so 42.00 cm becomes
    // 4200.
    EXPECT_EQ(settings.impositionMode, 3);
    EXPECT_EQ(settings.pagesPerSide, 4);
    EXPECT_EQ(settings.sheetsPerBooklet, 40);
    EXPECT_EQ(settings.autoBookletSize, 1);
    EXPECT_EQ(settings.sheetWidth, 4200);
    EXPECT_EQ(settings.sheetHeight, 5940);
}

// Every length edit given texts that are no length: refused at that edit,
// the dialog open, nothing taken.
TEST(PageSetupDialog, BadLengthsAreRefusedAtTheirEdit) {
    PrinterSettings settings;
    // Imposition with four pages a side brings the sheet and gap edits into play, and the sheet
    // fits the pages exactly. The starting values are therefore valid, and a refusal can only come
    // from the text typed.
    settings.impositionMode = 1;
    settings.pagesPerSide = 4;
    settings.sheetWidth = 4200;
    settings.sheetHeight = 5940;
    const PrinterSettings before = settings;
    int tried = 0;
    const bool changed = RunSetup(settings, [&](HWND dialog) {
        for (int id : {D::kWidth, D::kHeight, D::kTop, D::kBottom, D::kLeft, D::kRight, D::kSheetWidth, D::kSheetHeight,
                       D::kSheetLeft, D::kSheetTop, D::kGapHorizontal, D::kGapVertical}) {
            // Put back after the bad texts; otherwise this edit would still be refused while a
            // later one is being tried, and the balloon would point to the wrong place.
            const std::wstring kept = Text(dialog, id);
            // Some of these fail as texts and some by range: "-3" is a number to ParseLength but
            // no length allowed here, and 99999 is beyond its limit of 1000 cm. "2.5cm" shows that
            // a number with trailing letters is not cut down to 2.5.
            for (const wchar_t* bad : {L"", L"abc", L"-3", L"99999", L"1e9", L"2.5cm"}) {
                Type(dialog, id, bad);
                const Refusal r = PressOk(dialog);
                ++tried;
                ASSERT_TRUE(r.refused) << "edit " << id << " took \"" << std::string(bad, bad + wcslen(bad)) << "\"";
                EXPECT_EQ(r.at, id) << "edit " << id;
                EXPECT_FALSE(r.text.empty());
            }
            Type(dialog, id, kept.c_str());
        }
        DialogScript::Press(dialog, IDCANCEL);
    });
    // Twelve edits with six texts each; a smaller count would mean the loops ended early.
    EXPECT_EQ(tried, 72);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(settings == before);
}

TEST(PageSetupDialog, LengthTexts) {
    struct Case {
        const wchar_t* text;
        bool ok;
        // Tenths of a millimetre for a text in centimetres, so "21.00" gives 2100.
        int tenths;
    };
    // Halves round away from zero: 7.125 becomes 713 and -0.125 becomes -13. Spaces around the
    // number are allowed, 1000 is the largest value, and a comma is no decimal point. "nan" and
    // "inf" need a case of their own because the C function strtod reads both as numbers.
    const Case cases[] = {{L"21.00", true, 2100},  {L" 7.125 ", true, 713}, {L"-0.125", true, -13}, {L"5", true, 500},
                          {L"1000", true, 100000}, {L"1000.01", false, 0},  {L"", false, 0},        {L"-", false, 0},
                          {L"nan", false, 0},      {L"inf", false, 0},      {L"3,5", false, 0}};
    for (const Case& c : cases) {
        int tenths = 0;
        EXPECT_EQ(KPageSetupDlg::ParseLength(c.text, &tenths), c.ok) << std::string(c.text, c.text + wcslen(c.text));
        // What a refused text leaves in the output is not part of the check.
        if (c.ok) {
            EXPECT_EQ(tenths, c.tenths);
        }
    }
    EXPECT_EQ(KPageSetupDlg::FormatLength(2970), L"29.70");
}

TEST(PageSetupDialog, TheDrawingsExamplePages) {
    using V = std::vector<std::wstring>;
    // The arguments are mode, pages a side and sheets per booklet. A count of 40 makes booklets of
    // 80 pages, so mode 3 pairs the outer pages 80 and 1, then 160 and 81 of the second booklet;
    // mode 4 swaps each pair. With 0 the 160 pages form one booklet, whose outer pair is 160 and 1
    // and whose middle pair is 80 and 81.
    EXPECT_EQ(KPageSetupDlg::ExampleLabels(4, 4, 40), (V{L"1", L"80", L"81", L"160"}));
    EXPECT_EQ(KPageSetupDlg::ExampleLabels(3, 4, 40), (V{L"80", L"1", L"160", L"81"}));
    EXPECT_EQ(KPageSetupDlg::ExampleLabels(4, 4, 0), (V{L"1", L"160", L"81", L"80"}));
    EXPECT_EQ(KPageSetupDlg::ExampleLabels(3, 4, 0), (V{L"160", L"1", L"80", L"81"}));
    EXPECT_EQ(KPageSetupDlg::ExampleLabels(1, 4, 0), (V{L"1", L"2", L"159", L"160"}));
    EXPECT_EQ(KPageSetupDlg::ExampleLabels(2, 4, 0), (V{L"2", L"1", L"160", L"159"}));
    EXPECT_EQ(KPageSetupDlg::ExampleLabels(1, 2, 0), (V{L"1", L"2"}));
    // Two sheets make a booklet of 4 pages, so its outer pair is 4 and 1.
    EXPECT_EQ(KPageSetupDlg::ExampleLabels(3, 2, 2), (V{L"4", L"1"}));
    // With two pages a side and no booklet size the last page has no number to show, and "xx"
    // stands in its place.
    EXPECT_EQ(KPageSetupDlg::ExampleLabels(4, 2, 0), (V{L"1", L"xx"}));

    // Screenshots of the drawing in modes 0, 1 and 4 (four a side, 40 sheets).
    for (const wchar_t* mode : {L"不拼版", L"拼页", L"反向书籍折页"}) {
        PrinterSettings settings;
        std::wstring saved;
        int sheetPixels = 0, pagePixels = 0;
        RunSetup(settings, [&](HWND dialog) {
            Choose(dialog, D::kMode, mode);
            // A sheet larger than its pages, so that it shows around them.
            Type(dialog, D::kSheetLeft, L"1.00");
            Type(dialog, D::kSheetTop, L"1.00");
            // Two rows need 2 x 29.70 + 0.50 gap + 1.00 margin = 60.90, so 62.40 leaves a strip of
            // sheet to be seen. The single row of the other modes needs 30.70 of its 32.00.
            if (mode[0] == L'反') {
                Choose(dialog, D::kPagesPerSide, L" 4 个");
                Choose(dialog, D::kBookletSheets, L"40");
                Type(dialog, D::kSheetHeight, L"62.40");
                Type(dialog, D::kGapVertical, L"0.50");
            } else {
                Type(dialog, D::kSheetHeight, L"32.00");
            }
            Type(dialog, D::kSheetWidth, L"45.00");
            // The pixels are read straight from the window, so painting is forced here and not
            // left to the message loop, which does not run during this callback.
            HWND drawing = ::GetDlgItem(dialog, D::kDrawing);
            ::UpdateWindow(drawing);
            ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            RECT r{};
            ::GetClientRect(drawing, &r);
            HDC dc = ::GetDC(drawing);
            // Every second pixel each way is read, a quarter of them all, so the counts below are
            // samples and not areas.
            for (int y = 0; y < r.bottom; y += 2)
                for (int x = 0; x < r.right; x += 2) {
                    const COLORREF c = ::GetPixel(dc, x, y);
                    // Allows each channel to be less than 16 off the sheet's colour, while the
                    // pages must be pure white.
                    auto alike = [c](int r, int g, int b) {
                        return std::abs(GetRValue(c) - r) < 16 && std::abs(GetGValue(c) - g) < 16 &&
                               std::abs(GetBValue(c) - b) < 16;
                    };
                    if (alike(234, 205, 78)) ++sheetPixels;
                    if (c == RGB(255, 255, 255)) ++pagePixels;
                }
            ::ReleaseDC(drawing, dc);
            std::wstring name = L"page-setup-mode-";
            name += mode[0] == L'不' ? L"0" : mode[0] == L'拼' ? L"1" : L"4";
            saved = testsupport::SaveWindowScreenshot(dialog, name.c_str());
            DialogScript::Press(dialog, IDCANCEL);
        });
        EXPECT_FALSE(saved.empty());
        EXPECT_GT(pagePixels, 100) << "no white page drawn";
        // A sheet size was typed in this mode too, yet without imposition no sheet may be drawn.
        if (mode[0] == L'不') {
            EXPECT_EQ(sheetPixels, 0);
        } else {
            EXPECT_GT(sheetPixels, 20) << "no sheet drawn";
        }
    }
}

// The document's side: a change is taken and saved once; an unchanged OK
// saves nothing.
class SavingBook : public TestBook {
public:
    SavingBook() : TestBook(L"甲") {}
    // Copies the bytes, so the test does not depend on how long the caller keeps its record. Only
    // the latest record is kept, while saves counts them all.
    void SavePrinterSettings(const void* record, int size) override {
        saved.assign(static_cast<const std::uint8_t*>(record), static_cast<const std::uint8_t*>(record) + size);
        ++saves;
    }
    std::vector<std::uint8_t> saved;
    int saves = 0;
};

TEST(PageSetupDialog, TheDocumentSavesOnlyAChange) {
    SavingBook book;
    {
        // Each script has its own block and is destroyed before the next one is set up for a
        // dialog of the same title.
        DialogScript script({{L"页面设置", [](HWND dialog) { DialogScript::Press(dialog, IDOK); }}});
        EXPECT_FALSE(book.PageSetup());
    }
    EXPECT_EQ(book.saves, 0);
    {
        DialogScript script({{L"页面设置", [](HWND dialog) {
                                  Choose(dialog, D::kPaper, L"B5");
                                  DialogScript::Press(dialog, IDOK);
                              }}});
        EXPECT_TRUE(book.PageSetup());
    }
    // The count runs over both dialogs, so 1 means the change was saved once and the unchanged OK
    // added nothing.
    EXPECT_EQ(book.saves, 1);
    EXPECT_EQ(book.pageWidth, 1820);
    EXPECT_EQ(book.pageHeight, 2570);
    PrinterSettings stored;
    // Reads the saved bytes back, to show that the new size reached the stored record and not only
    // the document's own members.
    ASSERT_TRUE(ParsePrinterSettings(book.saved.data(), static_cast<int>(book.saved.size()), stored));
    EXPECT_EQ(stored.pageWidth, 1820);
    EXPECT_EQ(stored.pageHeight, 2570);
}

}  // namespace
