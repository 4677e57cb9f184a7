// The print commands of the file menu: the book's page set-up (40002) and
// the preview of a volume (40003).
#include "shell/MainFrame.h"

#include "book/BookDocument.h"
#include "book/BookPrintJob.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "layouts/BodyStyles.h"
#include "lineage/PrintVolumeDialog.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/NewGenealogyRules.h"
#include "shell/PreviewCommand.h"
#include "shell/ShellResources.h"
#include "shell/data/GenealogySession.h"
#include "shell/data/PageLinks.h"
#include "textengine/LinkingContext.h"
#include "textengine/TextFormatRules.h"

namespace {

// The book styles can match 世表详 entries to their detailed entries before
// printing; entries left unmatched are offered to the user first. False
// when the command stops here.
bool SettleUnmatchedSummaryEntries(KDatabase& db, const std::wstring& table, const LayoutSettings& layout) {
    if (!IsBookStyle(layout.Get(layout::kStyleCode)) || !layout.Get(layout::kBookMergeSummaryText)) return true;
    if (db.QueryIntF(L"SELECT COUNT(sb_id) FROM %s WHERE sb_bx=1", table.c_str()) <= 0) return true;
    const int answer = AppMessageBoxId(IDS_PREVIEW_UNMATCHED_SUMMARY, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Yes opens the manager of the summary entries, which this program does
    // not have yet: the command then ends as after that dialog's Cancel.
    return answer == IDNO;
}

// What the book reads of the open genealogy: its database, layout record and
// current person table (the main one when none is set), and the names the
// session read from its config row.
BookSource OpenGenealogyBookSource(GenealogySession& session) {
    const KString& table = session.personTable.IsEmpty() ? KString(L"tblShiBiao") : session.personTable;
    BookSource s = BookSource::Read(session.database, table.GetString(), session.layout);
    s.genealogyName.assign(session.name.GetString(), static_cast<size_t>(session.name.GetLength()));
    s.surname.assign(session.surname.GetString(), static_cast<size_t>(session.surname.GetLength()));
    return s;
}

// A style whose lineage-body pages have no layout yet would preview as a
// book of no pages, which a user cannot tell from missing data: the command
// says so, naming the style, and opens no preview. False then.
bool StyleCanBePreviewed(int styleCode, const LayoutSettings& layout) {
    if (HasBodyLayout(PageStyleOf(styleCode), layout)) return true;
    const wchar_t* name = L"";
    for (int i = 0; i < kWizardStyleCount; ++i)
        if (GetWizardStyle(i).code == styleCode) name = GetWizardStyle(i).name;
    KString message;
    message.FormatId(MAKEINTRESOURCEW(IDS_PREVIEW_STYLE_WITHOUT_LAYOUT), name);
    AppMessageBox(message.GetString(), MB_OK | MB_ICONINFORMATION);
    return false;
}

}  // namespace

void MainFrame::OnPrintPreview() {
    GenealogySession& session = m_session;
    KDatabase& db = session.database;
    LayoutSettings& layout = session.layout;
    TextFormatRuleHold rules(db);  // released on every way out
    const LinkingContext context = LinkingContext::Read(db, session.personTable, layout);
    const std::wstring table = context.Table();
    if (!SettleUnmatchedSummaryEntries(db, table, layout)) return;

    if (!layout.Get(layout::kOldGenealogyMode) &&
        db.QueryIntF(L"SELECT COUNT(sb_id) FROM %s WHERE sb_sxid=0 LIMIT 0,1", table.c_str()) > 0)
        AssignMissingLineages(context);

    PrintVolumeContext choice;
    choice.db = &db;
    choice.familyTreeMode = session.FamilyTreeMode();
    choice.currentVolumeId = session.currentVolumeId;
    choice.lineageTable = context.UsesOldLineageColumn() ? L"tblYuanXi" : L"tblShiXi";
    choice.layout = &layout;
    choice.personTable = session.personTable;
    choice.redNames = session.previewRedNames;
    // 分析全文页码: each volume paginated in the book's analysis mode.
    choice.analyseVolume = [&session](int volumeId, KBusyWnd& busy) {
        std::unique_ptr<BookDocument> analysis =
            MakeBookDocument(OpenGenealogyBookSource(session), volumeId, false, false);
        return analysis->Run(false, BookRunMode::kPageAnalysis, &busy);
    };
    PrintVolumeDialog dialog(choice);
    dialog.openReferences = OpenPageReferences(db, table, layout);
    if (dialog.Run() != IDOK) {
        if (dialog.showUnanalysed) FindRecords(L" sb_turnnextbkpg=0", true);
        return;
    }

    session.previewRedNames = dialog.redNames;
    if (!StyleCanBePreviewed(layout.Get(layout::kStyleCode), layout)) return;
    std::unique_ptr<BookDocument> book = MakeBookDocument(OpenGenealogyBookSource(session), dialog.volumeId,
                                                          dialog.redNames, dialog.openReferences == 0);
    book->Run(false, BookRunMode::kPreview, nullptr);
}

void MainFrame::OnPageSetup() {
    // The book's settings, kept in the genealogy: a changed page moves every
    // printed page, so the stored page links no longer hold.
    BookPrintJob book(m_session.database);
    if (book.PageSetup()) (void)MarkPageLinksStale(m_session);
}
