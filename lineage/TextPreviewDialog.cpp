/*
 * Shows one person's composed text and ancestor line in a modeless window that is created on
 * demand and may be closed and reopened while the object lives on. ShowPerson reads the row, makes
 * the window if there is none, and fills both fields. The GDI objects and the hold on the format
 * rule cache belong to the window, not the object: OnInitDialog takes them and OnDestroyWindow
 * gives them back.
 */
#include "lineage/TextPreviewDialog.h"

#include "entry/GenealogyHelpers.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KSystem.h"
#include "lineage/LineageResources.h"
#include "lineage/PersonEditDialog.h"
#include "lineage/RecordEditing.h"
#include "textengine/PersonRecord.h"
#include "textengine/PersonRows.h"
#include "textengine/TextFormatRules.h"

const wchar_t kPreviewMissingMessage[] = L"您要预览的谱文不存在！";

namespace {
// COLORREF keeps blue in the high byte, so this is red 255, green 255, blue 225, a pale yellow.
constexpr COLORREF kTextBackground = 0xE1FFFF;
}

K_BEGIN_MESSAGE_MAP(TextPreviewDialog, KDialog)
    K_ON_WM_DESTROY(OnDestroyWindow)
    K_ON_WM_CTLCOLOR(OnControlColour)
    K_ON_BN_CLICKED(IDC_TEXT_PREVIEW_EDIT, OnEditCommand)
K_END_MESSAGE_MAP()

TextPreviewDialog::TextPreviewDialog(const LinkingContext& context) : m_context(context) {}

TextPreviewDialog::~TextPreviewDialog() {
    // Destroying the window in the destructor body lets OnDestroyWindow run while the brush, font
    // and flag it uses still exist.
    if (Hwnd() && ::IsWindow(Hwnd())) ::DestroyWindow(Hwnd());
}

bool TextPreviewDialog::OnInitDialog(LPARAM initParam) {
    m_brush.Replace(::CreateSolidBrush(kTextBackground));
    m_font.CreatePointFont(160, L"宋体");
    ::SendDlgItemMessageW(Hwnd(), IDC_TEXT_PREVIEW_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Font()), FALSE);
    if (m_ancestors.SubclassWindow(::GetDlgItem(Hwnd(), IDC_TEXT_PREVIEW_ANCESTORS), KWindowBase::kPlainObject)) {
        m_ancestors.SetTextColor(255);
        m_ancestors.SetFont(L"黑体", 120, true, false, false);
    }
    TextFormatRuleCache::Acquire(*m_context.db);
    // Pairs one Release with this Acquire; a window destroyed before this point must not release a
    // hold it did not take.
    m_holdsRules = true;
    return KDialog::OnInitDialog(initParam);
}

void TextPreviewDialog::OnDestroyWindow() {
    m_brush.DeleteObject();
    m_font.DeleteObject();
    if (m_holdsRules) TextFormatRuleCache::Release();
    m_holdsRules = false;
}

// The window is modeless, so it has to be destroyed; EndDialog is meant for modal dialogs.
void TextPreviewDialog::OnCancel() { ::DestroyWindow(Hwnd()); }

HBRUSH TextPreviewDialog::OnControlColour(HDC dc, HWND control, UINT) {
    if (::GetDlgCtrlID(control) != IDC_TEXT_PREVIEW_TEXT) return nullptr;
    ::SetBkColor(dc, kTextBackground);
    // The system paints with this brush but does not take it over, hence a member that lives as
    // long as the window.
    return m_brush.Brush();
}

void TextPreviewDialog::ShowText(const PersonRecord& record) {
    ::SetDlgItemTextW(
        Hwnd(), IDC_TEXT_PREVIEW_TEXT,
        (DisplayNameOf(record.sb_min.GetString()) + L"\r\n" + ComposeRecordPreview(m_context, record)).c_str());
}

void TextPreviewDialog::ShowPerson(HWND owner, const wchar_t* caption, int personId) {
    KRecordset row(m_context.db);
    // The row is looked up before the window is touched, so a missing person leaves the earlier
    // text, caption and m_personId as they were.
    if (!row.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", m_context.Table().c_str(), personId) || row.IsEOF()) {
        AppMessageBox(kPreviewMissingMessage, MB_OK | MB_ICONWARNING);
        return;
    }
    if (!Hwnd() || !::IsWindow(Hwnd())) {
        if (!Create(IDD_TEXT_PREVIEW, owner)) return;
    }
    ::SetWindowTextW(Hwnd(), caption ? caption : L"");
    PersonRecord record;
    ReadPersonRecord(row, &record, false, PersonReadContextFor(m_context));
    row.Close();
    ShowText(record);
    KString chain;
    BuildAncestorChain(*m_context.db, m_context.table, chain, record.sb_fuid);
    KString name;
    DisplayName(name, record.sb_min);
    KString line = chain + L"【" + name + L"】";
    // Strips blanks from the whole line, the names included.
    line.Remove(L' ');
    ::SetDlgItemTextW(Hwnd(), IDC_TEXT_PREVIEW_ANCESTORS, line);
    m_personId = personId;
    ::ShowWindow(Hwnd(), SW_SHOWNORMAL);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_TEXT_PREVIEW_EDIT), TRUE);
}

// m_personId keeps its last value; the disabled button is what stops the editor from opening on
// that person.
void TextPreviewDialog::Clear() {
    if (!Hwnd() || !::IsWindow(Hwnd())) return;
    ::SetDlgItemTextW(Hwnd(), IDC_TEXT_PREVIEW_TEXT, L"");
    ::SetDlgItemTextW(Hwnd(), IDC_TEXT_PREVIEW_ANCESTORS, L"");
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_TEXT_PREVIEW_EDIT), FALSE);
}

void TextPreviewDialog::OnEditCommand() {
    PersonEditDialog editor(m_context);
    if (editor.Run(m_personId) == IDOK) ShowText(editor.Record());
}
