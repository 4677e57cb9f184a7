#pragma once
// KPageSetupDlg: the "页面设置" dialog over a copy of a print document's page
// settings: paper and orientation, margins, symmetric margins and the
// imposition of pages on sheets, with a drawing of the page or the sheet
// that follows every change.
//
// Invariants:
//  1. The copy changes only on OK, after every check passed; Cancel and the
//     close box leave it as it was.
//  2. A length edit is read as centimetres with two decimals; a text that is
//     empty, not a number or beyond kMaxLength is refused at its edit, never
//     read as a length.
//  3. Every margin, sheet margin and gap the dialog accepts is at least 0.
#include "framework/KDialog.h"
#include "printing/PrinterSettingsBlob.h"

#include <string>
#include <vector>

class KPageSetupDlg : public KIndirectDialog {
public:
    // Control ids of the dialog's template.
    enum : int {
        kDrawing = 256,
        kPaper = 257,
        kWidth = 258,
        kHeight = 259,
        kTop = 260,
        kBottom = 261,
        kLeft = 262,
        kRight = 263,
        kPortrait = 264,
        kLandscape = 265,
        kMode = 266,
        kBookletSheets = 269,
        kBindingMarks = 274,
        kSingleSided = 275,
        kSymmetric = 276,
        kSheetWidth = 279,
        kSheetHeight = 280,
        kSheetLeft = 285,
        kSheetTop = 286,
        kCutLines = 289,
        kAutoBooklet = 291,
        kPagesPerSide = 292,
        kGapVertical = 294,
        kGapHorizontal = 297,
    };
    // The longest length the dialog takes, in tenths of a millimetre (10 m).
    static constexpr int kMaxLength = 100000;

    // Runs the dialog modally over settings; true when OK was pressed and the
    // settings differ from what they were (they then hold the new values).
    static bool Run(PrinterSettings& settings);

    // A length text in centimetres as tenths of a millimetre, rounded half
    // away from zero; false for an empty text, one that is not a number, or
    // a length beyond kMaxLength either way.
    static bool ParseLength(const wchar_t* text, int* tenths);
    // "%.2f" of tenths × 0.01.
    static std::wstring FormatLength(int tenths);
    // The example page numbers of the drawing, row by row and left to right
    // (two or four), for a mode, pages a side and booklet size (0: "全部").
    static std::vector<std::wstring> ExampleLabels(int mode, int pagesPerSide, int bookletSheets);

    bool OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    explicit KPageSetupDlg(PrinterSettings& copy) : m_copy(copy) {}
    HWND Item(int id) const { return ::GetDlgItem(Hwnd(), id); }
    void OnCommand(int id, int code);
    void ShowLength(int id, int tenths);
    // The edit's length; false (with the balloon at the edit) when refused.
    bool ReadLength(int id, int* tenths);
    // The edit's length for the drawing, fallback when it cannot be read.
    int LengthOr(int id, int fallback) const;
    int ListValue(int id) const;
    void SelectListValue(int id, int value);
    void SelectPaperOf(int width, int height);
    void FollowMode();
    void Refuse(int id, const wchar_t* text);
    void Redraw();
    void Draw(const DRAWITEMSTRUCT& item);

    PrinterSettings& m_copy;
};
