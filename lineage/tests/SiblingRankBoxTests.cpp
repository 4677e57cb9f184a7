// The sibling-rank question as the user's dialogs ask it: a message box with
// "不再询问", whose ticked answer settles the later mismatches of the run.
#include "framework/KMessageBox.h"
#include "framework/KMessageSeam.h"
#include "lineage/UserLinkingDialogs.h"
#include "lineage/tests/LinkingTestSupport.h"

#include <string>
#include <vector>

namespace {

struct RankBoxCase {
    const char* name;
    int answer;      // the button, with the check-box bit when ticked
    int secondBei;   // 王甲's relation code after his wrong entry
    int boxesShown;  // for the two wrong entries
};

class SiblingRankBox : public LinkingGenealogy, public ::testing::WithParamInterface<RankBoxCase> {
protected:
    void SetUp() override {
        LinkingGenealogy::SetUp();
        m_context.dialogs = &m_user;
    }
    UserLinkingDialogs m_user;
    std::vector<UINT> m_flags;
};

}  // namespace

TEST_P(SiblingRankBox, ATickedAnswerHoldsForTheRestOfTheRun) {
    const RankBoxCase& c = GetParam();
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& r) {
        m_flags.push_back(r.flags);
        return c.answer;
    });
    ASSERT_GT(Insert(L"王德，王始祖长子，生子三/王甲/王乙/王丙/"), 0);
    PersonRecord r;
    ASSERT_GT(Insert(L"王乙，王德长子", -1, &r), 0);
    EXPECT_EQ(r.sb_bei, 2) << "Yes corrects the rank";
    ASSERT_GT(Insert(L"王甲，王德次子", -1, &r), 0);
    EXPECT_EQ(r.sb_bei, c.secondBei);
    ASSERT_EQ(static_cast<int>(m_flags.size()), c.boxesShown);
    EXPECT_EQ(m_flags[0] & kMbCheckBoxMask, kMbDontAskAgain) << "the box offers 不再询问";
}

INSTANTIATE_TEST_SUITE_P(Table, SiblingRankBox,
                         ::testing::Values(RankBoxCase{"askedEachTime", IDYES, 1, 2},
                                           RankBoxCase{"tickedOnce", IDYES | static_cast<int>(kMbDontAskAgain), 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });
