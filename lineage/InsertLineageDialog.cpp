/*
 * Turns a typed branch description into a root person and either founds a lineage for him or adds
 * him to an existing one. The text is first split into name, father words and remainder; name and
 * remainder go to the text engine as an ordinary entry, while the father words are stored
 * unresolved on the record. A genealogy may keep two parallel lineage tables, tblShiXi and
 * tblYuanXi, so the writing step works out an id for each and keeps their counts and volumes in
 * step. The owner window and the dialog's own list are updated only after the commit, so they show
 * nothing that was undone.
 */
#include "lineage/InsertLineageDialog.h"

#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "lineage/LineageLabels.h"
#include "lineage/LineageManagerDialog.h"
#include "lineage/LineageResources.h"
#include "lineage/VolumeDialog.h"
#include "lineage/VolumeNames.h"
#include "textengine/BoundQuery.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/RelationCodes.h"

#include <cwchar>

namespace {

constexpr int kMaxNameChars = 30;
constexpr int kMaxFatherEnd = 10;

// The relation word in text: its position and length, -1 when none.
int FindRelationWord(const std::wstring& text, int* length) {
    int index = -1;
    // The table index serves only to look up the matched word's length. On a miss the length is 0,
    // so callers must test the position before using the sum of the two.
    const int at = FindRelationKeyword(text.c_str(), &index);
    *length = at >= 0 ? static_cast<int>(std::wcslen(RelationKeywordAt(index).word)) : 0;
    return at;
}

}  // namespace

// Works in two stages: the first comma, full or half width, ends the name, then the father words
// end at a relation word or at a second comma. The parts are filled as they are found, so after a
// false return they may hold a name without a father and must not be used.
bool SplitDetachedText(const std::wstring& text, DetachedText* parts, const wchar_t** refusal) {
    if (text.empty()) {
        *refusal = L"请输入谱文！";
        return false;
    }
    const size_t comma = text.find_first_of(L"，,");
    // The comma's index is also the name's length in UTF-16 units, so an index of 0 means an empty
    // name.
    if (comma == std::wstring::npos || comma < 1 || comma > 3) {
        *refusal = L"您输入的名字(派名)不符合要求，系统要求名字是两个汉字！";
        return false;
    }
    parts->name = text.substr(0, comma);
    const std::wstring rest = text.substr(comma + 1);
    const size_t second = rest.find_first_of(L"，,");
    int length = 0;
    const int word = FindRelationWord(rest, &length);
    if (second != std::wstring::npos) {
        // With a second comma present, the relation word decides only if it stands before that
        // comma with at least two units ahead of it; otherwise everything up to the comma is the
        // father. For a rest of "李乙长子，生于" with 长子 matched, word is 2, length 2 and second 4: the
        // father is "李乙长子", and since after equals second the comma is skipped, leaving "生于".
        if (word > 1 && static_cast<size_t>(word) < second) {
            parts->father = rest.substr(0, static_cast<size_t>(word + length));
            // The text goes on after the word; a comma right after it only
            // separates.
            const size_t after = static_cast<size_t>(word + length);
            parts->rest = rest.substr(after == second ? after + 1 : after);
        } else {
            parts->father = rest.substr(0, second);
            parts->rest = rest.substr(second + 1);
        }
        return true;
    }
    // Without a second comma only the relation word can mark the end of the father words, and it
    // must end early enough that a word deep in the biography is not taken for it. In "李乙长子生于" the
    // word ends at 2 + 2 = 4, so "生于" becomes the rest.
    if (word > 0 && word + length <= kMaxFatherEnd) {
        parts->father = rest.substr(0, static_cast<size_t>(word + length));
        parts->rest = rest.substr(static_cast<size_t>(word + length));
        return true;
    }
    *refusal = L"输入的父辈信息或简要描述要求为 2～5 个汉字！";
    return false;
}

