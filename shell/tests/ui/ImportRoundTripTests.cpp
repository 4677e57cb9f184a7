// A genealogy exported and imported into a new genealogy of the same project
// key through the import window, as a user does it: every person under the
// same father with the same text, the front matter with its pictures.
#include "shell/tests/ui/ImportWindowFixture.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "shell/data/LayoutSettingsStore.h"
#include "textengine/VolumeInvariants.h"

namespace {

// 24 different characters, used as the digits of a two-place number, give 24 * 24 = 576 different
// names. The 299 persons below the founder need unique ones, since fathers and sons are matched by
// name here.
const wchar_t kNameCharacters[] = L"德仁明亮东华光义礼智信忠孝廉勤俭恭宽敏惠温良让和";

// The n-th person's name; the founder is 0.
std::wstring PersonName(int n) {
    if (n == 0) return L"王始祖";
    const int count = static_cast<int>(std::wcslen(kNameCharacters));
    // The first character is the quotient and the second the remainder. For n = 25, 24 / 24 = 1
    // and 24 % 24 = 0 give 王仁德; n = 1 gives 王德德.
    return std::wstring(L"王") + kNameCharacters[(n - 1) / count] + kNameCharacters[(n - 1) % count];
}

// A binary family tree of n persons: person i's sons are 2i+1 and 2i+2.
std::wstring PersonText(int i, int n) {
    std::wstring text = PersonName(i) + L"，";
    // The father of i is (i - 1) / 2, and an odd i is the elder son. Persons 1 and 2 both get
    // father 0, as 长子 and 次子.
    if (i > 0) text += PersonName((i - 1) / 2) + ((i - 1) % 2 == 0 ? L"长子" : L"次子") + L"，";
    // Counts the sons whose numbers are below n. With n = 300, person 148 has two (297 and 298),
    // person 149 only one (299), and from 150 on there are none, so both forms of the sons' clause
    // and its absence occur.
    const int sons = (2 * i + 1 < n) + (2 * i + 2 < n);
    if (sons == 2) text += L"生子二/" + PersonName(2 * i + 1) + L"/" + PersonName(2 * i + 2) + L"/";
    if (sons == 1) text += L"生子一/" + PersonName(2 * i + 1) + L"/";
    return text;
}

// Name -> father's name, generation and stored text, of every person.
std::map<std::wstring, std::wstring> Family(KDatabase& db) {
    // Keyed by name, so two persons of one name would fall together; the tests compare the size
    // with the number of persons to notice that. Ids are left out because the import gives new
    // ones.
    std::map<std::wstring, std::wstring> family;
    KRecordset rows(&db);
    rows.Open(
        L"SELECT s.sb_min, IFNULL(f.sb_min,''), s.sb_shi, s.sb_text FROM [tblShiBiao] s "
        L"LEFT JOIN [tblShiBiao] f ON f.sb_id=s.sb_fuid");
    for (; !rows.IsEOF(); rows.MoveNext())
        family[rows.GetText(0)] = std::wstring(rows.GetText(1)) + L"|" + std::to_wstring(rows.GetInt(2, 0)) + L"|" +
                                  (rows.GetText(3) ? rows.GetText(3) : L"");
    return family;
}

// Built on MainFrameTest directly, because ImportWindowTest fills its genealogy with a family,
// while this test needs one that holds the founder alone.
class ImportRoundTripTest : public MainFrameTest {};

TEST_F(ImportRoundTripTest, ThreeHundredPersonsAndTheirFrontMatterComeBackTheSame) {
    constexpr int kPersons = 300;
    // The source genealogy, outside the folder the program opens.
    GenealogySession source;
    NewGenealogyRows rows;
    rows.surname = L"李";
    rows.name = L"李氏宗谱";
    rows.generationPoem = L"文章华国";
    const std::wstring sourcePath = m_root.File(L"source.ZPD");
    ASSERT_TRUE(CreateGenealogyDatabase(source.database, sourcePath.c_str(), nullptr, 0, rows));
    LoadLayoutSettings(source.database, source.layout);
    source.name = L"李氏宗谱";
    source.surname = L"李";
    source.generationPoem = L"文章华国";
    source.personTable = L"tblShiBiao";
    source.lineageTable = L"tblShiXi";
    source.lineageColumn = L"sb_sxid";
    ScriptedDialogs dialogs;
    {
        // The assigner is made from the context and the context points back to it, so both live in
        // this block and the assigner, declared later, is destroyed first.
        LinkingContext context = LinkingContext::Read(source.database, L"tblShiBiao", source.layout);
        context.dialogs = &dialogs;
        BlockLineageAssigner assigner(context);
        context.lineages = &assigner;
        ASSERT_EQ(InsertFounder(context, PersonText(0, kPersons).c_str(), 1), 1);
        // Ascending order puts each father in before his sons, since (i - 1) / 2 is less than i;
        // the text names the father, who has to be found already stored.
        for (int i = 1; i < kPersons; ++i)
            ASSERT_GT(InsertPersonText(context, PersonText(i, kPersons).c_str()), 0) << i;
    }
    ASSERT_TRUE(source.database.Exec(L"INSERT INTO [IMAGES](id,image) VALUES(1,x'89504E470D0A1A0A00FF')"));
    ASSERT_TRUE(source.database.Exec(L"INSERT INTO [tblPXCatalog](id,_name) VALUES(1,'谱序')"));
    // The preface refers to the catalogue row and to the picture by id, so it comes across whole
    // only if the import carries those links along.
    ASSERT_TRUE(source.database.Exec(
        L"INSERT INTO [tblPuXu](rec_title,rec_body,catalog,rec_imgidx) VALUES('序一','序文',1,1)"));
    const std::wstring document = m_root.File(L"李氏.ZP");
    ZpExportChoice choice;
    choice.path = document;
    choice.volumes = {2};
    choice.fatherLinks = true;
    choice.prefaces = true;
    ASSERT_EQ(ExportToZpDocument(source, choice), ZpExportOutcome::Exported);
    // Taken before the source is reset, as this map is what the imported genealogy is measured
    // against at the end.
    const std::map<std::wstring, std::wstring> exported = Family(source.database);
    ASSERT_EQ(exported.size(), static_cast<size_t>(kPersons));
    source.Reset();

    // The new genealogy of the same project key, with its founder, as the program opens it.
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    {
        LinkingContext context = SessionLinkingContext(m_session);
        context.dialogs = &dialogs;
        BlockLineageAssigner assigner(context);
        context.lineages = &assigner;
        ASSERT_EQ(InsertFounder(context, L"王始祖，", 1), 1);
    }
    // The form is given a pointer to a local object, so it is set back to null at the end of the
    // test.
    ImportForm::SetLinkingDialogs(&dialogs);
    std::vector<std::wstring> messages;
    KScopedMessageBoxResponder answers([&](const KMessageBoxRequest& r) {
        messages.push_back(r.text);
        return IDYES;
    });
    KFileDialogCalls calls;
    calls.getOpenFileName = ImportChooseFile;
    SetFileDialogCalls(&calls);
    g_chosenFile = document;
    Command(ID_FILE_IMPORT);
    auto* window = dynamic_cast<ImportWindow*>(m_frame->Singleton(SingletonKind::Import));
    ASSERT_NE(window, nullptr);
    ImportForm* form = window->Form();
    SendMessageW(GetDlgItem(form->Hwnd(), IDC_IMPORT_CHOOSE_FILE), BM_CLICK, 0, 0);
    Pump(30);
    // One question only: the export chose prefaces but not origin charts, so the document has
    // nothing else to ask about.
    EXPECT_EQ(messages, (std::vector<std::wstring>{L"要导入的宗谱文件中含有“谱序”，要导入吗？"}));
    messages.clear();
    ASSERT_TRUE(form->HasDocument());
    // The founder's record, ticked as a user does, brings everyone below him.
    HWND tree = GetDlgItem(form->Hwnd(), IDC_IMPORT_SOURCE_TREE);
    // TRUE asks for the rectangle of the text alone; the check image lies to its left, and 12
    // pixels back from the text falls on it.
    RECT text{};
    TreeView_GetItemRect(tree, TreeView_GetRoot(tree), &text, TRUE);
    POINT at{text.left - 12, text.top + 7};
    POINT screen = at;
    ClientToScreen(tree, &screen);
    // A tree's click notification carries no position, so the real cursor is put where the mouse
    // messages say the click was.
    SetCursorPos(screen.x, screen.y);
    // Posted, not sent: on a button press the tree control runs a loop of its own until the
    // release, which must already be waiting in the queue.
    PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    Pump(80);
    SendMessageW(GetDlgItem(form->Hwnd(), IDC_IMPORT_START), BM_CLICK, 0, 0);
    Pump(50);
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    // The founder was the new genealogy's own; everyone below him came from the file.
    std::map<std::wstring, std::wstring> imported = Family(m_session.database);
    EXPECT_EQ(imported.size(), exported.size());
    imported.erase(L"王始Z");
    std::map<std::wstring, std::wstring> expected = exported;
    expected.erase(L"王始Z");
    EXPECT_EQ(expected.size(), static_cast<size_t>(kPersons - 1));
    EXPECT_EQ(imported, expected);
    const std::vector<std::wstring> faults = CheckVolumeInvariants(SessionLinkingContext(m_session));
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(JoinInvariantFaults(faults));
    // The records and the preface have both been taken, so the document is empty and goes.
    EXPECT_EQ(GetFileAttributesW(document.c_str()), INVALID_FILE_ATTRIBUTES);
    KString preface;
    // The join goes through rec_imgidx, so a preface pointing at the wrong picture fails even if
    // both rows arrived. hex() lets the bytes be compared as text, the 00 among them included.
    m_session.database.QueryString(preface,
                                   L"SELECT p.rec_title||p.rec_body||hex(i.image) FROM [tblPuXu] p JOIN [IMAGES] i "
                                   L"ON i.id=p.rec_imgidx");
    EXPECT_EQ(std::wstring(preface), L"序一序文89504E470D0A1A0A00FF");
    RedrawWindow(m_frame->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(100);
    EXPECT_FALSE(testsupport::SaveWindowScreenshot(m_frame->Hwnd(), L"import_window_round_trip").empty());
    ImportForm::SetLinkingDialogs(nullptr);
    SetFileDialogCalls(nullptr);
    g_chosenFile.clear();
}

}  // namespace
