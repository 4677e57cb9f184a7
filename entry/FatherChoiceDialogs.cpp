/*
 * Two linked dialogs settle which stored person is the father of a freshly parsed one. The first
 * runs two database searches, one for fathers whose child list names the person and one for
 * fathers who bear the typed father name, and puts both results into one candidate list. A
 * candidate of the second kind does not name the person yet, so accepting it opens the second
 * dialog, which either rewrites the entry in the father's column or takes the listed name into the
 * parsed record. The parsed record is shared by pointer, and both dialogs choose the columns to
 * read from its sb_bei.
 */
#include "entry/FatherChoiceDialogs.h"

#include "entry/EntryResources.h"
#include "entry/PersonPreview.h"
#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "textengine/FatherLinking.h"
#include "textengine/KinshipTerms.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"
#include "textengine/TextFormatRules.h"
#include "textengine/BoundQuery.h"
#include "textengine/NamePatterns.h"

#include <commctrl.h>

namespace {

// Takes an SQL concatenation apart: "a||b" gives a and b, and empty pieces are dropped. Without a
// further separator e becomes the size, so s ends at size + 2 and the loop stops.
std::vector<std::wstring> SplitColumns(const std::wstring& expression) {
    std::vector<std::wstring> columns;
    for (size_t s = 0; s <= expression.size();) {
        size_t e = expression.find(L"||", s);
        if (e == std::wstring::npos) e = expression.size();
        if (e > s) columns.push_back(expression.substr(s, e - s));
        s = e + 2;
    }
    return columns;
}

// Puts the pieces back together for a query in which the person table is called p: a and b become
// "p.a||p.b".
std::wstring Prefixed(const std::vector<std::wstring>& columns) {
    std::wstring out;
    for (const std::wstring& column : columns) out += (out.empty() ? L"p." : L"||p.") + column;
    return out;
}

// Children of the father whose sb_min is the entry followed by any number of
// G and Z.
bool HasChildRecord(const LinkingContext& c, int fatherId, const std::wstring& entry) {
    // Stripping all leading G and Z from what follows the entry must leave nothing: for entry AB
    // the names AB, ABG and ABZ count, while ABC does not.
    BoundQuery q(*c.db,
                 L"SELECT COUNT(*) FROM %s WHERE sb_fuid=?1 AND substr(sb_min,1,length(?2))=?2 AND "
                 L"ltrim(substr(sb_min,length(?2)+1),'GZ')=''",
                 c.Table().c_str());
    q.Bind(1, fatherId).Bind(2, entry);
    return QueryIntOr(q, 0) > 0;
}

// The entries of a list between its slashes, "//" read as "/".
std::vector<std::wstring> RawEntries(std::wstring list) {
    // "/A//B/" gives A and B. Empty pieces are skipped, which also lets the texts of several
    // columns be read when they are simply joined end to end.
    std::vector<std::wstring> entries;
    std::wstring current;
    for (wchar_t ch : list) {
        if (ch == L'/') {
            if (!current.empty()) entries.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    // A last entry without a closing slash still counts.
    if (!current.empty()) entries.push_back(current);
    return entries;
}

// The literal is a set of characters, not a phrase: the entry is cut at the first one found.
// "A（x）" gives A, and an entry that begins with such a character gives an empty text, which
// callers have to expect.
std::wstring CutNote(const std::wstring& entry, bool daughters) {
    const size_t at = entry.find_first_of(daughters ? L"（适盟嫁" : L"（");
    return at == std::wstring::npos ? entry : entry.substr(0, at);
}

struct ListedRow {
    int id;
    std::wstring text;
};

constexpr COLORREF kYellow = RGB(255, 255, 225);

}  // namespace

// An entry is looked for only directly after a slash and must be followed by an ending character
// or the end of the list. With "/AB/A/" and entry A, the first slash leads to A followed by B,
// which is passed over; the slash at 3 leads to the A at 4, followed by a slash, and that one is
// replaced. Only the first match changes.
bool ReplaceListEntry(std::wstring& list, const std::wstring& entry, const std::wstring& replacement, bool daughters) {
    const std::wstring ends = daughters ? L"/（适盟嫁许" : L"/（";
    for (size_t at = list.find(L'/'); at != std::wstring::npos; at = list.find(L'/', at + 1)) {
        const size_t start = at + 1;
        if (list.compare(start, entry.size(), entry) != 0) continue;
        const size_t after = start + entry.size();
        if (after < list.size() && ends.find(list[after]) == std::wstring::npos) continue;
        list.replace(start, entry.size(), replacement);
        return true;
    }
    return false;
}

// ---- 123 --------------------------------------------------------------------------

K_BEGIN_MESSAGE_MAP(ChooseFatherDialog, KDialog)
    K_ON_NOTIFY(LVN_ITEMCHANGED, IDC_CHOICE_LIST, OnSelectionChanged)
    K_ON_NOTIFY(NM_DBLCLK, IDC_CHOICE_LIST, OnDoubleClick)
    K_ON_WM_DESTROY(OnDestroyDialog)
    K_ON_WM_CTLCOLOR(OnColor)
K_END_MESSAGE_MAP()

ChooseFatherDialog::ChooseFatherDialog(const LinkingContext& context, PersonRecord* parsed, int volumeA, int volumeB,
                                       int fatherGeneration)
    : m_context(context), m_person(parsed), m_volumeA(volumeA), m_volumeB(volumeB), m_generation(fatherGeneration) {}

// Builds the search conditions from the parsed person, runs both searches and then prepares the
// preview. The conditions have to be complete before the searches, as both get the same two
// strings.
bool ChooseFatherDialog::OnInitDialog() {
    const int code = m_person->sb_bei;
    const std::wstring name = m_person->sb_min.GetString();
    const std::wstring father = m_person->sb_fu.GetString();
    ::SetDlgItemTextW(Hwnd(), IDC_CHOICE_HEADER,
                      (DisplayNameOf(name) + L"，" + DisplayNameOf(father) + RelationTerm(code, {})).c_str());
    HWND list = ::GetDlgItem(Hwnd(), IDC_CHOICE_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The daughter test comes first and so wins over the number ranges. Of the others, 4050 falls
    // into 4000 to 4099 and gives the grandson heading, 20000 gives 子, and a code such as 150 that
    // fits no range gets the last heading.
    const wchar_t* heading = IsDaughterCode(code)                             ? L"女"
                             : code == 5000                                   ? L"嗣曾孙"
                             : code == 3000 || (code >= 4000 && code <= 4099) ? L"嗣(祧)孙"
                             : (code >= 0 && code <= 99) || code >= 20000     ? L"子"
                                                                              : L"嗣(祧)子";
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 280;
    column.pszText = const_cast<wchar_t*>(L"谱名列表");
    ListView_InsertColumn(list, 0, &column);
    column.cx = 220;
    column.pszText = const_cast<wchar_t*>(heading);
    ListView_InsertColumn(list, 1, &column);

    // One kind of generation throughout: the stored sb_shi of the father.
    // Without one given, the generation poem places the two first characters.
    if (m_generation == -1 && !m_context.generationPoem.empty() && !father.empty() && !name.empty()) {
        // The father's first character must stand directly before the person's in the poem. If the
        // pair starts at index 1 and firstGeneration is 10, the father's generation is 11. When
        // the pair is not found, the value stays -1 and the generation limits nothing.
        const size_t index = m_context.generationPoem.find(std::wstring{father[0], name[0]});
        if (index != std::wstring::npos) m_generation = m_context.firstGeneration + static_cast<int>(index);
    }
    // Each condition starts with " AND " because both searches append this text straight after
    // their own match; an empty text leaves them unlimited. Only integers are written into it.
    std::wstring where;
    if (m_generation != -1) where += L" AND p.sb_shi=" + std::to_wstring(m_generation);
    if (m_context.UsesOldLineageColumn() && m_person->sb_yxid > 0) {
        const int blockSize = m_context.oldBookGenerationsPerLineage;
        where += L" AND (p.sb_yxid=" + std::to_wstring(m_person->sb_yxid);
        // A block size of 0 makes the old lineage one block: no last generation.
        // Mod takes 16-bit unsigned operands: a person above his lineage's
        // start would wrap into its last generation, so he is left out first.
        if (blockSize > 0) {
            // Besides the fathers of the same lineage, those in the last generation of a block are
            // let through, since their children start the next one. With a start of 11 and a block
            // size of 5, generation 15 gives Mod(4,5)=4, which is 5-1, and passes; generation 14
            // gives 3 and does not.
            const std::wstring start = L"(SELECT sx_shi FROM [tblYuanXi] WHERE sx_id=p.sb_shizu)";
            where += L" OR (p.sb_shi>=" + start + L" AND Mod(p.sb_shi-" + start + L"," + std::to_wstring(blockSize) +
                     L")=" + std::to_wstring(blockSize - 1) + L")";
        }
        where += L")";
    }
    // Both volumes given: only records whose lineage belongs to one of them.
    std::wstring from = m_context.Table() + L" p";
    // One volume alone sets no limit. The inner join also drops persons without a matching lineage
    // row.
    if (m_volumeA != 0 && m_volumeB != 0) {
        from += std::wstring(L" JOIN ") + m_context.LineageTable() + L" ON sx_id=p." + m_context.LineageColumn();
        where += L" AND sx_book IN (" + std::to_wstring(m_volumeA) + L"," + std::to_wstring(m_volumeB) + L")";
    }
    // This order matters: the second search skips fathers that are already listed, so a father
    // found by both keeps the row that needs no renaming.
    ListNamingFathers(from, where);
    ListNamesakes(from, where);
    // Remembers that the rule cache was acquired, so that OnDestroyDialog releases it exactly when
    // it is held, also when the dialog ends just below for want of candidates.
    m_holdsRules = m_context.db != nullptr;
    if (m_holdsRules) TextFormatRuleCache::Acquire(*m_context.db);
    if (m_candidates.empty()) {
        AppMessageBoxId(IDS_CHOOSE_FATHER_NONE, MB_OK | MB_ICONWARNING);
        EndDialog(IDCANCEL);
        return true;
    }
    // The widths are measured from the content, so this has to come after the rows are in.
    ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE_USEHEADER);
    ListView_SetColumnWidth(list, 1, LVSCW_AUTOSIZE_USEHEADER);
    // The bold font is made from the LOGFONT of the first one, so that only the weight differs.
    // WM_SETFONT does not hand the font over to the control, which is why both fonts are members
    // and last as long as the dialog.
    if (m_headerFont.CreatePointFont(160, L"宋体")) {
        LOGFONTW font{};
        ::GetObjectW(m_headerFont.Font(), sizeof font, &font);
        font.lfWeight = FW_BOLD;
        m_headerFont.Replace(::CreateFontIndirectW(&font));
        ::SendDlgItemMessageW(Hwnd(), IDC_CHOICE_HEADER, WM_SETFONT, reinterpret_cast<WPARAM>(m_headerFont.Font()),
                              FALSE);
    }
    if (m_previewFont.CreatePointFont(160, L"宋体"))
        ::SendDlgItemMessageW(Hwnd(), IDC_CHOICE_PREVIEW, WM_SETFONT, reinterpret_cast<WPARAM>(m_previewFont.Font()),
                              FALSE);
    // Kept as a member because OnColor returns it for every repaint and Windows does not free it.
    m_brush.Replace(::CreateSolidBrush(kYellow));
    return KDialog::OnInitDialog();
}

// Appends one row and its Candidate together. The handlers use the row number as the index into
// m_candidates, so rows must not be sorted, removed or inserted elsewhere.
void ChooseFatherDialog::AddCandidate(int id, const std::wstring& fatherOf, const std::wstring& columnText,
                                      bool needsRename) {
    HWND list = ::GetDlgItem(Hwnd(), IDC_CHOICE_LIST);
    const std::wstring chain = fatherOf;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(m_candidates.size());
    item.pszText = const_cast<wchar_t*>(chain.c_str());
    item.lParam = static_cast<LPARAM>(m_candidates.size());
    const int index = ListView_InsertItem(list, &item);
    // A row that could not be inserted gets no Candidate either, otherwise all later indices would
    // be off by one.
    if (index < 0) return;
    ListView_SetItemText(list, index, 1, const_cast<wchar_t*>(columnText.c_str()));
    m_candidates.push_back({id, needsRename});
}

// Finds fathers whose joined columns contain the person's name as a list entry or inside a note,
// and leaves out those who already have a child record for it. These candidates need no renaming.
void ChooseFatherDialog::ListNamingFathers(const std::wstring& from, const std::wstring& where) {
    const int code = m_person->sb_bei;
    const bool daughters = IsDaughterCode(code);
    const std::wstring columns = Prefixed(SplitColumns(FatherListColumns(code)));
    const std::wstring name = m_person->sb_min.GetString();
    const std::wstring bare = WithoutMarker(name);
    std::wstring pattern;
    // A name of one character goes in as it is; only longer names are given optional parts.
    if (NameCharacters(bare).size() == 1) {
        pattern = EscapedName(bare);
    } else {
        pattern = FirstCharOptional(name);
        if (!daughters && EndsInHonorific(name))
            pattern = FirstCharOptional(name.substr(0, name.size() - 1)) + OptionalChar(name.substr(name.size() - 1));
    }
    // The name must have a delimiter on both sides. For AB, "/AB（x）/" matches, but "/ABC/" does
    // not, because C is no delimiter. For daughters the characters that open a marriage note end
    // the name too.
    pattern = L"[/（]" + pattern + L"[（/）" + (daughters ? L"适盟嫁许" : L"") + L"]";
    // The rows are collected first, so that this query is gone before the loop below runs its own
    // queries for each of them.
    std::vector<ListedRow> rows;
    {
        BoundQuery q(*m_context.db, L"SELECT p.sb_id, p.sb_min, %s FROM %s WHERE regexp(?1, %s)%s ORDER BY p.sb_prnord",
                     columns.c_str(), from.c_str(), columns.c_str(), where.c_str());
        q.Bind(1, pattern);
        while (q.Next()) rows.push_back({q.Int(0), q.Text(2)});
    }
    // A child record named like the person, or like any ending of his name,
    // means the list entry is taken already.
    std::vector<std::wstring> endings;
    // For ABC the endings are ABC, BC and C. Each is looked up plain, with G and with Z, so a
    // child stored as CG already takes the entry.
    for (size_t i = 0; i < bare.size(); ++i) endings.push_back(bare.substr(i));
    for (const ListedRow& row : rows) {
        bool taken = false;
        for (const std::wstring& ending : endings) {
            BoundQuery child(*m_context.db, L"SELECT COUNT(*) FROM %s WHERE sb_fuid=?1 AND sb_min IN (?2,?3,?4)",
                             m_context.Table().c_str());
            child.Bind(1, row.id).Bind(2, ending).Bind(3, ending + L"G").Bind(4, ending + L"Z");
            if (QueryIntOr(child, 0) > 0) {
                taken = true;
                break;
            }
        }
        if (!taken) AddCandidate(row.id, BuildAncestorChain(m_context, row.id), row.text, false);
    }
}

// Finds fathers by their own name: the typed father name is compared with sb_min and four further
// name columns, and rows whose child columns are all empty are left out. The list entry of such a
// father differs from the typed name, hence needsRename.
void ChooseFatherDialog::ListNamesakes(const std::wstring& from, const std::wstring& where) {
    const int code = m_person->sb_bei;
    const bool daughters = IsDaughterCode(code);
    const std::wstring columns = Prefixed(SplitColumns(FatherListColumns(code)));
    const std::wstring father = WithoutMarker(m_person->sb_fu.GetString());
    std::vector<ListedRow> rows;
    {
        BoundQuery q(*m_context.db,
                     L"SELECT p.sb_id, %s FROM %s WHERE ?1 IN (p.sb_min, p.sb_min||'G', p.sb_min||'Z', p.sb_min1, "
                     L"p.sb_min2, p.sb_zihao1, p.sb_hao1) AND (%s)<>''%s ORDER BY p.sb_prnord",
                     columns.c_str(), from.c_str(), columns.c_str(), where.c_str());
        q.Bind(1, father);
        while (q.Next()) rows.push_back({q.Int(0), q.Text(1)});
    }
    for (const ListedRow& row : rows) {
        bool listed = false;
        // A father from the first search is not listed a second time.
        for (const Candidate& c : m_candidates) listed = listed || c.id == row.id;
        if (listed) continue;
        const std::vector<std::wstring> entries = RawEntries(row.text);
        // Goes through the entries from the last to the first. One entry without a child record is
        // enough to offer the father, and the break keeps him to a single row; a father whose
        // entries all have records is not offered.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (HasChildRecord(m_context, row.id, CutNote(*it, daughters))) continue;
            AddCandidate(row.id, BuildAncestorChain(m_context, row.id), row.text, true);
            break;
        }
    }
}

// A change of selection is reported for the row left as well as for the row entered. The preview
// reads the current selection afresh each time, so it ends up right whichever comes last.
void ChooseFatherDialog::OnSelectionChanged(NMHDR* header, LRESULT*) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if (change->uChanged & LVIF_STATE) ShowSelectedPreview();
}

