/*
 * Runs EncodeHonorificSuffix over a table of names and checks both the rewritten name and the
 * question put to the user. A confirmed 公 or 祖 at the end of the name becomes G or Z. The scoped
 * responder answers in place of the message box and must be alive before the call, since the call
 * itself asks. What it captures is checked afterwards.
 */
#include "framework/KMessageSeam.h"
#include "textengine/PersonRecord.h"
#include "textengine/WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The form without a callback asks through the system's message box; the
// responder stands in for the user and records what was asked.
struct QuestionCase {
    const char* name;
    const wchar_t* before;
    // Handed back by the responder, so it has no effect in the rows where no box may appear.
    int answer;
    const wchar_t* question;  // null: no box may be shown
    const wchar_t* after;
};
class HonorificMessageBox : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(HonorificMessageBox, AsksYesNoQuestionOfTheStringTable) {
    const QuestionCase& c = GetParam();
    int boxes = 0;
    std::wstring asked;
    UINT flags = 0;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        ++boxes;
        asked = r.text ? r.text : L"";
        flags = r.flags;
        return c.answer;
    });
    KString name(c.before);
    EncodeHonorificSuffix(name);
    EXPECT_EQ(Wide(name), std::wstring(c.after));
    // The name was compared above, so these rows need only prove that no box came up.
    if (!c.question) {
        EXPECT_EQ(boxes, 0);
        return;
    }
    ASSERT_EQ(boxes, 1);
    EXPECT_EQ(asked, std::wstring(c.question));
    // The button and icon bits are masked out separately, so other flags may be added to the box
    // without failing the test.
    EXPECT_EQ(flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(flags & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));
}

const wchar_t kGong[] = L"系统发现谱名的最后一个字为“公”字，请问是对他的尊称吗？";
const wchar_t kZu[] = L"系统发现谱名的最后一个字为“祖”字，请问是对他的尊称吗？";

// Only IDYES marks the name; IDNO and IDCANCEL both leave it alone. 王德公 is marked although its
// answer is IDNO, which proves that three characters skip the question.
INSTANTIATE_TEST_SUITE_P(Table, HonorificMessageBox,
                         ::testing::Values(QuestionCase{"gongYesMarks", L"德公", IDYES, kGong, L"德G"},
                                           QuestionCase{"gongNoLeavesIt", L"德公", IDNO, kGong, L"德公"},
                                           QuestionCase{"oneCharacterAsks", L"公", IDYES, kGong, L"G"},
                                           QuestionCase{"zuYesMarks", L"德祖", IDYES, kZu, L"德Z"},
                                           QuestionCase{"zuNoLeavesIt", L"德祖", IDNO, kZu, L"德祖"},
                                           QuestionCase{"closedBoxIsNotYes", L"德祖", IDCANCEL, kZu, L"德祖"},
                                           QuestionCase{"threeCharactersWithoutAsking", L"王德公", IDNO, nullptr,
                                                        L"王德G"},
                                           QuestionCase{"otherLastCharacter", L"德明", IDYES, nullptr, L"德明"},
                                           QuestionCase{"empty", L"", IDYES, nullptr, L""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
