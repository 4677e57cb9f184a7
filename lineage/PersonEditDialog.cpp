/*
 * Edits one person record. Run reads it into record and OnInitDialog spreads it over the boxes;
 * OnOK gathers the boxes again and saves by one of two ways, depending on the work mode. In the
 * ordinary mode the text is parsed into child lists, which are compared with the lists taken when
 * the dialog opened, and a changed name or list is carried over to related records. In family-tree
 * mode the row is written alone. Either way the writes share one savepoint, and a failure leaves
 * the dialog open.
 */
#include "lineage/PersonEditDialog.h"

#include "entry/EntryResources.h"

#include "entry/EditFilters.h"
#include "entry/GenealogyHelpers.h"
#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "lineage/LineageResources.h"
#include "lineage/RecordEditing.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/data/LayoutSettingsStore.h"
#include "textengine/Colorize.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/KinshipTerms.h"
#include "textengine/LifeDates.h"
#include "textengine/PersonCache.h"
#include "textengine/PersonRows.h"
#include "textengine/RelationCodes.h"
#include "textengine/BoundQuery.h"
#include "textengine/WideText.h"

#include <commdlg.h>
#include <richedit.h>

const wchar_t kDatabaseUpdateFailedMessage[] = L"数据库更新失败！";

namespace {

const wchar_t kNameMissingTip[] = L"请输入谱名！";
const wchar_t kNoRelationWordMessage[] = L"无法从输入的父辈信息中找到父名及父子关系！";
const wchar_t kFatherNameChangedMessage[] = L"修改父辈信息时只能修改父子关系，不能修改父名！";

// The boxes of the further name kinds, in the order sb_hui is rebuilt.
struct NameKindBox {
    int id;
    const wchar_t* label;
};
constexpr NameKindBox kNameKindBoxes[16] = {
    {IDC_EDIT_HUI, L"讳"},        {IDC_EDIT_XUEMING, L"学名"},  {IDC_EDIT_BIMING, L"笔名"},
    {IDC_EDIT_RUMING, L"乳名"},   {IDC_EDIT_GUANMING, L"官名"}, {IDC_EDIT_GUANHUI, L"官讳"},
    {IDC_EDIT_ZHIMING, L"职名"},  {IDC_EDIT_FAMING, L"法名"},   {IDC_EDIT_XIANGMING, L"庠名"},
    {IDC_EDIT_PAIMING, L"派名"},  {IDC_EDIT_YUANPAI, L"原派"},  {IDC_EDIT_YUANPAIMING, L"原派名"},
    {IDC_EDIT_YUANHANG, L"原行"}, {IDC_EDIT_BENHANG, L"本行"},  {IDC_EDIT_YUANMING, L"原名"},
    {IDC_EDIT_KAOMING, L"考名"},
};

// Builds the marker that opens one kind of name inside sb_hui; the name follows it and \x02e ends
// it. The literals are split because d and e are hex digits and would otherwise be read as part of
// the escape before them.
KString NameKindOpening(const wchar_t* label) {
    return KString(
               L"\x01"
               L"d") +
           label +
           L"\x02"
           L"d\x01"
           L"e";
}

// The father box uses a backslash to keep name and relation apart, so one that was typed or read
// back must not reach a stored name.
void RemoveBackslashes(KString& text) { text.Remove(L'\\'); }

KString DisplayOf(const KString& stored) {
    KString shown;
    DisplayName(shown, stored);
    return shown;
}

// The father box: the father's shown name and the relation term, kept apart
// by a "\\" where they would read back as another name and rank.
KString FatherBoxText(const PersonRecord& record, const KinshipTermOptions& options) {
    wchar_t term[16] = {};
    FormatRelationTerm(record.sb_bei, term, options);
    const KString father = DisplayOf(record.sb_fu);
    return KString(FatherAndRelationTerm(father.GetString(), term).c_str());
}

// True when the last character belongs to set. Callers pass 公 and 祖 for what a user types, and G
// and Z for the marks kept in sb_fu.
bool EndsInHonorific(const KString& s, const wchar_t* set) {
    return !s.IsEmpty() && std::wcschr(set, s.GetAt(s.GetLength() - 1)) != nullptr;
}

// Empties what ParseRemainder fills. Without this, a child list the user has deleted from the text
// would keep its old names in the record.
void ClearChildLists(PersonRecord& r) {
    for (int i = 0; i < 6; ++i) {
        r.sb_zi[i].Empty();
        r.sb_nv[i].Empty();
    }
    KString* special[] = {&r.sb_sizi1,  &r.sb_tiaozi1,  &r.sb_sisun1,   &r.s_tiaosun1, &r.sb_sizi2,
                          &r.sb_sinv,   &r.sb_yangzi,   &r.sb_yangnv,   &r.sb_tiaozi2, &r.sb_tiaonv,
                          &r.sb_aizi,   &r.sb_ainv,     &r.sb_jizi,     &r.sb_jinv,    &r.sb_zhuizi,
                          &r.sb_sisun2, &r.sb_tiaosun2, &r.sb_sicunsun, &r.sb_yizi,    &r.sb_mizi};
    for (KString* list : special) list->Empty();
    r.sb_text.Empty();
}

// Bits 1 and 2 of the stored option byte switch the two optional filters, and the other flags are
// constant. OnEntryOption writes the same bits.
InputFilterFlags TextBoxFlags(const LayoutSettings& settings) {
    const std::uint8_t options = settings.Get(layout::kEntryFormOptions);
    InputFilterFlags flags =
        inputfilter::kFullWidthPunctuation | inputfilter::kSlashes | inputfilter::kCtrlEnterPressesOk;
    if (options & 1) flags |= inputfilter::kChineseNumerals;
    if (options & 2) flags |= inputfilter::kNoBlanks;
    return flags;
}

}  // namespace

