/*
 * Checks how the persons of one generation get their order among siblings and the text for it, on
 * a real genealogy database in a scratch folder. A test creates the database, adds persons, runs
 * ComputeSiblingOrder for a generation and reads the stored number and text back by id. A slow,
 * plain numbering on arrays serves as the yardstick for random data. Further tests cover rollback,
 * the questions asked when a busy window is passed, and the readable form of packed dates.
 */
#include "entry/SiblingOrder.h"

#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KMessageSeam.h"
#include "framework/KRecordset.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"
#include "textengine/ChineseNumerals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Month codes are not month numbers: month m has code 2m-1 and its leap month 2m, so 5 is the
// third month and 6 the leap third. Code 0 means the month is unknown.
PackedDate Born(int year, int monthCode = 0) { return PackDate(year, monthCode, 0, 0); }

class SiblingOrders : public ::testing::Test {
protected:
    void Create(const wchar_t* poem) {
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        rows.generationPoem = poem;
        rows.founderGeneration = 1;
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, m_folder.File(L"王氏宗谱.ZPD").c_str(), nullptr, 0, rows));
        // The context is read only after the database exists with its poem. With the founder in
        // generation 1, generation n uses the nth character of the poem.
        m_context = SiblingOrderContext::Read(m_db, L"tblShiBiao", m_layout);
    }
    // A person of the generation; returns its id.
    int Add(int generation, PackedDate born, const wchar_t* hangji = L"", int printOrder = 0) {
        // An explicit printOrder leaves m_order alone; otherwise the counter advances and numbers
        // both the row and the name. The manual order text is bound, as is the name, while the
        // integers are formatted into the statement.
        sqlite3_stmt* stmt =
            m_db.PrepareF(L"INSERT INTO [tblShiBiao](sb_shi,sb_min,sb_shixu,sb_hangji,sb_prnord) VALUES(%d,?,%d,?,%d)",
                          generation, born, printOrder ? printOrder : ++m_order);
        std::wstring name = L"王" + std::to_wstring(m_order);
        EXPECT_TRUE(KDatabase::BindText(stmt, 1, name.c_str()));
        EXPECT_TRUE(KDatabase::BindText(stmt, 2, hangji));
        EXPECT_TRUE(KDatabase::StepAndFinalize(stmt));
        return static_cast<int>(m_db.LastInsertRowId());
    }
    std::pair<int, std::wstring> Order(int id) {
        KRecordset rs(&m_db);
        EXPECT_TRUE(rs.OpenF(L"SELECT sb_hangxu,sb_hangwen FROM [tblShiBiao] WHERE sb_id=%d", id));
        const wchar_t* text = rs.GetText(1);
        return {rs.GetInt(0, -1), text ? text : L""};
    }

    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    LayoutSettings m_layout;
    SiblingOrderContext m_context;
    int m_order = 0;
};

TEST_F(SiblingOrders, OldestFirstWithThePoemCharacter) {
    Create(L"文德明");
    // The youngest is added first, so an order taken from the row ids would fail. Two persons
    // share the year 1780 and are told apart by month code.
    const int youngest = Add(2, Born(1790));
    const int oldest = Add(2, Born(1780, 5));
    const int middle = Add(2, Born(1780, 7));
    const int otherGeneration = Add(3, Born(1800));
    ASSERT_TRUE(ComputeSiblingOrder(m_context, 2, nullptr));
    EXPECT_EQ(Order(oldest), (std::pair<int, std::wstring>{1, L"德一"}));
    EXPECT_EQ(Order(middle), (std::pair<int, std::wstring>{2, L"德二"}));
    EXPECT_EQ(Order(youngest), (std::pair<int, std::wstring>{3, L"德三"}));
    EXPECT_EQ(Order(otherGeneration).first, 0);
}

