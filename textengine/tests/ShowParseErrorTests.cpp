// The engine's error is shown through the framework's message box, answered
// here by the message-box seam instead of a person.
#include "framework/KMessageSeam.h"
#include "framework/KString.h"
#include "framework/KSystem.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/ParseErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds copies of the strings, so the tests can read them after the box has been answered.
struct ShownBox {
    std::wstring text, caption;
    UINT flags;
};

class ShowParseErrorTest : public ::testing::Test {
protected:
    std::vector<ShownBox> m_boxes;
    // Answers each box with OK and records it instead of waiting for a person. It writes to
    // m_boxes, so it has to be declared after it: members are built in order and destroyed in
    // reverse, and the list then outlives the responder. Null strings are stored as empty ones.
    KScopedMessageBoxResponder m_answer{[this](const KMessageBoxRequest& r) {
        m_boxes.push_back({r.text ? r.text : L"", r.caption ? r.caption : L"", r.flags});
        return IDOK;
    }};
};

struct FailingText {
    const char* name;
    const wchar_t* text;
    int code;
};
// Takes the parameter through WithParamInterface because the fixture is already a gtest Test;
// TestWithParam would bring in a second one.
class ShowParseErrorOfAFailedParse : public ShowParseErrorTest, public ::testing::WithParamInterface<FailingText> {};

TEST_P(ShowParseErrorOfAFailedParse, ShowsTheCodesTextAsAWarningUnderTheApplicationTitle) {
    GenealogyTextEngine engine;
    KString text(GetParam().text);
    PersonRecord record;
    ASSERT_EQ(engine.ParseEntry(text, &record, false), 0);
    ASSERT_EQ(engine.GetErrorCode(), GetParam().code);
    EXPECT_TRUE(m_boxes.empty()) << "a failing parse shows nothing by itself";
    engine.ShowParseError();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, std::wstring(ParseErrorText(GetParam().code)));
    EXPECT_EQ(m_boxes[0].caption, std::wstring(GetAppTitle().GetString()));
    // The masks pick out the buttons and the icon and ignore other flags. MB_OK is zero, so it can
    // be checked only by masking the button bits.
    EXPECT_EQ(m_boxes[0].flags & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(engine.GetErrorCode(), GetParam().code) << "showing keeps the code";
}

// Each text breaks one rule: no comma after the opening name, children not set between slashes,
// and 秀英 given twice among the daughters.
INSTANTIATE_TEST_SUITE_P(Table, ShowParseErrorOfAFailedParse,
                         ::testing::Values(FailingText{"noComma", L"王五李四长子", kErrNoName},
                                           FailingText{"noSlash", L"王五，李四长子，生子二王六王七", kErrChildSlashes},
                                           FailingText{"daughtersOfOneName", L"王五，李四长子，生女二/秀英/秀英/",
                                                       kErrDuplicateSiblings}),
                         [](const auto& info) { return std::string(info.param.name); });

class ShowParseErrorWithoutText : public ShowParseErrorTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShowParseErrorWithoutText, ShowsNothingAndKeepsTheCode) {
    GenealogyTextEngine engine;
    engine.SetErrorCode(GetParam());
    engine.ShowParseError();
    EXPECT_TRUE(m_boxes.empty()) << "code " << GetParam();
    EXPECT_EQ(engine.GetErrorCode(), GetParam());
}

// For these codes no box may appear, and the code must still be there afterwards.
INSTANTIATE_TEST_SUITE_P(Table, ShowParseErrorWithoutText, ::testing::Values(0, 35, 36, 43, 70, -1));

TEST_F(ShowParseErrorTest, AWarningLeftByASuccessfulParseIsWhatALaterFailureShows) {
    GenealogyTextEngine engine;
    KString text(L"王五，李四长子，字甲，字乙");
    PersonRecord record;
    // The parse succeeds with 1 and still leaves a code, because 字 is given twice. Success must
    // therefore be read from the return value and not from the code, which ShowParseError shows
    // either way.
    ASSERT_EQ(engine.ParseEntry(text, &record, false), 1);
    ASSERT_EQ(engine.GetErrorCode(), kErrZiTwice);
    engine.ShowParseError();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, std::wstring(ParseErrorText(kErrZiTwice)));
}

}  // namespace
