// Run in analysis mode on genealogies built by the linking code: the
// temporary print tables, the lineage and catalogue rows, the message of a
// volume without lineages, the text-format rule runs and the section order.
#include "book/tests/BookFixture.h"

#include "framework/KRecordset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class BookRun : public BookGenealogy {
protected:
    void SetUp() override {
        BookGenealogy::SetUp();
        ASSERT_GT(Insert(L"王德，王始祖长子，娶陈氏，葬公山"), 0);
        ASSERT_GT(Insert(L"王仁，王始祖次子，迁居湖南"), 0);
    }
    std::vector<std::wstring> TempObjects(const wchar_t* type) {
        std::vector<std::wstring> names;
        KRecordset rows(&m_db);
        if (rows.OpenF(L"SELECT name FROM sqlite_temp_master WHERE type='%s' ORDER BY name", type))
            for (; !rows.IsEOF(); rows.MoveNext()) names.push_back(rows.GetText(0));
        return names;
    }
};

TEST_F(BookRun, AnalysisModeMakesAndDropsThePrintTables) {
    // A photo catalogue listed among the volume's lineages.
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [tblShiXi](sx_yi, sx_zhi, sx_book, sx_prnord, sx_fangpu) VALUES(-2, -7, 2, 9, 0)"));
    auto doc = Document();
    std::vector<std::wstring> tables, indexes;
    int copied = -1;
    doc->onTablesReady = [&](BookDocument&) {
        tables = TempObjects(L"table");
        indexes = TempObjects(L"index");
        copied = m_db.QueryInt(L"SELECT COUNT(*) FROM [打印表]");
    };
    EXPECT_TRUE(Build(*doc));
    EXPECT_EQ(tables, std::vector<std::wstring>{L"打印表"});
    // The rows read ahead answer every question of this clan: no statement
    // asks 打印表, so it gets no index.
    EXPECT_TRUE(indexes.empty());
    EXPECT_EQ(copied, 3);  // the persons are copied before the generator reads them
    EXPECT_TRUE(TempObjects(L"table").empty());
    EXPECT_EQ(Names(doc->firstEntry), (std::vector<std::wstring>{L"王始祖", L"王德", L"王仁"}));
    ASSERT_EQ(doc->catalogues.size(), 1u);
    EXPECT_EQ(doc->catalogues[0].kind, -2);
    EXPECT_EQ(doc->catalogues[0].catalogueId, 7);
    EXPECT_TRUE(m_messages.empty()) << Narrow(m_messages.empty() ? L"" : m_messages[0]);
    EXPECT_EQ(doc->unprintedReported, 0);
    // Nothing was placed on a page, so no page link was written.
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [tblShiBiao] WHERE sb_turnnextbkpg<>0 OR sb_turnbackbkpg<>0"), 0);
}

// Rows of one father or one lineage with the same print order are left to
// SQL, whose plan orders them: 打印表 then has all its indexes before the
// generator's first statement, as every run had them before.
// A fatal failure thrown through the style's page function is not eaten by
// the run: it reaches the caller (whose entry from the system parks it), and
// the run's holders let go on the way out.
TEST_F(BookRun, AFatalFailureOfThePageFunctionReachesTheCaller) {
    struct Throwing : BodyStyle {
        int calls = 0;
        BookEntry* LayoutBodyPage(BookEntry*, HDC, RECT*, int, BookEntry**) override {
            ++calls;
            throw 3;
        }
        int MeasureBodyEntryText(HDC, int, int, BookEntry*) override { return -1; }
    };
    auto doc = Document();
    auto style = std::make_unique<Throwing>();
    Throwing* throwing = style.get();
    doc->SetBodyStyle(std::move(style));
    {
        KScopedMessageBoxResponder answer([](const KMessageBoxRequest&) { return IDNO; });
        KBusyWnd busy;
        EXPECT_THROW(doc->Run(false, BookRunMode::kPageAnalysis, &busy), int);
    }
    EXPECT_EQ(throwing->calls, 1);
    EXPECT_TRUE(TempObjects(L"table").empty()) << "the print tables were dropped";
    // Nothing of the run is left open: a new book of the genealogy builds.
    auto again = Document();
    Build(*again);
    EXPECT_NE(again->firstEntry, nullptr);
}