K_BEGIN_MESSAGE_MAP(PersonEditDialog, KDialog)
    K_ON_BN_CLICKED(IDC_EDIT_HONORIFIC, OnToggleHonorific)
    K_ON_EN_CHANGE(IDC_EDIT_TEXT, OnTextChanged)
    K_ON_BN_CLICKED(IDC_EDIT_DIGITS_OPTION, OnDigitsOption)
    K_ON_BN_CLICKED(IDC_EDIT_BLANKS_OPTION, OnBlanksOption)
    K_ON_BN_CLICKED(IDC_EDIT_PHOTO1_UPLOAD, OnUpload1)
    K_ON_BN_CLICKED(IDC_EDIT_PHOTO2_UPLOAD, OnUpload2)
    K_ON_BN_CLICKED(IDC_EDIT_PHOTO1_DELETE, OnDelete1)
    K_ON_BN_CLICKED(IDC_EDIT_PHOTO2_DELETE, OnDelete2)
    K_ON_BN_CLICKED(IDC_PHOTO1_KEEP_PLACE, OnKeep1)
    K_ON_BN_CLICKED(IDC_PHOTO2_KEEP_PLACE, OnKeep2)
K_END_MESSAGE_MAP()

PersonEditDialog::PersonEditDialog(const LinkingContext& context)
    : m_context(context),
      m_photos({IDC_PHOTO1_PICTURE, IDC_EDIT_PHOTO1_UPLOAD, IDC_EDIT_PHOTO1_DELETE, IDC_PHOTO1_KEEP_PLACE},
               {IDC_PHOTO2_PICTURE, IDC_EDIT_PHOTO2_UPLOAD, IDC_EDIT_PHOTO2_DELETE, IDC_PHOTO2_KEEP_PLACE}) {}

// Returns what stands between the two markers: empty when the opening is missing, the rest of the
// text when the closing is. For 学名 the opening is 8 characters long, so the name starts 8 past the
// place found.
KString PersonEditDialog::ExtractMarkedText(const KString& text, const wchar_t* opening, const wchar_t* closing) {
    const int at = text.Find(opening);
    if (at < 0) return KString();
    const int start = at + static_cast<int>(std::wcslen(opening));
    const int end = text.FindFrom(closing, start);
    return end < 0 ? text.MidFrom(start) : text.Mid(start, end - start);
}

// Asks the database each time instead of remembering the answer, because the mode picks the dialog
// template in Run and the way of saving in OnOK.
bool PersonEditDialog::FamilyTreeModeNow() { return m_context.db->QueryInt(L"SELECT [workmode] FROM [config]") == 1; }

