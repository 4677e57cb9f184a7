// A composed entry text parses back to the record it was composed from: over
// every text of the parser's table that parses and over generated genealogy.
#include "textengine/Composer.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/SampleGenealogyText.h"
#include "textengine/WideText.h"
#include "textengine/tests/ParserTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using parsertable::Describe;

// Parses text, composes the record's entry text and parses that again; the
// two records must agree field by field. False when the first parse fails.
bool RoundTrip(const std::wstring& source, bool noFather, std::wstring* composed, std::wstring* before,
               std::wstring* after) {
    GenealogyTextEngine engine;
    PersonRecord first;
    KString text = ToKString(source);
    if (!engine.ParseEntry(text, &first, noFather)) return false;
    KString head;
    ComposeEntryHead(first, head, false, false);
    *composed = Wide(head);
    GenealogyTextEngine again;
    PersonRecord second;
    KString reparse = head;
    if (!again.ParseEntry(reparse, &second, noFather)) {
        *before = Describe(first);
        *after = L"parse failed with code " + std::to_wstring(again.GetErrorCode());
        return true;
    }
    *before = Describe(first);
    *after = Describe(second);
    return true;
}

TEST(ComposeRoundTrip, EveryTextOfTheParsersTable) {
    int tried = 0;
    for (const parsertable::EntryCase& c : parsertable::kEntryCases) {
        if (c.result != 1 || c.noFather) continue;
        std::wstring composed, before, after;
        ASSERT_TRUE(RoundTrip(c.text, false, &composed, &before, &after)) << c.name;
        EXPECT_EQ(after, before) << c.name << "\n" << testing::PrintToString(composed);
        ++tried;
    }
    EXPECT_GT(tried, 30);
}

TEST(ComposeRoundTrip, TwentyThousandGeneratedTexts) {
    SampleGenealogyText samples(20240601);
    int failures = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::wstring source = samples.Next();
        std::wstring composed, before, after;
        ASSERT_TRUE(RoundTrip(source, false, &composed, &before, &after)) << testing::PrintToString(source);
        if (after != before && ++failures <= 3)
            ADD_FAILURE() << testing::PrintToString(source) << "\n"
                          << testing::PrintToString(composed) << "\n"
                          << testing::PrintToString(before) << "\n"
                          << testing::PrintToString(after);
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
