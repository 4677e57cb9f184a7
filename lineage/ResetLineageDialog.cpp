/*
 * Lets the user choose how lineages are split into blocks of generations and how their titles are
 * formed. OnInitDialog loads the stored rules into members that the grid is bound to, OnOK turns
 * the choices back into a digit string and ends the dialog, and WriteNamingRules stores the result
 * when the caller asks for it. A digit counts generations back from the first one of its block,
 * whereas a choice index counts forward through the entries, so loading and saving both convert
 * between the two.
 */
#include "lineage/ResetLineageDialog.h"

#include "framework/KDatabase.h"
#include "lineage/LineageResources.h"
#include "lineage/VolumeNames.h"
#include "lineage/detail/NamePartItems.h"
#include "textengine/BoundQuery.h"
#include "textengine/LinkingContext.h"

namespace {

constexpr int kHelpHeight = 80;
constexpr int kNameColumn = 128;

// One title row of the grid. The order of kTemplates, of m_templates, of the SELECT in
// OnInitDialog and of the UPDATE in WriteNamingRules must agree, since values are matched by
// index.
struct TemplateItem {
    const wchar_t* name;
    const wchar_t* column;
    const wchar_t* help;
};
// In the grid's order; the statement writes them by column.
constexpr TemplateItem kTemplates[6] = {
    {L"世系名称", L"SXN",
     L"　　自动生成的世系名称，默认为“xx后裔yy支下世系”。为空时不打印世系名称，世数框作为世系的开始。"},
    {L"世系图名称", L"SXT",
     L"　　自动生成的世系图名称，默认为“xx后裔yy支下世系*世系图”。“*”号在方框式和线条式世系图中表示换行。"},
    {L"世系目录标题", L"MUL1", L"　　自动生成的世系目录标题，默认为“yy支下世系”。"},
    {L"世系图目录标题", L"MUL2", L"　　自动生成的世系图目录标题，默认为“yy支下世系图”。"},
    {L"页边标题", L"PGL", L"　　自动生成的页边标题，默认为“xx后裔yy支下世系”。"},
    {L"顶栏标题", L"TPB",
     L"　　自动生成的顶栏标题，默认为“yy世系”。可用分号隔开三个标题：奇数页标题；偶数页标题；第一页标题。"},
};

}  // namespace

K_BEGIN_MESSAGE_MAP(ResetLineageDialog, KDialog)
    K_ON_CONTROL(CBN_SELENDOK, IDC_RESET_SCOPE, OnScopeChanged)
    K_ON_CONTROL(CBN_SELCHANGE, IDC_RESET_SCOPE, OnScopeChanged)
    K_ON_WM_DESTROY(OnDestroyDialog)
K_END_MESSAGE_MAP()

ResetLineageDialog::ResetLineageDialog(const LinkingContext& context, int blockSize)
    : m_context(context), m_blockSize(blockSize < 1 ? 1 : blockSize) {}

int ResetLineageDialog::Run() { return DoModal(IDD_RESET_LINEAGE); }

// The entry of a generation, with its character of the generation poem
// when the poem has one (a surrogate pair stays whole).
std::wstring ResetLineageDialog::EntryText(int generation) const {
    const std::wstring& poem = m_context.generationPoem;
    // The poem starts at firstGeneration: if that is 1, generation 3 takes the character at index
    // 2. An earlier generation gives a negative index and gets no character.
    const int wanted = generation - m_context.firstGeneration;
    std::wstring character;
    int index = 0;
    for (size_t i = 0; i < poem.size() && wanted >= 0; ++i, ++index) {
        // A high surrogate and the unit after it count as one character, so index advances once
        // while i advances twice.
        const bool pair = i + 1 < poem.size() && poem[i] >= 0xD800 && poem[i] <= 0xDBFF;
        if (index == wanted) {
            character = poem.substr(i, pair ? 2 : 1);
            break;
        }
        if (pair) ++i;
    }
    KString text;
    // An ideographic space in the poem is treated like a missing character, which avoids
    // empty-looking brackets.
    if (character.empty() || character == L"\u3000")
        text.Format(L" 根据“第 %u 世”拆分", static_cast<unsigned>(generation));
    else
        text.Format(L" 根据“第 %u 世(%s)”拆分", static_cast<unsigned>(generation), character.c_str());
    return text.GetString();
}