// Returns 0 without showing a dialog when the person cannot be read, otherwise the result of the
// dialog. A null findText means there is nothing to search for.
int PersonEditDialog::Run(int personId, const wchar_t* findText) {
    m_personId = personId;
    m_findText = findText ? findText : L"";
    m_familyTree = FamilyTreeModeNow();
    m_context.familyTreeMode = m_familyTree;
    KRecordset row(m_context.db);
    if (!row.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", m_context.Table().c_str(), personId) || row.IsEOF()) return 0;
    ReadPersonRecord(row, &record, true, PersonReadContextFor(m_context));
    row.Close();
    return DoModal(m_familyTree ? IDD_PERSON_EDIT_FAMILY : IDD_PERSON_EDIT);
}

KString PersonEditDialog::Box(int id) const { return GetDlgItemText(id); }

bool PersonEditDialog::OnInitDialog(LPARAM initParam) {
    HWND dialog = Hwnd();
    // Shown as the name with the second name in brackets. SaveRecordEdit builds the same string to
    // find out whether the name was changed, so the two must stay alike.
    KString name = DisplayOf(record.sb_min);
    if (!record.sb_pname.IsEmpty()) name += KString(L"(") + record.sb_pname + L")";
    ::SetDlgItemTextW(dialog, IDC_EDIT_NAME, name);
    // Kept for the save, which compares them with the new values to decide whether sb_hangxu and
    // sb_hangwen still hold.
    m_storedHangji = record.sb_hangji;
    m_storedShixu = record.sb_shixu;
    if (!m_familyTree) {
        const std::pair<int, const KString*> fields[] = {
            {IDC_EDIT_HANGJI, &record.sb_hangji}, {IDC_EDIT_MIN1, &record.sb_min1},
            {IDC_EDIT_MIN2, &record.sb_min2},     {IDC_EDIT_MIN3, &record.sb_min3},
            {IDC_EDIT_ZIHAO1, &record.sb_zihao1}, {IDC_EDIT_ZIHAO2, &record.sb_zihao2},
            {IDC_EDIT_ZIHAO3, &record.sb_zihao3}, {IDC_EDIT_HAO1, &record.sb_hao1},
            {IDC_EDIT_HAO2, &record.sb_hao2},     {IDC_EDIT_HAO3, &record.sb_hao3},
        };
        for (const auto& [id, value] : fields) ::SetDlgItemTextW(dialog, id, *value);
        for (const NameKindBox& box : kNameKindBoxes)
            ::SetDlgItemTextW(dialog, box.id,
                              ExtractMarkedText(record.sb_hui, NameKindOpening(box.label),
                                                L"\x02"
                                                L"e"));
        // The lists as they were before any editing are the baseline for the comparison on saving.
        // They are collected before the record is passed to ExpandPlaceholders.
        ChildLists lists;
        CollectChildLists(record, lists);
        oldChildNames = lists.names;
        oldListSignature = lists.signature;
        ExpandPlaceholders(record);
    }
    ::SetDlgItemTextW(dialog, IDC_EDIT_MEMO, record.sb_memo);
    ::SetDlgItemTextW(dialog, IDC_EDIT_FANGXI, record.sb_fangxi);
    ::SetDlgItemTextW(dialog, IDC_EDIT_ZHIXIA, record.sb_zhixia);
    ::SetDlgItemTextW(dialog, IDC_EDIT_CEBIANTITLE, record.sb_cebiantitle);
    ::SetDlgItemTextW(dialog, IDC_EDIT_DICTNAME, record.sb_dictname);
    ShowFatherAndRelation();
    m_photos.Show(dialog, record.sb_photo1, record.sb_photo2);

    HWND text = ::GetDlgItem(dialog, IDC_EDIT_TEXT);
    const InputFilterFlags flags = TextBoxFlags(m_context.Layout());
    PrepareRichEditBox(text, flags);
    // Enter gets its special handling here, on top of the flags the box was prepared with.
    InstallRichEditFilter(text, flags | inputfilter::kEnterInsertsMark);
    const std::uint8_t options = m_context.Layout().Get(layout::kEntryFormOptions);
    ::CheckDlgButton(dialog, IDC_EDIT_DIGITS_OPTION, (options & 1) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(dialog, IDC_EDIT_BLANKS_OPTION, (options & 2) ? BST_CHECKED : BST_UNCHECKED);
    // Setting the text can raise a change notification; the flag makes OnTextChanged ignore it.
    m_colouring = true;  // the stored text is shown as it is
    ::SetWindowTextW(text, record.sb_text);
    m_colouring = false;
    // Selects the first match, with case respected. A cpMax of -1 searches to the end of the text,
    // and without a match the selection stays as it is.
    if (!m_findText.IsEmpty()) {
        FINDTEXTEXW find = {};
        find.chrg.cpMin = 0;
        find.chrg.cpMax = -1;
        find.lpstrText = m_findText;
        const LRESULT at =
            ::SendMessageW(text, EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&find));
        if (at >= 0) ::SendMessageW(text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&find.chrgText));
    }
    FillZoomCombo(dialog, IDC_EDIT_LINESPACE, record.sb_linespace, true);
    return KDialog::OnInitDialog(initParam);
}

