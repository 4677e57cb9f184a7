#include "scrivlet/EditRecordDialog.h"

#include "entry/EditFilters.h"
#include "entry/EntryPhotoDialog.h"
#include "entry/ExchangeDocument.h"
#include "entry/JoinPointDialog.h"
#include "framework/KBalloonTip.h"
#include "framework/KNumericEdit.h"
#include "framework/KStatement.h"
#include "scrivlet/EntryDialog.h"
#include "scrivlet/EntryFilters.h"
#include "scrivlet/EntryHelperDialogs.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/ScrivletResources.h"
#include "textengine/GenealogyTextEngine.h"

namespace {

// The fields compared with what was loaded, in the order of m_loaded.
const int kComparedFields[8] = {IDC_EDIT_TEXT,       IDC_EDIT_NOTE, IDC_EDIT_HOUSE,      IDC_EDIT_BRANCH,
                                IDC_EDIT_SIDE_TITLE, IDC_EDIT_NAME, IDC_EDIT_QUICK_NAME, IDC_EDIT_FATHER_RELATION};

}  // namespace

K_BEGIN_MESSAGE_MAP(EditRecordDialog, KDialog)
    K_ON_EN_CHANGE(IDC_EDIT_TEXT, OnFieldChange)
    K_ON_EN_CHANGE(IDC_EDIT_NOTE, OnFieldChange)
    K_ON_EN_CHANGE(IDC_EDIT_NAME, OnFieldChange)
    K_ON_EN_CHANGE(IDC_EDIT_QUICK_NAME, OnFieldChange)
    K_ON_EN_CHANGE(IDC_EDIT_FATHER_RELATION, OnFieldChange)
    K_ON_EN_CHANGE(IDC_EDIT_HOUSE, OnFieldChange)
    K_ON_EN_CHANGE(IDC_EDIT_BRANCH, OnFieldChange)
    K_ON_EN_CHANGE(IDC_EDIT_SIDE_TITLE, OnFieldChange)
    K_ON_CONTROL(CBN_SELENDOK, IDC_ENTRY_LINEAGE, OnLineageChosen)
    K_ON_COMMAND(IDC_ENTRY_PHOTOS, OnPhotos)
    K_ON_COMMAND(IDC_EDIT_SET_BROKEN, OnSetBroken)
    K_ON_COMMAND(IDC_EDIT_CHANGE_ELDER, OnChangeElder)
    K_ON_COMMAND(IDC_EDIT_SET_ORDINARY, OnSetOrdinary)
    K_ON_COMMAND(IDC_ENTRY_ADD_LINEAGE, AddLineage)
    K_ON_COMMAND(IDC_ENTRY_NUMERALS, OnNumerals)
    K_ON_COMMAND(IDC_ENTRY_NO_BLANKS, OnNoBlanks)
K_END_MESSAGE_MAP()

bool EditRecordDialog::OnInitDialog(LPARAM initParam) {
    m_resource = static_cast<int>(initParam);
    EntrySession& session = EntrySession::Current();
    HWND rich = ::GetDlgItem(Hwnd(), IDC_EDIT_TEXT);
    PrepareRichEditBox(rich, 0x95);
    InstallEntryRichEditFilter(rich, 0x95);
    InstallEntryEditFilter(::GetDlgItem(Hwnd(), IDC_EDIT_NOTE), inputfilter::kPlainPunctuation);
    ::SetDlgItemTextW(Hwnd(), IDC_EDIT_NOTE, note);
    ::SetDlgItemTextW(Hwnd(), IDC_EDIT_HOUSE, house);
    ::SetDlgItemTextW(Hwnd(), IDC_EDIT_BRANCH, branch);
    ::SetDlgItemTextW(Hwnd(), IDC_EDIT_SIDE_TITLE, sideTitle);
    if (HWND combo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE)) {
        SetComboBoxItemHeight(combo, 18);
        KStatement rows(session.database.PrepareF(
            L"SELECT 编号,世号,世系名称 FROM [原系表] WHERE 卷号=%u AND 支号>=0 ORDER BY 编号", session.volumeId));
        while (rows && sqlite3_step(rows.Get()) == SQLITE_ROW) {
            const int id = sqlite3_column_int(rows.Get(), 0);
            const int start = sqlite3_column_int(rows.Get(), 1);
            const auto* packed = static_cast<const wchar_t*>(sqlite3_column_text16(rows.Get(), 2));
            const KString label = session.lineageGroupMode ? LineageLabel(start, packed ? packed : L"")
                                                           : LineagePlainName(packed ? packed : L"");
            const int index =
                static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.GetString())));
            ::SendMessageW(combo, CB_SETITEMDATA, index, id);
            if (id == lineage) ::SendMessageW(combo, CB_SETCURSEL, index, 0);
        }
    }
    if (HasNameFields()) {
        const ZpTreeText parts = ZpDocument::SplitTreeText(text.GetString());
        name = parts.name.c_str();
        fatherRelation = parts.father.c_str();
        quickName = parts.quickName.c_str();
        text = parts.body.c_str();
        ::SetDlgItemTextW(Hwnd(), IDC_EDIT_NAME, name);
        ::SetDlgItemTextW(Hwnd(), IDC_EDIT_FATHER_RELATION, fatherRelation);
        ::SetDlgItemTextW(Hwnd(), IDC_EDIT_QUICK_NAME, quickName);
    }
    ::SetWindowTextW(rich, text);
    for (int i = 0; i < 8; ++i) m_loaded[i] = GetDlgItemText(kComparedFields[i]);
    photosChanged = linkChanged = lineageChanged = false;
    EnableDlgItem(IDOK, false);
    if (HasLink()) {
        const bool ordinary = elderName.IsEmpty();
        EnableDlgItem(IDC_EDIT_CHANGE_ELDER, !ordinary);
        EnableDlgItem(IDC_EDIT_SET_ORDINARY, !ordinary);
        EnableDlgItem(IDC_EDIT_SET_BROKEN, ordinary);
    }
    return KDialog::OnInitDialog(initParam);
}

