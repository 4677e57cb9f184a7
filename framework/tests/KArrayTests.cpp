/*
 * Checks how the array classes size their storage, move their elements and sort. The pointer array
 * carries most of the cases because small integers cast to pointers make order and gaps easy to
 * read. The string array cases watch reference counts and buffer addresses to tell a moved text
 * from a copied one. The sorting cases cover both directions, refused input and comparison
 * functions that throw or contradict themselves.
 */
#include "framework/KArray.h"

#include "testsupport/KStringPrint.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// The pointers are only compared, never followed; P(0) stands for a null element.
void* P(intptr_t value) { return reinterpret_cast<void*>(value); }

struct GrowthCase {
    const char* name;
    int size;
    int expectedCapacity;
};

// A full array grows by size / 8, held between 4 and 1024. 40 adds 5; 16 would add 2 but adds 4;
// 10000 would add 1250 but adds 1024; 1 adds 4.
class KArrayGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(KArrayGrowth, FullArrayGrowsByAnEighthClamped) {
    KPtrArray array;
    array.SetSize(GetParam().size);
    ASSERT_EQ(array.GetCapacity(), GetParam().size);  // first allocation exact
    array.Add(P(1));
    EXPECT_EQ(array.GetSize(), GetParam().size + 1);
    EXPECT_EQ(array.GetCapacity(), GetParam().expectedCapacity);
    EXPECT_EQ(array[GetParam().size], P(1));
}