// Fills the father box in one of two forms. A record linked to a father shows his name with the
// relation term, and the box can be edited only in certain cases. An unlinked record, one with
// sb_bei of 20000 or more, or family-tree mode shows sb_fu as stored, freely editable.
void PersonEditDialog::ShowFatherAndRelation() {
    HWND dialog = Hwnd();
    HWND father = ::GetDlgItem(dialog, IDC_EDIT_FATHER);
    HWND button = ::GetDlgItem(dialog, IDC_EDIT_HONORIFIC);
    relationEditable = 0;
    if (record.sb_fuid != -1 && !m_familyTree && record.sb_bei < 20000) {
        ::SetWindowTextW(father, FatherBoxText(record, KinshipTermOptions::From(m_context.Layout())));
        const int summary =
            m_context.db->QueryIntF(L"SELECT sb_bx FROM %s WHERE sb_id=%d", m_context.Table().c_str(), record.sb_fuid);
        // The relation can be edited when the person's own code lies from 2000 to 2099 or when the
        // father's sb_bx is not 0. SettleFatherAndRelation relies on this flag and leaves the
        // father alone when it is 0.
        relationEditable = (record.sb_bei >= 2000 && record.sb_bei <= 2099) || summary != 0 ? 1 : 0;
        ::SendMessageW(father, EM_SETREADONLY, relationEditable ? FALSE : TRUE, 0);
        if (button) {
            ::EnableWindow(button, record.sb_bei != -1);
            // The button offers the opposite of the present state: with a G or Z at the end of
            // sb_fu it removes, otherwise it adds.
            honorificAddMode = EndsInHonorific(record.sb_fu, L"GZ") ? 0 : 1;
            ::SetWindowTextW(button, honorificAddMode ? L"加公" : L"去公");
        }
        return;
    }
    if (button) ::EnableWindow(button, FALSE);
    ::SetWindowTextW(father, record.sb_fu);
    ::SendMessageW(father, EM_SETREADONLY, FALSE, 0);
}

// Changes sb_fu in memory and shows it; the database sees it with the next save. Removing takes
// off one character, so of two marks at the end one remains.
void PersonEditDialog::OnToggleHonorific() {
    if (honorificAddMode) {
        record.sb_fu += L'G';
    } else if (!record.sb_fu.IsEmpty()) {
        record.sb_fu.Delete(record.sb_fu.GetLength() - 1);
    }
    honorificAddMode = honorificAddMode ? 0 : 1;
    ::SetDlgItemTextW(Hwnd(), IDC_EDIT_HONORIFIC, honorificAddMode ? L"加公" : L"去公");
    ::SetDlgItemTextW(Hwnd(), IDC_EDIT_FATHER, FatherBoxText(record, KinshipTermOptions::From(m_context.Layout())));
}

void PersonEditDialog::OnTextChanged() {
    if (m_familyTree || m_colouring) return;
    // Colouring changes the box and may notify again, so the flag stops the handler from entering
    // itself.
    m_colouring = true;
    HWND text = ::GetDlgItem(Hwnd(), IDC_EDIT_TEXT);
    ColorizeGenealogyText(text, true, Box(IDC_EDIT_TEXT), true);
    m_colouring = false;
}

// bit is a position in the stored option byte and flag is the matching filter of the text box.
// Unticking bit 0 with both options on turns 3 into 2. The open box is switched over directly, so
// the choice works without reopening the dialog.
void PersonEditDialog::OnEntryOption(int bit, unsigned flag, int checkBox) {
    std::uint8_t options = m_context.Layout().Get(layout::kEntryFormOptions);
    const bool on = ::IsDlgButtonChecked(Hwnd(), checkBox) == BST_CHECKED;
    options = on ? static_cast<std::uint8_t>(options | (1u << bit)) : static_cast<std::uint8_t>(options & ~(1u << bit));
    if (!m_context.layout || !SaveEntryFormOptions(*m_context.db, *m_context.layout, options))
        AppMessageBox(kDatabaseUpdateFailedMessage, MB_OK);
    HWND text = ::GetDlgItem(Hwnd(), IDC_EDIT_TEXT);
    if (KSubclassNode* filter = FindRichEditFilter(text))
        SetFilterFlags(filter, on ? (GetFilterFlags(filter) | flag) : (GetFilterFlags(filter) & ~flag));
    ::SetFocus(text);
}

void PersonEditDialog::OnDigitsOption() { OnEntryOption(0, inputfilter::kChineseNumerals, IDC_EDIT_DIGITS_OPTION); }
void PersonEditDialog::OnBlanksOption() { OnEntryOption(1, inputfilter::kNoBlanks, IDC_EDIT_BLANKS_OPTION); }