void ChooseFatherDialog::OnDoubleClick(NMHDR*, LRESULT*) {
    const int item = ListView_GetNextItem(::GetDlgItem(Hwnd(), IDC_CHOICE_LIST), -1, LVNI_SELECTED);
    // A double click on the empty area below the rows arrives here too, with nothing selected.
    if (item < 0 || item >= static_cast<int>(m_candidates.size()) || !editPerson) return;
    if (editPerson(m_candidates[static_cast<size_t>(item)].id)) ShowSelectedPreview();
}

void ChooseFatherDialog::ShowSelectedPreview() {
    HWND list = ::GetDlgItem(Hwnd(), IDC_CHOICE_LIST);
    const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (item < 0 || item >= static_cast<int>(m_candidates.size())) {
        ::SetDlgItemTextW(Hwnd(), IDC_CHOICE_PREVIEW, L"");
        return;
    }
    ::SetDlgItemTextW(Hwnd(), IDC_CHOICE_PREVIEW,
                      NamedPersonPreview(m_context, m_candidates[static_cast<size_t>(item)].id).c_str());
}

// chosenFather is set only after the renaming, where one is needed, has succeeded. Cancelling the
// rename dialog returns to this list, where another father can be picked.
void ChooseFatherDialog::OnOK() {
    HWND list = ::GetDlgItem(Hwnd(), IDC_CHOICE_LIST);
    const int item = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    if (item < 0 || item >= static_cast<int>(m_candidates.size())) {
        AppMessageBoxId(IDS_CHOOSE_FATHER_SELECT, MB_OK | MB_ICONWARNING);
        return;
    }
    const Candidate& chosen = m_candidates[static_cast<size_t>(item)];
    if (chosen.needsRename) {
        ChildRenameDialog rename(m_context, chosen.id, m_person);
        if (rename.Run() != IDOK) return;
    }
    chosenFather = chosen.id;
    EndDialog(IDOK);
}

