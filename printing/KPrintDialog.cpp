/*
 * Builds the print dialog's template in memory and carries the document's choices through it. Hook
 * gets the KPrintDocument with WM_INITDIALOG, and Init keeps its pointer in the dialog's user data
 * and fills the controls from it. While the dialog is open, a change of the subset list or the
 * metafile box goes to FollowChoices, which settles what else may be chosen. OK goes to
 * TakeChoices, which checks the offsets before it writes the document and can keep the dialog
 * open. The paper list and ScalePercentages share one packing, height above width in 32 bits.
 */
#include "printing/KPrintDialog.h"

#include "printing/KPageSetupDlg.h"
#include "printing/KPrintDocument.h"

#include "framework/KBalloonTip.h"
#include "framework/KDlgTemplate.h"
#include "framework/KNumericEdit.h"

#include <commdlg.h>

#include <cstring>

namespace print_dialog {

// The entry without scaling has to stay first: Init selects index 0, and its 0 x 0 size packs to
// 0, which ScalePercentages takes as no scaling. Entries may lie across, as Ledger does.
const std::vector<ScalePaper>& ScalePapers() {
    static const std::vector<ScalePaper> papers = {
        {L"无缩放", 0, 0},
        {L"16 开(18.4 x 26)", 1840, 2600},
        {L"大 16 开(19.5 x 27)", 1950, 2700},
        {L"32 开(13 x 18.4)", 1300, 1840},
        {L"大 32 开(14 x 20.3)", 1400, 2030},
        {L"A3", 2970, 4200},
        {L"A3 Extra", 3220, 4450},
        {L"A4", 2100, 2970},
        {L"A4 Plus", 2100, 3300},
        {L"A5", 1480, 2100},
        {L"A5 Extra", 1740, 2350},
        {L"B4 (ISO)", 2500, 3530},
        {L"B4 (JIS)", 2500, 3540},
        {L"B5 (JIS)", 1820, 2570},
        {L"B5 (ISO) Extra", 2010, 2760},
        {L"Envelope", 1100, 2300},
        {L"Envelope DL", 1100, 2200},
        {L"Envelope C5", 1620, 2290},
        {L"Envelope C3", 3240, 4580},
        {L"Envelope C4", 2290, 3240},
        {L"Envelope C6", 1140, 1620},
        {L"Envelope C65", 1140, 2290},
        {L"Envelope B4", 2500, 3530},
        {L"Envelope B5", 1760, 2500},
        {L"Envelope B6", 1760, 1250},
        {L"Executive", 1842, 2667},
        {L"Legal", 2159, 3556},
        {L"Ledger", 4318, 2794},
        {L"Letter", 2159, 2794},
        {L"Statement", 1397, 2159},
        {L"Tabloid", 2794, 4318},
        {L"Quarto", 2150, 2750},
        {L"SuperA/SuperA/A4", 2270, 3560},
        {L"SuperB/SuperB/A3", 3050, 4870},
    };
    return papers;
}

// Both results are cut to whole percents: an A4 page (2100 x 2970) on A5 (1480 x 2100) gives
// 148000 / 2100 = 70 across and 210000 / 2970 = 70 down. The two may differ; on Letter the same
// page gives 102 and 94.
unsigned ScalePercentages(unsigned paperValue, int width, int height) {
    const int a = static_cast<int>(paperValue & 0xFFFF), b = static_cast<int>(paperValue >> 16);
    if (paperValue == 0 || a <= 0 || b <= 0 || width <= 0 || height <= 0) return 0;
    // Sorting the sides drops the paper's own orientation, so only the page decides how it lies. A
    // square page counts as landscape.
    const int smaller = a < b ? a : b, larger = a < b ? b : a;
    // Portrait pages take the paper upright, landscape ones across.
    const unsigned across = static_cast<unsigned>((width < height ? smaller : larger) * 100 / width);
    const unsigned down = static_cast<unsigned>((width < height ? larger : smaller) * 100 / height);
    // Each percentage has 16 bits in the result; one that is cut to 0 or does not fit turns
    // scaling off altogether.
    if (across == 0 || down == 0 || across > 0xFFFF || down > 0xFFFF) return 0;
    return (down << 16) | across;
}

// The bare numeric ids are those the common dialog works with, so they cannot be renumbered
// freely; the named ones are served by Hook. Returns null when the block cannot be allocated.
HGLOBAL MakeTemplate() {
    KDlgTemplate t(L"打印", 0, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, 32, 32, 298,
                   264);
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD tab = child | WS_TABSTOP;
    // The access key of a label moves the focus to the next control that can take it, so a label
    // has to be added right before its edit or list.
    auto text = [&](const wchar_t* s, short x, short y, short w, short h, uint16_t id = 0xFFFF, DWORD extra = 0) {
        t.AddControl(KDlgTemplate::kStatic, s, child | extra, 0, x, y, w, h, id);
    };
    auto group = [&](const wchar_t* s, short x, short y, short w, short h, uint16_t id = 0xFFFF) {
        t.AddControl(KDlgTemplate::kButton, s, child | BS_GROUPBOX, 0, x, y, w, h, id);
    };
    auto check = [&](const wchar_t* s, short x, short y, short w, short h, uint16_t id, DWORD extra = 0) {
        t.AddControl(KDlgTemplate::kButton, s, tab | BS_AUTOCHECKBOX | extra, 0, x, y, w, h, id);
    };
    // Page numbers and copies pass ES_NUMBER, which admits digits alone; the offsets pass 0
    // because they need a sign and a decimal point.
    auto edit = [&](short x, short y, short w, uint16_t id, DWORD extra) {
        t.AddControl(KDlgTemplate::kEdit, L"", tab | ES_AUTOHSCROLL | extra, WS_EX_CLIENTEDGE, x, y, w, 12, id);
    };
    group(L"打印机", 8, 4, 282, 84, 1075);
    text(L"名称(&N): ", 16, 20, 36, 8, 1093);
    t.AddControl(KDlgTemplate::kComboBox, L"", tab | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 0, 52, 18, 184, 152,
                 1139);
    t.AddControl(KDlgTemplate::kButton, L"属性(&P)", tab | BS_PUSHBUTTON, 0, 243, 17, 40, 14, 1025);
    text(L"状态: ", 16, 36, 36, 10, 1095);
    // SS_NOPREFIX shows an ampersand in the printer's own texts as it is, instead of underlining
    // the next letter.
    text(L"", 52, 36, 146, 10, 1099, SS_NOPREFIX);
    text(L"类型: ", 16, 48, 36, 10, 1094);
    text(L"", 52, 48, 146, 10, 1098, SS_NOPREFIX);
    text(L"位置: ", 16, 60, 36, 10, 1097);
    text(L"", 52, 60, 146, 10, 1101, SS_NOPREFIX);
    text(L"备注: ", 16, 72, 36, 10, 1096);
    text(L"", 52, 72, 146, 10, 1100, SS_NOPREFIX);
    check(L"打印到EMF文件(&L)", 207, 35, 76, 10, kToEmf);
    check(L"文字使用曲线(&C)", 207, 48, 76, 10, kTextAsCurves);
    check(L"镜像打印(&M)", 207, 61, 64, 10, kMirror);
    check(L"双面打印(&X)", 207, 74, 76, 10, kDuplex);
    group(L"打印范围", 8, 92, 144, 64, 1072);
    // WS_GROUP opens the radio group; the second button goes without it, so the two exclude each
    // other.
    t.AddControl(KDlgTemplate::kButton, L"全部(&A)", tab | BS_AUTORADIOBUTTON | WS_GROUP, 0, 16, 106, 64, 8, 1056);
    t.AddControl(KDlgTemplate::kButton, L"页码范围(&G):", tab | BS_AUTORADIOBUTTON, 0, 16, 122, 63, 8, 1058);
    edit(80, 120, 26, 1152, ES_NUMBER);
    text(L"到(&T): ", 107, 122, 10, 8, 1090, SS_RIGHT);
    edit(119, 120, 26, 1153, ES_NUMBER);
    text(L"打印: ", 16, 140, 21, 8, 0xFFFF, SS_RIGHT);
    // Unlike the printer list this one is not sorted: Init and FollowChoices select index 0 and
    // count on it being the entry for all pages.
    t.AddControl(KDlgTemplate::kComboBox, L"", tab | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 40, 137, 105, 48, kSubset);
    group(L"打印份数", 160, 92, 130, 64, 1073);
    text(L"份数(&C): ", 168, 108, 68, 8, 1092);
    edit(240, 106, 32, 1154, ES_NUMBER);
    text(L"", 162, 124, 76, 24, 1086, SS_ICON | SS_CENTERIMAGE);
    check(L"逐份打印(&O)", 240, 130, 44, 12, 1041);
    group(L"打印偏移量(主要用于正反面对齐)", 8, 166, 282, 64);
    text(L"　　如果打印出的文档不能精确定位到指定的位置，可以在下面的方框中输", 16, 180, 270, 8);
    text(L"入微调偏移量:", 16, 190, 270, 8);
    text(L"正面左边偏移:", 30, 202, 54, 8);
    edit(85, 200, 40, kFrontLeft, 0);
    text(L"厘米", 128, 202, 18, 8);
    text(L"正面顶部偏移:", 30, 216, 54, 8);
    edit(85, 214, 40, kFrontTop, 0);
    text(L"厘米", 128, 216, 18, 8);
    text(L"反面左边偏移:", 160, 202, 54, 8);
    edit(215, 200, 40, kBackLeft, 0);
    text(L"厘米", 258, 202, 18, 8);
    text(L"反面顶部偏移:", 160, 216, 54, 8);
    edit(215, 214, 40, kBackTop, 0);
    text(L"厘米", 258, 216, 18, 8);
    text(L"按纸型缩放(&Z): ", 8, 244, 60, 14, 0xFFFF, SS_CENTERIMAGE);
    t.AddControl(KDlgTemplate::kComboBox, L"", tab | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 66, 242, 100, 200, kScalePaper);
    t.AddControl(KDlgTemplate::kButton, L"确定", tab | BS_DEFPUSHBUTTON, 0, 190, 242, 48, 14, IDOK);
    t.AddControl(KDlgTemplate::kButton, L"取消", tab | BS_PUSHBUTTON, 0, 242, 242, 48, 14, IDCANCEL);
    // A fixed block: its handle is its address, which is what Wine's dialog
    // reads (it takes the handle as a locked resource), and Windows locks it.
    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, t.Size());
    if (block) std::memcpy(block, t.Bytes(), t.Size());
    return block;
}

