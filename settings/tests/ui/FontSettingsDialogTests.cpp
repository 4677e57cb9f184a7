// Dialog 141 run for real: the faces it lists, the checks of OK, what OK
// returns, and the preview following the choices (screenshot).
#include "settings/FontSettingsDialog.h"

#include "framework/KBalloonTip.h"
#include "framework/KColorDialog.h"
#include "framework/KColorPicker.h"
#include "settings/SettingsResources.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// Copies the entries in box order, so comparing two results also compares order and count. A
// failed count of LB_ERR (-1) skips the loop and gives an empty vector.
std::vector<std::wstring> ListTexts(HWND list) {
    std::vector<std::wstring> texts;
    for (int i = 0, n = int(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
        // LB_GETTEXT is told no buffer length, so the array itself must be long enough. A GDI face
        // name has at most 32 characters with its terminator (LF_FACESIZE), which fits in 64.
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// Returns "(none)" when nothing is selected, so a failed comparison prints a readable word instead
// of reading an entry at index -1.
std::wstring SelectedText(HWND list) {
    LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR) return L"(none)";
    wchar_t text[64] = {};
    SendMessageW(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
}

// What is left of a dialog run once its window is gone: the ending, the font it then reports, and
// whether the action was reached at all.
struct Outcome {
    int result = 0;
    FontSpec font;
    bool shown = false;
};

// Runs the dialog on the font with the action on its window.
Outcome RunDialog(const wchar_t* caption, const wchar_t* name, const FontSpec& font,
                  const std::function<void(HWND, const FontSettingsDialog&)>& act) {
    Outcome out;
    FontSettingsDialog dialog(name, font);
    // The script has to exist before Run, because Run is modal and returns only after the action
    // has ended the dialog. The lambda refers to out and dialog by reference; both live until this
    // function returns.
    DialogScript script({{caption, [&](HWND window) {
                              // Set before the action, so it stays true even if a check inside the
                              // action fails.
                              out.shown = true;
                              act(window, dialog);
                          }}});
    out.result = dialog.Run();
    // Read after the run, so it shows what the dialog object hands to its caller and not a state
    // in between.
    out.font = dialog.Font();
    return out;
}

void Ok(HWND dialog) { DialogScript::Press(dialog, IDOK); }

// Imitates typing: the text goes into the edit part and the dialog is then told about it.
void TypeInCombo(HWND dialog, int id, const wchar_t* text) {
    HWND combo = GetDlgItem(dialog, id);
    // Clears the selection first, so that the dialog cannot take the value from a list entry that
    // is still selected.
    SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0);
    SetWindowTextW(combo, text);
    // Windows sends CBN_EDITCHANGE for user input, not for text set by a program, so the
    // notification is sent by hand.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(combo));
}

}  // namespace

TEST(FontSettingsDialog, ListsChineseTrueTypeFacesAndNoVerticalOnes) {
    const std::vector<std::wstring> enumerated = fontdialog::ChineseTrueTypeFaces();
    // Stops the test here, since the next statement uses enumerated[0].
    ASSERT_FALSE(enumerated.empty()) << "the test prefix has Chinese TrueType faces";
    Outcome out = RunDialog(L"字体设置 -【正文字体】", L"正文字体", FontSpec{enumerated[0], fontword::Make(8)},
                            [&](HWND dialog, const FontSettingsDialog&) {
                                const std::vector<std::wstring> listed = ListTexts(GetDlgItem(dialog, IDC_FONT_FACES));
                                // The dialog starts on a face of the enumeration, so no extra
                                // stored face is added and the two lists must be equal in order
                                // and count.
                                EXPECT_EQ(listed, enumerated);
                                // GDI marks the rotated variant of a face for vertical writing
                                // with a leading @.
                                for (const std::wstring& face : listed) EXPECT_NE(face[0], L'@') << "vertical faces";
                                DialogScript::Press(dialog, IDCANCEL);
                            });
    EXPECT_TRUE(out.shown);
    EXPECT_EQ(out.result, IDCANCEL);
}

// A stored face the system does not enumerate under that name (宋体 is a
// substitute here) is offered and kept, not swapped for another face.
TEST(FontSettingsDialog, KeepsAStoredFaceTheListDoesNotHold) {
    // The word carries a strike-out bit that the test never touches through a control; the whole
    // word is compared at the end, so a lost bit would show.
    const FontSpec stored{L"宋体", fontword::Make(8, 100, fontword::kStrikeOut)};
    Outcome out = RunDialog(L"字体设置", nullptr, stored, [&](HWND dialog, const FontSettingsDialog&) {
        EXPECT_EQ(SelectedText(GetDlgItem(dialog, IDC_FONT_FACES)), L"宋体");
        Ok(dialog);
    });
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(out.font.face, L"宋体");
    EXPECT_EQ(out.font.word, stored.word) << "strike-out kept, nothing else changed";
}

TEST(FontSettingsDialog, RefusesWidthAndSizeOutOfRangeWithABalloon) {
    const std::wstring face = fontdialog::ChineseTrueTypeFaces().at(0);
    Outcome out =
        RunDialog(L"字体设置", nullptr, FontSpec{face, fontword::Make(8)}, [&](HWND dialog, const FontSettingsDialog&) {
            // One value below the range and one above it: 5 < 10 and 600 > 500. Both must give the
            // same message on the same control, with or without the percent sign.
            for (const wchar_t* width : {L"5%", L"600"}) {
                TypeInCombo(dialog, IDC_FONT_WIDTH, width);
                Ok(dialog);
                // A refused OK must leave the dialog open, otherwise the corrections below could
                // not be typed.
                EXPECT_TRUE(IsWindowVisible(dialog));
                EXPECT_STREQ(KBalloonTip::Text(), L"字符宽度的缩放比例必须介于 10 和 500 之间。");
                EXPECT_EQ(KBalloonTip::Target(), GetDlgItem(dialog, IDC_FONT_WIDTH));
                // Closed in each round, so the next text and target checks cannot be met by the
                // balloon of this round.
                KBalloonTip::Close();
            }
            // The width is made valid first; 9 is then just under the lower limit of the size, so
            // the balloon has to come from the size field.
            TypeInCombo(dialog, IDC_FONT_WIDTH, L"90%");
            TypeInCombo(dialog, IDC_FONT_SIZE, L"9");
            Ok(dialog);
            EXPECT_STREQ(KBalloonTip::Text(), L"字号大小必须介于 10 和 500 之间。");
            EXPECT_EQ(KBalloonTip::Target(), GetDlgItem(dialog, IDC_FONT_SIZE));
            KBalloonTip::Close();
            // 500 is the upper limit itself and has to be accepted, which shows that the range
            // includes its ends.
            TypeInCombo(dialog, IDC_FONT_SIZE, L"500");
            // BM_CLICK acts like a mouse click: it changes the check box and notifies the dialog.
            SendDlgItemMessageW(dialog, IDC_FONT_BOLD, BM_CLICK, 0, 0);
            Ok(dialog);
        });
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(fontword::ExplicitSize(out.font.word), 500u);
    // The dialog was opened with size code 8. A typed size resets the code to 0, which is also the
    // code of the first list entry, so only the explicit size above tells the two cases apart.
    EXPECT_EQ(fontword::SizeCode(out.font.word), 0u);
    // The percent sign typed as "90%" is dropped and the plain number is stored.
    EXPECT_EQ(fontword::WidthPercent(out.font.word), 90u);
    EXPECT_TRUE(out.font.word & fontword::kBold);
}

// The preview takes the chosen face, size and styles; a screenshot shows it.
TEST(FontSettingsDialog, PreviewFollowsTheChoices) {
    const std::vector<std::wstring> faces = fontdialog::ChineseTrueTypeFaces();
    Outcome out = RunDialog(
        L"字体设置 -【谱名字体】", L"谱名字体", FontSpec{faces.back(), fontword::Make(8)},
        [&](HWND dialog, const FontSettingsDialog& object) {
            // Returns the whole LOGFONTW, not just the height. It asks for PreviewFont() on each
            // call, so a font made anew after a change is the one that gets read.
            auto height = [&] {
                LOGFONTW lf{};
                GetObjectW(object.PreviewFont(), sizeof lf, &lf);
                return lf;
            };
            // Taken before any choice is made, as the measure for the later comparison.
            const LOGFONTW small = height();
            HWND size = GetDlgItem(dialog, IDC_FONT_SIZE);
            SendMessageW(size, CB_SETCURSEL, 0, 0);  // 一号
            // CB_SETCURSEL does not notify the parent, so without this message the dialog would
            // not learn of the new size.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FONT_SIZE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(size));
            SendDlgItemMessageW(dialog, IDC_FONT_ITALIC, BM_CLICK, 0, 0);
            const LOGFONTW large = height();
            // lfHeight is negative when it gives the character height, so the absolute values are
            // compared. The first size must be more than twice as high as that of code 8.
            EXPECT_GT(std::abs(large.lfHeight), std::abs(small.lfHeight) * 2);
            EXPECT_TRUE(large.lfItalic);
            EXPECT_EQ(std::wstring(large.lfFaceName), faces.back());
            // Paints the window and its children before returning, so the screenshot holds the new
            // preview and not a pending repaint.
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            EXPECT_FALSE(testsupport::SaveWindowScreenshot(dialog, L"font-settings-dialog").empty());
            Ok(dialog);
        });
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(fontword::SizeCode(out.font.word), 0u);
    EXPECT_TRUE(out.font.word & fontword::kItalic);
}

namespace {

// Finds the popup by its window class among the top-level windows; null means that none is open.
HWND ColourPopup() { return FindWindowW(KColorPicker::kClassName, nullptr); }

// A click on a swatch as the static control reports it.
void ClickSwatch(HWND dialog, int id) {
    // Sent directly to the dialog, so it also arrives for a hidden swatch that no mouse could hit.
    // SendMessageW returns after the dialog has handled it, so the popup can be looked up at once.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Reads the style bit of the control itself; IsWindowVisible would also depend on whether the
// parent is shown.
bool Shown(HWND dialog, int id) { return (GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

// Without colours the swatches are hidden and the dialog returns no colours.
TEST(FontSettingsDialog, WithoutColoursHidesTheSwatches) {
    FontSettingsDialog dialog(L"页码", FontSpec{L"黑体", fontword::Make(8)});
    // Starts as false, so the check after the run also fails if the step was never reached.
    bool hidden = false;
    DialogScript script({{L"字体设置 -【页码】", [&](HWND window) {
                              hidden = !Shown(window, IDC_FONT_BACK) && !Shown(window, IDC_FONT_TEXT) &&
                                       !Shown(window, IDC_FONT_BACK_LABEL) && !Shown(window, IDC_FONT_TEXT_LABEL);
                              ClickSwatch(window, IDC_FONT_BACK);
                              EXPECT_EQ(ColourPopup(), nullptr) << "no popup from a hidden swatch";
                              Ok(window);
                          }}});
    EXPECT_EQ(dialog.Run(), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(hidden);
    EXPECT_EQ(dialog.Colours().background, FontColours::kNoColour);
    EXPECT_EQ(dialog.Colours().text, FontColours::kNoColour);
}

// With colours: a missing colour starts white (background) or black (text);
// each swatch opens the colour popup below it, and the colour chosen there
// (a grid cell, or one from the colour dialog) is what OK returns.
TEST(FontSettingsDialog, SwatchesChooseTheColours) {
    // Differs from white and from the starting background RGB(1, 2, 3), so finding it later proves
    // that the choice went through the colour dialog.
    const COLORREF fromDialog = RGB(10, 20, 30);
    // Answers the colour dialog in place of a user: it writes the colour and returns true for an
    // accepted choice. Declared first, it stays alive through both runs below.
    KScopedColorDialogResponder responder([&](const KColorDialogRequest&, COLORREF* chosen) {
        *chosen = fromDialog;
        return true;
    });
    FontSettingsDialog untouched(L"标题", FontSpec{L"黑体", fontword::Make(4)},
                                 FontColours{FontColours::kNoColour, FontColours::kNoColour});
    DialogScript first({{L"字体设置 -【标题】", [&](HWND window) {
                             EXPECT_TRUE(Shown(window, IDC_FONT_BACK));
                             EXPECT_TRUE(Shown(window, IDC_FONT_TEXT));
                             Ok(window);
                         }}});
    ASSERT_EQ(untouched.Run(), IDOK);
    EXPECT_EQ(untouched.Colours().background, RGB(255, 255, 255));
    EXPECT_EQ(untouched.Colours().text, RGB(0, 0, 0));

    // A background no cell holds opens on 其他颜色..., which asks the dialog.
    FontSettingsDialog dialog(L"标题", FontSpec{L"黑体", fontword::Make(4)}, FontColours{RGB(1, 2, 3), RGB(0, 0, 0)});
    // Filled in by the second step and compared after the run, because the steps share data only
    // through variables captured by reference.
    COLORREF textCell = 0;
    bool popupBelow = false;
    DialogScript script({
        {L"字体设置 -【标题】",
         [&](HWND window) {
             ClickSwatch(window, IDC_FONT_BACK);
             HWND popup = ColourPopup();
             ASSERT_NE(popup, nullptr);
             RECT swatch{}, box{};
             GetWindowRect(GetDlgItem(window, IDC_FONT_BACK), &swatch);
             GetWindowRect(popup, &box);
             // Both rectangles are in screen coordinates. RECT.bottom lies one past the last row,
             // so equality means that the popup touches the swatch without gap or overlap.
             popupBelow = box.top == swatch.bottom && box.left == swatch.left;
             // From no item, right reaches 其他颜色....
             PostMessageW(popup, WM_KEYDOWN, VK_RIGHT, 0);
             // The keys are posted, not sent, so the message loop handles them after this step has
             // returned. Their effect is checked in the next step.
             PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
         }},
        {L"字体设置 -【标题】",
         [&](HWND window) {
             EXPECT_EQ(ColourPopup(), nullptr);
             // The object already reports the chosen colour while the dialog is still open, before
             // OK.
             EXPECT_EQ(dialog.Colours().background, fromDialog);
             // From no item: left to 自动, then right to the first cells.
             ClickSwatch(window, IDC_FONT_TEXT);
             HWND popup = ColourPopup();
             ASSERT_NE(popup, nullptr);
             // Left selects 自动, the first right cell 0 and the second right cell 1, so the
             // expected colour is that of index 1.
             textCell = KColorPicker::CellColour(1);
             PostMessageW(popup, WM_KEYDOWN, VK_LEFT, 0);
             PostMessageW(popup, WM_KEYDOWN, VK_RIGHT, 0);
             PostMessageW(popup, WM_KEYDOWN, VK_RIGHT, 0);
             PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
         }},
        {L"字体设置 -【标题】",
         [&](HWND window) {
             EXPECT_EQ(ColourPopup(), nullptr);
             // Forces the swatches to be painted now; both the screenshot and GetPixel below read
             // what is on the window.
             RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
             EXPECT_FALSE(testsupport::SaveWindowScreenshot(window, L"font-settings-colours").empty());
             // The swatch paints its colour.
             HWND swatch = GetDlgItem(window, IDC_FONT_BACK);
             RECT r{};
             GetClientRect(swatch, &r);
             HDC dc = GetDC(swatch);
             // The middle of the swatch is read to stay clear of a border at its edge.
             const COLORREF painted = GetPixel(dc, r.right / 2, r.bottom / 2);
             ReleaseDC(swatch, dc);
             EXPECT_EQ(painted, fromDialog);
             Ok(window);
         }},
    });
    ASSERT_EQ(dialog.Run(), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(popupBelow) << "the popup drops below its swatch";
    EXPECT_EQ(dialog.Colours().background, fromDialog);
    EXPECT_EQ(dialog.Colours().text, textCell);
    // The text colour started as black, so a black cell would let the check above pass without any
    // choice having been made.
    EXPECT_NE(textCell, RGB(0, 0, 0));
}
