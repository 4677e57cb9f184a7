// The texts the generator gives entries, over tables of settings: the
// generation labels of the Su and book styles, the 支下 text with its leader,
// the lineage memo of a block's first entry and the deceased's 公.
#include "book/tests/BookFixture.h"

#include <gtest/gtest.h>

namespace {

class GenerationTexts : public BookGenealogy {
protected:
    void Family() {
        ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王德一/"), 0);
        ASSERT_GT(Insert(L"王德一，王德长子"), 0);
    }
    std::vector<std::wstring> Labels(const BookEntry* first) {
        std::vector<std::wstring> labels;
        for (const BookEntry* e = first; e; e = e->Next()) labels.push_back(Wide(e->generationLabel));
        return labels;
    }
};

TEST_F(GenerationTexts, GenerationLabelsOfTheBookAndSuStyles) {
    struct Case {
        int style;
        bool chinese;
        std::vector<std::wstring> labels;
    };
    // The poem 德仁义: the book styles add the generation's character with its 字辈 word.
    const Case cases[] = {
        {9, true, {L"第一世 德字辈", L"第二世 仁字辈", L"第三世 义字辈"}},
        {9, false, {L"第1世 德字辈", L"第2世 仁字辈", L"第3世 义字辈"}},
        {10, true, {L"第一世 德字辈", L"第二世 仁字辈", L"第三世 义字辈"}},
        {4, true, {L"第一世 德字辈", L"第二世 仁字辈", L"第三世 义字辈"}},
        {0, true, {L"", L"", L""}},
    };
    for (const Case& c : cases) {
        m_settings.Set(layout::kBookChineseGeneration, c.chinese);
        m_settings.Set(layout::kGenerationWordChar, static_cast<std::uint16_t>(L'辈'));
        OpenStyle(c.style, 0);
        ASSERT_TRUE(m_db.Exec(L"UPDATE [config] SET [行辈]='德仁义'"));
        Family();
        auto doc = Document();
        ASSERT_TRUE(Build(*doc));
        EXPECT_EQ(Labels(doc->firstEntry), c.labels) << "style " << c.style;
    }
}

TEST_F(GenerationTexts, BranchTextMemoAndTheDeceasedsGong) {
    m_settings.Set(layout::kPrintBranchInfo, true);
    m_settings.Set(layout::kBranchInfoLeader, static_cast<std::uint16_t>(L'▲'));
    m_settings.Set(layout::kDeceasedNameAddsGong, true);
    m_settings.Set(layout::kOldestLivingGeneration, 3);  // generations 1 and 2 count as deceased
    Open(0);
    Family();
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_zhixia='长房' WHERE sb_min='王德'"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiXi] SET sx_memo='世居王家村' WHERE sx_id=1"));
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    const BookEntry* founder = doc->firstEntry;
    ASSERT_NE(founder, nullptr);
    EXPECT_EQ(Wide(founder->displayName), L"王始祖");  // a name ending in 祖 gets no 公
    EXPECT_EQ(Wide(founder->lineageMemo), L"世居王家村");

    const BookEntry* de = Find(doc->firstEntry, L"王德公");
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(Wide(de->displayName), L"王德公");
    EXPECT_EQ(Wide(de->zhixiaText), L"▲长房");
    const BookEntry* grandson = Find(doc->firstEntry, L"王德一");
    ASSERT_NE(grandson, nullptr);  // generation 3 may be alive: his name stays
    EXPECT_TRUE(grandson->zhixiaText.IsEmpty());
    EXPECT_TRUE(de->lineageMemo.IsEmpty());  // only the block's first entry
    EXPECT_EQ(de->relationClass, 0u);
}

}  // namespace

