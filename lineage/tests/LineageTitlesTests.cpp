// The lineage title cache: each kind of title read from the cached lineage
// texts with its fall-backs, and the names the cache holds as holders come
// and go.
#include "lineage/LineageNameText.h"
#include "lineage/tests/LinkingTestSupport.h"

namespace {

// Lineage rows of every shape a title can be read from.
class LineageTitles : public LinkingGenealogy {
protected:
    void SetUp() override {
        // The base opens the genealogy first, because AddLineage writes to its database and needs
        // the rows it already holds to number the new ones.
        LinkingGenealogy::SetUp();
        LineageNameParts full;
        full.name = L"东房世系";
        full.chartName = L"东房*世系图";
        full.marginTitle = L"东房页眉";
        full.chartMarginTitle = L"东房图眉";
        full.topBarTitle = L"东房顶栏";
        full.tocTitle = L"东房目录";
        full.chartTocTitle = L"东房图目";
        full.residence = L"居湖北";
        full.prefix = L"第";
        full.suffix = L"世";
        m_full = AddLineage(PackLineageName(full), 2);
        // Only a name and a chart name, so every other kind of title has to take its fall-back.
        // The star in the chart name shows which fall-backs strip it.
        LineageNameParts sparse;
        sparse.name = L"西房世系";
        sparse.chartName = L"西房*分支";
        m_sparse = AddLineage(PackLineageName(sparse), 2);
        // Stored without PackLineageName: a text with no separators has to be read as a name
        // alone.
        m_plain = AddLineage(L"南房", 3);
        m_catalogue = AddLineage(L"相片目录", 0);
    }
    // The title functions take no cache object, so the cache outlives a fixture. Each hold taken
    // here is given back, or names of this genealogy could reach the next test.
    void TearDown() override {
        while (m_held-- > 0) ReleaseLineageTitles();
        LinkingGenealogy::TearDown();
    }

    // Adds an empty lineage at the end of the print order and returns its id. The insert is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    int AddLineage(const std::wstring& text, int firstGeneration) {
        BoundQuery insert(m_db,
                          L"INSERT INTO [tblShiXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_memo,sx_prnord,sx_fangpu,"
                          L"sx_peoples) VALUES(?1,-1,0,?2,2,'',(SELECT MAX(sx_prnord)+1 FROM [tblShiXi]),0,0)");
        insert.Bind(1, firstGeneration).Bind(2, text);
        EXPECT_TRUE(insert.Run());
        return static_cast<int>(m_db.LastInsertRowId());
    }
    // Takes one more hold and counts it for TearDown. Rows must be stored before the first hold
    // with names, since that hold loads them.
    void Hold(bool withNames) {
        AcquireLineageTitles(m_context, withNames);
        ++m_held;
    }
    std::wstring Title(int lineage, int kind) {
        // A start value that no lineage has tells "emptied" from "not written".
        KString out(L"旧");
        GetLineageTitle(lineage, kind, out, nullptr);
        return Wide(out);
    }

    int m_full = 0, m_sparse = 0, m_plain = 0, m_catalogue = 0;
    int m_held = 0;
};

// Positions in the ids array of the test, in the same order. The table is built before SetUp has
// run, so it cannot contain the real ids.
enum Row { kFull, kSparse, kPlain, kCatalogue, kIdZero, kIdNegative, kMissing };

struct TitleCase {
    const char* name;
    Row row;
    int kind;
    const wchar_t* out;  // both outputs start as 旧
    const wchar_t* second;
};

// Takes WithParamInterface rather than TestWithParam, because LineageTitles already brings in the
// Test base.
class TitleOfEachKind : public LineageTitles, public ::testing::WithParamInterface<TitleCase> {};

}  // namespace

TEST_P(TitleOfEachKind, ReadsItsPartWithItsFallBack) {
    const TitleCase& c = GetParam();
    Hold(true);
    const int ids[] = {m_full, m_sparse, m_plain, m_catalogue, 0, -1, 999};
    KString out(L"旧"), second(L"旧");
    GetLineageTitle(ids[c.row], c.kind, out, &second);
    EXPECT_EQ(Wide(out), c.out);
    EXPECT_EQ(Wide(second), c.second);
}

