/*
 * Lets the user edit one record held in public fields that the opener fills beforehand and reads
 * afterwards. OnInitDialog copies the fields into the controls and keeps a snapshot of what the
 * controls then show; later edits are compared with that snapshot, while photos, link and lineage
 * only raise a mark. Link and lineage changes go into the fields at once, but the edits are read
 * back only in OnOK, after its checks. The template number passed by Run decides which of these
 * parts are in play.
 */
#include "entry/ZpTextEditDialog.h"

#include "entry/EditFilters.h"
#include "entry/EntryPhotoDialog.h"
#include "entry/EntryResources.h"
#include "entry/ExchangeDocument.h"
#include "entry/JoinPointDialog.h"
#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KNumericEdit.h"
#include "framework/KStatement.h"
#include "textengine/GenealogyTextEngine.h"

namespace {

// The fields compared with what was loaded, in the order of m_loaded.
const int kComparedFields[8] = {IDC_ZP_EDIT_TEXT,       IDC_ZP_EDIT_NOTE,           IDC_ZP_EDIT_HOUSE,
                                IDC_ZP_EDIT_BRANCH,     IDC_ZP_EDIT_SIDE_TITLE,     IDC_ZP_EDIT_NAME,
                                IDC_ZP_EDIT_QUICK_NAME, IDC_ZP_EDIT_FATHER_RELATION};

}  // namespace

// CBN_SELENDOK comes from the user's own choice; CB_SETCURSEL sends no notification, so selecting
// the loaded lineage in OnInitDialog does not count as a change.
K_BEGIN_MESSAGE_MAP(ZpTextEditDialog, KDialog)
    K_ON_EN_CHANGE(IDC_ZP_EDIT_TEXT, OnFieldChange)
    K_ON_EN_CHANGE(IDC_ZP_EDIT_NOTE, OnFieldChange)
    K_ON_EN_CHANGE(IDC_ZP_EDIT_NAME, OnFieldChange)
    K_ON_EN_CHANGE(IDC_ZP_EDIT_QUICK_NAME, OnFieldChange)
    K_ON_EN_CHANGE(IDC_ZP_EDIT_FATHER_RELATION, OnFieldChange)
    K_ON_EN_CHANGE(IDC_ZP_EDIT_HOUSE, OnFieldChange)
    K_ON_EN_CHANGE(IDC_ZP_EDIT_BRANCH, OnFieldChange)
    K_ON_EN_CHANGE(IDC_ZP_EDIT_SIDE_TITLE, OnFieldChange)
    K_ON_CONTROL(CBN_SELENDOK, IDC_ZP_EDIT_LINEAGE, OnLineageChosen)
    K_ON_COMMAND(IDC_ZP_EDIT_PHOTOS, OnPhotos)
    K_ON_COMMAND(IDC_ZP_EDIT_SET_BROKEN, OnSetBroken)
    K_ON_COMMAND(IDC_ZP_EDIT_CHANGE_ELDER, OnChangeElder)
    K_ON_COMMAND(IDC_ZP_EDIT_SET_ORDINARY, OnSetOrdinary)
    K_ON_COMMAND(IDC_ZP_EDIT_ADD_LINEAGE, OnAddLineage)
    K_ON_COMMAND(IDC_ZP_EDIT_NUMERALS, OnNumerals)
    K_ON_COMMAND(IDC_ZP_EDIT_NO_BLANKS, OnNoBlanks)
K_END_MESSAGE_MAP()

