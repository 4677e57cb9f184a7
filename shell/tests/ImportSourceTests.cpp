// The import window's source tree filled from an exchange document's records:
// placement by 父辈 in reading order, lineage headers, and records that must
// not be imported left out.
#include "shell/ImportSource.h"

#include "entry/PersonPreview.h"

#include "shell/SessionReadContext.h"
#include "shell/ZpExport.h"
#include "shell/tests/FindGenealogy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace {

// The defaults describe a record without father or lineage in generation 3, so a test spells out
// only what matters to it.
ZpRecord Record(int id, const wchar_t* text, int father = -1, int generation = 3, int lineage = -1) {
    ZpRecord r;
    r.id = id;
    r.text = text;
    r.father = father;
    r.generation = generation;
    r.lineage = lineage;
    return r;
}

// The tree as text: each node "text" with its children in brackets.
std::wstring Shape(const ImportSourceTree& tree, bool list) {
    // A std::function is used because the lambda calls itself by name. Its depth is that of the
    // tree, so it suits the small trees here and not the chain of 100000 records.
    std::function<std::wstring(int)> node = [&](int index) {
        const ImportSourceNode& n = tree.Nodes()[static_cast<size_t>(index)];
        // The # sets a lineage header apart from a person with the same text.
        std::wstring s = n.item.isHeader ? L"#" + n.headerName : ImportSourceTree::ItemText(n.item, list);
        if (!n.children.empty()) {
            s += L"(";
            for (size_t i = 0; i < n.children.size(); ++i) s += (i ? L" " : L"") + node(n.children[i]);
            s += L")";
        }
        return s;
    };
    std::wstring all;
    for (size_t i = 0; i < tree.Roots().size(); ++i) all += (i ? L" " : L"") + node(tree.Roots()[i]);
    return all;
}

// Every fault is followed by a semicolon, the last one too, so expected strings end with one.
std::wstring Joined(const std::vector<std::wstring>& faults) {
    std::wstring all;
    for (const std::wstring& f : faults) all += f + L";";
    return all;
}

TEST(ImportSourceTree, SonsGoUnderFathersReadBeforeThemAndToTheRootOtherwise) {
    ImportSourceTree tree;
    // Record 5 comes before its father 1 and record 4 names a father who is not there. Both go to
    // the root without a fault, while 2 and 3 follow their fathers and are nested.
    tree.Fill({Record(5, L"王乙，王甲之子", 1, 3), Record(1, L"王甲Z，", -1, 2), Record(2, L"王丙，王甲之子", 1, 3),
               Record(3, L"王丁，王丙之子", 2, 4), Record(4, L"王戊，", 99, 4)},
              false, false, nullptr);
    EXPECT_EQ(Shape(tree, false), L"王乙【第3世】 王甲祖【第2世】(王丙【第3世】(王丁【第4世】)) 王戊【第4世】");
    EXPECT_TRUE(tree.Faults().empty());
    const ImportSourceNode& third = tree.Nodes()[static_cast<size_t>(tree.FindRecord(3))];
    EXPECT_EQ(third.item.fatherId, 2);
    EXPECT_EQ(third.item.newPersonId, -1);
    // The father named in the record was 1. An item placed at the root loses that link.
    EXPECT_EQ(tree.Nodes()[static_cast<size_t>(tree.FindRecord(5))].item.fatherId, -1);
    EXPECT_EQ(tree.FindRecord(77), -1);
}

TEST(ImportSourceTree, RecordsThatCannotBeImportedAreLeftOutAndTold) {
    ImportSourceTree tree;
    // Record 2 is his own father, and 3 and 4 are each other's. Generations -5 and 100000 are out
    // of range, but -1 is accepted and shown without a generation. Both records numbered 8 are
    // dropped, not just the second.
    tree.Fill({Record(1, L"甲，", -1), Record(2, L"乙，", 2), Record(3, L"丙，", 4), Record(4, L"丁，", 3),
               Record(5, L"戊，", 3), Record(6, L"己，", -1, -5), Record(7, L"庚，", -1, 100000), Record(8, L"辛，", 1),
               Record(8, L"壬，", 1), Record(9, L"癸，", 1, -1)},
              false, false, nullptr);
    // 戊 hangs below the loop of 丙 and 丁: he stays, at the root.
    EXPECT_EQ(Shape(tree, false), L"甲【第3世】(癸) 戊【第3世】");
    EXPECT_EQ(Joined(tree.Faults()),
              L"ID 2：父辈关系成环;ID 3：父辈关系成环;ID 4：父辈关系成环;"
              L"ID 6：世数超出范围;ID 7：世数超出范围;ID 8：编号重复;ID 8：编号重复;");
    ZpRecord broken = Record(10, L"子，");
    // The record's own generation is still the valid 3, so these further generation fields must be
    // checked as well.
    broken.elderGeneration = 40000;
    broken.ownGeneration = 5;
    broken.elderName = L"某";
    tree.Fill({broken}, false, false, nullptr);
    // Only the new fault is listed: Fill starts afresh and drops the faults and nodes of the call
    // before.
    EXPECT_EQ(Joined(tree.Faults()), L"ID 10：世数超出范围;");
    EXPECT_TRUE(tree.Roots().empty());
}

