#include "textengine/DetailRecords.h"
#include "textengine/tests/LinkingFixture.h"

namespace {

class DetailRecords : public LinkingFixture {};

TEST_F(DetailRecords, SummaryEntriesResolveToTheRecordsThatHoldTheirDetails) {
    const int x = AddRow(L"王始", -1, 1, -1, {{L"sb_zi1", L"/王德/"}});
    const int f = AddRow(L"王德", x, 2, 0, {{L"sb_zi1", L"/王明/"}});
    const int c = AddRow(L"王明", f, 3, 0);
    // Elsewhere in the book: a summary of 王德 and of his son.
    const int fSummary = AddRow(L"王德", x, 2, 0, {}, 1);
    const int cSummary = AddRow(L"王明", fSummary, 3, 0, {}, 1);
    const int approved = AddRow(L"王明", fSummary, 3, 0, {}, 2, c);
    const int stale = AddRow(L"王明", fSummary, 3, 0, {}, 2, -1);
    const int orphan = AddRow(L"王无", fSummary, 3, 0, {}, 1);

    EXPECT_EQ(FindDetailRecord(m_context, c, false), c);
    EXPECT_EQ(FindDetailRecord(m_context, fSummary, false), f);
    EXPECT_EQ(FindDetailRecord(m_context, cSummary, false), c);
    EXPECT_EQ(FindDetailRecord(m_context, approved, false), c);
    EXPECT_EQ(FindDetailRecord(m_context, orphan, false), -1);
    EXPECT_EQ(FindDetailRecord(m_context, 9999, false), -1);
    // An approved entry whose link is gone is resolved and can be linked again.
    EXPECT_EQ(FindDetailRecord(m_context, stale, false), c);
    EXPECT_EQ(m_db.QueryIntF(L"SELECT sb_bx FROM [tblShiBiao] WHERE sb_id=%d", stale), 1);

    EXPECT_EQ(FindDetailedFather(m_context, c), f);
    EXPECT_EQ(FindDetailedFather(m_context, cSummary), f);
    EXPECT_EQ(FindDetailedFather(m_context, x), -1);
}

// A summary entry of an heir (嗣子, 1000) whose details stand under another
// father than the one his summary names: the birth father of the heir
// sentence, or the heir made by another record's heir sentence.
TEST_F(DetailRecords, SummaryEntriesOfHeirsResolveThroughTheHeirSentence) {
    const int x = AddRow(L"王始", -1, 1, -1, {{L"sb_zi1", L"/王四/王五/王六/"}});
    const int birth = AddRow(L"王五", x, 2, 2, {{L"sb_zi1", L"/德安/德明/德光/"}});
    const int anMing = AddRow(L"德明", birth, 3, 2);
    // The adoptive father stands only as a summary entry whose own father
    // is unknown, so his details are found nowhere: the heir sentence of the
    // summary itself names the birth father.
    const int lost =
        AddRow(L"王四", -1, 2, 1, {{L"sb_sizi1", L"/德明/"}, {L"sb_text", L"无子，立胞弟王五次子#1#为嗣。"}}, 1);
    const int heirOfLost = AddRow(L"德明", lost, 3, 1000, {}, 1);
    // A detailed adoptive father without the heir among his children: the
    // birth father's child.
    const int adoptive =
        AddRow(L"王六", x, 2, 3, {{L"sb_sizi1", L"/德明/"}, {L"sb_text", L"无子，立胞兄王五次子#1#为嗣。"}});
    const int heirOfAdoptive = AddRow(L"德明", adoptive, 3, 1000, {}, 1);
    // Under neither: the heir made to the birth father by the heir sentence
    // of a record of his generation.
    const int other = AddRow(L"王七", x, 2, 4, {{L"sb_sizi1", L"/德光/"}, {L"sb_text", L"无子，立德光承王五兼祧。"}});
    const int guang = AddRow(L"德光", other, 3, 1000);
    const int adoptiveOfGuang =
        AddRow(L"王八", x, 2, 5, {{L"sb_sizi1", L"/德光/"}, {L"sb_text", L"无子，立胞兄王五三子#1#为嗣。"}});
    const int guangSummary = AddRow(L"德光", adoptiveOfGuang, 3, 1000, {}, 1);
    // A summary of an ordinary son is not looked for under a birth father.
    const int plainSummary = AddRow(L"德明", lost, 3, 1, {}, 1);

    EXPECT_EQ(FindDetailRecord(m_context, heirOfLost, false), anMing);
    EXPECT_EQ(FindDetailRecord(m_context, heirOfAdoptive, false), anMing);
    EXPECT_EQ(FindDetailRecord(m_context, guangSummary, false), guang);
    EXPECT_EQ(FindDetailRecord(m_context, plainSummary, false), -1);
}

TEST_F(DetailRecords, AdoptedChildrenHaveNoDetailedFather) {
    const int f = AddRow(L"王德", -1, 1, -1, {{L"sb_yangzi", L"/王明/"}});
    const int adopted = AddRow(L"王明", f, 2, 98);
    EXPECT_EQ(FindDetailedFather(m_context, adopted), -1);
}

TEST_F(DetailRecords, BirthFatherOfAnHeirIsNamedByTheHeirSentence) {
    const int x = AddRow(L"王始", -1, 1, -1, {{L"sb_zi1", L"/王四/王五/"}});
    const int adoptive =
        AddRow(L"王四", x, 2, 1, {{L"sb_sizi1", L"/德明/"}, {L"sb_text", L"无子，立胞弟王五次子#1#为嗣。"}});
    const int other = AddRow(L"王五", x, 2, 3, {{L"sb_zi1", L"/德明/"}});  // a namesake of another generation
    BoundQuery(m_db, L"UPDATE [tblShiBiao] SET sb_shi=7 WHERE sb_id=?1").Bind(1, other).Run();
    const int birth = AddRow(L"王五", x, 2, 2, {{L"sb_zi1", L"/德安/德明/"}});
    const int heir = AddRow(L"德明", adoptive, 3, 1000);
    const int son = AddRow(L"德安", birth, 3, 1);

    EXPECT_EQ(FindBirthFather(m_context, heir), birth);
    EXPECT_EQ(FindDetailedFather(m_context, heir), birth);
    EXPECT_EQ(FindBirthFather(m_context, son), -1);  // not an heir
}

TEST_F(DetailRecords, NamesAreMatchedLiterally) {
    const int x = AddRow(L"王始", -1, 1, -1, {{L"sb_zi1", L"/王(德/王.五/"}});
    const int f = AddRow(L"王(德", x, 2, 1, {{L"sb_zi1", L"/王*明/"}});
    AddRow(L"王X五", x, 2, 2, {{L"sb_zi1", L"/王*明/"}});
    const int c = AddRow(L"王*明", f, 3, 1);
    const int fSummary = AddRow(L"王(德", x, 2, 1, {}, 1);
    const int cSummary = AddRow(L"王*明", fSummary, 3, 1, {}, 1);
    const int dotSummary = AddRow(L"王.五", x, 2, 2, {}, 1);
    EXPECT_EQ(FindDetailRecord(m_context, cSummary, false), c);
    EXPECT_EQ(FindDetailRecord(m_context, dotSummary, false), -1);  // 王X五 is not 王.五
}

TEST_F(DetailRecords, AFatherCycleEndsTheWalk) {
    const int a = AddRow(L"王甲", -1, 1, -1, {}, 1);
    const int b = AddRow(L"王乙", a, 2, 0, {}, 1);
    BoundQuery(m_db, L"UPDATE [tblShiBiao] SET sb_fuid=?1 WHERE sb_id=?2").Bind(1, b).Bind(2, a).Run();
    EXPECT_EQ(FindDetailRecord(m_context, b, true), -1);
    EXPECT_EQ(FindDetailedFather(m_context, b), -1);
}

}  // namespace