namespace {

// Init and TakeChoices keep their offsets in arrays of this same order, so a change here has to be
// made in both.
constexpr int kOffsetEdits[] = {kFrontLeft, kFrontTop, kBackLeft, kBackTop};

// Null until Init has run, which is how Hook tells that it has no document yet.
KPrintDocument* DocumentOf(HWND dialog) {
    return reinterpret_cast<KPrintDocument*>(::GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

// A list without a selection reads as 0, the value that also stands for all pages and for no
// scaling.
int ListValue(HWND dialog, int id) {
    const LRESULT at = ::SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return 0;
    return static_cast<int>(::SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// CB_ADDSTRING returns the index the entry really got, so the value lands on the right entry even
// in a sorted list.
void AddItem(HWND dialog, int id, const wchar_t* text, LPARAM value) {
    const LRESULT at = ::SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    ::SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
}

// The duplex box follows the subset and the metafile box: no duplex with
// odd or even pages, none into metafiles.
void FollowChoices(HWND dialog, const KPrintDocument& d) {
    const bool toEmf = ::IsDlgButtonChecked(dialog, kToEmf) == BST_CHECKED;
    // The reset has to come before the list is read below; otherwise an old subset would still
    // count beside a checked metafile box.
    if (toEmf) ::SendDlgItemMessageW(dialog, kSubset, CB_SETCURSEL, 0, 0);
    ::EnableWindow(::GetDlgItem(dialog, kSubset), !toEmf);
    const bool subset = ListValue(dialog, kSubset) != 0;
    const bool duplex = !toEmf && !subset;
    ::EnableWindow(::GetDlgItem(dialog, kDuplex), duplex);
    ::CheckDlgButton(dialog, kDuplex, duplex && d.duplexRequested ? BST_CHECKED : BST_UNCHECKED);
}

// Stores the document's address rather than a copy, so d has to outlive the dialog.
void Init(HWND dialog, KPrintDocument& d) {
    ::SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&d));
    const int offsets[] = {d.offsetFrontLeft, d.offsetFrontTop, d.offsetBackLeft, d.offsetBackTop};
    for (int i = 0; i < 4; ++i) {
        HWND edit = ::GetDlgItem(dialog, kOffsetEdits[i]);
        MakeNumericEdit(edit, 2, 2);
        ::SetWindowTextW(edit, KPageSetupDlg::FormatLength(offsets[i]).c_str());
    }
    AddItem(dialog, kSubset, L"范围中所有页面", 0);
    AddItem(dialog, kSubset, L"奇数页", 1);
    AddItem(dialog, kSubset, L"偶数页", 2);
    ::SendDlgItemMessageW(dialog, kSubset, CB_SETCURSEL, 0, 0);
    // A4 packs to 2970 × 65536 + 2100 = 194644020. The tallest entry, 4870, still fits a signed
    // 32-bit value.
    for (const ScalePaper& p : ScalePapers()) AddItem(dialog, kScalePaper, p.text, p.height * 65536 + p.width);
    ::SendDlgItemMessageW(dialog, kScalePaper, CB_SETCURSEL, 0, 0);
    ::CheckDlgButton(dialog, kMirror, d.mirrorPrint ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dialog, kTextAsCurves, d.textAsCurves ? BST_CHECKED : BST_UNCHECKED);
    ::ShowWindow(::GetDlgItem(dialog, kToEmf), d.offerEmfOutput ? SW_SHOW : SW_HIDE);
    // A hidden box must not stay in force, so the request is dropped in the document itself,
    // before the box and the duplex rule below read it.
    if (!d.offerEmfOutput) d.printToEmf = 0;
    ::CheckDlgButton(dialog, kToEmf, d.printToEmf ? BST_CHECKED : BST_UNCHECKED);
    if (d.printToEmf) d.duplexRequested = 0;
    // Comes last because it reads the subset list and the metafile box back from the dialog.
    FollowChoices(dialog, d);
}

// False (the dialog stays, a balloon at the edit) when an offset is no length.
bool TakeChoices(HWND dialog, KPrintDocument& d) {
    // The offsets are gathered here first, so a refusal at the fourth edit leaves the document's
    // earlier ones unchanged. A text of 1.25 becomes 125.
    int offsets[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        wchar_t text[32] = {};
        HWND edit = ::GetDlgItem(dialog, kOffsetEdits[i]);
        ::GetWindowTextW(edit, text, 32);
        // Two integer places: an offset stays within ±99.99 cm.
        if (!KPageSetupDlg::ParseLength(text, &offsets[i]) || offsets[i] > 9999 || offsets[i] < -9999) {
            ::SetFocus(edit);
            ::SendMessageW(edit, EM_SETSEL, 0, -1);
            KBalloonTip::Show(edit, L"请输入以厘米为单位的偏移量！", 0);
            return false;
        }
    }
    // Subset, scaling, duplex and metafile output are no fields of the settings record, so
    // SaveSettings does not keep them.
    d.pageSubset = static_cast<uint8_t>(ListValue(dialog, kSubset));
    d.scaleToPaper = static_cast<uint32_t>(ListValue(dialog, kScalePaper));
    // Tests the subset stored two lines above, so that assignment has to stay ahead of this one.
    d.duplexRequested = ::IsDlgButtonChecked(dialog, kDuplex) == BST_CHECKED && d.pageSubset == 0 ? 1 : 0;
    d.printToEmf = d.offerEmfOutput && ::IsDlgButtonChecked(dialog, kToEmf) == BST_CHECKED ? 1 : 0;
    const uint8_t mirror = ::IsDlgButtonChecked(dialog, kMirror) == BST_CHECKED ? 1 : 0;
    const uint8_t curves = ::IsDlgButtonChecked(dialog, kTextAsCurves) == BST_CHECKED ? 1 : 0;
    // Mirroring, curves and offsets do belong to the stored record. It is written only when one of
    // them differs, so an OK without such a change leaves the registry alone.
    if (mirror != d.mirrorPrint || curves != d.textAsCurves || offsets[0] != d.offsetFrontLeft ||
        offsets[1] != d.offsetFrontTop || offsets[2] != d.offsetBackLeft || offsets[3] != d.offsetBackTop) {
        d.mirrorPrint = mirror;
        d.textAsCurves = curves;
        d.offsetFrontLeft = offsets[0];
        d.offsetFrontTop = offsets[1];
        d.offsetBackLeft = offsets[2];
        d.offsetBackTop = offsets[3];
        d.SaveSettings();
    }
    return true;
}

}  // namespace

// Called by the common print dialog ahead of its own handling: TRUE ends the matter here, FALSE
// passes the message on.
UINT_PTR CALLBACK Hook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* setup = reinterpret_cast<const PRINTDLGW*>(lParam);
        // lCustData has to be a KPrintDocument pointer. When it is null nothing is set up, and
        // later messages find no document and pass through.
        if (setup && setup->lCustData) Init(dialog, *reinterpret_cast<KPrintDocument*>(setup->lCustData));
        return TRUE;
    }
    KPrintDocument* d = DocumentOf(dialog);
    if (!d || message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == kToEmf && code == BN_CLICKED) || (id == kSubset && code == CBN_SELCHANGE)) {
        FollowChoices(dialog, *d);
        return TRUE;
    }
    // Returning TRUE keeps the common dialog from ending.
    if (id == IDOK && code == BN_CLICKED) return TakeChoices(dialog, *d) ? FALSE : TRUE;
    // Cancel ends up here as well, so the common dialog closes without TakeChoices having run.
    return FALSE;
}

}  // namespace print_dialog