TEST_F(BookRun, ThePrintTableIsIndexedWhenSqlMustOrderTheRows) {
    struct Case {
        const char* name;
        const wchar_t* change;
        bool indexed;
    };
    const Case cases[] = {
        {"distinct print orders", nullptr, false},
        {"two sons with one print order",
         L"UPDATE [tblShiBiao] SET sb_prnord=(SELECT sb_prnord FROM [tblShiBiao] WHERE sb_min='王德') WHERE "
         L"sb_min='王仁'",
         true},
        {"two print orders missing", L"UPDATE [tblShiBiao] SET sb_prnord=NULL WHERE sb_min IN ('王德','王仁')", true},
    };
    const std::vector<std::wstring> all = {L"PRN_FUID_IDX", L"PRN_HANGXU_IDX", L"PRN_MIN_IDX", L"PRN_PRNORD_IDX",
                                           L"PRN_SHI_IDX",  L"PRN_SX_IDX",     L"PRN_YX_IDX",  L"SHIXU_IDX"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool began = m_db.BeginTransaction();
        if (c.change) {
            ASSERT_TRUE(m_db.Exec(c.change));
        }
        auto doc = Document();
        std::vector<std::wstring> indexes;
        doc->onTablesReady = [&](BookDocument&) { indexes = TempObjects(L"index"); };
        EXPECT_TRUE(Build(*doc));
        EXPECT_EQ(indexes, c.indexed ? all : std::vector<std::wstring>{});
        std::vector<std::wstring> names = Names(doc->firstEntry);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::wstring>{L"王仁", L"王始祖", L"王德"}));
        EXPECT_TRUE(TempObjects(L"index").empty());
        doc.reset();
        m_db.RollbackTransaction(began);
    }
}

TEST_F(BookRun, AVolumeWithoutLineageRowsShowsItsMessage) {
    auto doc = Document(1);
    EXPECT_FALSE(Build(*doc));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], L"您所选择的卷号不正确！请先从“世系管理 -> 分卷设置”中进行分卷设置！");
    EXPECT_EQ(doc->firstEntry, nullptr);
    EXPECT_TRUE(TempObjects(L"table").empty());
}

TEST_F(BookRun, TextFormatRulesGetRunCodesFrom1000) {
    const std::uint32_t kaiWord = fontword::Make(5);
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO [symtbl](key, bgmode, fontname, fontsize, reval) VALUES('公', 3, '', 0, 0)"));
    ASSERT_TRUE(m_db.ExecF(
        L"INSERT INTO [symtbl](key, bgmode, fontname, fontsize, reval) VALUES('陈', 0, '楷体', %u, 0)", kaiWord));
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [symtbl](key, bgmode, fontname, fontsize, reval) VALUES('迁居(..)', 1, '', 0, 17)"));
    ASSERT_TRUE(
        m_db.Exec(L"INSERT INTO [symtbl](key, bgmode, fontname, fontsize, reval) VALUES('无此字', 2, '', 0, 0)"));
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    const BookEntry* de = Find(doc->firstEntry, L"王德");
    ASSERT_NE(de, nullptr);
    const std::wstring body = Wide(de->body);
    EXPECT_NE(body.find(L"娶\x01\x03E9陈\x02\x03E9氏，葬\x01\x03E8公\x02\x03E8山"), std::wstring::npos) << Narrow(body);
    // The pattern rule (only the group marked) on the other son.
    const BookEntry* ren = Find(doc->firstEntry, L"王仁");
    ASSERT_NE(ren, nullptr);
    EXPECT_NE(Wide(ren->body).find(L"迁居\x01\x03EA湖南\x02\x03EA"), std::wstring::npos) << Narrow(Wide(ren->body));

    // Runs only for rules with hits, after the fixed runs.
    std::vector<const FormatRun*> rules;
    for (const FormatRun& r : doc->formatRuns)
        if (r.firstCode >= 1000) rules.push_back(&r);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0]->firstCode, 1000);
    EXPECT_EQ(rules[0]->flags, kRunBackColor | kRunTextColor);
    EXPECT_EQ(rules[0]->textColor, 0xFFFFFFu);
    EXPECT_EQ(rules[0]->backColor, 0x808080u);
    // A font-only rule keeps the text's colours: no colour flags.
    EXPECT_EQ(rules[1]->firstCode, 1001);
    EXPECT_EQ(rules[1]->flags, kRunFont);
    EXPECT_NE(rules[1]->font, nullptr);
    EXPECT_EQ(rules[2]->firstCode, 1002);
    EXPECT_EQ(rules[2]->backColor, 0x000000u);
}