void PersonEditDialog::Fail(const wchar_t* message) {
    if (message) AppMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

// The record may have been deleted while the dialog was open. Checked inside the savepoint, before
// anything is written.
bool PersonEditDialog::PersonStillStored() {
    return m_context.db->QueryIntF(L"SELECT COUNT(*) FROM %s WHERE sb_id=%d", m_context.Table().c_str(),
                                   record.sb_id) == 1;
}

void PersonEditDialog::OnOK() {
    // The mode is read again because it may have changed since Run.
    m_familyTree = FamilyTreeModeNow();
    m_context.familyTreeMode = m_familyTree;
    const bool saved = m_familyTree ? SaveFamilyTreeRecordEdit() : SaveRecordEdit();
    if (!saved) return;
    // Reached after a successful save, so the cache is refreshed from values that have been
    // written.
    PersonCache::RefreshWhenCommitted(*m_context.db, record);
    EndDialog(IDOK);
}

// Saves in an order that matters: the rename first, then boxes and parsing, the father, the
// photos, the row itself and at last the children. A failure at any step rolls the savepoint back
// and restores the two name fields. The dialog then stays open and the next OK starts again from
// the stored name.
bool PersonEditDialog::SaveRecordEdit() {
    KString typed = Box(IDC_EDIT_NAME);
    RemoveBackslashes(typed);
    if (CharCount(Wide(typed)) < 1) {
        KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_EDIT_NAME), kNameMissingTip, 0);
        return false;
    }
    // PropagateRename needs the old name, and restore puts both fields back, so that a second
    // attempt again sees a difference between the typed and the stored name.
    const KString keptName = record.sb_min, keptSecond = record.sb_pname;
    KString shown = DisplayOf(record.sb_min);
    if (!record.sb_pname.IsEmpty()) shown += KString(L"(") + record.sb_pname + L")";
    const auto restore = [&] {
        record.sb_min = keptName;
        record.sb_pname = keptSecond;
    };

    KTransaction unit(*m_context.db, KTransaction::Savepoint);
    if (!unit || !PersonStillStored()) {
        Fail(kDatabaseUpdateFailedMessage);
        return false;
    }
    if (!(typed == shown)) {
        // The typed text is split in a scratch record, so the real one still holds the old name
        // while the rename runs.
        PersonRecord split;
        split.sb_min = typed;
        SplitBracketedName(&split);
        record.sb_pname = split.sb_pname;
        // Passed as a variable of its own and stored from there afterwards, so record takes
        // whatever name PropagateRename leaves in it.
        KString newName = split.sb_min;
        if (!PropagateRename(m_context, record, keptName, newName)) {
            restore();
            unit.Rollback();
            return false;
        }
        record.sb_min = newName;
    }

    const ChildLists before{oldChildNames, oldListSignature, KString(), KString()};
    ChildLists after;
    // The steps run from left to right and stop at the first failure. A step that fails has
    // already reported the reason where there is one to give, so no further message is shown here.
    if (!ReadBoxesAndParse(before, after) || !SettleFatherAndRelation() || !StorePhotosAndSpacing() || !UpdateRow()) {
        restore();
        unit.Rollback();
        return false;
    }
    if (!UpdateChildrenFromLists(m_context, record.sb_id, before, after, record)) {
        restore();
        unit.Rollback();
        Fail(kDatabaseUpdateFailedMessage);
        return false;
    }
    if (!unit.Commit()) {
        restore();
        Fail(kDatabaseUpdateFailedMessage);
        return false;
    }
    // The saved lists become the new baseline, so a later comparison starts from what is stored
    // now.
    oldChildNames = after.names;
    oldListSignature = after.signature;
    return true;
}