// The flag is cleared after the release, so one acquire is never matched by two releases.
void ChooseFatherDialog::OnDestroyDialog() {
    if (m_holdsRules) TextFormatRuleCache::Release();
    m_holdsRules = false;
    Default();
}

// The preview needs both the brush for the empty area and the same background colour behind the
// characters. Until OnInitDialog has made the brush, the control is painted in the default way.
HBRUSH ChooseFatherDialog::OnColor(HDC dc, HWND control, UINT) {
    if (control == ::GetDlgItem(Hwnd(), IDC_CHOICE_PREVIEW) && m_brush.Brush()) {
        ::SetBkColor(dc, kYellow);
        return m_brush.Brush();
    }
    if (control == ::GetDlgItem(Hwnd(), IDC_CHOICE_HEADER)) {
        // The default handling runs first, so that the red set afterwards is what remains in the
        // device context.
        const HBRUSH brush = reinterpret_cast<HBRUSH>(Default());
        ::SetTextColor(dc, RGB(255, 0, 0));
        return brush;
    }
    return reinterpret_cast<HBRUSH>(Default());
}

// ---- 124 --------------------------------------------------------------------------

K_BEGIN_MESSAGE_MAP(ChildRenameDialog, KDialog)
    K_ON_BN_CLICKED(IDC_RENAME_USE_TYPED, OnUseTyped)
    K_ON_BN_CLICKED(IDC_RENAME_USE_LISTED, OnUseListed)
    K_ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
