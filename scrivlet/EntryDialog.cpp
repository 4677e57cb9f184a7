/*
 * Holds the behaviour shared by the entry windows on top of the session's open database.
 * InitEntryDialog prepares title, font and brush. Afterwards the lineage combo and
 * m_currentLineage are kept in step, whether a lineage is picked, added here or reported by the
 * edit dialog. Destroying the window closes the session's database, so Db() has no open file after
 * that.
 */
#include "scrivlet/EntryDialog.h"

#include "framework/KDatabase.h"
#include "framework/KMessageBox.h"
#include "framework/KSystem.h"
#include "scrivlet/EntryFilters.h"
#include "scrivlet/EntrySession.h"
#include "entry/EntryPhotoDialog.h"
#include "scrivlet/EntryHelperDialogs.h"
#include "scrivlet/ScrivletResources.h"

#include "entry/ExchangeDocument.h"

K_BEGIN_MESSAGE_MAP(EntryDialog, KFormView)
    K_ON_WM_CTLCOLOR(OnCtlColor)
    K_ON_WM_DESTROY(OnDestroy)
    K_ON_COMMAND(IDC_ENTRY_PHOTOS, OnPhotos)
    K_ON_COMMAND(IDC_ENTRY_ADD_LINEAGE, OnAddLineage)
    K_ON_CONTROL(CBN_SELENDOK, IDC_ENTRY_LINEAGE, OnLineageChosen)
    K_ON_COMMAND(IDC_ENTRY_NUMERALS, OnNumerals)
    K_ON_COMMAND(IDC_ENTRY_NO_BLANKS, OnNoBlanks)
K_END_MESSAGE_MAP()

KString LineagePlainName(const KString& packedName) {
    // Every delimited part opens with a character below U+0009, "[", "{", "<" or "‘".
    const int end = packedName.FindOneOf(L"\x01\x03\x05\x07[{<\x2018\t");
    // A name that starts with a delimiter gives an empty plain name; one without delimiters is
    // returned whole.
    return end < 0 ? packedName : packedName.Left(end);
}

KString LineageLabel(int startGeneration, const KString& packedName) {
    if (startGeneration < 1) return LineagePlainName(packedName);
    KString label;
    // The last generation is inclusive, hence the - 1: a start of 12 with 5 generations per
    // lineage gives 12 + 5 - 1 = 16, shown as 【12－16世】.
    label.Format(L"【%u－%u世】%s", startGeneration,
                 startGeneration + EntrySession::Current().generationsPerLineage - 1,
                 LineagePlainName(packedName).GetString());
    return label;
}

KDatabase& EntryDialog::Db() const { return EntrySession::Current().database; }
const wchar_t* EntryDialog::Volume() const { return EntrySession::Current().volumeName; }

// Needs the window and its controls to exist and the session's database to be open, because the
// book name is read from it by volume id.
void EntryDialog::InitEntryDialog() {
    const EntrySession& s = EntrySession::Current();
    const std::wstring book = ZpDocument::ReadVolumeName(Db(), s.volumeId);
    KString title = GetAppTitle();
    title += L"  ——  ";
    title += s.dataFileName;
    title += L"（";
    title += book.c_str();
    title += L"）";
    ::SetWindowTextW(Hwnd(), title);
    // Font and brush are members because the controls only borrow the handles; they must outlive
    // every repaint and are released in OnDestroy.
    m_font.CreatePointFont(115, L"宋体");
    m_brush.Replace(::CreateSolidBrush(kEntryBackground));
    for (int id : {IDC_ENTRY_NOTE, IDC_ENTRY_PREVIEW})
        if (HWND edit = Item(id)) ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Font()), TRUE);
}

// The base version shows the plain name and ignores the start generation; a derived dialog can
// override it to show the range.
KString EntryDialog::LineageText(int startGeneration, const KString& packedName) const {
    (void)startGeneration;
    return LineagePlainName(packedName);
}

void EntryDialog::AddLineageEntry(int id, int startGeneration, const KString& packedName) {
    HWND combo = Item(IDC_ENTRY_LINEAGE);
    if (!combo) return;
    const KString text = LineageText(startGeneration, packedName);
    // The index returned by the combo is used for the item data, since a sorted combo need not
    // append at the end.
    const int index =
        static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString())));
    ::SendMessageW(combo, CB_SETITEMDATA, index, id);
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    // Selecting by message sends no CBN_SELENDOK, so OnLineageChosen does not run and the current
    // lineage has to be set here.
    m_currentLineage = id;
}

bool EntryDialog::HasLineageOrSay() const {
    // Outside the old-book mode no lineage is needed. Only a negative value means none is chosen,
    // so id 0 counts as a lineage.
    if (!EntrySession::Current().laopuMode || m_currentLineage >= 0) return true;
    AppMessageBox(L"请先依照老谱添加世系信息！", MB_OK | MB_ICONWARNING);
    return false;
}

void EntryDialog::ClearPhotos() {
    m_photo1.Free();
    m_photo2.Free();
}

HBRUSH EntryDialog::OnCtlColor(HDC dc, HWND control, UINT type) {
    const bool preview = ::GetDlgCtrlID(control) == IDC_ENTRY_PREVIEW;
    // A read-only or disabled edit asks for its colours as a static, an editable one as an edit,
    // so the preview is matched under both types. The text background and the returned brush share
    // one colour; otherwise the text would stand on patches of another shade.
    if (type == CTLCOLOR_LISTBOX || (preview && (type == CTLCOLOR_STATIC || type == CTLCOLOR_EDIT))) {
        ::SetBkColor(dc, kEntryBackground);
        return m_brush.Brush();
    }
    return reinterpret_cast<HBRUSH>(Default());
}

void EntryDialog::OnDestroy() {
    m_font.DeleteObject();
    m_brush.DeleteObject();
    EntrySession::Current().database.Close();
    Default();
}

void EntryDialog::OnPhotos() {
    EntryPhotoDialog photos(&m_photo1, &m_photo2);
    photos.Run();
}

void EntryDialog::OnAddLineage() {
    AddZpLineageDialog add(Db(), EntrySession::Current().volumeId);
    if (add.Run() != IDOK) return;
    AddLineageEntry(add.lineageNumber, add.startGeneration, KString(add.packedName.c_str()));
}

void EntryDialog::OnLineageChosen() {
    HWND combo = Item(IDC_ENTRY_LINEAGE);
    const int index = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // Without a selection the index is CB_ERR (-1) and the previous lineage stays current.
    if (index >= 0) m_currentLineage = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, index, 0));
}

// Each click flips the bits rather than reading the check box, so box and filter agree only if
// they start in the same state.
void EntryDialog::OnNumerals() { ToggleEntryFilterBits(Item(IDC_ENTRY_TEXT), 0x40); }
void EntryDialog::OnNoBlanks() { ToggleEntryFilterBits(Item(IDC_ENTRY_TEXT), 0x100); }