// Kinds 0 to 7 are valid; 0, 1 and 6 also write the second output, the others leave it at 旧. For
// kind 5 the sparse row has no chart contents title, so 西房*分支 gives 西房分支; the plain row has no
// chart name either and ends at 南房. Ids 0 and -1 empty both outputs whatever the kind, while the
// missing id 999 acts as an empty text, so with kind 2 the second output stays.
INSTANTIATE_TEST_SUITE_P(
    Table, TitleOfEachKind,
    ::testing::Values(TitleCase{"nameAndResidence", kFull, 0, L"东房世系", L"居湖北"},
                      TitleCase{"chartNameAndResidence", kFull, 1, L"东房*世系图", L"居湖北"},
                      TitleCase{"marginTitle", kFull, 2, L"东房页眉", L"旧"},
                      TitleCase{"topBarTitle", kFull, 3, L"东房顶栏", L"旧"},
                      TitleCase{"tocTitle", kFull, 4, L"东房目录", L"旧"},
                      TitleCase{"chartTocTitle", kFull, 5, L"东房图目", L"旧"},
                      TitleCase{"prefixAndSuffix", kFull, 6, L"第", L"世"},
                      TitleCase{"chartMarginTitle", kFull, 7, L"东房图眉", L"旧"},
                      TitleCase{"unknownKindLeavesBoth", kFull, 8, L"旧", L"旧"},
                      TitleCase{"negativeKindLeavesBoth", kFull, -1, L"旧", L"旧"},
                      TitleCase{"noResidence", kSparse, 0, L"西房世系", L""},
                      TitleCase{"chartNameKeepsItsStar", kSparse, 1, L"西房*分支", L""},
                      TitleCase{"marginFallsBackToTheName", kSparse, 2, L"西房世系", L"旧"},
                      TitleCase{"topBarHasNoFallBack", kSparse, 3, L"", L"旧"},
                      TitleCase{"tocFallsBackToTheName", kSparse, 4, L"西房世系", L"旧"},
                      TitleCase{"chartTocFallsBackToTheChartNameWithoutStar", kSparse, 5, L"西房分支", L"旧"},
                      TitleCase{"noPrefixNorSuffix", kSparse, 6, L"", L""},
                      TitleCase{"chartMarginFallsBackToTheChartNameWithoutStar", kSparse, 7, L"西房分支", L"旧"},
                      TitleCase{"plainTextIsTheName", kPlain, 0, L"南房", L""},
                      TitleCase{"chartNameFallsBackToTheName", kPlain, 1, L"南房", L""},
                      TitleCase{"chartTocFallsBackTwice", kPlain, 5, L"南房", L"旧"},
                      TitleCase{"catalogueRowsAreNotCached", kCatalogue, 0, L"", L""},
                      TitleCase{"idZeroEmptiesBoth", kIdZero, 2, L"", L""},
                      TitleCase{"negativeIdEmptiesBoth", kIdNegative, 3, L"", L""},
                      TitleCase{"missingLineageIsAnEmptyText", kMissing, 0, L"", L""},
                      TitleCase{"missingLineageFallsBackToNothing", kMissing, 2, L"", L"旧"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineageTitles, WithoutSecondOnlyOutIsWritten) {
    Hold(true);
    EXPECT_EQ(Title(m_full, 0), L"东房世系");
    // The suffix 世 is dropped here, as there is no second output to take it.
    EXPECT_EQ(Title(m_full, 6), L"第");
    EXPECT_EQ(Title(0, 1), L"");
}

TEST_F(LineageTitles, NamesAreThoseOfTheMomentTheyWereLoaded) {
    // The fixture's lineage assignment holds the cache without names.
    EXPECT_EQ(Title(m_full, 0), L"") << "no names loaded yet";
    Hold(true);
    EXPECT_EQ(Title(m_full, 0), L"东房世系");
    // Changes the stored row only; the cache does not notice.
    ASSERT_TRUE(m_db.ExecF(L"UPDATE [tblShiXi] SET sx_name='东房新名' WHERE sx_id=%d", m_full));
    Hold(true);
    EXPECT_EQ(Title(m_full, 0), L"东房世系") << "a later holder finds the names already loaded";
    ReloadLineageTitleNames(m_context);
    EXPECT_EQ(Title(m_full, 0), L"东房新名");
    // Every holder gone: the cache and its names go too.
    while (m_held > 0) {
        ReleaseLineageTitles();
        // Keeps the count true, so that TearDown does not release these holds again.
        --m_held;
    }
    // The assigner's own hold is the last one, so the cache goes only with it.
    m_assigner.reset();
    EXPECT_EQ(Title(m_full, 0), L"");
    ReloadLineageTitleNames(m_context);
    EXPECT_EQ(Title(m_full, 0), L"") << "reloading needs a held cache";
    Hold(false);
    EXPECT_EQ(Title(m_full, 0), L"") << "a cache made without names";
    ReloadLineageTitleNames(m_context);
    EXPECT_EQ(Title(m_full, 0), L"") << "reloading fills only a cache that holds names";
}

TEST_F(LineageTitles, ANameIsSetInTheCacheOnlyInTheOldLineageArrangement) {
    // A copy, so that m_context stays in the program-managed arrangement for the comparison below.
    LinkingContext oldBook = m_context;
    oldBook.hasOldLineages = true;
    oldBook.oldLineageArrangement = true;
    // Only the assigner's hold without names exists yet, so 无名 is not kept and the next hold loads
    // the stored text.
    SetCachedLineageName(oldBook, m_full, KString(L"无名"));
    Hold(true);
    EXPECT_EQ(Title(m_full, 0), L"东房世系") << "names loaded after the call";
    SetCachedLineageName(m_context, m_full, KString(L"北房"));
    EXPECT_EQ(Title(m_full, 0), L"东房世系") << "the program-managed arrangement keeps the stored text";
    SetCachedLineageName(oldBook, m_full, KString(L"北房"));
    EXPECT_EQ(Title(m_full, 0), L"北房");
    // A packed text is split as a stored one is: \x05 ends the name 新房 and \x06 ends the chart
    // name 新房图. No row 77 is stored, so both titles can come only from this call.
    SetCachedLineageName(oldBook, 77, KString(L"新房\x05新房图\x06"));
    EXPECT_EQ(Title(77, 0), L"新房") << "an id the cache did not hold is added";
    EXPECT_EQ(Title(77, 1), L"新房图");
}