K_BEGIN_MESSAGE_MAP(InsertLineageDialog, KDialog)
    K_ON_BN_CLICKED(IDC_INSERT_INTO_EXISTING, OnChooseMode)
    K_ON_BN_CLICKED(IDC_INSERT_NEW, OnChooseMode)
    K_ON_BN_CLICKED(IDC_INSERT_ADD_VOLUME, OnAddVolume)
K_END_MESSAGE_MAP()

int InsertLineageDialog::Run() { return DoModal(IDD_INSERT_LINEAGE); }

bool InsertLineageDialog::OnInitDialog(LPARAM initParam) {
    HWND existing = ::GetDlgItem(Hwnd(), IDC_INSERT_EXISTING_LIST);
    // Offers only root lineages whose first person is recorded: sx_zhi stays 0 until a person id
    // is written there, and sx_yi of -1 is what NewLineageRow gives a root. The lineage id travels
    // as item data, which Insert reads back.
    BoundQuery rows(*m_context.db,
                    L"SELECT sx_id,sx_book,sx_shi,sx_name FROM %s WHERE sx_yi=-1 AND sx_zhi>0 AND sx_shi>0 "
                    L"ORDER BY sx_book,sx_id",
                    m_context.LineageTable());
    while (rows.Next()) {
        const std::wstring label =
            FormatLineageLabel(*m_context.db, m_context.Layout(), rows.Int(1), rows.Int(2), rows.Text(3));
        const auto at = ::SendMessageW(existing, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        ::SendMessageW(existing, CB_SETITEMDATA, static_cast<WPARAM>(at), rows.Int(0));
    }
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_INSERT_INTO_EXISTING),
                   ::SendMessageW(existing, CB_GETCOUNT, 0, 0) > 0 ? TRUE : FALSE);
    ::SetDlgItemInt(Hwnd(), IDC_INSERT_START, static_cast<UINT>(m_context.firstGeneration), FALSE);
    FillVolumeCombo(*m_context.db, m_context.Layout(), ::GetDlgItem(Hwnd(), IDC_INSERT_VOLUME), L"<未指定>", 0);
    ::CheckRadioButton(Hwnd(), IDC_INSERT_INTO_EXISTING, IDC_INSERT_NEW, IDC_INSERT_NEW);
    // Checking a radio button from code sends no click notification, so the enabling has to be
    // brought in line by hand.
    OnChooseMode();
    return KDialog::OnInitDialog(initParam);
}

// A branch joining an existing lineage takes its generation from there, so start, name, memo and
// volume are open only for a new one. The text and the other personal fields serve both modes and
// are left alone.
void InsertLineageDialog::OnChooseMode() {
    const bool existing = ::IsDlgButtonChecked(Hwnd(), IDC_INSERT_INTO_EXISTING) == BST_CHECKED;
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_INSERT_EXISTING_LIST), existing ? TRUE : FALSE);
    for (int id : {IDC_INSERT_START, IDC_INSERT_MEMO, IDC_INSERT_NAME, IDC_INSERT_VOLUME, IDC_INSERT_ADD_VOLUME,
                   IDC_INSERT_MEMO_LABEL, IDC_INSERT_NAME_LABEL, IDC_INSERT_START_LABEL, IDC_INSERT_VOLUME_LABEL})
        ::EnableWindow(::GetDlgItem(Hwnd(), id), existing ? FALSE : TRUE);
}