TEST_F(SiblingOrders, WithoutPoemCharacterTheBareNumeral) {
    // Two ways to have no poem character: generation 2 meets an ideographic space, and generation
    // 4 lies past the end of the poem.
    Create(L"文\u3000");
    const int a = Add(2, Born(1780));
    const int b = Add(4, Born(1780));
    ASSERT_TRUE(ComputeSiblingOrder(m_context, 2, nullptr));
    ASSERT_TRUE(ComputeSiblingOrder(m_context, 4, nullptr));
    EXPECT_EQ(Order(a), (std::pair<int, std::wstring>{1, L"一"}));
    EXPECT_EQ(Order(b), (std::pair<int, std::wstring>{1, L"一"}));
}

TEST_F(SiblingOrders, PoemCharacterCountsASurrogatePairOnce) {
    // The first character takes two wchar_t units on Windows. Counting units instead of characters
    // would give generation 2 half of it.
    Create(L"\U00020000德明");
    EXPECT_EQ(GenerationPoemCharacter(m_context, 1), L"\U00020000");
    EXPECT_EQ(GenerationPoemCharacter(m_context, 2), L"德");
    EXPECT_EQ(GenerationPoemCharacter(m_context, 4), L"");
    EXPECT_EQ(GenerationPoemCharacter(m_context, 0), L"");
}

TEST_F(SiblingOrders, ManualOrdersStayAndTheRestFitsAroundThem) {
    Create(L"文德明");
    const int a = Add(2, Born(1780));
    const int b = Add(2, Born(1785), L"三");
    const int c = Add(2, Born(1790));
    const int d = Add(2, Born(1795));
    const int e = Add(2, 0, L"德十一");
    // Numbering runs from the youngest to the oldest. The largest manual order is 11, so d first
    // gets 12. The number below, 11, is held by e, so c takes 12 and pushes d to 13. For a, the
    // next younger person is b with 3, and 2 is free. Number 1 stays unused.
    ASSERT_TRUE(ComputeSiblingOrder(m_context, 2, nullptr));
    EXPECT_EQ(Order(b), (std::pair<int, std::wstring>{3, L"三"}));
    EXPECT_EQ(Order(e), (std::pair<int, std::wstring>{11, L"德十一"}));
    EXPECT_EQ(Order(a), (std::pair<int, std::wstring>{2, L"德二"}));
    // The youngest follows the largest order; the next older takes the number
    // below it, which the manual 十一 holds, so the youngest moves up.
    EXPECT_EQ(Order(c), (std::pair<int, std::wstring>{12, L"德十二"}));
    EXPECT_EQ(Order(d), (std::pair<int, std::wstring>{13, L"德十三"}));
}

// The numbering as the stored procedure states it, one query at a time, on
// plain arrays: the reference for the in-memory numbering.
std::map<int, int> ReferenceNumbering(std::vector<std::tuple<int, PackedDate, int>> persons /* id, date, manual */) {
    std::map<int, int> number;
    std::map<int, bool> automatic;
    for (auto& [id, date, manual] : persons) {
        number[id] = manual > 0 ? manual : 0;
        // Only a dated person without a manual order is numbered here; an undated one without a
        // manual order keeps 0.
        automatic[id] = manual == 0 && date != 0;
    }
    std::vector<std::tuple<int, PackedDate, int>> order = persons;
    // Youngest first, and the lower id first on equal dates. This ensures that the next younger
    // person already has a number when an older one is placed.
    std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
        return std::get<1>(x) != std::get<1>(y) ? std::get<1>(x) > std::get<1>(y) : std::get<0>(x) < std::get<0>(y);
    });
    for (auto& [id, date, manual] : order) {
        if (!automatic[id]) continue;
        int nextId = -1;
        PackedDate nextDate = 0;
        // Finds the closest strictly later date, and the lowest id among equals. Persons with
        // manual orders count too, so a fixed number can serve as the anchor.
        for (auto& [oid, odate, om] : persons)
            if (odate > date && (nextId < 0 || odate < nextDate || (odate == nextDate && oid < nextId))) {
                nextId = oid;
                nextDate = odate;
            }
        if (nextId < 0) {
            int largest = 0;
            for (auto& [k, v] : number) largest = std::max(largest, v);
            number[id] = largest + 1;
            continue;
        }
        // Copied before the shift below, which may raise this very entry; the person being placed
        // must get the old value.
        const int y = number[nextId];
        bool taken = false;
        for (auto& [k, v] : number) taken = taken || v == y - 1;
        // The number below y cannot be used when it would be 0 or somebody holds it. Automatic
        // numbers from y up then move by one and the person takes y. Manual numbers never move,
        // and persons not yet placed stay at 0 because y - 1 is at least 0.
        if (y == 1 || taken) {
            for (auto& [k, v] : number)
                if (automatic[k] && v > y - 1) ++v;
            number[id] = y;
        } else {
            number[id] = y - 1;
        }
    }
    return number;
}