// Moves the boxes into the record, parses the text and checks the outcome against the stored
// children. Nothing is written to the person's row here. False means that the parser rejected the
// text or that the change of the child lists was not accepted.
bool PersonEditDialog::ReadBoxesAndParse(const ChildLists& before, ChildLists& after) {
    const std::pair<int, KString*> fields[] = {
        {IDC_EDIT_MIN1, &record.sb_min1},         {IDC_EDIT_MIN2, &record.sb_min2},
        {IDC_EDIT_MIN3, &record.sb_min3},         {IDC_EDIT_ZIHAO1, &record.sb_zihao1},
        {IDC_EDIT_ZIHAO2, &record.sb_zihao2},     {IDC_EDIT_ZIHAO3, &record.sb_zihao3},
        {IDC_EDIT_HAO1, &record.sb_hao1},         {IDC_EDIT_HAO2, &record.sb_hao2},
        {IDC_EDIT_HAO3, &record.sb_hao3},         {IDC_EDIT_HANGJI, &record.sb_hangji},
        {IDC_EDIT_MEMO, &record.sb_memo},         {IDC_EDIT_FANGXI, &record.sb_fangxi},
        {IDC_EDIT_ZHIXIA, &record.sb_zhixia},     {IDC_EDIT_CEBIANTITLE, &record.sb_cebiantitle},
        {IDC_EDIT_DICTNAME, &record.sb_dictname},
    };
    for (const auto& [id, field] : fields) *field = Box(id);
    KString text = Box(IDC_EDIT_TEXT);
    // Rebuilt from nothing, so a kind whose box was emptied disappears from sb_hui.
    record.sb_hui.Empty();
    for (const NameKindBox& box : kNameKindBoxes) {
        const KString value = Box(box.id);
        if (!value.IsEmpty()) record.sb_hui += MakeNameKindGroup(box.label, value);
    }
    KString* cleaned[] = {&record.sb_min1,   &record.sb_min2,   &record.sb_min3,   &record.sb_zihao1,
                          &record.sb_zihao2, &record.sb_zihao3, &record.sb_hao1,   &record.sb_hao2,
                          &record.sb_hao3,   &record.sb_hui,    &record.sb_hangji, &record.sb_memo};
    for (KString* field : cleaned) RemoveBackslashes(*field);
    // The stored corrections are applied before parsing, so the parser and the row see the
    // corrected text.
    ApplyCorrectionsToText(*m_context.db, text);

    // Remembered because the parser sets sb_bx again from the text.
    const int previousBx = record.sb_bx, previousDetail = record.sb_detail;
    ClearChildLists(record);
    GenealogyTextEngine engine;
    if (!engine.ParseRemainder(text, &record)) {
        engine.ShowParseError();
        return false;
    }
    const bool summaryNow = record.sb_bx != 0;
    // Three cases. Text that has just become a summary starts unlinked, with 1 and -1; text that
    // no longer is one loses its link, with 0 and -1. When the kind is unchanged the remembered
    // values return: an entry with sb_bx 2 and sb_detail 40 keeps both, although the parser may
    // have set sb_bx to another value.
    if (summaryNow && previousBx == 0) {
        record.sb_bx = 1;
        record.sb_detail = -1;
    } else if (!summaryNow && previousBx != 0) {
        record.sb_bx = 0;
        record.sb_detail = -1;
    } else {
        record.sb_bx = static_cast<std::int16_t>(previousBx);
        record.sb_detail = previousDetail;
    }
    CollectChildLists(record, after);
    if (!CheckChildListChange(m_context, record.sb_id, before.names, after.names)) return false;
    record.sb_shixu = static_cast<std::int32_t>(ParseDatePhrase(record.sb_text));
    // sb_hangxu and sb_hangwen are reset when either value they are checked against has changed;
    // otherwise they are kept.
    if (!(record.sb_hangji == m_storedHangji) || record.sb_shixu != m_storedShixu) {
        record.sb_hangxu = 0;
        record.sb_hangwen.Empty();
    }
    return true;
}

// For a linked father, lets the user change the relation and an honorific at the end of his name,
// but not the name itself. The first branches bring sb_fu to the typed honorific, and the
// comparison after them decides whether the rest agrees.
bool PersonEditDialog::SettleFatherAndRelation() {
    if (record.sb_fuid != -1 && record.sb_bei < 20000) {
        if (!relationEditable) return true;
        KString box = Box(IDC_EDIT_FATHER);
        int index = -1;
        const int at = FindRelationKeyword(box, &index);
        // 0 is refused as well: the relation word would then stand first, with no father's name
        // before it.
        if (at <= 0) {
            Fail(kNoRelationWordMessage);
            return false;
        }
        KString father = box.Left(at);
        RemoveBackslashes(father);
        KString& fu = record.sb_fu;
        const int fl = father.GetLength(), sl = fu.GetLength();
        // An honorific was added. Stored 文明 and typed 文明公 gives 文明公 and passes. Typed 文昌公 also
        // gives 文明公, which differs from the typed name and is refused below.
        if (fl == sl + 1 && EndsInHonorific(father, L"公祖")) {
            fu += father.GetAt(fl - 1);
        } else if (fl + 1 == sl && EndsInHonorific(fu, L"公祖")) {
            fu.Delete(sl - 1);
        } else if (fl == sl && fl > 0 && father.GetAt(fl - 1) != fu.GetAt(sl - 1) && EndsInHonorific(father, L"公祖") &&
                   EndsInHonorific(fu, L"公祖GZ")) {
            // One honorific was exchanged for another. The whole run of the same mark at the end
            // is replaced character by character: stored 文明GG and typed 文明公公 gives a run from 2 to
            // 4 and thus 文明公公.
            const wchar_t mark = fu.GetAt(sl - 1);
            int run = sl;
            while (run > 0 && fu.GetAt(run - 1) == mark) --run;
            fu = fu.Left(run) + KString(father.GetAt(fl - 1), sl - run);
        }
        if (!(father == fu)) {
            Fail(kFatherNameChangedMessage);
            return false;
        }
        // index was set by FindRelationKeyword above and is valid because a keyword was found.
        record.sb_bei = RelationKeywordAt(index).code;
        return true;
    }
    // Without a linked father there is no record the name must agree with, so the box is taken as
    // typed.
    record.sb_fu = Box(IDC_EDIT_FATHER);
    return true;
}

bool PersonEditDialog::StorePhotosAndSpacing() {
    if (!m_photos.Store(0, record.sb_photo1) || !m_photos.Store(1, record.sb_photo2)) {
        Fail(kPhotoNotAPictureMessage);
        return false;
    }
    record.sb_linespace = GetDialogItemNumber(Hwnd(), IDC_EDIT_LINESPACE, false);
    return true;
}

