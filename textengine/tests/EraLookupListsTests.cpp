#include "textengine/EraLookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EraLookupLists, YearsOfOneEra) {
    const std::vector<EraListRow> rows = ListEraYears(67, 100);
    ASSERT_EQ(rows.size(), 60u);  // 1736 .. 1795
    EXPECT_EQ(rows[0].counter, 1);
    EXPECT_EQ(rows[0].year, 1736);
    EXPECT_EQ(rows[0].name, L"清乾隆元年");
    EXPECT_EQ(rows[44].year, 1780);
    EXPECT_EQ(rows[44].ganzhi, L"庚子");
    EXPECT_EQ(rows[44].name, L"清乾隆四十五年");
    const std::vector<EraListRow> all = ListEraYears(66, -1);  // 南明, names from the patterns
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].name, L"南明安宗弘光元年");
    EXPECT_EQ(all.back().counter, static_cast<int>(all.size()));
}

TEST(EraLookupLists, ErasOfAYear) {
    const std::vector<EraListRow> rows = ListErasOfYear(1644);
    std::vector<std::wstring> names;
    for (const EraListRow& r : rows) names.push_back(r.name);
    // An era's end year is the next era's first: 崇祯 and 崇德 end before 1644.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], L"南明安宗弘光元年");
    EXPECT_EQ(names[1], L"清顺治元年");
    EXPECT_EQ(rows[1].ganzhi, L"甲申");
    EXPECT_TRUE(ListErasOfYear(1980).empty());  // the People's Republic row is never listed
}

}  // namespace