INSTANTIATE_TEST_SUITE_P(Table, KArrayGrowth,
                         ::testing::Values(GrowthCase{"forty", 40, 45}, GrowthCase{"sixteenAtLeastFour", 16, 20},
                                           GrowthCase{"tenThousandAtMost1024", 10000, 11024},
                                           GrowthCase{"oneByFour", 1, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KArray, SetSizeKeepsStepAndZeroFreesStorage) {
    KPtrArray array;
    array.SetSize(2, 10);
    EXPECT_EQ(array.GetCapacity(), 2);  // the pointer array allocates exactly
    array.SetSize(3);                   // growBy -1 keeps 10
    EXPECT_EQ(array.GetGrowBy(), 10);
    // The two allocated slots are full, so the kept step is added: 2 + 10 = 12.
    EXPECT_EQ(array.GetCapacity(), 12);
    array.SetSize(1);
    EXPECT_EQ(array.GetCapacity(), 12);  // shrinking keeps the storage
    array.SetSize(0);
    EXPECT_EQ(array.GetCapacity(), 0);
    EXPECT_EQ(array.GetData(), nullptr);
}

// The array types differ here: for 3 elements and a step of 16, the int array reserves 16 slots at
// once, while the byte array reserves just 3.
TEST(KArray, IntArrayFirstAllocationHonoursGrowBy) {
    KIntArray ints;
    ints.SetSize(3, 16);
    EXPECT_EQ(ints.GetCapacity(), 16);
    KByteArray bytes;
    bytes.SetSize(3, 16);
    EXPECT_EQ(bytes.GetCapacity(), 3);
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 0);
}

TEST(KArray, SetAtGrowFillsGapWithZero) {
    KPtrArray array;
    // Writing index 5 of an empty array makes six elements, and the five skipped ones read as
    // null.
    array.SetAtGrow(5, P(9));
    ASSERT_EQ(array.GetSize(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(array[i], nullptr);
    EXPECT_EQ(array[5], P(9));
    array.SetAtGrow(-1, P(3));  // ignored
    EXPECT_EQ(array.GetSize(), 6);
}

TEST(KArray, InsertRemoveAndUnique) {
    KPtrArray array;
    for (int i = 0; i < 5; ++i) array.Add(P(i));
    array.InsertAt(1, P(7), 2);
    ASSERT_EQ(array.GetSize(), 7);
    const intptr_t expected[] = {0, 7, 7, 1, 2, 3, 4};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(array[i], P(expected[i])) << i;
    // RemoveAt returns the size that is left, here 7 - 2 = 5.
    EXPECT_EQ(array.RemoveAt(1, 2), 5);
    EXPECT_EQ(array[1], P(1));
    // With five elements, index 8 leaves 5 to 7 as the gap and puts the copies at 8 and 9, so the
    // size becomes 10.
    array.InsertAt(8, P(5), 2);  // past the end: the gap stays zero
    ASSERT_EQ(array.GetSize(), 10);
    EXPECT_EQ(array[5], nullptr);
    EXPECT_EQ(array[8], P(5));
    EXPECT_EQ(array[9], P(5));
    // Only two elements stand from index 8 on, so a count of 50 removes those two and 8 remain.
    EXPECT_EQ(array.RemoveAt(8, 50), 8);  // clipped to the end
}

TEST(KArray, AddUniqueFindsFirstEqualAndAddsNothing) {
    KPtrArray array;
    // The value 42 stands at 2 and 7, so the result tells a search from the front from one from
    // the back.
    for (int i = 0; i < 8; ++i) array.Add(i == 2 || i == 7 ? P(42) : P(i + 100));
    EXPECT_EQ(array.AddUnique(P(42)), 2);
    EXPECT_EQ(array.GetSize(), 8);
    // A value not yet present is appended, and its new index comes back.
    EXPECT_EQ(array.AddUnique(P(43)), 8);
    EXPECT_EQ(array.GetSize(), 9);
}

TEST(KArray, RemoveValueTakesLastOccurrenceEachPass) {
    KPtrArray array;
    const intptr_t values[] = {1, 2, 1, 3, 1};
    for (intptr_t v : values) array.Add(P(v));
    // The count limits the removals. The 1 at index 4 goes first, then the one at index 2, so the
    // leading 1 survives and 1, 2, 3 remain.
    array.RemoveValue(P(1), 2);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[0], P(1));
    EXPECT_EQ(array[1], P(2));
    EXPECT_EQ(array[2], P(3));
    // A value that is absent ends the removal without an error.
    array.RemoveValue(P(9), 5);
    EXPECT_EQ(array.GetSize(), 3);
}

TEST(KArray, AppendReturnsOldSizeAndSelfAppendWorks) {
    KPtrArray a;
    KPtrArray b;
    a.Add(P(1));
    b.Add(P(2));
    b.Add(P(3));
    EXPECT_EQ(a.Append(b), 1);
    EXPECT_EQ(a.GetSize(), 3);
    // Source and target are the same array, so its size and storage change while it is being read;
    // the result must be 1, 2, 3, 1, 2, 3.
    EXPECT_EQ(a.Append(a), 3);
    ASSERT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[5], P(3));
}

TEST(KArray, FreeExtraShrinksToSize) {
    KPtrArray array;
    array.SetSize(10);
    array.SetSize(3);
    // Shrinking to 3 kept room for 10, and this call gives the excess back.
    array.FreeExtra();
    EXPECT_EQ(array.GetCapacity(), 3);
    array.SetSize(0);
    // The storage is already freed here, so the call must also cope with an array that has none.
    array.FreeExtra();
    EXPECT_EQ(array.GetData(), nullptr);
}

TEST(KStringArray, GrowthMovesStringsWithoutCopyingTexts) {
    KStringArray strings;
    KString text(L"shared");
    strings.Add(text);
    // The address of the text is remembered: if growth copied the characters, the first element
    // would point elsewhere afterwards.
    const wchar_t* buffer = strings[0].GetString();
    // One reference is held by the local string and one by the element.
    EXPECT_EQ(text.GetRefCount(), 2);
    for (int i = 0; i < 100; ++i) strings.Add(KString(L"x"));
    EXPECT_EQ(strings[0].GetString(), buffer);
    EXPECT_EQ(text.GetRefCount(), 2);
    strings.RemoveAt(0);
    EXPECT_EQ(text.GetRefCount(), 1);
    // Three elements share the text with the local string, making four references. Shrinking to
    // one element must release two of them.
    strings.InsertAt(0, text, 3);
    EXPECT_EQ(text.GetRefCount(), 4);
    strings.SetSize(1);
    EXPECT_EQ(text.GetRefCount(), 2);
    strings.SetSize(0);
    EXPECT_EQ(text.GetRefCount(), 1);
}

TEST(KStringArray, NewElementsAreEmptyStrings) {
    KStringArray strings;
    strings.SetAtGrow(3, L"four");
    // Elements created to fill the gap report -1, unlike the positive counts of the shared texts
    // above.
    EXPECT_EQ(strings[0].GetRefCount(), -1);
    EXPECT_EQ(strings[3], L"four");
}

struct SplitCase {
    const char* name;
    const wchar_t* text;
    const wchar_t* separator;
    std::vector<std::wstring> parts;
};

// A separator is matched as a whole, and a part is produced even when empty: "a||b||" gives a, b
// and an empty part. Empty text gives one empty part, and an empty separator leaves the text in
// one piece.
class KStringArraySplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(KStringArraySplit, Parts) {
    KStringArray strings;
    // Split must discard what the array held before, so this element may not appear among the
    // parts.
    strings.Add(KString(L"old"));
    const SplitCase& c = GetParam();
    EXPECT_EQ(strings.Split(c.text, c.separator), static_cast<int>(c.parts.size()));
    ASSERT_EQ(strings.GetSize(), static_cast<int>(c.parts.size()));
    for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(std::wstring(strings[static_cast<int>(i)]), c.parts[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, KStringArraySplit,
                         ::testing::Values(SplitCase{"emptyMiddle", L"a,,b", L",", {L"a", L"", L"b"}},
                                           SplitCase{"emptyText", L"", L",", {L""}},
                                           SplitCase{"noSeparator", L"abc", L",", {L"abc"}},
                                           SplitCase{"trailing", L"a||b||", L"||", {L"a", L"b", L""}},
                                           SplitCase{"chinese", L"甲、乙", L"、", {L"甲", L"乙"}},
                                           SplitCase{"emptySeparator", L"a,b", L"", {L"a,b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KStringItemArray, NewItemsAreZeroAndFirstAllocationHonoursGrowBy) {
    KStringItemArray items;
    items.SetSize(2, 8);
    EXPECT_EQ(items.GetCapacity(), 8);
    EXPECT_TRUE(items[1].text.IsEmpty());
    // The numbers of a new item must be zero as well as its text empty.
    EXPECT_EQ(items[1].values[3], 0);
}

TEST(Sorting, IntArrayBothDirections) {
    int32_t values[] = {5, -1, 9, 3, 3, 0, 12, -7, 5};
    ASSERT_TRUE(SortIntArray(values, 9, true));
    // The values contain 3 and 5 twice, so neighbours may be equal.
    for (int i = 1; i < 9; ++i) EXPECT_LE(values[i - 1], values[i]);
    ASSERT_TRUE(SortIntArray(values, 9, false));
    for (int i = 1; i < 9; ++i) EXPECT_GE(values[i - 1], values[i]);
    EXPECT_EQ(values[0], 12);
}

TEST(Sorting, FewerThanTwoIsRefused) {
    int32_t one[] = {4};
    ::SetLastError(0);
    // A single element is refused rather than treated as already sorted; the last error, cleared
    // just before, gives the reason.
    EXPECT_FALSE(SortIntArray(one, 1, true));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(one[0], 4);
}

TEST(Sorting, StringItemsKeepTheirNumbersAndSurviveThrowingCompare) {
    KStringItemArray items;
    const wchar_t* names[] = {L"丙", L"甲", L"乙", L"丁"};
    for (int i = 0; i < 4; ++i) {
        KStringItem item;
        item.text = names[i];
        // Each item carries its index in names, so after sorting the pairing of text and number
        // can still be checked.
        item.values[0] = i;
        items.Add(item);
    }
    // wcscmp orders by code unit, not by any dictionary order: the result is 丁, 丙, 乙, 甲, carrying
    // the numbers 3, 0, 2, 1.
    auto byText = [](const KStringItem& item, const KStringItem& pivot) { return std::wcscmp(item.text, pivot.text); };
    ASSERT_TRUE(SortStringItems(items.GetData(), items.GetSize(), true, byText));
    for (int i = 1; i < 4; ++i) EXPECT_LT(std::wcscmp(items[i - 1].text, items[i].text), 0);
    for (const KStringItem& item : items) EXPECT_EQ(item.text, names[item.values[0]]);

    ::SetLastError(0);
    auto throwing = [](const KStringItem&, const KStringItem&) -> int { throw std::runtime_error("bad"); };
    // The exception must not leave the sort: it becomes a false result and an error code.
    EXPECT_FALSE(SortStringItems(items.GetData(), items.GetSize(), true, throwing));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(items.GetSize(), 4);
}

TEST(Sorting, InconsistentCompareStaysInsideTheArray) {
    int32_t values[] = {3, 1, 2, 5, 4};
    // Every element claims to stand before the pivot, so a scan that relied on the comparison
    // alone to stop would run past the end. Only completion is checked, since such a comparison
    // defines no order.
    auto alwaysBefore = [](int32_t, int32_t) { return -1; };
    EXPECT_TRUE(SortStringItems(values, 5, true, alwaysBefore));
}

}  // namespace