TEST(ImportSourceTree, OldBookLineagesHeadEachRunOfRootRecords) {
    const std::map<int, ZpLineage> rows = {{1, {1, 3, -1, 0, L"甲支", 1, L""}}, {2, {2, 7, -1, 0, L"乙支", 1, L""}}};
    // Returning false means that the lineage does not exist. Record 6 asks for number 9 and is
    // left out with a fault.
    auto read = [&](int no, ZpLineage& out) {
        const auto found = rows.find(no);
        if (found == rows.end()) return false;
        out = found->second;
        return true;
    };
    ImportSourceTree tree;
    tree.Fill({Record(1, L"子一，", -1, 3, 1), Record(2, L"孙，", 1, 4, 1), Record(3, L"子二，", -1, 3, 1),
               Record(4, L"子三，", -1, 7, 2), Record(5, L"子四，", -1, 3, 1), Record(6, L"无系，", -1, 3, 9)},
              false, true, read);
    // Headers are roots beside their persons, not parents of them. 甲支 appears twice because 乙支
    // interrupts its run, and 孙 causes no header since he stands under his father.
    EXPECT_EQ(Shape(tree, false),
              L"#甲支 子一【第3世】(孙【第4世】) 子二【第3世】 #乙支 子三【第7世】 #甲支 子四【第3世】");
    EXPECT_EQ(Joined(tree.Faults()), L"ID 6：卷系没有对应的世系;");
    // The roots are 甲支, 子一, 子二, 乙支, 子三, 甲支 and 子四, so index 3 is the second header.
    EXPECT_EQ(tree.Nodes()[static_cast<size_t>(tree.Roots()[3])].headerGeneration, 7);
    EXPECT_EQ(tree.Nodes()[static_cast<size_t>(tree.Roots()[3])].item.lineageNo, 2);
}

TEST(ImportSourceTree, ListDocumentsAreFlatAndShowTheNameBeforeTheFirstComma) {
    ImportSourceTree tree;
    tree.Fill({Record(1, L"张三，李四之子，生子一", 2), Record(2, L"无逗号的文字", -1)}, true, false, nullptr);
    // The space is the separator before the second root, whose text is empty because it has no
    // comma.
    EXPECT_EQ(Shape(tree, true), L"张三 ");
    EXPECT_EQ(tree.Roots().size(), 2u);
}

TEST(ImportSourceTree, HundredThousandRecordsInOneLineFillWithoutRecursion) {
    std::vector<ZpRecord> records;
    // Each record is the son of the one before, which makes a single branch 100000 levels deep.
    for (int id = 1; id <= 100000; ++id) records.push_back(Record(id, L"某，", id - 1 == 0 ? -1 : id - 1));
    // The last closes the chain into a loop: every record of it is left out.
    std::vector<ZpRecord> loop = records;
    // Giving the first record the last one as father leaves no record outside the loop.
    loop[0].father = 100000;
    ImportSourceTree tree;
    const auto start = std::chrono::steady_clock::now();
    tree.Fill(records, false, false, nullptr);
    ASSERT_EQ(tree.Roots().size(), 1u);
    EXPECT_EQ(tree.Nodes()[static_cast<size_t>(tree.FindRecord(100000))].parent, tree.FindRecord(99999));
    tree.Fill(loop, false, false, nullptr);
    EXPECT_TRUE(tree.Nodes().empty());
    EXPECT_EQ(tree.Faults().size(), 100000u);
    // The limit covers both fills together, so work that grows with the square of the chain's
    // length would exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A volume exported with its father links reads back as the family tree.
class ExportedSourceTree : public FindGenealogy {};

TEST_F(ExportedSourceTree, ExportedVolumeOpensAsTheGenealogysFamilyTree) {
    AddFamily();
    const std::wstring path = m_folder.File(L"tree.ZP");
    ZpExportChoice choice;
    choice.path = path;
    choice.volumes = {2};
    choice.fatherLinks = true;
    ASSERT_EQ(ExportToZpDocument(m_session, choice), ZpExportOutcome::Exported);
    KDatabase doc;
    ASSERT_TRUE(ZpDocument::Open(doc, path.c_str()));
    std::vector<ZpRecord> records;
    ASSERT_TRUE(ZpDocument::ReadRecords(doc, L"卷一", records));
    ImportSourceTree tree;
    tree.Fill(records, false, false, nullptr);
    EXPECT_TRUE(tree.Faults().empty());
    // Each item's parent is his father's item, by name.
    KRecordset rows(&m_session.database);
    // The left join also returns persons without a father, whose empty entry stands for a place at
    // the root.
    ASSERT_TRUE(
        rows.Open(L"SELECT s.sb_min, f.sb_min FROM [tblShiBiao] s LEFT JOIN [tblShiBiao] f ON f.sb_id=s.sb_fuid"));
    std::map<std::wstring, std::wstring> fatherOf;
    for (; !rows.IsEOF(); rows.MoveNext()) fatherOf[rows.GetText(0)] = rows.GetText(1) ? rows.GetText(1) : L"";
    // The map is keyed by name, so this also fails if two persons share one and collapse into a
    // single entry.
    ASSERT_EQ(tree.Nodes().size(), fatherOf.size());
    auto nameOf = [](const ImportSourceNode& n) { return n.item.text.substr(0, n.item.text.find(L'，')); };
    for (const ImportSourceNode& n : tree.Nodes()) {
        const std::wstring parent = n.parent < 0 ? L"" : nameOf(tree.Nodes()[static_cast<size_t>(n.parent)]);
        // The father's stored name is brought into its display form first, because the item texts
        // being compared show names that way.
        EXPECT_EQ(DisplayNameOf(fatherOf[nameOf(n)]), parent) << testing::PrintToString(nameOf(n));
    }
}

}  // namespace
