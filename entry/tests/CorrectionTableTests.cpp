// The correction table: pairs checked as the user enters them, applied to
// the stored records without touching the parser's own marks, and carried in
// a file that is read as outside input.
#include "entry/CorrectionTable.h"

#include "framework/KArchive.h"
#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "testsupport/TestFiles.h"
#include "textengine/BoundQuery.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/WideText.h"
#include "textengine/tests/ParserTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// CheckCorrectionPair may rewrite the right word, so right is what goes in and stored what must
// come out. For a refused pair stored is not looked at, which is why those rows leave it empty.
struct PairCase {
    const char* name;
    const wchar_t* error;
    const wchar_t* right;
    CorrectionRefusal refusal;
    const wchar_t* stored;  // the right word as stored when accepted
};
class CorrectionPairCheck : public ::testing::TestWithParam<PairCase> {};

TEST_P(CorrectionPairCheck, RefusesOrProtects) {
    const PairCase& c = GetParam();
    std::wstring right = c.right;
    EXPECT_EQ(CheckCorrectionPair(c.error, right), c.refusal);
    if (c.refusal == CorrectionRefusal::kNone) {
        EXPECT_EQ(right, c.stored);
    }
}

// A right word that contains its error word would be matched again, so each character of the
// contained word is followed by a backslash: 甲乙丙 becomes 甲\乙\丙, and both occurrences in 甲乙丙甲乙 are
// split. 王五 does not contain 王吾 and stays plain. One character cannot be split this way, hence
// kTooShort for 甲 in 甲乙. Lower-case letters, a digit and a bracket give kKeyword; 王 in 王( shows
// that this answer comes before kTooShort. Upper-case letters pass.
INSTANTIATE_TEST_SUITE_P(
    Table, CorrectionPairCheck,
    ::testing::Values(PairCase{"protected", L"甲乙", L"甲乙丙", CorrectionRefusal::kNone, L"甲\\乙\\丙"},
                      PairCase{"twice", L"甲乙", L"甲乙丙甲乙", CorrectionRefusal::kNone, L"甲\\乙\\丙甲\\乙\\"},
                      PairCase{"plain", L"王吾", L"王五", CorrectionRefusal::kNone, L"王五"},
                      PairCase{"oneCharacterInside", L"甲", L"甲乙", CorrectionRefusal::kTooShort, L""},
                      PairCase{"lowerCase", L"ai", L"爱", CorrectionRefusal::kKeyword, L""},
                      PairCase{"digit", L"王1", L"王一", CorrectionRefusal::kKeyword, L""},
                      PairCase{"punctuation", L"王", L"王(", CorrectionRefusal::kKeyword, L""},
                      PairCase{"upperCaseAllowed", L"AI", L"爱", CorrectionRefusal::kNone, L"爱"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CorrectionPairCheck, LongWordsAreAccepted) {
    // Neither word holds the other, so the check leaves right unchanged and the whole
    // 1000-character text is replaced by it.
    std::wstring error(1000, L'甲'), right = std::wstring(1000, L'乙');
    EXPECT_EQ(CheckCorrectionPair(error, right), CorrectionRefusal::kNone);
    EXPECT_EQ(CorrectStoredText(error, {{error, right}}, false), right);
}

TEST(CorrectStoredText, ATextIsCorrectedOnceAndNamesGetNoBackslash) {
    std::wstring right = L"甲乙丙";
    ASSERT_EQ(CheckCorrectionPair(L"甲乙", right), CorrectionRefusal::kNone);
    const std::vector<CorrectionPair> pairs = {{L"甲乙", right}};
    // In running text the backslashes are written along with the word. The result 甲\乙\丙 no longer
    // contains 甲乙, so the second run below finds nothing to replace.
    const std::wstring once = CorrectStoredText(L"，甲乙", pairs, false);
    EXPECT_EQ(once, L"，甲\\乙\\丙");
    EXPECT_EQ(CorrectStoredText(once, pairs, false), once);
    // In a name or a list the right word is written plain, and an
    // occurrence inside it is left alone: a second run changes nothing.
    const std::wstring name = CorrectStoredText(L"/王甲乙/王甲乙丙/", pairs, true);
    // 王甲乙 gains its 丙, while the 甲乙 inside 王甲乙丙 already belongs to the right word and must not
    // grow to 王甲乙丙丙.
    EXPECT_EQ(name, L"/王甲乙丙/王甲乙丙/");
    EXPECT_EQ(CorrectStoredText(name, pairs, true), name);
    // A final marker is no letter of a word.
    EXPECT_EQ(CorrectStoredText(L"王甲G", {{L"G", L"公"}, {L"甲G", L"乙"}}, true), L"王甲G");
}

// Pairs made of the letters of the placeholder tokens and the markers leave
// every record of the parser's table as it was stored.
TEST(CorrectStoredText, PlaceholdersAndMarkersAreNeverMatched) {
    // Upper-case words pass CheckCorrectionPair, as AI does in the table above, so a user can
    // enter pairs like these.
    const std::vector<CorrectionPair> pairs = {{L"AI", L"爱"}, {L"YANGZI", L"养子"}, {L"SIZI", L"嗣子"},
                                               {L"ZI", L"子"}, {L"NV", L"女"},       {L"G", L"公"},
                                               {L"Z", L"祖"},  {L"TIAO", L"祧"},     {L"SUN", L"孙"}};
    // Counts the records that really got compared, since cases that do not parse are skipped; the
    // check at the end keeps the test from passing on an empty run.
    int checked = 0;
    for (const parsertable::EntryCase& c : parsertable::kEntryCases) {
        if (c.result != 1) continue;
        GenealogyTextEngine engine;
        KString text(c.text);
        PersonRecord r;
        if (!engine.ParseEntry(text, &r, c.noFather)) continue;
        PersonRecord corrected = r;
        // Only sb_text is corrected as running text; the comparison with its address turns the
        // name mode on for the other fields.
        for (KString* field : {&corrected.sb_min, &corrected.sb_fu, &corrected.sb_text, &corrected.sb_sizi1,
                               &corrected.sb_tiaozi1, &corrected.sb_yangzi, &corrected.sb_aizi})
            *field = ToKString(CorrectStoredText(Wide(*field), pairs, field != &corrected.sb_text));
        for (int i = 0; i < 6; ++i) {
            corrected.sb_zi[i] = ToKString(CorrectStoredText(Wide(corrected.sb_zi[i]), pairs, true));
            corrected.sb_nv[i] = ToKString(CorrectStoredText(Wide(corrected.sb_nv[i]), pairs, true));
        }
        EXPECT_EQ(parsertable::Describe(corrected), parsertable::Describe(r)) << c.name;
        // Equal tokens are not enough: both copies are expanded as well, to show that the
        // placeholders in sb_text still turn into the same words.
        PersonRecord a = r, b = corrected;
        ExpandPlaceholders(a);
        ExpandPlaceholders(b);
        EXPECT_EQ(Wide(b.sb_text), Wide(a.sb_text)) << c.name;
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

class CorrectionRunTest : public ::testing::Test {
protected:
    // Each test gets a database of its own, made without a key, and the context is read only after
    // the tables exist.
    void SetUp() override {
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, m_folder.File(L"g.ZPD").c_str(), nullptr, 0, rows));
        m_context = LinkingContext::Read(m_db, L"tblShiBiao", m_settings);
    }
    int AddRow(const wchar_t* name, const wchar_t* min1, const wchar_t* text) {
        BoundQuery q(
            m_db, L"INSERT INTO [tblShiBiao](sb_min,sb_min1,sb_text,sb_fuid,sb_shi,sb_prnord) VALUES(?1,?2,?3,-1,1,1)");
        EXPECT_TRUE(q.Bind(1, name).Bind(2, min1).Bind(3, text).Run());
        return static_cast<int>(m_db.LastInsertRowId());
    }
    std::wstring Column(const wchar_t* column, int id) {
        // A column name cannot be bound as a parameter, so it is formatted into the statement; the
        // tests pass literals only. A missing row gives (none), which differs from an empty
        // column.
        BoundQuery q(m_db, L"SELECT %s FROM [tblShiBiao] WHERE sb_id=?1", column);
        q.Bind(1, id);
        return q.Next() ? q.Text(0) : L"(none)";
    }
    // Members are destroyed in reverse order, so the database object goes before the folder that
    // holds its file.
    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
    LayoutSettings m_settings;
    LinkingContext m_context;
};

TEST_F(CorrectionRunTest, CorrectsEveryRecordOnceAndOnlyTheColumnsTheModeReads) {
    std::wstring right = L"甲乙丙";
    ASSERT_EQ(CheckCorrectionPair(L"甲乙", right), CorrectionRefusal::kNone);
    const std::vector<CorrectionPair> pairs = {{L"甲乙", right}, {L"王吾", L"王五"}};
    const int a = AddRow(L"王甲乙", L"甲乙", L"，生子一/王吾/");
    const int b = AddRow(L"王丁", L"", L"，无");
    // The count is of records, not of replacements: row a changes in three columns and counts
    // once, row b holds neither error word.
    EXPECT_EQ(ApplyCorrectionsToRecords(m_context, pairs), 1);
    EXPECT_EQ(Column(L"sb_min", a), L"王甲乙丙");
    EXPECT_EQ(Column(L"sb_min1", a), L"甲乙丙");
    EXPECT_EQ(Column(L"sb_text", a), L"，生子一/王五/");
    EXPECT_EQ(Column(L"sb_min", b), L"王丁");
    EXPECT_EQ(ApplyCorrectionsToRecords(m_context, pairs), 0);  // a second run changes nothing

    // The family-tree work mode reads the core columns only and writes no other.
    const int c = AddRow(L"王甲乙", L"甲乙", L"");
    m_context.familyTreeMode = true;
    // Row a is correct already, so c alone counts.
    EXPECT_EQ(ApplyCorrectionsToRecords(m_context, pairs), 1);
    EXPECT_EQ(Column(L"sb_min", c), L"王甲乙丙");
    EXPECT_EQ(Column(L"sb_min1", c), L"甲乙");
}

TEST_F(CorrectionRunTest, AFileCarriesThePairsAndIsReadAsOutsideInput) {
    // The third pair carries its backslashes already, to show that the file returns the right word
    // in its stored form.
    const std::vector<CorrectionPair> pairs = {{L"王吾", L"王五"}, {L"AI", L"爱"}, {L"甲乙", L"甲\\乙\\丙"}};
    KBuffer file;
    ASSERT_TRUE(WriteCorrectionFile(pairs, L"MVTK_ORA_BESIL", file));
    std::vector<CorrectionPair> read;
    ASSERT_TRUE(ReadCorrectionFile(file.GetData(), file.GetLength(), L"MVTK_ORA_BESIL", read));
    ASSERT_EQ(read.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(read[i].error, pairs[i].error);
        EXPECT_EQ(read[i].right, pairs[i].right);
    }
    EXPECT_EQ(ImportCorrectionPairs(m_db, read), 3);
    EXPECT_EQ(ImportCorrectionPairs(m_db, read), 0);                             // a second import adds nothing
    EXPECT_EQ(ImportCorrectionPairs(m_db, {{L"ai", L"x"}, {L"新", L"旧"}}), 1);  // letter case ignored
    // Three pairs from the file plus 新; the ai pair met the stored AI and added no row.
    EXPECT_EQ(m_db.QueryInt(L"SELECT COUNT(*) FROM [cortbl]"), 4);

    // The vector still holds the three pairs from before, so the next check shows that a failed
    // read empties it.
    EXPECT_FALSE(ReadCorrectionFile(file.GetData(), file.GetLength(), L"ANOTHER_KEY", read));
    EXPECT_TRUE(read.empty());
    const char junk[] = "this is no correction file at all";
    EXPECT_FALSE(ReadCorrectionFile(junk, sizeof junk, L"MVTK_ORA_BESIL", read));
    // Cut at every byte: refused each time, nothing read.
    for (int n = 0; n < file.GetLength(); ++n) {
        EXPECT_FALSE(ReadCorrectionFile(file.GetData(), n, L"MVTK_ORA_BESIL", read)) << n;
        EXPECT_TRUE(read.empty());
    }
}

TEST(CorrectionFile, ALengthBeyondTheDataIsRefusedBeforeAnythingIsMade) {
    // A sound head, then an error word whose length prefix says 4 GB.
    KBuffer head;
    ASSERT_TRUE(WriteCorrectionFile({}, L"MVTK_ORA_BESIL", head));
    std::vector<CorrectionPair> none;
    // The head alone must read well, so that the refusal further down can come only from the bytes
    // appended to it.
    ASSERT_TRUE(ReadCorrectionFile(head.GetData(), head.GetLength(), L"MVTK_ORA_BESIL", none));
    KBuffer plain;
    ASSERT_TRUE(ReadProtectedBlock(head.GetData(), head.GetLength(), L"MVTK_ORA_BESIL", plain));
    const unsigned char huge[] = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00};
    ASSERT_TRUE(plain.Append(huge, sizeof huge));
    KBuffer file;
    // The lengthened content is protected again under the right key, so that the reading gets
    // through to the false length instead of failing on the key.
    ASSERT_TRUE(WriteProtectedBlock(plain.GetData(), plain.GetLength(), L"MVTK_ORA_BESIL", file));
    std::vector<CorrectionPair> read;
    EXPECT_FALSE(ReadCorrectionFile(file.GetData(), file.GetLength(), L"MVTK_ORA_BESIL", read));
    EXPECT_TRUE(read.empty());
}

TEST(CorrectionFile, TheKeyIsASettingWithItsDefault) { EXPECT_EQ(CorrectionFileKey(), L"MVTK_ORA_BESIL"); }

}  // namespace
