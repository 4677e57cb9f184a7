// The field-keyword search finds what the table's patterns find: the same
// start, end and entry as the regular expressions searched one by one.
#include "framework/KRegExp.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/NameKindLabels.h"
#include "textengine/SampleGenealogyText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The earliest match wins, and at an equal start the longer one. Both comparisons are strict, so a
// full tie stays with the lower table index. When nothing matches, the result is -1 and the two
// out-parameters are left untouched.
int ReferenceFind(const std::wstring& text, int* index, int* end, int start) {
    // Compiled once, on the first call, in table order, so that i indexes the patterns and the
    // keyword table alike.
    static std::vector<std::unique_ptr<KRegExp>> patterns = [] {
        std::vector<std::unique_ptr<KRegExp>> v;
        for (const FieldKeyword& k : FieldKeywordTable) v.push_back(std::make_unique<KRegExp>(k.pattern));
        return v;
    }();
    int bestStart = -1, bestEnd = -1, bestIndex = -1;
    for (int i = 0; i < kFieldKeywordCount; ++i) {
        int from = start;
        bool found = false;
        // A start at or past the end of the text never reaches the pattern, so empty text gives
        // -1.
        while (from < static_cast<int>(text.size()) && patterns[i]->Search(text.c_str(), from)) {
            const int s = patterns[i]->matchStart;
            // A match right after a backslash is passed over and the search resumes one character
            // on. The test needs s >= 2, so a match at 1 behind a backslash at 0 still counts.
            if (s >= 2 && text[s - 1] == L'\\') {
                from = s + 1;
                continue;
            }
            found = true;
            break;
        }
        if (!found) continue;
        const int s = patterns[i]->matchStart, e = patterns[i]->matchEnd;
        if (bestStart < 0 || s < bestStart || (s == bestStart && e - s > bestEnd - bestStart)) {
            bestStart = s;
            bestEnd = e;
            bestIndex = i;
        }
    }
    if (bestStart >= 0) {
        *index = bestIndex;
        *end = bestEnd;
    }
    return bestStart;
}

TEST(FieldKeywordSearch, FindsWhatThePatternsFind) {
    SampleGenealogyText samples(314);
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        std::wstring text = i % 3 == 0 ? samples.Noise() : samples.Mutate(samples.Next());
        // Puts runs of punctuation and a keyword behind a backslash around the sample, so ties and
        // skipped matches come up regularly.
        if (i % 5 == 0) text = L"，，、字。；号亦名一字\\又号" + text + L"；；。名";
        // On short texts the fixed starts can lie past the end, where both searches must agree on
        // -1.
        for (int start : {0, 1, 3, 7, static_cast<int>(text.size()) / 2}) {
            int index = -1, end = -1, refIndex = -1, refEnd = -1;
            const int got = FindFieldKeyword(text, &index, nullptr, start, &end);
            const int want = ReferenceFind(text, &refIndex, &refEnd, start);
            ASSERT_EQ(got, want) << testing::PrintToString(text) << " from " << start;
            if (want >= 0) {
                EXPECT_EQ(index, refIndex) << testing::PrintToString(text);
                EXPECT_EQ(end, refEnd) << testing::PrintToString(text);
            }
            ++compared;
        }
    }
    // 3000 texts times 5 starts.
    EXPECT_EQ(compared, 15000);
}

}  // namespace

// The grouped name kinds share one label table with the composer: each
// label's field id is the keyword entry that reads that label.
TEST(FieldKeywordTable, EveryGroupedNameKindLabelIsTheKeywordOfItsField) {
    for (const name_kinds::Label& label : name_kinds::kLabels) {
        const FieldKeyword* entry = nullptr;
        // There is no break, so if two rows had the same id the last would be compared.
        for (const FieldKeyword& k : FieldKeywordTable)
            if (k.id == label.field) entry = &k;
        ASSERT_NE(entry, nullptr) << label.field;
        EXPECT_EQ(std::wstring(entry->pattern), std::wstring(L"[，。、；]*") + label.text) << label.field;
        EXPECT_EQ(name_kinds::LabelOfKind(label.kind), label.text);
        EXPECT_EQ(name_kinds::LabelOfField(label.field), label.text);
    }
    EXPECT_EQ(name_kinds::LabelOfKind(3), nullptr) << "名 is a plain field, not a group";
}