// Writes the record in one UPDATE. Numbers are formatted into the statement, while texts and
// photos are bound, so quotes in them cannot break it. sb_min is not among the columns:
// SaveRecordEdit passes a changed name to PropagateRename instead.
bool PersonEditDialog::UpdateRow() {
    const PersonRecord& r = record;
    BoundQuery q(*m_context.db,
                 L"UPDATE %s SET sb_bei=%d,sb_bx=%d,sb_detail=%d,sb_min1=?1,sb_min2=?2,sb_hui=?3,sb_zihao1=?4,"
                 L"sb_hao1=?5,sb_tiaozi1=?6,sb_sizi1=?7,sb_text=?8,sb_zi1=?9,sb_zi2=?10,sb_zi3=?11,sb_zi4=?12,"
                 L"sb_zi5=?13,sb_zi6=?14,sb_nv1=?15,sb_nv2=?16,sb_nv3=?17,sb_nv4=?18,sb_nv5=?19,sb_nv6=?20,"
                 L"sb_hangji=?21,sb_turnnextbkpg=0,sb_turnbackbkpg=0,sb_photo1=?22,sb_photo2=?23,sb_min3=?24,"
                 L"sb_zihao2=?25,sb_zihao3=?26,sb_hao2=?27,sb_hao3=?28,sb_sizi2=?29,sb_sinv=?30,sb_yangzi=?31,"
                 L"sb_yangnv=?32,sb_memo=?33,sb_shixu=%u,sb_hangxu=%d,sb_hangwen=?34,sb_tiaozi2=?35,sb_tiaonv=?36,"
                 L"sb_aizi=?37,sb_jizi=?38,sb_ainv=?39,sb_jinv=?40,sb_fu=?41,sb_zhuizi=?42,sb_fangxi=?43,"
                 L"sb_zhixia=?44,sb_cebiantitle=?45,sb_sisun1=?46,s_tiaosun1=?47,sb_sisun2=?48,sb_tiaosun2=?49,"
                 L"sb_dictname=?50,sb_sicunsun=?51,sb_linespace=%d,sb_yizi=?52,sb_mizi=?53,sb_pname=?54 "
                 L"WHERE sb_id=%d",
                 m_context.Table().c_str(), static_cast<int>(r.sb_bei), static_cast<int>(r.sb_bx), r.sb_detail,
                 static_cast<unsigned>(r.sb_shixu), r.sb_hangxu, r.sb_linespace, r.sb_id);
    // The order of this array must follow the parameter numbers: its 21 entries fill ?1 to ?21. A
    // column added to the statement needs its entry at the same position.
    const KString* texts[] = {
        &r.sb_min1,  &r.sb_min2,  &r.sb_hui,   &r.sb_zihao1, &r.sb_hao1,  &r.sb_tiaozi1, &r.sb_sizi1,
        &r.sb_text,  &r.sb_zi[0], &r.sb_zi[1], &r.sb_zi[2],  &r.sb_zi[3], &r.sb_zi[4],   &r.sb_zi[5],
        &r.sb_nv[0], &r.sb_nv[1], &r.sb_nv[2], &r.sb_nv[3],  &r.sb_nv[4], &r.sb_nv[5],   &r.sb_hangji,
    };
    int index = 1;
    for (const KString* t : texts) q.Bind(index++, Wide(*t));
    // The photos are ?22 and ?23 and are bound as they are, without the conversion to wide text;
    // that is why the texts come in two arrays.
    q.Bind(index++, r.sb_photo1);
    q.Bind(index++, r.sb_photo2);
    // Continues with ?24 for sb_min3 and ends with ?54 for sb_pname, 31 entries in all.
    const KString* rest[] = {
        &r.sb_min3,        &r.sb_zihao2, &r.sb_zihao3,  &r.sb_hao2,    &r.sb_hao3,     &r.sb_sizi2,    &r.sb_sinv,
        &r.sb_yangzi,      &r.sb_yangnv, &r.sb_memo,    &r.sb_hangwen, &r.sb_tiaozi2,  &r.sb_tiaonv,   &r.sb_aizi,
        &r.sb_jizi,        &r.sb_ainv,   &r.sb_jinv,    &r.sb_fu,      &r.sb_zhuizi,   &r.sb_fangxi,   &r.sb_zhixia,
        &r.sb_cebiantitle, &r.sb_sisun1, &r.s_tiaosun1, &r.sb_sisun2,  &r.sb_tiaosun2, &r.sb_dictname, &r.sb_sicunsun,
        &r.sb_yizi,        &r.sb_mizi,   &r.sb_pname,
    };
    for (const KString* t : rest) q.Bind(index++, Wide(*t));
    // An UPDATE that matches no row also succeeds in SQLite, so the number of changed rows has to
    // be exactly one.
    if (!q.Run() || sqlite3_changes(m_context.db->GetHandle()) != 1) {
        Fail(kDatabaseUpdateFailedMessage);
        return false;
    }
    return true;
}