TEST(TextFormatRuleRuns, LiteralKeyReplacementAndColoursByMode) {
    // The replacement of the key 公 with run code 1000: U+0001 U+03E8 公 U+0002 U+03E8.
    TextFormatRuleRun rule;
    rule.runCode = 1000;
    struct Case {
        int mode;
        std::uint32_t flags;
        COLORREF back;
    };
    const Case cases[] = {{0, 0, 0},        {1, kRunBackColor | kRunTextColor, 0x000000},
                          {2, 3, 0x333333}, {3, 3, 0x808080},
                          {4, 3, 0x969696}, {5, 0, 0}};
    for (const Case& c : cases) {
        rule.backgroundMode = c.mode;
        const FormatRun run = RuleFormatRun(rule);
        EXPECT_EQ(run.firstCode, 1000);
        EXPECT_EQ(run.flags, c.flags) << "mode " << c.mode;
        EXPECT_EQ(run.backColor, c.back) << "mode " << c.mode;
        EXPECT_EQ(run.textColor, c.flags ? 0xFFFFFFu : 0u) << "mode " << c.mode;
    }
}

TEST_F(BookRun, LiteralRuleReplacementText) {
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO [symtbl](key, bgmode, fontname, fontsize, reval) VALUES('公', 1, '', 0, 0)"));
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    const BookEntry* de = Find(doc->firstEntry, L"王德");
    ASSERT_NE(de, nullptr);
    EXPECT_NE(Wide(de->body).find(std::wstring{L'\x01', wchar_t(1000), L'公', L'\x02', wchar_t(1000)}),
              std::wstring::npos);
}

TEST_F(BookRun, FontWordSizeCodesBeyondTheTableTakeTheSmallestSize) {
    auto doc = Document();
    struct Case {
        std::uint32_t word;
        std::uint32_t sameAs;
    };
    const Case cases[] = {
        {fontword::Make(10), fontword::Make(9)},
        {fontword::Make(15), fontword::Make(9)},
        {fontword::WithExplicitSize(fontword::Make(15), 260), fontword::Make(0)},
    };
    for (const Case& c : cases) {
        KFont* a = doc->CreateFontFromWord(L"宋体", c.word, false);
        KFont* b = doc->CreateFontFromWord(L"宋体", c.sameAs, false);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->cellHeight, b->cellHeight) << std::hex << c.word;
        EXPECT_GT(a->cellHeight, 0);
        doc->DeleteFont(a);
        doc->DeleteFont(b);
    }
}

TEST_F(BookRun, SectionOrderFollowsPrnord) {
    ASSERT_TRUE(m_db.Exec(L"INSERT INTO [PRNORD](po_id, po_name, po_order) VALUES(7, '照片', 0), (100003, '谱序', 5)"));
    struct Case {
        int style;
        bool separate;
        std::vector<std::int32_t> codes;
    };
    const Case cases[] = {
        {0, false, {107, 1, 2, 3, 100003}},
        {0, true, {107, 1, 2, 3, 100003}},  // separate numbering is a book-style setting
        {9, false, {107, 1, 2, 3, 100003}},
        {9, true, {1, 2, 107, 3, 100003}},
    };
    for (const Case& c : cases) {
        m_settings.Set(layout::kStyleCode, static_cast<std::uint8_t>(c.style));
        m_settings.Set(layout::kSeparateContentsPageNumbers, c.separate);
        auto doc = Document();
        doc->BuildSectionOrder();
        EXPECT_EQ(doc->sectionCodes, c.codes) << "style " << c.style << " separate " << c.separate;
    }
    EXPECT_EQ(SectionCodeOf(7), 107);
    EXPECT_EQ(SectionCodeOf(100003), 100003);
    EXPECT_EQ(SectionCodeOf(-3), kSectionQuickIndex);
}

}  // namespace