bool ZpTextEditDialog::OnInitDialog(LPARAM initParam) {
    // Stored before anything else, because TextOnly, HasNameFields and HasLink below all answer
    // from it.
    m_resource = static_cast<int>(initParam);
    HWND rich = ::GetDlgItem(Hwnd(), IDC_ZP_EDIT_TEXT);
    if (!TextOnly()) {
        PrepareEdits(rich, ::GetDlgItem(Hwnd(), IDC_ZP_EDIT_NOTE));
        ::SetDlgItemTextW(Hwnd(), IDC_ZP_EDIT_NOTE, note);
        ::SetDlgItemTextW(Hwnd(), IDC_ZP_EDIT_HOUSE, house);
        ::SetDlgItemTextW(Hwnd(), IDC_ZP_EDIT_BRANCH, branch);
        ::SetDlgItemTextW(Hwnd(), IDC_ZP_EDIT_SIDE_TITLE, sideTitle);
    } else {
        PrepareEdits(rich, nullptr);
    }
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ZP_EDIT_LINEAGE);
    if (combo && m_document) {
        SetComboBoxItemHeight(combo, 18);
        KStatement rows(m_document->PrepareF(
            L"SELECT 编号,世号,世系名称 FROM [原系表] WHERE 卷号=%d AND 支号>=0 ORDER BY 编号", m_volumeId));
        while (rows && sqlite3_step(rows.Get()) == SQLITE_ROW) {
            const int id = sqlite3_column_int(rows.Get(), 0);
            const int start = sqlite3_column_int(rows.Get(), 1);
            const auto* packed = static_cast<const wchar_t*>(sqlite3_column_text16(rows.Get(), 2));
            const KString label = LineageLabel(start, KString(packed ? packed : L""));
            // A sorted list may place the text elsewhere than at the end, so the 编号 is attached at
            // the index CB_ADDSTRING returned. OnLineageChosen reads it back from there.
            const int index =
                static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.GetString())));
            ::SendMessageW(combo, CB_SETITEMDATA, index, id);
            if (id == lineage) ::SendMessageW(combo, CB_SETCURSEL, index, 0);
        }
    }
    if (HasNameFields()) {
        // 甲，乙之子，丙，正文 is shown as name 甲, father 乙之子, quick name 丙 and text 正文. From here text
        // holds the body alone until OnOK sets it again.
        const ZpTreeText parts = ZpDocument::SplitTreeText(text.GetString());
        name = parts.name.c_str();
        fatherRelation = parts.father.c_str();
        quickName = parts.quickName.c_str();
        text = parts.body.c_str();
        ::SetDlgItemTextW(Hwnd(), IDC_ZP_EDIT_NAME, name);
        ::SetDlgItemTextW(Hwnd(), IDC_ZP_EDIT_FATHER_RELATION, fatherRelation);
        ::SetDlgItemTextW(Hwnd(), IDC_ZP_EDIT_QUICK_NAME, quickName);
    }
    ::SetWindowTextW(rich, text);
    // The snapshot is read back from the controls and not taken from the fields, so a control that
    // changes what it was given does not make an untouched record look edited.
    for (int i = 0; i < 8; ++i) m_loaded[i] = GetDlgItemText(kComparedFields[i]);
    photosChanged = linkChanged = lineageChanged = false;
    // Setting the edit texts above can send EN_CHANGE and so enable OK through OnFieldChange; the
    // button is therefore disabled only after the snapshot stands.
    EnableDlgItem(IDOK, false);
    if (HasLink()) {
        const bool ordinary = elderName.IsEmpty();
        EnableDlgItem(IDC_ZP_EDIT_CHANGE_ELDER, !ordinary);
        EnableDlgItem(IDC_ZP_EDIT_SET_ORDINARY, !ordinary);
        EnableDlgItem(IDC_ZP_EDIT_SET_BROKEN, ordinary);
    }
    return KDialog::OnInitDialog(initParam);
}

void ZpTextEditDialog::OnFieldChange() {
    if (m_resource == 0) return;  // filled before the loaded values were taken
    bool differs = photosChanged || linkChanged || lineageChanged;
    // The last three entries of kComparedFields are the name fields. They count only when OnOK
    // will join them into the text; otherwise five fields decide: text, note, house, branch and
    // side title.
    const int compared = m_joinNames && HasNameFields() ? 8 : 5;
    for (int i = 0; i < compared && !differs; ++i) differs = !(GetDlgItemText(kComparedFields[i]) == m_loaded[i]);
    EnableDlgItem(IDOK, differs);
}

// Nothing clears a mark while the dialog is open, so OK stays enabled even when the edits return
// to their loaded values.
void ZpTextEditDialog::MarkChanged(bool& mark) {
    mark = true;
    EnableDlgItem(IDOK, true);
}

void ZpTextEditDialog::OnPhotos() {
    EntryPhotoDialog photos(&photo1, &photo2);
    if (photos.Run() == IDOK) MarkChanged(photosChanged);
}

// A cancel returns before any field is touched. After OK the buttons swap, so that a linked record
// can be changed or set back but not linked a second time.
void ZpTextEditDialog::OnSetBroken() {
    OldTextJoinPointDialog join;
    if (join.Run() != IDOK) return;
    elderGeneration = join.ancestorGeneration;
    elderName = join.ancestorName;
    ownGeneration = join.personGeneration;
    MarkChanged(linkChanged);
    EnableDlgItem(IDC_ZP_EDIT_CHANGE_ELDER, true);
    EnableDlgItem(IDC_ZP_EDIT_SET_ORDINARY, true);
    EnableDlgItem(IDC_ZP_EDIT_SET_BROKEN, false);
}

// The present link is handed in first, so the user corrects it instead of typing it anew.
void ZpTextEditDialog::OnChangeElder() {
    OldTextJoinPointDialog join;
    join.ancestorGeneration = elderGeneration;
    join.ancestorName = elderName;
    join.personGeneration = ownGeneration;
    if (join.Run() != IDOK) return;
    elderGeneration = join.ancestorGeneration;
    elderName = join.ancestorName;
    ownGeneration = join.personGeneration;
    MarkChanged(linkChanged);
}