namespace {

// 王始祖 (1) - 王德 (2) - 王德一 (3) - 王华 (4), and 王继 (4) recorded as
// 王仁's 嗣孙, two generations below him.
class AncestorTexts : public BookGenealogy {
protected:
    void SetUp() override {
        BookGenealogy::SetUp();
        ASSERT_GT(Insert(L"王德，王始祖长子，生子一/王德一/"), 0);
        ASSERT_GT(Insert(L"王仁，王始祖次子，嗣孙一/王继/"), 0);
        ASSERT_GT(Insert(L"王德一，王德长子，生子一/王华/"), 0);
        m_son = Insert(L"王华，王德一长子，生子一/王承/");
        ASSERT_GT(m_son, 0);
        m_heir = Insert(L"王继，王仁嗣孙");
        ASSERT_GT(m_heir, 0);
        ASSERT_EQ(Column(m_heir, L"sb_shi"), 4);
    }
    std::wstring Line(BookDocument& doc, int person, int skip = 0) {
        BookEntry e;
        e.personId = static_cast<std::uint32_t>(person);
        e.generation = static_cast<std::int16_t>(Column(person, L"sb_shi"));
        KString out;
        doc.AncestorLine(out, &e, skip);
        return Wide(out);
    }
    int m_son = 0, m_heir = 0;
};

TEST_F(AncestorTexts, TheWalkUpTheFathersWithItsWordsGapsAndEnd) {
    struct Case {
        const char* what;
        int style;
        int depth;  // 祖辈列表从其前
        bool uniformWords;
        int generationsPerTable;
        bool heirFather;  // 王德一 recorded as an heir (sb_bei 1000)
        bool ofHeir;      // the line of 王继 instead of 王华
        const wchar_t* line;
    };
    const Case cases[] = {
        // 苏式: the person, his father, his grandfather with 之孙; the first word dropped.
        {"Su", 4, 1, false, 0, false, false, L"王德一 王德之孙 "},
        {"Su, two back", 4, 2, false, 0, false, false, L"王德之孙 王始祖曾孙 "},
        // Past the founder: one blank for each place left.
        {"Su, past the founder", 4, 3, false, 0, false, false, L"王始祖曾孙  "},
        // Father, grandfather in the uniform words; one word fewer dropped.
        {"Su, uniform words", 4, 1, true, 0, false, false, L"王华 父王德一 祖父王德 "},
        // After an heir the grandfather is the 嗣孙's.
        {"Su, an heir's father", 4, 1, false, 0, true, false, L"王德一 王德嗣孙 "},
        // A gap of two generations takes a place of its own (a 嗣孙, code 92,
        // does not count as an heir for the words).
        {"Su, the heir two generations down", 4, 1, false, 0, false, true, L"\u3000 王仁之孙 "},
        // The chart styles walk 祖辈列表从其前 + 每个世系表中管理的世数 places.
        {"chart style", 0, 1, false, 3, false, false, L"王德一 王德 王始祖 "},
        {"chart style past the founder", 0, 2, false, 3, false, false, L""},
    };
    for (const Case& c : cases) {
        m_settings.Set(layout::kAncestorListDepth, static_cast<std::uint8_t>(c.depth));
        m_settings.Set(layout::kSuUniformAncestorWords, c.uniformWords);
        m_settings.Set(layout::kGenerationsPerLineage, static_cast<std::uint8_t>(c.generationsPerTable));
        ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_bei=%d WHERE sb_min='王德一'", c.heirFather ? 1000 : 1));
        auto doc = Document();
        doc->styleCode = PageStyleOf(c.style);
        EXPECT_EQ(Line(*doc, c.ofHeir ? m_heir : m_son), c.line) << c.what;
    }
}

TEST_F(AncestorTexts, SonListsGiveTheChartTheChildrenWithoutRecords) {
    // 王德 has 王德一 recorded; his lists name 王德二 too, an adopted son and
    // an heir: each of those becomes a generated chart entry after the
    // recorded ones, in the lists' order; the recorded son's note marks him.
    struct Case {
        const char* what;
        int chartKind;
        const wchar_t* note;
        std::uint32_t classBits;   // on the recorded son's relation class
        const wchar_t* chartText;  // appended to the recorded son's chart text
    };
    const Case cases[] = {
        {"a heir note", 1, L"出继", 0x10000, L""},
        {"a married-out note", 1, L"适居李村", 0x20000, L""},
        {"on a hanging-line chart the note goes to the chart text", 3, L"出继", 0, L"出继"},
    };
    for (const Case& c : cases) {
        m_settings.Set(layout::kChartKind, static_cast<std::uint8_t>(c.chartKind));
        m_settings.Set(layout::kChartTextExtraction, 1);
        auto doc = Document();
        auto* father = new BookEntry;
        father->personId = 2;
        father->generation = 2;
        father->level = 0;
        father->lineageId = father->originalLineageId = 1;
        father->rootId = 1;
        father->rankInGeneration = 1;
        father->printOrder = 2;
        auto* recorded = new BookEntry;
        recorded->displayName = L"王德一";
        recorded->fatherId = 2;
        recorded->rankInGeneration = 1;
        recorded->printOrder = 3;
        father->firstChild = recorded;
        PersonRecord r;
        r.Reset();
        r.sb_zi[0] = ToKString(L"/王德一（" + std::wstring(c.note) + L"）/王德二/");
        r.sb_jizi = L"/王继/";
        r.sb_tiaozi1 = L"/王祧/";
        doc->ChildEntriesFromSonLists(r, father, {L"王德一"});
        struct Child {
            const wchar_t* name;
            int relation;
            std::uint32_t relationClass;  // 2: none, 1000: 1, 2000: 3
            int generated;
        };
        const Child expected[] = {
            {L"王德一", -1, 0, 0}, {L"王德二", 2, 0, 1}, {L"王继", 1000, 1, 1}, {L"王祧", 2000, 3, 1}};
        const BookEntry* e = father->FirstChild();
        BookEntry* tail = father;
        for (const Child& x : expected) {
            ASSERT_NE(e, nullptr) << c.what;
            const std::string what = std::string(c.what) + ", " + Narrow(x.name);
            EXPECT_EQ(Wide(e->displayName), x.name) << what;
            if (x.generated) {
                EXPECT_EQ(e->relation, x.relation) << what;
                EXPECT_EQ(e->relationClass, x.relationClass) << what;
                EXPECT_EQ(e->continuation, 1) << what;
                EXPECT_EQ(e->personId, 0u) << what;
                EXPECT_EQ(e->fatherId, 2) << what;
                EXPECT_EQ(e->generation, 3) << what;
                EXPECT_EQ(e->level, 1) << what;
                EXPECT_EQ(e->parent, father) << what;
                // A generated child takes his place's print order from the recorded son.
                EXPECT_EQ(e->printOrder, 3) << what;
            } else {
                EXPECT_EQ(e->relationClass & 0xFFFF0000u, c.classBits) << what;
                EXPECT_EQ(Wide(e->chartText), c.chartText) << what;
            }
            tail->next = const_cast<BookEntry*>(e);  // owned by the model from here
            tail = tail->Next();
            e = e->NextSibling();
        }
        EXPECT_EQ(e, nullptr) << c.what;
        for (BookEntry* x = father; x; x = x->Next()) x->firstChild = x->nextSibling = nullptr;
        doc->firstEntry = father;
    }
}

TEST_F(AncestorTexts, AGreatGrandsonHeirHangsUnderTwoPlaceholders) {
    m_settings.Set(layout::kChartKind, 1);
    // 王华's son, moved three generations below him: a great-grandson heir.
    const int heir = Insert(L"王承，王华长子");
    ASSERT_GT(heir, 0);
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_shi=7 WHERE sb_id=%d", heir));
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    const BookEntry* son = Find(doc->firstEntry, L"王华");
    ASSERT_NE(son, nullptr);
    ASSERT_EQ(son->level, 3);
    const BookEntry* e = son->Next();
    struct Expect {
        const wchar_t* name;
        std::uint32_t id;
        int generation, level;
    };
    // 承祧孙 and 承祧曾孙 stand in the generations between him and his heir.
    const Expect chain[] = {{L"承祧孙", heir + 333333333u, 5, 4},
                            {L"承祧曾孙", heir + 666666666u, 6, 5},
                            {L"王承", static_cast<std::uint32_t>(heir), 7, 6}};
    const BookEntry* father = son;
    for (const Expect& x : chain) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Wide(e->displayName), x.name);
        EXPECT_EQ(e->personId, x.id) << Narrow(x.name);
        EXPECT_EQ(e->generation, x.generation) << Narrow(x.name);
        EXPECT_EQ(e->level, x.level) << Narrow(x.name);
        EXPECT_EQ(e->fatherId, static_cast<std::int32_t>(father->personId)) << Narrow(x.name);
        EXPECT_EQ(e->parent, father) << Narrow(x.name);
        father = e;
        e = e->Next();
    }
    // The placeholders have no rows: the completeness count still balances.
    EXPECT_EQ(doc->unprintedReported, 0);
    EXPECT_TRUE(m_messages.empty());
}

}  // namespace