std::vector<std::wstring> ResetLineageDialog::BlockEntries(int block) const {
    std::vector<std::wstring> entries;
    // The entries run from the second generation of the previous block to the first of this one.
    // With n = 5 and firstGeneration 1, block 1 covers 6-10 and offers 2 to 6. Block 0 has no
    // predecessor and offers none.
    const int n = m_blockSize, top = m_context.firstGeneration + block * n;
    if (block >= 1)
        for (int g = top - n + 1; g <= top; ++g) entries.push_back(EntryText(g));
    return entries;
}

// The labels are filled by OnInitDialog, so block must be below the number of blocks built there.
std::wstring ResetLineageDialog::BlockLabel(int block) const { return m_labels[static_cast<size_t>(block)]; }

bool ResetLineageDialog::OnInitDialog(LPARAM initParam) {
    KDatabase& db = *m_context.db;
    KString digits;
    {
        BoundQuery q(db, L"SELECT [世系名设置],SXN,SXT,MUL1,MUL2,PGL,TPB,[始祖世系名称] FROM [config]");
        if (q.Next()) {
            digits = q.Text(0).c_str();
            for (int i = 0; i < 6; ++i) m_templates[i] = q.Text(i + 1).c_str();
            m_founderName = q.Text(7).c_str();
        }
    }
    // With no stored text, every block after the first falls back to the default digit 1 below.
    if (digits.IsEmpty()) digits = L"0";

    lineage::detail::BeginNameGrid(m_list, Hwnd(), IDC_RESET_PROPS, L"定义名称标题的产生方法",
                                   L"定义自动生成世系信息时，各标题名称的产生方法。系统提供两个内部变量参数xx（代表父世"
                                   L"系中所有族丁的共同祖先的谱名）"
                                   L"和yy（代表当前世系中所有族丁的共同祖先的谱名）。xx和yy都必须是小写字母。",
                                   kHelpHeight, kNameColumn);
    for (int i = 0; i < 6; ++i) m_list.AddStringItem(kTemplates[i].name, kTemplates[i].help, &m_templates[i], 1, 1);

    // The generations shown: the deepest stored one or the poem's length.
    const int n = m_blockSize;
    int c = db.QueryInt(L"SELECT IFNULL(MAX(sb_shi),0) FROM [tblShiBiao]");
    if (static_cast<int>(m_context.generationPoem.size()) > c) c = static_cast<int>(m_context.generationPoem.size());
    // Rounded up so that a part block counts: with n = 5, 23 generations give 5 blocks and 20 give
    // 4. The constructor keeps n at 1 or more, so the division is always defined.
    int blocks = (c + n - 1) / n;
    if (blocks < 1) blocks = 1;
    if (blocks > kMaxBlocks) blocks = kMaxBlocks;
    // Sized in full before the loop, because the grid is handed the addresses of single elements
    // and later growth could move them.
    m_choices.assign(static_cast<size_t>(blocks), 0);
    m_labels.clear();
    m_list.AddGroup(L"定义世系的拆分方法", L"", 1, 1);
    for (int k = 0; k < blocks; ++k) {
        const int first = m_context.firstGeneration + k * n;
        KString label;
        label.Format(L"%u-%u 世", static_cast<unsigned>(first), static_cast<unsigned>(first + n - 1));
        m_labels.push_back(label.GetString());
        // The first block has nothing to be split from, so its row edits the founder lineage's
        // name and its choice stays unused.
        if (k == 0) {
            m_list.AddStringItem(label.GetString(), L"始祖世系。", &m_founderName, 1, 0);
            continue;
        }
        // The stored digit, 1 where the text is short or holds no digit the
        // block can take.
        int d = 1;
        if (k < digits.GetLength()) {
            const wchar_t ch = digits.GetAt(k);
            if (ch >= L'0' && ch <= L'9') d = ch - L'0';
        }
        // A digit beyond the block's range falls back to 1, or to 0 when a block is a single
        // generation and offers just one entry.
        if (d > n - 1) d = n > 1 ? 1 : 0;
        // Turns the digit into a choice index. With n = 5, digit 1 gives index 3, which among the
        // entries 2 to 6 is generation 5, the last of the previous block.
        m_choices[static_cast<size_t>(k)] = n - 1 - d;
        PropChoiceList* choices = KPropList::CreateChoiceList();
        const std::vector<std::wstring> entries = BlockEntries(k);
        for (size_t j = 0; j < entries.size(); ++j)
            KPropList::AddChoice(choices, entries[j].c_str(), static_cast<int>(j));
        const std::wstring help = L"指定“" + m_labels.back() +
                                  L"”世数段的拆分是根据哪一个世数的人来拆分（将该世数中每个人“" + m_labels.back() +
                                  L"”的后代放在各自的世系里面）。提示：选的世数越小，世系中的人数就越多。";
        m_list.AddIntChoiceItem(label.GetString(), help.c_str(), choices, &m_choices[static_cast<size_t>(k)], 1);
    }
    m_list.SetRedraw(1);

    HWND scope = ::GetDlgItem(Hwnd(), IDC_RESET_SCOPE);
    // The item data carries the volume number, or -1 for the whole genealogy, so handlers need not
    // rely on list positions.
    auto add = [scope](const std::wstring& text, int data) {
        const auto at = ::SendMessageW(scope, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ::SendMessageW(scope, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
    };
    add(L" 全部", -1);
    const int lowest = db.QueryInt(L"SELECT IFNULL(MIN(sx_book),0) FROM [tblShiXi] WHERE sx_zhi>0");
    const int highest = db.QueryInt(L"SELECT IFNULL(MAX(sx_book),0) FROM [tblShiXi] WHERE sx_zhi>0");
    // Single volumes are offered only when lineages lie in more than one. The loop then lists each
    // number from lowest to highest, including one that holds no lineage.
    if (db.QueryInt(L"SELECT COUNT(DISTINCT sx_book) FROM [tblShiXi] WHERE sx_zhi>0") > 1)
        for (int v = lowest; v <= highest; ++v) add(L" 仅" + GetVolumeName(db, v), v);
    ::SendMessageW(scope, CB_SETCURSEL, 0, 0);
    return KDialog::OnInitDialog(initParam);
}

void ResetLineageDialog::OnScopeChanged() {
    HWND scope = ::GetDlgItem(Hwnd(), IDC_RESET_SCOPE);
    const auto at = ::SendMessageW(scope, CB_GETCURSEL, 0, 0);
    // No selection counts as the whole genealogy, as it does in OnOK. The grid is disabled for a
    // single volume because its rules are then not stored.
    const bool whole =
        at < 0 || static_cast<int>(::SendMessageW(scope, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)) == -1;
    ::EnableWindow(m_list.Hwnd(), whole ? TRUE : FALSE);
}

void ResetLineageDialog::OnOK() {
    // Editing is ended before m_choices is read below.
    m_list.EndEdit();
    HWND scope = ::GetDlgItem(Hwnd(), IDC_RESET_SCOPE);
    const auto at = ::SendMessageW(scope, CB_GETCURSEL, 0, 0);
    m_scope = at < 0 ? -1 : static_cast<int>(::SendMessageW(scope, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    m_digits.clear();
    if (m_scope == -1) {
        // The first digit is a fixed 0 for the founder block, which keeps position k in the text
        // equal to block k when it is loaded again.
        m_digits = L"0";
        for (size_t k = 1; k < m_choices.size(); ++k)
            m_digits += static_cast<wchar_t>(L'0' + (m_blockSize - 1 - m_choices[k]));
        if (m_digits.size() > static_cast<size_t>(kMaxBlocks)) m_digits.resize(kMaxBlocks);
    }
    EndDialog(IDOK);
}

bool ResetLineageDialog::WriteNamingRules() const {
    // Relies on OnOK having set m_scope and m_digits. For a single volume nothing is written, and
    // that counts as success.
    if (m_scope != -1) return true;
    BoundQuery write(*m_context.db, L"UPDATE [config] SET [世系名设置]=?1,SXN=?2,SXT=?3,MUL1=?4,MUL2=?5,PGL=?6,TPB=?7");
    write.Bind(1, m_digits);
    // Parameter 1 is the digit string, so the six titles take 2 to 7.
    for (int i = 0; i < 6; ++i) write.Bind(i + 2, m_templates[i].GetString());
    return write.Run();
}

void ResetLineageDialog::OnDestroyDialog() {
    // The grid is detached before the default handling of the destroy message runs.
    m_list.Detach();
    Default();
}