K_END_MESSAGE_MAP()

ChildRenameDialog::ChildRenameDialog(const LinkingContext& context, int fatherId, PersonRecord* parsed)
    : m_context(context), m_fatherId(fatherId), m_person(parsed) {}

// Loads the father's columns one by one and offers their entries. m_columns and m_texts run in
// parallel, and each Entry keeps the index into both so that OnOK can write back the right column.
bool ChildRenameDialog::OnInitDialog() {
    const int code = m_person->sb_bei;
    const bool daughters = IsDaughterCode(code);
    m_columns = SplitColumns(FatherListColumns(code));
    std::wstring select;
    // The columns are joined by commas here, not by ||, because each text has to be rewritten on
    // its own.
    for (const std::wstring& column : m_columns) select += (select.empty() ? L"" : L",") + column;
    {
        BoundQuery q(*m_context.db, L"SELECT %s FROM %s WHERE sb_id=?1", select.c_str(), m_context.Table().c_str());
        q.Bind(1, m_fatherId);
        const bool found = q.Next();
        // A father row that is not found gives empty texts, which keeps m_texts as long as
        // m_columns.
        for (size_t i = 0; i < m_columns.size(); ++i) m_texts.push_back(found ? q.Text(static_cast<int>(i)) : L"");
    }
    // Heirs (four columns) and 嗣曾孙 keep their entries whole; the sons' and
    // daughters' entries are cut before their notes and offered only while no
    // record of that child exists.
    const bool heirs = m_columns.size() == 4 || code == 5000;
    HWND list = ::GetDlgItem(Hwnd(), IDC_CHOICE_LIST);
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, 18);
    for (size_t i = 0; i < m_texts.size(); ++i) {
        for (const std::wstring& raw : RawEntries(m_texts[i])) {
            const std::wstring entry = heirs ? raw : CutNote(raw, daughters);
            if (entry.empty() || (!heirs && HasChildRecord(m_context, m_fatherId, entry))) continue;
            const int index =
                static_cast<int>(::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str())));
            ::SendMessageW(list, LB_SETITEMDATA, index, static_cast<LPARAM>(m_entries.size()));
            // The item data holds the index into m_entries, so the link survives even if the list
            // box puts its items in another order.
            m_entries.push_back({entry, static_cast<int>(i)});
        }
    }
    ::CheckDlgButton(Hwnd(), IDC_RENAME_USE_TYPED, BST_CHECKED);
    return KDialog::OnInitDialog();
}