void ZpTextEditDialog::OnSetOrdinary() {
    elderGeneration = ownGeneration = 0;
    elderName.Empty();
    EnableDlgItem(IDC_ZP_EDIT_CHANGE_ELDER, false);
    EnableDlgItem(IDC_ZP_EDIT_SET_ORDINARY, false);
    EnableDlgItem(IDC_ZP_EDIT_SET_BROKEN, true);
    MarkChanged(linkChanged);
}

void ZpTextEditDialog::OnLineageChosen() {
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ZP_EDIT_LINEAGE);
    const int index = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (index < 0) return;
    lineage = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, index, 0));
    MarkChanged(lineageChanged);
}

void ZpTextEditDialog::OnAddLineage() {
    int number = 0, start = 0;
    KString packedName;
    // Once this succeeds the new row is in the document, and cancelling this dialog later does not
    // remove it.
    if (!AddDocumentLineage(&number, &start, &packedName)) return;
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ZP_EDIT_LINEAGE);
    const KString label = LineageLabel(0, packedName);
    const int index =
        static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.GetString())));
    ::SendMessageW(combo, CB_SETITEMDATA, index, number);
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    lineage = number;
    MarkChanged(lineageChanged);
}

void ZpTextEditDialog::PrepareEdits(HWND text, HWND noteEdit) {
    PrepareRichEditBox(text, 0x15);
    InstallRichEditFilter(text, 0x95);
    if (noteEdit) InstallEditFilter(noteEdit, inputfilter::kPlainPunctuation);
}

// The bits are flipped, not set from the check box, so box and filter agree only while each click
// arrives once. A bit that is already on goes off with the first click; without a filter node the
// click has no effect.
void ZpTextEditDialog::ToggleTextFilter(InputFilterFlags bits) {
    if (KSubclassNode* node = FindRichEditFilter(::GetDlgItem(Hwnd(), IDC_ZP_EDIT_TEXT)))
        SetFilterFlags(node, GetFilterFlags(node) ^ bits);
}

void ZpTextEditDialog::OnNumerals() { ToggleTextFilter(inputfilter::kChineseNumerals); }
void ZpTextEditDialog::OnNoBlanks() { ToggleTextFilter(inputfilter::kNoBlanks); }

void ZpTextEditDialog::OnOK() {
    KString typed = GetDlgItemText(IDC_ZP_EDIT_TEXT);
    // Template 1011 gives back only the text; note, house, branch and side title keep the opener's
    // values.
    if (TextOnly()) {
        if (typed.IsEmpty()) {
            KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_ZP_EDIT_TEXT), L"请输入谱文资料！", 0);
            return;
        }
        text = typed;
        EndDialog(IDOK);
        return;
    }
    if (m_joinNames && HasNameFields()) {
        const KString typedName = GetDlgItemText(IDC_ZP_EDIT_NAME);
        if (typedName.IsEmpty()) {
            KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_ZP_EDIT_NAME), L"请输入谱名！", 0);
            return;
        }
        ZpTreeText parts;
        parts.name = typedName.GetString();
        parts.father = GetDlgItemText(IDC_ZP_EDIT_FATHER_RELATION).GetString();
        parts.quickName = GetDlgItemText(IDC_ZP_EDIT_QUICK_NAME).GetString();
        parts.body = typed.GetString();
        name = typedName;
        fatherRelation = parts.father.c_str();
        quickName = parts.quickName.c_str();
        text = ZpDocument::ComposeTreeText(parts).c_str();
    } else {
        GenealogyTextEngine engine;
        PersonRecord parsed;
        // ParseEntry gets a copy, so that whatever it takes off the string, text keeps exactly
        // what was typed. The parsed record is dropped: the parse serves only as a check, with the
        // last argument true for a record that has an elder name.
        KString consumed = typed;
        if (!engine.ParseEntry(consumed, &parsed, !elderName.IsEmpty())) {
            engine.ShowParseError();
            ::SetFocus(::GetDlgItem(Hwnd(), IDC_ZP_EDIT_TEXT));
            return;
        }
        text = typed;
    }
    note = GetDlgItemText(IDC_ZP_EDIT_NOTE);
    house = GetDlgItemText(IDC_ZP_EDIT_HOUSE);
    branch = GetDlgItemText(IDC_ZP_EDIT_BRANCH);
    sideTitle = GetDlgItemText(IDC_ZP_EDIT_SIDE_TITLE);
    EndDialog(IDOK);
}
