// The entry chains of genealogies built by the linking code, in print order
// and in chart order, for the orders the styles and settings ask for.
#include "book/tests/BookFixture.h"

#include <gtest/gtest.h>

namespace {

using NameList = std::vector<std::wstring>;

class EntryOrder : public BookGenealogy {
protected:
    // 王始祖 with 王德 (sons 德一, 德二) and 王仁 (son 仁一).
    void Family(const wchar_t* firstGrandson = L"王德一，王德长子") {
        ASSERT_GT(Insert(L"王德，王始祖长子，生子二/王德一/王德二/"), 0);
        ASSERT_GT(Insert(L"王仁，王始祖次子，生子一/王仁一/"), 0);
        ASSERT_GT(Insert(firstGrandson), 0);
        ASSERT_GT(Insert(L"王德二，王德次子"), 0);
        ASSERT_GT(Insert(L"王仁一，王仁长子"), 0);
    }
    // The family with a son 王德一子 of 王德一.
    void FamilyWithGreatGrandson() {
        Family(L"王德一，王德长子，生子一/王德一子/");
        ASSERT_GT(Insert(L"王德一子，王德一长子"), 0);
    }
    static std::vector<int> Flags(const BookEntry* first, std::uint8_t BookEntry::*flag) {
        std::vector<int> out;
        for (const BookEntry* e = first; e; e = e->Next()) out.push_back(e->*flag);
        return out;
    }
    static void Dump(const BookEntry* first) {
        for (const BookEntry* e = first; e; e = e->Next())
            std::printf("%s id %u father %d gen %d level %d lineage %d root %u nameOnly %d cont %d start %d\n",
                        Narrow(Wide(e->displayName)).c_str(), e->personId, e->fatherId, e->generation, e->level,
                        e->lineageId, e->rootId, e->nameOnly, e->continuation, e->lineageStart);
    }
};

TEST_F(EntryOrder, PreorderPrintsEachPersonBeforeHisDescendants) {
    m_settings.Set(layout::kChartKind, 1);
    Family();
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    const NameList preorder{L"王始祖", L"王德", L"王德一", L"王德二", L"王仁", L"王仁一"};
    EXPECT_EQ(Names(doc->firstEntry), preorder);
    EXPECT_EQ(Names(doc->firstChartEntry, true), preorder);
    EXPECT_EQ(Flags(doc->firstEntry, &BookEntry::lineageStart), (std::vector<int>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(doc->unprintedReported, 0);
}

TEST_F(EntryOrder, SameGenerationTogetherInTheBookStyles) {
    m_settings.Set(layout::kBookSameGenerationTogether, true);
    m_settings.Set(layout::kChartKind, 2);
    OpenStyle(9, 0);
    Family();
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    EXPECT_EQ(Names(doc->firstEntry), (NameList{L"王始祖", L"王德", L"王仁", L"王德一", L"王德二", L"王仁一"}));
    EXPECT_EQ(Flags(doc->firstEntry, &BookEntry::generationStart), (std::vector<int>{1, 1, 0, 1, 0, 0}));
    // The charts keep the preorder.
    EXPECT_EQ(Names(doc->firstChartEntry, true),
              (NameList{L"王始祖", L"王德", L"王德一", L"王德二", L"王仁", L"王仁一"}));
}

TEST_F(EntryOrder, FamilyArrangementPrintsEachBlockUnderItsFather) {
    // Blocks of two generations: 王德一 and 王德二 top the block of 王德's sons,
    // 王仁一 the block of 王仁's son.
    m_settings.Set(layout::kOuArrangeByFamily, true);
    OpenStyle(0, 2);
    FamilyWithGreatGrandson();
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    EXPECT_EQ(Names(doc->firstEntry),
              (NameList{L"王始祖", L"王德", L"王德一", L"王德一子", L"王德二", L"王仁", L"王仁一"}));
    // Every block now prints under the first block's lineage.
    for (const BookEntry* e = doc->firstEntry; e; e = e->Next())
        EXPECT_EQ(e->lineageId, doc->firstEntry->lineageId) << Narrow(Wide(e->displayName));
    EXPECT_EQ(Flags(doc->firstEntry, &BookEntry::lineageStart), (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));

    // Without the setting each block keeps its lineage and its place.
    m_settings.Set(layout::kOuArrangeByFamily, false);
    auto plain = Document();
    ASSERT_TRUE(Build(*plain));
    EXPECT_EQ(Names(plain->firstEntry),
              (NameList{L"王始祖", L"王德", L"王仁", L"王德一", L"王德一子", L"王德二", L"王仁一"}));
    EXPECT_EQ(Flags(plain->firstEntry, &BookEntry::lineageStart), (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
}

TEST_F(EntryOrder, SuStylePrintsEachBranchGenerationByGeneration) {
    OpenStyle(4, 0);
    Family();
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    EXPECT_EQ(Names(doc->firstEntry), (NameList{L"王始祖", L"王德", L"王仁", L"王德一", L"王德二", L"王仁一"}));
    EXPECT_EQ(Flags(doc->firstEntry, &BookEntry::generationStart), (std::vector<int>{1, 1, 0, 1, 0, 0}));
    EXPECT_EQ(Flags(doc->firstEntry, &BookEntry::lineageStart), (std::vector<int>{1, 0, 0, 0, 0, 0}));
}

TEST_F(EntryOrder, SuBranchesOfOneLineageOrderByTheirHeads) {
    // Two branches (roots 10 and 20) of the same lineage order: the one whose
    // head has the smaller print order comes first; inside a branch the
    // generations follow each other, each by print order.
    auto doc = Document();
    struct Row {
        const wchar_t* name;
        std::uint32_t root;
        int generation;
        int printOrder;
    };
    const Row rows[] = {
        {L"甲", 10, 5, 5}, {L"甲子", 10, 6, 9}, {L"乙", 20, 5, 3}, {L"乙二", 20, 6, 8}, {L"乙一", 20, 6, 7}};
    BookEntry* tail = nullptr;
    for (const Row& r : rows) {
        auto* e = new BookEntry;
        e->displayName = r.name;
        e->rootId = r.root;
        e->generation = static_cast<std::int16_t>(r.generation);
        e->printOrder = r.printOrder;
        e->lineageOrder = 1;
        if (tail)
            tail->next = e;
        else
            doc->firstEntry = e;
        tail = e;
    }
    doc->SortSuEntries();
    EXPECT_EQ(Names(doc->firstEntry), (NameList{L"乙", L"乙一", L"乙二", L"甲", L"甲子"}));
    EXPECT_EQ(Flags(doc->firstEntry, &BookEntry::lineageStart), (std::vector<int>{1, 0, 0, 1, 0}));
    EXPECT_EQ(Flags(doc->firstEntry, &BookEntry::generationStart), (std::vector<int>{1, 1, 0, 1, 1}));
}

TEST_F(EntryOrder, ChartSegmentsOfUnlimitedBlocks) {
    m_settings.Set(layout::kChartKind, 1);
    m_settings.Set(layout::kGenerationsPerChart, 2);
    OpenStyle(9, 0);
    FamilyWithGreatGrandson();
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    // Print order stays the preorder; the chart cuts every two generations.
    EXPECT_EQ(Names(doc->firstEntry),
              (NameList{L"王始祖", L"王德", L"王德一", L"王德一子", L"王德二", L"王仁", L"王仁一"}));
    EXPECT_EQ(Names(doc->firstChartEntry, true),
              (NameList{L"王始祖", L"王德", L"王仁", L"王德一", L"王德一子", L"王德二", L"王仁一"}));
    struct Expect {
        const wchar_t* name;
        int group;
        int level;
        int start;
    };
    const int lineage = doc->firstEntry->lineageId;
    const Expect expected[] = {{L"王始祖", lineage, 0, 1}, {L"王德", lineage, 1, 0},    {L"王仁", lineage, 1, 0},
                               {L"王德一", -65537, 0, 1},  {L"王德一子", -65537, 1, 0}, {L"王德二", -65537, 0, 0},
                               {L"王仁一", -65537, 0, 0}};
    const BookEntry* e = doc->firstChartEntry;
    for (const Expect& x : expected) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Wide(e->displayName), x.name);
        EXPECT_EQ(e->originalLineageId, x.group) << Narrow(x.name);
        EXPECT_EQ(e->originalLevel, x.level) << Narrow(x.name);
        EXPECT_EQ(e->chartGroupStart, x.start) << Narrow(x.name);
        EXPECT_EQ(e->chartGroupId, lineage) << Narrow(x.name);
        e = e->nextInChart;
    }
}

TEST_F(EntryOrder, HeirPlaceholdersCarryOffsetIds) {
    m_settings.Set(layout::kChartKind, 1);
    Open(0);
    ASSERT_GT(Insert(L"王德，王始祖长子，嗣孙一/王继/"), 0);
    const int grandson = Insert(L"王继，王德嗣孙");
    ASSERT_GT(grandson, 0);
    ASSERT_EQ(Column(grandson, L"sb_shi"), 4);  // two generations below 王德
    auto doc = Document();
    ASSERT_TRUE(Build(*doc));
    EXPECT_EQ(Names(doc->firstEntry), (NameList{L"王始祖", L"王德", L"承祧孙", L"王继"}));
    const BookEntry* de = Find(doc->firstEntry, L"王德");
    const BookEntry* holder = Find(doc->firstEntry, L"承祧孙");
    const BookEntry* heir = Find(doc->firstEntry, L"王继");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(heir, nullptr);
    EXPECT_EQ(holder->personId, static_cast<std::uint32_t>(grandson) + 333333333u);
    EXPECT_EQ(holder->generation, 3);
    EXPECT_EQ(holder->level, 2);
    EXPECT_EQ(holder->fatherId, static_cast<std::int32_t>(de->personId));
    EXPECT_EQ(holder->parent, de);
    EXPECT_EQ(heir->fatherId, static_cast<std::int32_t>(holder->personId));
    EXPECT_EQ(heir->parent, holder);
    EXPECT_EQ(heir->level, 3);
    // The placeholder is printed without a row of its own: the count balances.
    EXPECT_EQ(doc->unprintedReported, 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(EntryOrder, ShortDetailEntriesMergeIntoTheirDetailedEntry) {
    // 王甲 (id 10) is recorded in full; 王乙 refers to him from the same block,
    // 王丙 from another block.
    auto doc = Document();
    struct Row {
        const wchar_t* name;
        std::uint32_t id;
        int lineage;
        int flags;
        int detail;
        const wchar_t* body;
    };
    const Row rows[] = {
        {L"王父", 1, 1, 0, -1, L"王父，生子一。"},  {L"王甲", 10, 1, 0, 0, L"王甲，字子云，娶李氏。"},
        {L"王乙", 11, 1, 1, 10, L"王乙，见后详。"}, {L"王兄", 12, 2, 0, -1, L"王兄，迁居。"},
        {L"王丙", 13, 2, 1, 10, L"王丙，出继。"},
    };
    BookEntry* tail = nullptr;
    std::vector<BookEntry*> made;
    for (const Row& r : rows) {
        auto* e = new BookEntry;
        e->displayName = r.name;
        e->personId = r.id;
        e->fatherId = r.id == 1 ? -1 : 1;
        e->lineageId = r.lineage;
        e->detailFlags = static_cast<std::int16_t>(r.flags);
        e->detailId = r.detail;
        e->body = r.body;
        e->parent = made.empty() ? nullptr : made[0];
        if (tail)
            tail->next = e;
        else
            doc->firstEntry = e;
        tail = e;
        made.push_back(e);
    }
    EXPECT_TRUE(doc->MergeDetailEntries());
    EXPECT_EQ(Names(doc->firstEntry), (NameList{L"王父", L"王甲", L"王兄", L"王丙"}));
    EXPECT_EQ(Wide(made[1]->body), L"王甲、王乙，字子云，娶李氏。");
    ASSERT_EQ(made[1]->mergedEntries.size(), 1u);
    EXPECT_EQ(made[1]->mergedEntries[0], made[2]);
    // In another block the short entry keeps its name part and takes the detailed text.
    EXPECT_EQ(Wide(made[4]->body), L"王丙，字子云，娶李氏。");
    EXPECT_EQ(made[4]->detailFlags, 0);
    for (const BookEntry* e = doc->firstEntry; e; e = e->Next()) EXPECT_EQ(e->nextSibling, nullptr);
}

TEST_F(EntryOrder, HangingLineChartGroupsBranchesAndSegmentsByGeneration) {
    // Branch 10 arrives as blocks topped at generations 5, 7, 6 and 5 again;
    // branch 20 (one block) has the same lineage order and a head that comes
    // earlier in print order, so its group leads.
    struct Row {
        const wchar_t* name;
        std::uint32_t root;
        int generation;
        int level;
        int lineage;
        int printOrder;
    };
    const Row rows[] = {
        {L"甲", 10, 5, 0, 1, 5},    {L"甲一", 10, 6, 1, 1, 6}, {L"丙", 10, 7, 0, 3, 9},
        {L"丙一", 10, 8, 1, 3, 10}, {L"乙", 10, 6, 0, 2, 7},   {L"乙一", 10, 7, 1, 2, 8},
        {L"丁", 10, 5, 0, 4, 11},   {L"戊", 20, 5, 0, 5, 2},   {L"戊一", 20, 6, 1, 5, 3},
    };
    for (const int style : {0, 4}) {
        auto doc = Document();
        doc->styleCode = PageStyleOf(style);
        std::vector<BookEntry*> made;
        for (const Row& r : rows) {
            auto* e = new BookEntry;
            e->displayName = r.name;
            e->rootId = r.root;
            e->generation = static_cast<std::int16_t>(r.generation);
            e->level = static_cast<std::int16_t>(r.level);
            e->lineageId = e->originalLineageId = r.lineage;
            e->printOrder = r.printOrder;
            e->lineageOrder = 1;
            if (!made.empty()) made.back()->next = made.back()->nextInChart = e;
            made.push_back(e);
        }
        doc->firstEntry = doc->firstChartEntry = made.front();
        doc->OrderHangingLineChart();
        // Inside branch 10 the segments of one generation follow each other
        // in arrival order (甲's block, then 丁's), generations ascending.
        EXPECT_EQ(Names(doc->firstChartEntry, true),
                  (NameList{L"戊", L"戊一", L"甲", L"甲一", L"丁", L"乙", L"乙一", L"丙", L"丙一"}))
            << "style " << style;
        struct Expect {
            const wchar_t* name;
            int segmentStart, groupStart, group, lineage;
        };
        // Every entry of a branch charts under its head's lineage; in 苏式 it
        // is printed under it too.
        const bool su = style == 4;
        const Expect expected[] = {
            {L"戊", 1, 1, 5, 5},
            {L"戊一", 0, 0, 5, 5},
            {L"甲", 1, 1, 1, 1},
            {L"甲一", 0, 0, 1, 1},
            {L"丁", 0, 0, 1, su ? 1 : 4},
            {L"乙", 1, 0, 1, su ? 1 : 2},
            {L"乙一", 0, 0, 1, su ? 1 : 2},
            {L"丙", 1, 0, 1, su ? 1 : 3},
            {L"丙一", 0, 0, 1, su ? 1 : 3},
        };
        const BookEntry* e = doc->firstChartEntry;
        for (const Expect& x : expected) {
            ASSERT_NE(e, nullptr);
            const std::string what = Narrow(x.name) + " style " + std::to_string(style);
            EXPECT_EQ(Wide(e->displayName), x.name) << what;
            EXPECT_EQ(e->chartSegmentStart, x.segmentStart) << what;
            EXPECT_EQ(e->chartGroupStart, x.groupStart) << what;
            EXPECT_EQ(e->originalLineageId, x.group) << what;
            EXPECT_EQ(e->lineageId, x.lineage) << what;
            e = e->nextInChart;
        }
        EXPECT_EQ(e, nullptr);
        // The print order is not touched.
        EXPECT_EQ(Names(doc->firstEntry),
                  (NameList{L"甲", L"甲一", L"丙", L"丙一", L"乙", L"乙一", L"丁", L"戊", L"戊一"}));
    }
}

// The turn-back (后转) decisions at the end of a block of six generations and
// at the top of the next block.
class TurnBack : public BookGenealogy {
protected:
    void SetUp() override {
        BookGenealogy::SetUp();
        m_settings.Set(layout::kNoCarryChildless, true);
        OpenStyle(2, 6);
        const wchar_t* const chain[] = {
            L"王德，王始祖长子，生子一/王三/",
            L"王三，王德长子，生子一/王四/",
            L"王四，王三长子，生子一/王五/",
            L"王五，王四长子，生子一/王六/",
        };
        for (const wchar_t* text : chain) ASSERT_GT(Insert(text), 0);
        // Generation 6: the last generation of the first block, the first of the next.
        m_last = Insert(L"王六，王五长子");
        ASSERT_GT(m_last, 0);
        ASSERT_EQ(Column(m_last, L"sb_shi"), 6);
        ASSERT_NE(Column(m_last, L"sb_sxid"), 1);
    }
    void BornYearsAgo(int years) {
        ASSERT_TRUE(
            m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_shixu=%d WHERE sb_id=%d", (kYear - years + 841) << 16, m_last));
    }
    std::unique_ptr<BookDocument> Built() {
        auto doc = Document();
        doc->currentYear = kYear;
        EXPECT_TRUE(Build(*doc));
        return doc;
    }
    // The entries of 王六 in print order: (name only, turn flag, opens its block).
    std::vector<std::vector<int>> Entries(const BookEntry* first) {
        std::vector<std::vector<int>> out;
        for (const BookEntry* e = first; e; e = e->Next())
            if (e->personId == static_cast<std::uint32_t>(m_last))
                out.push_back({e->nameOnly, e->turnFlag, e->lineageStart});
        return out;
    }

    static constexpr int kYear = 2026;
    int m_last = 0;
};

TEST_F(TurnBack, ADeceasedChildlessPersonIsPrintedAtTheEndOfHisBlock) {
    m_settings.Set(layout::kOldestLivingGeneration, 7);  // generations before 7 count as deceased
    BornYearsAgo(80);
    auto doc = Built();
    EXPECT_EQ(Entries(doc->firstEntry), (std::vector<std::vector<int>>{{0, 1, 0}}));
    EXPECT_EQ(doc->unprintedReported, 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(TurnBack, AYoungPersonIsCarriedToTheTopOfTheNextBlock) {
    BornYearsAgo(30);
    auto doc = Built();
    EXPECT_EQ(Entries(doc->firstEntry), (std::vector<std::vector<int>>{{1, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(doc->unprintedReported, 0);
    // The name-only entry carries the onward note, the full entry the backward note.
    const BookEntry* e = doc->firstEntry;
    while (e && !(e->personId == static_cast<std::uint32_t>(m_last) && e->nameOnly)) e = e->Next();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Wide(e->body).substr(0, 4), L"\x01\x03后转");
}

TEST_F(TurnBack, AStoredLinkWithItsBitSetKeepsTheFullTextInTheEarlierBlock) {
    BornYearsAgo(30);  // young: without the link he would be carried on
    ASSERT_TRUE(
        m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_turnnextbkpg=%d WHERE sb_id=%d", (12 * 32768 + 2) * 2 + 1, m_last));
    auto doc = Built();
    EXPECT_EQ(Entries(doc->firstEntry), (std::vector<std::vector<int>>{{0, 1, 0}}));
    EXPECT_EQ(doc->unprintedReported, 0);
}

}  // namespace