void InsertLineageDialog::OnAddVolume() {
    // Volumes are kept in separate lists by type: 1 goes with tblYuanXi and 2 with tblShiXi, the
    // same pairing that Insert uses when it mirrors a volume.
    VolumeDialog dialog(*m_context.db, m_context.UsesOldLineageColumn() ? 1 : 2);
    if (dialog.Run() != IDOK) return;
    HWND volumes = ::GetDlgItem(Hwnd(), IDC_INSERT_VOLUME);
    const auto at = ::SendMessageW(volumes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(dialog.name.GetString()));
    ::SendMessageW(volumes, CB_SETITEMDATA, static_cast<WPARAM>(at), dialog.volumeId);
    ::SendMessageW(volumes, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void InsertLineageDialog::OnOK() {
    KBalloonTip::Close();
    // Insert comes first in the condition, so a refusal or failure keeps the dialog open whatever
    // the keep-open box says.
    if (Insert() && ::IsDlgButtonChecked(Hwnd(), IDC_INSERT_KEEP_OPEN) != BST_CHECKED) EndDialog(IDOK);
}

// Volumes of the two lists are matched by name alone, the lowest bkord winning among duplicates.
// It must run inside Insert's transaction, so that a copied volume disappears again if a later
// step fails.
int InsertLineageDialog::MirroredVolume(int volume, int otherType) {
    KDatabase& db = *m_context.db;
    BoundQuery same(db,
                    L"SELECT o.bkid FROM [BOOKID] o JOIN [BOOKID] v ON o.name=v.name WHERE v.bkid=?1 AND o.type=?2 "
                    L"ORDER BY o.bkord LIMIT 1");
    same.Bind(1, volume).Bind(2, otherType);
    if (same.Next()) return same.Int(0);
    // No row can mean no match or a failed query; only a true no-match may go on to add a copy, or
    // an error would produce a duplicate volume.
    if (!same.Ok()) return -1;
    // The copy takes the next order number within its own type: with orders up to 3 it gets 4, and
    // in an empty list IFNULL makes it 1.
    BoundQuery copy(db,
                    L"INSERT INTO [BOOKID](name,tblname,pgstart,type,bkord,func) SELECT name,tblname,pgstart,?2,"
                    L"(SELECT IFNULL(MAX(bkord),0)+1 FROM [BOOKID] WHERE type=?2),func FROM [BOOKID] WHERE bkid=?1");
    copy.Bind(1, volume).Bind(2, otherType);
    return copy.Run() ? static_cast<int>(db.LastInsertRowId()) : -1;
}

// The row is written before its first person exists, so sx_zhi and sx_prnord are placeholders that
// Insert fills in afterwards. The count starts at 1 for that coming person, which is why the
// new-lineage path never increments it.
int InsertLineageDialog::NewLineageRow(const wchar_t* table, int start, const std::wstring& name, int volume,
                                       const std::wstring& memo) {
    BoundQuery insert(*m_context.db,
                      L"INSERT INTO %s(sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_memo,sx_peoples,sx_prnord) "
                      L"VALUES(?1,-1,0,?2,?3,?4,1,0)",
                      table);
    insert.Bind(1, start).Bind(2, name).Bind(3, volume).Bind(4, memo);
    return insert.Run() ? static_cast<int>(m_context.db->LastInsertRowId()) : -1;
}

// Returns true only after a successful commit. All checks except the volume's come before the
// transaction opens.
bool InsertLineageDialog::Insert() {
    HWND dialog = Hwnd();
    const bool intoExisting = ::IsDlgButtonChecked(dialog, IDC_INSERT_INTO_EXISTING) == BST_CHECKED;
    int lineage = 0, start = 0;
    std::wstring name, memo;
    if (intoExisting) {
        HWND existing = ::GetDlgItem(dialog, IDC_INSERT_EXISTING_LIST);
        const auto at = ::SendMessageW(existing, CB_GETCURSEL, 0, 0);
        if (at < 0) {
            KBalloonTip::Show(existing, L"请选择要插入到哪个世系中！", 0);
            return false;
        }
        lineage = static_cast<int>(::SendMessageW(existing, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
        // The new person becomes a further root of the chosen lineage, at the generation where
        // that lineage starts.
        start = m_context.db->QueryIntF(L"SELECT sx_shi FROM %s WHERE sx_id=%d", m_context.LineageTable(), lineage);
    } else {
        BOOL numeric = FALSE;
        start = static_cast<int>(::GetDlgItemInt(dialog, IDC_INSERT_START, &numeric, FALSE));
        if (!numeric || start <= 0 || start < m_context.firstGeneration) {
            KBalloonTip::Show(::GetDlgItem(dialog, IDC_INSERT_START), L"请输入有效的起始世数！", 0);
            return false;
        }
        name = GetDlgItemText(IDC_INSERT_NAME).GetString();
        if (static_cast<int>(KString(name.c_str()).GetCharCount()) > kMaxNameChars) {
            KBalloonTip::Show(::GetDlgItem(dialog, IDC_INSERT_NAME), L"支下世系名称不能超过 20 个字符！", 0);
            return false;
        }
        memo = GetDlgItemText(IDC_INSERT_MEMO).GetString();
    }
    DetachedText parts;
    const wchar_t* refusal = nullptr;
    HWND textEdit = ::GetDlgItem(dialog, IDC_INSERT_TEXT);
    if (!SplitDetachedText(GetDlgItemText(IDC_INSERT_TEXT).GetString(), &parts, &refusal)) {
        KBalloonTip::Show(textEdit, refusal, 0);
        return false;
    }
    GenealogyTextEngine engine;
    PersonRecord record;
    // The father words are cut out before parsing, so the engine sees a plain entry: "王甲，李乙长子，生于"
    // is parsed as "王甲，生于".
    KString parsed((parts.name + L"，" + parts.rest).c_str());
    if (!engine.ParseEntry(parsed, &record, true)) {
        engine.ShowParseError();
        ::SetFocus(textEdit);
        return false;
    }

    KDatabase& db = *m_context.db;
    const bool old = m_context.hasOldLineages, oldOn = m_context.UsesOldLineageColumn();
    KTransaction unit(db);
    if (!unit.IsOpen()) return false;
    bool ok = true;
    int volume = 0, shiXi = -1, yuanXi = -1;
    // The chosen id belongs to whichever table is in use, so the id for the other table differs by
    // case. With the old column in use only tblYuanXi is touched and shiXi stays -1; with both
    // sets but the new column in use both are counted; with no old set yuanXi stays -1.
    if (intoExisting) {
        if (oldOn) {
            shiXi = -1;
            yuanXi = lineage;
            ok = db.ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", lineage);
        } else if (old) {
            shiXi = lineage;
            // Nothing in the lineage rows links the two tables, so the partner id is taken from a
            // root person already in this lineage, and is -1 if there is none.
            yuanXi = db.QueryIntF(L"SELECT IFNULL((SELECT sb_yxid FROM %s WHERE sb_sxid=%d AND sb_fuid=-1 LIMIT 1),-1)",
                                  m_context.Table().c_str(), lineage);
            ok = db.ExecF(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", lineage) &&
                 db.ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", yuanXi);
        } else {
            shiXi = lineage;
            ok = db.ExecF(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", lineage);
        }
    } else {
        HWND volumes = ::GetDlgItem(dialog, IDC_INSERT_VOLUME);
        const auto at = ::SendMessageW(volumes, CB_GETCURSEL, 0, 0);
        volume = at < 0 ? 0 : static_cast<int>(::SendMessageW(volumes, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
        // The transaction is already open here, so it is rolled back before the balloon is shown.
        if (volume <= 0) {
            unit.Rollback();
            KBalloonTip::Show(volumes, L"请选择要插入的世系所属的分卷！", 0);
            return false;
        }
        // The chosen volume is of the open genealogy's list; the other set
        // takes the volume of the same name in its own list.
        const int shiXiVolume = oldOn ? MirroredVolume(volume, 2) : volume;
        const int yuanXiVolume = !old ? 0 : (oldOn ? volume : MirroredVolume(volume, 1));
        // For the old set a volume of 0 means that the set does not exist and is acceptable, while
        // -1 means that mirroring failed. If volume 7 is chosen with the old column in use,
        // tblYuanXi gets 7 and tblShiXi gets the type 2 volume of the same name.
        ok = shiXiVolume > 0 && yuanXiVolume >= 0;
        if (ok) shiXi = NewLineageRow(L"[tblShiXi]", start, name, shiXiVolume, memo);
        if (ok && old) yuanXi = NewLineageRow(L"[tblYuanXi]", start, name, yuanXiVolume, memo);
        ok = ok && shiXi > 0 && (!old || yuanXi > 0);
        // From here on lineage is the id in the table in use; the record, the owner and the list
        // all rely on that.
        lineage = oldOn ? yuanXi : shiXi;
    }
    record.sb_sxid = shiXi;
    record.sb_yxid = yuanXi;
    // A father id of -1 marks the record as a root, and the partner lookup for later insertions
    // searches for exactly this value.
    record.sb_fuid = -1;
    record.sb_bei = -1;
    record.sb_shi = static_cast<std::int16_t>(start);
    record.sb_shizu = lineage;
    // The father is kept as text only; no person is looked up for him here.
    record.sb_fu = parts.father.c_str();
    record.sb_zhixia = GetDlgItemText(IDC_INSERT_ZHIXIA);
    record.sb_fangxi = GetDlgItemText(IDC_INSERT_FANGXI);
    record.sb_cebiantitle = GetDlgItemText(IDC_INSERT_SIDE_TITLE);
    const int person = ok ? engine.InsertPersonRow(&db, &record, m_context.table.GetString()) : -1;
    if (person < 0) {
        unit.Rollback();
        // If ok still holds, the engine refused the person row and has its own message; otherwise
        // an earlier database step failed and the engine has nothing to report.
        if (ok)
            engine.ShowParseError();
        else
            AppMessageBox(L"插入世系失败，宗谱没有改变！", MB_OK | MB_ICONWARNING);
        return false;
    }
    // The person's id exists only now, so the new lineage rows are completed in a second step.
    // With a highest print order of 4 the row gets 5; when it is alone, its own placeholder 0
    // gives 1.
    if (!intoExisting) {
        // Each set numbers its own print order: the new row comes last.
        for (const auto& [table, id] :
             {std::pair<const wchar_t*, int>{L"[tblShiXi]", shiXi}, {L"[tblYuanXi]", yuanXi}}) {
            if (id <= 0 || !ok) continue;
            ok = db.ExecF(
                L"UPDATE %s SET sx_zhi=%d, sx_prnord=(SELECT IFNULL(MAX(sx_prnord),0)+1 FROM %s) WHERE sx_id=%d", table,
                person, table, id);
        }
    }
    if (!ok || !unit.Commit()) {
        AppMessageBox(L"插入世系失败，宗谱没有改变！", MB_OK | MB_ICONWARNING);
        return false;
    }
    // Told after the commit, so the manager's rows match what is stored.
    if (m_owner) {
        if (intoExisting)
            m_owner->IncrementLineageRowPeople(lineage);
        else
            m_owner->AddInsertedLineageRow({lineage, start, person, volume, name});
    }
    AppMessageBox(L"世系插入成功！", MB_OK | MB_ICONINFORMATION);
    // The start generation and volume are left as they are for the next branch.
    if (::IsDlgButtonChecked(dialog, IDC_INSERT_KEEP_OPEN) == BST_CHECKED) {
        for (int id : {IDC_INSERT_MEMO, IDC_INSERT_NAME, IDC_INSERT_TEXT, IDC_INSERT_FANGXI, IDC_INSERT_ZHIXIA,
                       IDC_INSERT_SIDE_TITLE})
            ::SetDlgItemTextW(dialog, id, L"");
        // The lineage just founded is added to the choices so that the next branch can join it at
        // once; the radio button may still be disabled from an initially empty list.
        if (!intoExisting) {
            HWND existing = ::GetDlgItem(dialog, IDC_INSERT_EXISTING_LIST);
            const std::wstring label = FormatLineageLabel(db, m_context.Layout(), volume, start, name);
            const auto at = ::SendMessageW(existing, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
            ::SendMessageW(existing, CB_SETITEMDATA, static_cast<WPARAM>(at), lineage);
            ::SendMessageW(existing, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
            ::EnableWindow(::GetDlgItem(dialog, IDC_INSERT_INTO_EXISTING), TRUE);
        }
    }
    return true;
}
