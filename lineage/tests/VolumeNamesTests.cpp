/*
 * Tests reading a volume's name and choosing the volume type in use. The name cases run through
 * one table: each stores a name in a new volume and compares it with what GetVolumeName returns.
 * The rest covers a missing volume, a closed database, and the type, which is 1 when the
 * old-genealogy flag and tblYuanXi are both there and 2 when one of them is missing.
 */
#include "lineage/VolumeNames.h"

#include "lineage/tests/VolumeFixture.h"
#include "settings/LayoutFields.h"

#include <string>

namespace {

struct VolumeNameCase {
    const char* name;
    std::wstring stored;
    std::wstring expected;
};

class GetVolumeNameOf : public VolumeTest, public ::testing::WithParamInterface<VolumeNameCase> {};

// Exactly as long as a returned name may be; the two characters that longerIsCut adds are dropped.
const std::wstring k33(33, L'卷');
// Two UTF-16 units: after 32 characters only its first half would fit into 33, before 31
// characters it fills them exactly.
const std::wstring kHighLow = L"\xD842\xDFB7";  // one character outside the basic plane

}  // namespace

TEST_P(GetVolumeNameOf, IsTheStoredNameCutToItsBuffer) {
    const int bkid = AddVolume(GetParam().stored.c_str(), 1, 2);
    EXPECT_EQ(GetVolumeName(m_db, bkid), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GetVolumeNameOf,
    ::testing::Values(VolumeNameCase{"plain", L"卷二", L"卷二"}, VolumeNameCase{"empty", L"", L""},
                      VolumeNameCase{"quoteAndSql", L"卷'); DROP TABLE [BOOKID];--", L"卷'); DROP TABLE [BOOKID];--"},
                      VolumeNameCase{"exactly33", k33, k33}, VolumeNameCase{"longerIsCut", k33 + L"之下", k33},
                      // a pair that would straddle the end is left out whole
                      VolumeNameCase{"pairAtTheEnd", std::wstring(32, L'卷') + kHighLow, std::wstring(32, L'卷')},
                      VolumeNameCase{"pairInside", kHighLow + std::wstring(31, L'卷'),
                                     kHighLow + std::wstring(31, L'卷')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VolumeTest, GetVolumeNameOfAMissingVolumeIsEmptyAndKeepsEarlierNames) {
    const std::wstring first = GetVolumeName(m_db, 1);
    EXPECT_EQ(first, L"卷一");
    const std::wstring missing = GetVolumeName(m_db, 999);
    EXPECT_EQ(missing, L"");
    EXPECT_EQ(first, L"卷一") << "a later call leaves an earlier name as it was";
    m_db.Close();
    EXPECT_EQ(GetVolumeName(m_db, 1), L"") << "no genealogy open";
}

TEST_F(VolumeTest, TheVolumeTypeFollowsTheOldBookArrangement) {
    m_settings.Set(layout::kOldGenealogyMode, true);
    EXPECT_EQ(CurrentVolumeType(m_db, m_settings), 2) << "the flag without tblYuanXi";
    // Opening a new genealogy leaves m_settings alone, so the flag set above still holds and only
    // the table is new.
    Open(true);
    EXPECT_EQ(CurrentVolumeType(m_db, m_settings), 1);
    m_settings.Set(layout::kOldGenealogyMode, false);
    EXPECT_EQ(CurrentVolumeType(m_db, m_settings), 2) << "tblYuanXi without the flag";
}