TEST_F(SiblingOrders, AgreesWithTheStepByStepNumbering) {
    Create(L"");
    // The fixed seed repeats the same data on each run. With 150 persons over 60 birth years many
    // dates coincide, and manual orders from 1 to 40 may repeat, so ties, collisions and shifts
    // are all exercised. Every round uses its own generation.
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        const int generation = 10 + round;
        std::vector<std::tuple<int, PackedDate, int>> persons;
        ASSERT_TRUE(m_db.BeginTransaction());
        for (int i = 0; i < 150; ++i) {
            const PackedDate date = random() % 5 == 0 ? 0 : Born(1700 + static_cast<int>(random() % 60));
            const int manual = random() % 6 == 0 ? 1 + static_cast<int>(random() % 40) : 0;
            wchar_t text[8] = L"";
            if (manual) NumberToChinese(manual, text, true);
            persons.emplace_back(Add(generation, date, text), date, manual);
        }
        ASSERT_TRUE(m_db.CommitTransaction(true));
        ASSERT_TRUE(ComputeSiblingOrder(m_context, generation, nullptr));
        const std::map<int, int> expected = ReferenceNumbering(persons);
        for (auto& [id, date, manual] : persons)
            EXPECT_EQ(Order(id).first, expected.at(id)) << "person " << id << " of round " << round;
    }
}

TEST_F(SiblingOrders, OneUnitThatRollsBackWhenAWriteFails) {
    Create(L"文德明");
    const int a = Add(2, Born(1780));
    const int b = Add(2, Born(1790));
    ASSERT_TRUE(ComputeSiblingOrder(m_context, 2, nullptr));
    // The trigger lets a reset to 0 through and refuses only a real order for a, so the failure
    // can come after other rows of the generation were already written.
    ASSERT_TRUE(
        m_db.ExecF(L"CREATE TRIGGER refuse BEFORE UPDATE OF sb_hangxu ON [tblShiBiao] "
                   L"WHEN NEW.sb_id=%d AND NEW.sb_hangxu<>0 BEGIN SELECT RAISE(ABORT, 'refused'); END",
                   a));
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiBiao] SET sb_shixu=%d WHERE sb_id=%d", Born(1770), b));
    // True does not mean that the numbering was stored. It lets the caller go on; in these tests
    // false comes only from answering No.
    EXPECT_TRUE(ComputeSiblingOrder(m_context, 2, nullptr));
    EXPECT_EQ(Order(a), (std::pair<int, std::wstring>{1, L"德一"}));  // as before: nothing of the run stayed
    EXPECT_EQ(Order(b), (std::pair<int, std::wstring>{2, L"德二"}));
    EXPECT_FALSE(m_db.InTransaction());

    // Inside a caller's transaction only this generation's work is undone.
    ASSERT_TRUE(m_db.BeginTransaction());
    const int c = Add(5, Born(1800));
    EXPECT_TRUE(ComputeSiblingOrder(m_context, 2, nullptr));
    EXPECT_TRUE(m_db.InTransaction());
    ASSERT_TRUE(m_db.CommitTransaction(true));
    EXPECT_EQ(Order(c).first, 0);
    EXPECT_EQ(Order(a).first, 1);
}