// Checking one box clears the other, but unchecking clears nothing, so both can be off; OnOK
// answers that with a message. CheckDlgButton sends no BN_CLICKED, so the two handlers do not call
// each other.
void ChildRenameDialog::OnUseTyped() {
    if (::IsDlgButtonChecked(Hwnd(), IDC_RENAME_USE_TYPED) == BST_CHECKED)
        ::CheckDlgButton(Hwnd(), IDC_RENAME_USE_LISTED, BST_UNCHECKED);
}

void ChildRenameDialog::OnUseListed() {
    if (::IsDlgButtonChecked(Hwnd(), IDC_RENAME_USE_LISTED) == BST_CHECKED)
        ::CheckDlgButton(Hwnd(), IDC_RENAME_USE_TYPED, BST_UNCHECKED);
}

LRESULT ChildRenameDialog::OnDrawItem(WPARAM, LPARAM lParam) {
    DrawPlainListItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), 5);
    return TRUE;
}

// Either the typed name goes into the father's list, which writes to the database, or the listed
// name goes into the parsed record, which changes memory only. Every failure leaves the dialog
// open.
void ChildRenameDialog::OnOK() {
    HWND list = ::GetDlgItem(Hwnd(), IDC_CHOICE_LIST);
    const int item = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (item < 0) {
        AppMessageBoxId(IDS_RENAME_SELECT, MB_OK | MB_ICONWARNING);
        return;
    }
    const auto index = static_cast<size_t>(::SendMessageW(list, LB_GETITEMDATA, item, 0));
    // LB_GETITEMDATA returns -1 on an error, which as size_t is larger than any index and is
    // caught here as well.
    if (index >= m_entries.size()) return;
    const Entry& entry = m_entries[index];
    const bool daughters = IsDaughterCode(m_person->sb_bei);
    if (::IsDlgButtonChecked(Hwnd(), IDC_RENAME_USE_TYPED) == BST_CHECKED) {
        if (AppMessageBoxId(IDS_RENAME_CONFIRM, MB_YESNO | MB_ICONWARNING) != IDYES) return;
        // Works on copies of the name and the column text. The record is changed only after the
        // update has succeeded, so a failed attempt can be repeated from the same state.
        KString name = m_person->sb_min;
        EncodeHonorificSuffix(name);
        const std::wstring bare = WithoutMarker(name.GetString());
        std::wstring text = m_texts[static_cast<size_t>(entry.column)];
        // The list gets the name without its marker, while sb_min below takes the encoded name
        // with it.
        bool ok = ReplaceListEntry(text, entry.name, bare, daughters);
        if (ok) {
            BoundQuery update(*m_context.db, L"UPDATE %s SET %s=?1 WHERE sb_id=?2", m_context.Table().c_str(),
                              m_columns[static_cast<size_t>(entry.column)].c_str());
            update.Bind(1, text).Bind(2, m_fatherId);
            ok = update.Run();
        }
        if (!ok) {
            AppMessageBoxId(IDS_RENAME_UPDATE_FAILED, MB_OK | MB_ICONWARNING);
            return;
        }
        m_person->sb_min = name;
        EndDialog(IDOK);
        return;
    }
    if (::IsDlgButtonChecked(Hwnd(), IDC_RENAME_USE_LISTED) == BST_CHECKED) {
        KString name = m_person->sb_min;
        EncodeHonorificSuffix(name);
        std::wstring renamed = entry.name;
        const std::wstring encoded = name.GetString();
        // The marker of the typed name is carried over to the listed one: typed ABG with CB chosen
        // gives CBG, and without a final G or Z the listed name is taken as it is.
        if (!encoded.empty() && (encoded.back() == L'G' || encoded.back() == L'Z')) renamed += encoded.back();
        m_person->sb_min = KString(renamed.c_str());
        EndDialog(IDOK);
        return;
    }
    AppMessageBox(L"请选择谱名修改方式！", MB_OK | MB_ICONWARNING);
}