// Saves the row alone: no text is parsed, no child list compared and no rename carried to other
// records, so sb_min is written here directly.
bool PersonEditDialog::SaveFamilyTreeRecordEdit() {
    const KString keptName = record.sb_min, keptSecond = record.sb_pname;
    const auto restore = [&] {
        record.sb_min = keptName;
        record.sb_pname = keptSecond;
    };
    KString typed = Box(IDC_EDIT_NAME);
    RemoveBackslashes(typed);
    if (CharCount(Wide(typed)) < 1) {
        KBalloonTip::Show(::GetDlgItem(Hwnd(), IDC_EDIT_NAME), kNameMissingTip, 0);
        return false;
    }
    // Here the name is split in the record itself, so the failures that follow have to call
    // restore.
    record.sb_min = typed;
    record.sb_pname.Empty();
    SplitBracketedName(&record);
    record.sb_fu = Box(IDC_EDIT_FATHER);
    int index = -1;
    // The relation code follows the text when a relation word stands behind a name, otherwise the
    // old code stays. sb_fu keeps the whole box, relation word included.
    if (FindRelationKeyword(record.sb_fu, &index) > 0) record.sb_bei = RelationKeywordAt(index).code;
    record.sb_text = Box(IDC_EDIT_TEXT);
    record.sb_memo = Box(IDC_EDIT_MEMO);
    record.sb_fangxi = Box(IDC_EDIT_FANGXI);
    record.sb_zhixia = Box(IDC_EDIT_ZHIXIA);
    record.sb_cebiantitle = Box(IDC_EDIT_CEBIANTITLE);
    record.sb_dictname = Box(IDC_EDIT_DICTNAME);
    RemoveBackslashes(record.sb_memo);
    ApplyCorrectionsToText(*m_context.db, record.sb_text);

    // Opened after the boxes have been read, as nothing before this point writes the person's row.
    KTransaction unit(*m_context.db, KTransaction::Savepoint);
    if (!unit || !PersonStillStored()) {
        restore();
        Fail(kDatabaseUpdateFailedMessage);
        return false;
    }
    record.sb_shixu = static_cast<std::int32_t>(ParseDatePhrase(record.sb_text));
    // There is no box for sb_hangji in this mode, so the date taken from the text decides alone.
    if (record.sb_shixu != m_storedShixu) {
        record.sb_hangxu = 0;
        record.sb_hangwen.Empty();
    }
    if (!StorePhotosAndSpacing()) {
        restore();
        return false;
    }
    const PersonRecord& r = record;
    BoundQuery q(*m_context.db,
                 L"UPDATE %s SET sb_min=?1,sb_fu=?2,sb_bei=%d,sb_bx=%d,sb_text=?3,sb_turnnextbkpg=0,"
                 L"sb_turnbackbkpg=0,sb_photo1=?4,sb_photo2=?5,sb_memo=?6,sb_shixu=%u,sb_hangxu=%d,sb_hangwen=?7,"
                 L"sb_fangxi=?8,sb_zhixia=?9,sb_cebiantitle=?10,sb_dictname=?11,sb_linespace=%d,sb_pname=?12 "
                 L"WHERE sb_id=%d",
                 m_context.Table().c_str(), static_cast<int>(r.sb_bei), static_cast<int>(r.sb_bx),
                 static_cast<unsigned>(r.sb_shixu), r.sb_hangxu, r.sb_linespace, r.sb_id);
    q.Bind(1, Wide(r.sb_min)).Bind(2, Wide(r.sb_fu)).Bind(3, Wide(r.sb_text));
    q.Bind(4, r.sb_photo1);
    q.Bind(5, r.sb_photo2);
    q.Bind(6, Wide(r.sb_memo)).Bind(7, Wide(r.sb_hangwen)).Bind(8, Wide(r.sb_fangxi)).Bind(9, Wide(r.sb_zhixia));
    q.Bind(10, Wide(r.sb_cebiantitle)).Bind(11, Wide(r.sb_dictname)).Bind(12, Wide(r.sb_pname));
    // Commit stands last in the condition, so it runs only when the UPDATE succeeded and changed
    // exactly one row.
    if (!q.Run() || sqlite3_changes(m_context.db->GetHandle()) != 1 || !unit.Commit()) {
        restore();
        unit.Rollback();
        Fail(kDatabaseUpdateFailedMessage);
        return false;
    }
    return true;
}