namespace {

class SpouseSplit : public BookGenealogy {};

TEST_F(SpouseSplit, EachWifeOfASuTextBecomesAnEntryAfterHerHusband) {
    // 王德's text names two wives; each spouse part (title, name, the rest)
    // becomes an entry after his, copying his person, level and generation.
    struct Wife {
        const wchar_t* heading;
        const wchar_t* name;
        const wchar_t* body;
    };
    struct Case {
        const char* what;
        int fatherPlace;  // 父名位置
        int namePlace;    // 谱名位置
        bool hideYouShi;
        Wife first, second;
    };
    const Case cases[] = {
        {"titles padded on the left to four characters",
         1,
         0,
         false,
         {L"\u3000\u3000\u3000娶", L"李氏", L"，"},
         {L"\u3000\u3000又室", L"张氏", L"，生子一：王德一。"}},
        {"one blank before a title's every character",
         2,
         0,
         false,
         {L"\u3000娶", L"李氏", L"，"},
         {L"\u3000又\u3000室", L"张氏", L"，生子一：王德一。"}},
        {"又室 not shown", 2, 0, true, {L"\u3000娶", L"李氏", L"，"}, {L"", L"张氏", L"，生子一：王德一。"}},
        {"the wife's name kept in her text",
         1,
         1,
         false,
         {L"\u3000\u3000\u3000娶", L"", L"李氏，"},
         {L"\u3000\u3000又室", L"", L"张氏，生子一：王德一。"}},
    };
    for (const Case& c : cases) {
        m_settings.Set(layout::kFatherRelationPlace, static_cast<std::uint8_t>(c.fatherPlace));
        m_settings.Set(layout::kSuNamePlace, static_cast<std::uint8_t>(c.namePlace));
        m_settings.Set(layout::kSuHideYouShi, c.hideYouShi);
        m_settings.Set(layout::kSuWivesAsEntries, true);
        OpenStyle(4, 0);
        ASSERT_GT(Insert(L"王德，王始祖长子，娶李氏，又室张氏，生子一/王德一/"), 0);
        ASSERT_GT(Insert(L"王德一，王德长子"), 0);
        auto doc = Document();
        ASSERT_TRUE(Build(*doc));
        const BookEntry* de = doc->firstEntry ? doc->firstEntry->Next() : nullptr;
        ASSERT_NE(de, nullptr) << c.what;
        EXPECT_EQ(de->personId, 2u) << c.what;
        // The husband keeps the part before the first spouse mark.
        EXPECT_EQ(Wide(de->body).find(L'\x04'), std::wstring::npos) << c.what;
        const BookEntry* e = de->Next();
        for (const Wife& w : {c.first, c.second}) {
            ASSERT_NE(e, nullptr) << c.what;
            EXPECT_EQ(Wide(e->heading), w.heading) << c.what;
            EXPECT_EQ(Wide(e->displayName), w.name) << c.what;
            EXPECT_EQ(Wide(e->body), w.body) << c.what;
            EXPECT_EQ(e->isSplitCopy, 1u) << c.what;
            EXPECT_EQ(e->personId, de->personId) << c.what;
            EXPECT_EQ(e->generation, de->generation) << c.what;
            EXPECT_EQ(e->level, de->level) << c.what;
            EXPECT_EQ(e->lineageId, de->lineageId) << c.what;
            e = e->Next();
        }
        ASSERT_NE(e, nullptr) << c.what;
        EXPECT_EQ(Wide(e->displayName), L"王德一") << c.what;
        EXPECT_EQ(e->isSplitCopy, 0u) << c.what;
        EXPECT_EQ(doc->unprintedReported, 0) << c.what;
    }
}

}  // namespace

