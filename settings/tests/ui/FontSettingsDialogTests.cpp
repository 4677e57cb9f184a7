// Dialog 141 run for real: the faces it lists, the checks of OK, what OK
// returns, and the preview following the choices (screenshot).
#include "settings/FontSettingsDialog.h"

#include "framework/KBalloonTip.h"
#include "settings/SettingsResources.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

std::vector<std::wstring> ListTexts(HWND list) {
    std::vector<std::wstring> texts;
    for (int i = 0, n = int(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

std::wstring SelectedText(HWND list) {
    LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR) return L"(none)";
    wchar_t text[64] = {};
    SendMessageW(list, LB_GETTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
}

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
    DialogScript script({{caption, [&](HWND window) {
                              out.shown = true;
                              act(window, dialog);
                          }}});
    out.result = dialog.Run();
    out.font = dialog.Font();
    return out;
}

void Ok(HWND dialog) { DialogScript::Press(dialog, IDOK); }

void TypeInCombo(HWND dialog, int id, const wchar_t* text) {
    HWND combo = GetDlgItem(dialog, id);
    SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0);
    SetWindowTextW(combo, text);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(combo));
}

}  // namespace

TEST(FontSettingsDialog, ListsChineseTrueTypeFacesAndNoVerticalOnes) {
    const std::vector<std::wstring> enumerated = fontdialog::ChineseTrueTypeFaces();
    ASSERT_FALSE(enumerated.empty()) << "the test prefix has Chinese TrueType faces";
    Outcome out = RunDialog(L"字体设置 -【正文字体】", L"正文字体", FontSpec{enumerated[0], fontword::Make(8)},
                            [&](HWND dialog, const FontSettingsDialog&) {
                                const std::vector<std::wstring> listed = ListTexts(GetDlgItem(dialog, IDC_FONT_FACES));
                                EXPECT_EQ(listed, enumerated);
                                for (const std::wstring& face : listed) EXPECT_NE(face[0], L'@') << "vertical faces";
                                DialogScript::Press(dialog, IDCANCEL);
                            });
    EXPECT_TRUE(out.shown);
    EXPECT_EQ(out.result, IDCANCEL);
}

// A stored face the system does not enumerate under that name (宋体 is a
// substitute here) is offered and kept, not swapped for another face.
TEST(FontSettingsDialog, KeepsAStoredFaceTheListDoesNotHold) {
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
            for (const wchar_t* width : {L"5%", L"600"}) {
                TypeInCombo(dialog, IDC_FONT_WIDTH, width);
                Ok(dialog);
                EXPECT_TRUE(IsWindowVisible(dialog));
                EXPECT_STREQ(KBalloonTip::Text(), L"字符宽度的缩放比例必须介于 10 和 500 之间。");
                EXPECT_EQ(KBalloonTip::Target(), GetDlgItem(dialog, IDC_FONT_WIDTH));
                KBalloonTip::Close();
            }
            TypeInCombo(dialog, IDC_FONT_WIDTH, L"90%");
            TypeInCombo(dialog, IDC_FONT_SIZE, L"9");
            Ok(dialog);
            EXPECT_STREQ(KBalloonTip::Text(), L"字号大小必须介于 10 和 500 之间。");
            EXPECT_EQ(KBalloonTip::Target(), GetDlgItem(dialog, IDC_FONT_SIZE));
            KBalloonTip::Close();
            TypeInCombo(dialog, IDC_FONT_SIZE, L"500");
            SendDlgItemMessageW(dialog, IDC_FONT_BOLD, BM_CLICK, 0, 0);
            Ok(dialog);
        });
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(fontword::ExplicitSize(out.font.word), 500u);
    EXPECT_EQ(fontword::SizeCode(out.font.word), 0u);
    EXPECT_EQ(fontword::WidthPercent(out.font.word), 90u);
    EXPECT_TRUE(out.font.word & fontword::kBold);
}

// The preview takes the chosen face, size and styles; a screenshot shows it.
TEST(FontSettingsDialog, PreviewFollowsTheChoices) {
    const std::vector<std::wstring> faces = fontdialog::ChineseTrueTypeFaces();
    Outcome out = RunDialog(
        L"字体设置 -【谱名字体】", L"谱名字体", FontSpec{faces.back(), fontword::Make(8)},
        [&](HWND dialog, const FontSettingsDialog& object) {
            auto height = [&] {
                LOGFONTW lf{};
                GetObjectW(object.PreviewFont(), sizeof lf, &lf);
                return lf;
            };
            const LOGFONTW small = height();
            HWND size = GetDlgItem(dialog, IDC_FONT_SIZE);
            SendMessageW(size, CB_SETCURSEL, 0, 0);  // 一号
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FONT_SIZE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(size));
            SendDlgItemMessageW(dialog, IDC_FONT_ITALIC, BM_CLICK, 0, 0);
            const LOGFONTW large = height();
            EXPECT_GT(std::abs(large.lfHeight), std::abs(small.lfHeight) * 2);
            EXPECT_TRUE(large.lfItalic);
            EXPECT_EQ(std::wstring(large.lfFaceName), faces.back());
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            EXPECT_FALSE(testsupport::SaveWindowScreenshot(dialog, L"font-settings-dialog").empty());
            Ok(dialog);
        });
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(fontword::SizeCode(out.font.word), 0u);
    EXPECT_TRUE(out.font.word & fontword::kItalic);
}
