#include "textengine/GenealogyTextEngine.h"
#include "textengine/LifeDates.h"
#include "textengine/SampleGenealogyText.h"

#include "textengine/WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every placeholder the parser wrote names a list that holds names (texts
// that already carried placeholder characters are left out of the check).
void ExpectPlaceholdersBacked(const PersonRecord& r, const std::wstring& source) {
    const std::wstring t = Wide(r.sb_text);
    std::wstring typed = source;
    RemoveAllOf(typed, L'|');  // the parser drops every bar before it writes placeholders
    auto written = [&](const std::wstring& token) {
        return t.find(token) != std::wstring::npos && typed.find(token) == std::wstring::npos;
    };
    for (int n = 1; n <= 6; ++n) {
        const std::wstring num = std::to_wstring(n);
        if (written(L"<" + num + L">")) {
            ASSERT_FALSE(r.sb_zi[n - 1].IsEmpty()) << "sons list " << n << " of " << testing::PrintToString(source);
        }
        if (written(L"{" + num + L"}")) {
            ASSERT_FALSE(r.sb_nv[n - 1].IsEmpty())
                << "daughters list " << n << " of " << testing::PrintToString(source);
        }
    }
    if (written(L"#1#")) {
        ASSERT_FALSE(r.sb_sizi1.IsEmpty()) << testing::PrintToString(source);
    }
    if (written(L"YANGZI")) {
        ASSERT_FALSE(r.sb_yangzi.IsEmpty()) << testing::PrintToString(source);
    }
}

// 100,000 texts: well-formed, mutated and random. Each gives a record or an
// error code with a message, and nothing crashes or hangs.
TEST(ParseStress, RandomAndMutatedTextsGiveARecordOrAnErrorCode) {
    SampleGenealogyText samples(20240611u);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 100000; ++i) {
        std::wstring source;
        switch (i % 4) {
        case 0:
            source = samples.Next();
            break;
        case 3:
            source = samples.Noise();
            break;
        default:
            source = samples.Mutate(samples.Next());
            break;
        }
        GenealogyTextEngine engine;
        PersonRecord r;
        KString text = ToKString(source);
        const int result = engine.ParseEntry(text, &r, i % 10 == 9);
        ASSERT_TRUE(result == 0 || result == 1);
        if (result == 1) {
            ++accepted;
            ExpectPlaceholdersBacked(r, source);
            if (i % 4 == 0) {
                ASSERT_EQ(engine.GetErrorCode(), 0) << testing::PrintToString(source);
            }
            if (i % 16 == 0) {
                ParseDatePhrase(Wide(r.sb_text));
                ExpandPlaceholders(r);
            }
        } else {
            ++refused;
            ASSERT_NE(ParseErrorText(engine.GetErrorCode()), nullptr)
                << engine.GetErrorCode() << " for " << testing::PrintToString(source);
        }
    }
    // The mix really exercises both outcomes.
    EXPECT_GT(accepted, 30000);
    EXPECT_GT(refused, 20000);
}

}  // namespace