namespace {

// A volume with a quick-lookup table: every printed person after the
// table's first generation gets a row under his lookup name, ordered with
// header rows; the founder's generation and name-only entries get none.
TEST_F(GenerationTexts, QuickLookupRowsOfTheVolume) {
    m_settings.Set(layout::kQuickIndexOrder, static_cast<std::uint8_t>(0));
    Open(0);
    ASSERT_GT(Insert(L"王德，王始祖长子，生子二/王德一/王德二/"), 0);
    ASSERT_GT(Insert(L"王德一，王德长子"), 0);
    ASSERT_GT(Insert(L"王德二，王德次子"), 0);
    ASSERT_TRUE(m_db.Exec(L"UPDATE [BOOKID] SET func=2"));
    ASSERT_TRUE(m_db.Exec(L"UPDATE [tblShiBiao] SET sb_dictname='Abe' WHERE sb_min='王德二'"));
    const auto rowsFrom = [this](std::uint16_t firstGeneration) {
        m_settings.Set(layout::kQuickIndexFirstGeneration, firstGeneration);
        std::vector<std::wstring> rows;
        auto doc = Document();
        EXPECT_TRUE(Build(*doc));
        EXPECT_EQ(doc->quickIndexEnabled, 1u);
        for (const QuickIndexEntry& r : doc->quickIndexEntries) {
            rows.push_back(Wide(r.name) + L"/" + std::to_wstring(r.generation));
            if (r.entry) {
                EXPECT_EQ(r.entry->generation, r.generation);
                EXPECT_FALSE(r.entry->nameOnly);
            }
        }
        return rows;
    };
    // Generation by generation, names by their pinyin initials; the sound form comes first.
    EXPECT_EQ(rowsFrom(1), (std::vector<std::wstring>{L" W /2", L"王德/2", L" # /3", L"Abe/3", L" W /3", L"王德一/3"}));
    // The table starts past the chosen generation: 王德 (generation 2) drops out.
    EXPECT_EQ(rowsFrom(2), (std::vector<std::wstring>{L" # /3", L"Abe/3", L" W /3", L"王德一/3"}));
}

}  // namespace