TEST_F(SiblingOrders, PrintPathAsksForUndatedPersons) {
    Create(L"文德明");
    m_layout.Set(layout::kSuOrderBySeniority, true);
    m_context = SiblingOrderContext::Read(m_db, L"tblShiBiao", m_layout);
    const int second = Add(2, Born(1780), L"", 20);
    const int first = Add(2, 0, L"", 10);
    const int manual = Add(2, 0, L"七", 30);
    std::vector<std::wstring> asked;
    // The responder captures this by reference, so changing it between runs changes the reply to
    // the next question.
    int answer = IDNO;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        asked.push_back(r.text);
        EXPECT_EQ(r.flags & (MB_ICONMASK | MB_TYPEMASK), static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
        return answer;
    });
    KBusyWnd busy;
    EXPECT_FALSE(ComputeSiblingOrder(m_context, 2, &busy));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].substr(0, 7), L"在第 2 世的");
    EXPECT_NE(asked[0].find(L"您希望按长辈长幼顺序作为行几顺序，并继续吗？"), std::wstring::npos);
    answer = IDYES;
    EXPECT_TRUE(ComputeSiblingOrder(m_context, 2, &busy));
    EXPECT_EQ(Order(first), (std::pair<int, std::wstring>{1, L"德一"}));
    EXPECT_EQ(Order(second), (std::pair<int, std::wstring>{2, L"德二"}));
    // After Yes the print order 10, 20, 30 decides, even over the manual 七: the person becomes
    // number 3 but keeps the text 七.
    EXPECT_EQ(Order(manual), (std::pair<int, std::wstring>{3, L"七"}));
    // Without a busy window (the dialog) nothing is asked.
    EXPECT_TRUE(ComputeSiblingOrder(m_context, 2, nullptr));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Order(manual), (std::pair<int, std::wstring>{7, L"七"}));
    // Back to numbering by birth: the manual order counts as 7 again, the only dated person
    // follows it with 8, and the undated one loses the 1 from the earlier run.
    EXPECT_EQ(Order(second), (std::pair<int, std::wstring>{8, L"德八"}));
    EXPECT_EQ(Order(first).first, 0);
}

TEST_F(SiblingOrders, PrintPathWithoutTheSuOptionOnlyTells) {
    Create(L"文德明");
    const int dated = Add(2, Born(1780));
    Add(2, 0);
    std::vector<UINT> flags;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        flags.push_back(r.flags & (MB_ICONMASK | MB_TYPEMASK));
        EXPECT_NE(std::wstring(r.text).find(L"自动生成行几信息功能不可用！！！"), std::wstring::npos);
        return IDOK;
    });
    KBusyWnd busy;
    // One undated person is enough to leave the whole generation unnumbered, the dated one
    // included, yet the caller may still continue.
    EXPECT_TRUE(ComputeSiblingOrder(m_context, 2, &busy));
    EXPECT_EQ(flags, std::vector<UINT>{MB_ICONINFORMATION | MB_OK});
    EXPECT_EQ(Order(dated).first, 0);
}

struct DateCase {
    const char* name;
    int year, monthCode, day, hour;
    const wchar_t* text;
};
class PackedDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(PackedDates, ReadableForm) {
    const DateCase& c = GetParam();
    KString out;
    EXPECT_EQ(std::wstring(FormatPackedDate(out, PackDate(c.year, c.monthCode, c.day, c.hour)).GetString()), c.text);
}

// Year digits are written one by one with ○ for zero, days up to ten take 初, and hour codes run
// from 1 for 子 to 12 for 亥. A zero month, day or hour leaves an ideographic space before its unit,
// and a negative year is written as 公元前 with its absolute value.
INSTANTIATE_TEST_SUITE_P(Table, PackedDates,
                         ::testing::Values(DateCase{"full", 1780, 5, 5, 1, L"公元一七八○年三月初五日子时"},
                                           DateCase{"leapMonth", 1780, 6, 5, 1, L"公元一七八○年闰三月初五日子时"},
                                           DateCase{"noMonth", 1780, 0, 0, 0, L"公元一七八○年\u3000月\u3000日\u3000时"},
                                           DateCase{"lateDays", 1850, 23, 21, 12, L"公元一八五○年十二月二十一日亥时"},
                                           DateCase{"beforeYearOne", -221, 1, 30, 0,
                                                    L"公元前二二一年正月三十日\u3000时"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackedDatesOf, NoDateIsEmpty) { EXPECT_EQ(FormatPackedDate(0), L""); }

}  // namespace
