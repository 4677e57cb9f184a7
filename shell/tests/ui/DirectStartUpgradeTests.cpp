// The start with a single genealogy opens it directly; when that genealogy is
// of an older form, its upgrade shows the busy window while it runs, as the
// chooser's list does.
#include "shell/tests/ui/BusyWindowText.h"
#include "shell/tests/ui/MainFrameFixture.h"

#include "framework/KMessageSeam.h"
#include "shell/data/GenealogyUpgrade.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Stamps a lone genealogy as older, opens it through the frame's initial open, and compares the
// busy texts gathered during that call with the text shown after it. Message boxes and the chooser
// have scripted answers, so either one appearing fails an expectation.
TEST_F(MainFrameTest, TheDirectStartShowsTheBusyWindowWhileAnUpgradeRuns) {
    const std::wstring older = MakeGenealogy(L"陈氏宗谱", 0);
    ASSERT_TRUE(MakeOneStampOlder(older));
    auto upgrade = std::make_unique<UpgradeBusyTexts>();
    std::vector<std::wstring> messages;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        // A null text is recorded as an empty string, since building a std::wstring from a null
        // pointer is undefined.
        messages.push_back(r.text ? r.text : L"");
        return IDOK;
    });
    // This step is expected not to run: if the chooser did open, Cancel would close it and Done()
    // would no longer be false.
    DialogScript script({{L"选择宗谱", [](HWND dialog) { DialogScript::Press(dialog, IDCANCEL); }}});
    MainFrame frame(m_session);
    const bool opened = frame.OpenInitialGenealogy();
    const std::wstring afterwards = ShownBusyText();
    // Copied out before reset() destroys the collector together with its texts.
    const std::vector<std::wstring> busyTexts = upgrade->texts;
    upgrade.reset();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(script.Done()) << "one genealogy opens without the chooser";
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    EXPECT_STREQ(m_session.name.GetString(), L"陈氏宗谱");
    EXPECT_EQ(static_cast<std::uint32_t>(m_session.database.QueryInt(L"SELECT 版本 FROM [config]")),
              kCurrentDatabaseStamp);
    // Without this check an empty list would pass, as the loop below would compare nothing.
    ASSERT_FALSE(busyTexts.empty()) << "the upgrade ran";
    for (const std::wstring& text : busyTexts) EXPECT_EQ(text, L"软件已经升级，正在更新【陈氏宗谱】...");
    EXPECT_TRUE(afterwards.empty()) << "the busy window is gone once the genealogy is open";
}