void EditRecordDialog::OnFieldChange() {
    if (m_resource == 0) return;  // filled before the loaded values were taken
    bool differs = photosChanged || linkChanged || lineageChanged;
    const int compared = EntrySession::Current().lineageGroupMode && HasNameFields() ? 8 : 5;
    for (int i = 0; i < compared && !differs; ++i) differs = !(GetDlgItemText(kComparedFields[i]) == m_loaded[i]);
    EnableDlgItem(IDOK, differs);
}

void EditRecordDialog::MarkChanged(bool& mark) {
    mark = true;
    EnableDlgItem(IDOK, true);
}

void EditRecordDialog::OnPhotos() {
    EntryPhotoDialog photos(&photo1, &photo2);
    if (photos.Run() == IDOK) MarkChanged(photosChanged);
}

void EditRecordDialog::OnSetBroken() {
    OldTextJoinPointDialog join;
    if (join.Run() != IDOK) return;
    elderGeneration = join.ancestorGeneration;
    elderName = join.ancestorName;
    ownGeneration = join.personGeneration;
    MarkChanged(linkChanged);
    EnableDlgItem(IDC_EDIT_CHANGE_ELDER, true);
    EnableDlgItem(IDC_EDIT_SET_ORDINARY, true);
    EnableDlgItem(IDC_EDIT_SET_BROKEN, false);
}

void EditRecordDialog::OnChangeElder() {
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

void EditRecordDialog::OnSetOrdinary() {
    elderGeneration = ownGeneration = 0;
    elderName.Empty();
    EnableDlgItem(IDC_EDIT_CHANGE_ELDER, false);
    EnableDlgItem(IDC_EDIT_SET_ORDINARY, false);
    EnableDlgItem(IDC_EDIT_SET_BROKEN, true);
    MarkChanged(linkChanged);
}

void EditRecordDialog::OnLineageChosen() {
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE);
    const int index = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (index < 0) return;
    lineage = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, index, 0));
    MarkChanged(lineageChanged);
}

void EditRecordDialog::AddLineage() {
    EntrySession& session = EntrySession::Current();
    AddZpLineageDialog add(session.database, session.volumeId);
    if (add.Run() != IDOK) return;
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE);
    const KString packedName(add.packedName.c_str());
    const KString label = LineagePlainName(packedName);
    const int index =
        static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.GetString())));
    ::SendMessageW(combo, CB_SETITEMDATA, index, add.lineageNumber);
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    lineage = add.lineageNumber;
    MarkChanged(lineageChanged);
    if (m_opener) m_opener->AddLineageEntry(add.lineageNumber, add.startGeneration, packedName);
}

void EditRecordDialog::OnNumerals() { ToggleEntryFilterBits(::GetDlgItem(Hwnd(), IDC_EDIT_TEXT), 0x40); }
void EditRecordDialog::OnNoBlanks() { ToggleEntryFilterBits(::GetDlgItem(Hwnd(), IDC_EDIT_TEXT), 0x100); }

void EditRecordDialog::OnOK() {
    KString typed = GetDlgItemText(IDC_EDIT_TEXT);
    if (EntrySession::Current().lineageGroupMode && HasNameFields()) {
        const KString typedName = GetDlgItemText(IDC_EDIT_NAME);
        if (typedName.IsEmpty()) {
            KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_EDIT_NAME), L"请输入谱名！", 0);
            return;
        }
        ZpTreeText parts;
        parts.name = typedName.GetString();
        parts.father = GetDlgItemText(IDC_EDIT_FATHER_RELATION).GetString();
        parts.quickName = GetDlgItemText(IDC_EDIT_QUICK_NAME).GetString();
        parts.body = typed.GetString();
        name = typedName;
        fatherRelation = parts.father.c_str();
        quickName = parts.quickName.c_str();
        text = ZpDocument::ComposeTreeText(parts).c_str();
    } else {
        GenealogyTextEngine engine;
        PersonRecord parsed;
        KString consumed = typed;
        if (!engine.ParseEntry(consumed, &parsed, !elderName.IsEmpty())) {
            engine.ShowParseError();
            ::SetFocus(::GetDlgItem(Hwnd(), IDC_EDIT_TEXT));
            return;
        }
        text = typed;
    }
    note = GetDlgItemText(IDC_EDIT_NOTE);
    house = GetDlgItemText(IDC_EDIT_HOUSE);
    branch = GetDlgItemText(IDC_EDIT_BRANCH);
    sideTitle = GetDlgItemText(IDC_EDIT_SIDE_TITLE);
    EndDialog(IDOK);
}
