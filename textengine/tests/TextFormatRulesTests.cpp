/*
 * Checks how format rules rewrite genealogy text: a rule puts a symbol, a line break and leading
 * blanks in front of its key. The first tests pass rule lists straight to ApplyTextFormatRules.
 * The RuleCache tests store rules in the symtbl table of a scratch database and go through
 * TextFormatRuleCache, whose rules the overload without a list uses. That cache is static, counted
 * state: rules apply while somebody holds it, so the fixture gives back whatever a test left held.
 */
#include "textengine/TextFormatRules.h"

#include "framework/KDatabase.h"
#include "framework/KMessageSeam.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySchema.h"
#include "textengine/Composer.h"
#include "testsupport/TestFiles.h"
#include "textengine/WideText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<TextFormatRule> Rules(std::initializer_list<TextFormatRule> rules) { return rules; }

// Takes the text by value because the rules edit it in place; the caller's literal stays usable
// for the comparison.
std::wstring Apply(std::wstring text, bool noBreaks, const std::vector<TextFormatRule>& rules) {
    ApplyTextFormatRules(text, noBreaks, rules);
    return text;
}

TEST(TextFormatRuleApplication, LongestKeyFirstProtectsItsInside) {
    // The shorter key is contained in the longer one. Once 继娶 has matched, the 娶 inside it gets no
    // ○ of its own.
    const auto rules = Rules({{L"继娶", L'◎', 0, 0}, {L"娶", L'○', 0, 0}});
    EXPECT_EQ(Apply(L"娶王氏继娶李氏", true, rules), L"○娶王氏◎继娶李氏");
    // After punctuation no symbol is inserted; at the very start always.
    EXPECT_EQ(Apply(L"娶王氏，继娶李氏", true, rules), L"○娶王氏，继娶李氏");
}

TEST(TextFormatRuleApplication, EscapedKeyIsLeftAlone) {
    const auto rules = Rules({{L"娶", L'○', 1, 2}});
    EXPECT_EQ(Apply(L"生\\娶", false, rules), L"生\\娶");
}

TEST(TextFormatRuleApplication, BreaksAndBlanksCountTheBlanksAlreadyThere) {
    const auto rules = Rules({{L"继娶", 0, 1, 2}});
    // The blank already in front of the key counts towards the two asked for: it stays before the
    // break, and one more follows the break.
    EXPECT_EQ(Apply(L"娶王氏　继娶李氏", false, rules), L"娶王氏　\n　继娶李氏");
    EXPECT_EQ(Apply(L"娶王氏继娶李氏", false, rules), L"娶王氏\n　　继娶李氏");
    // A break that is already there is not doubled; just the two blanks are added.
    EXPECT_EQ(Apply(L"娶王氏\n继娶李氏", false, rules), L"娶王氏\n　　继娶李氏");
    EXPECT_EQ(Apply(L"娶王氏继娶李氏", true, rules), L"娶王氏继娶李氏");
    const auto withSymbol = Rules({{L"葬", L'◎', 1, 1}});
    // The symbol goes before the break, so it ends the old line. The second 葬 follows punctuation
    // and loses its symbol, but still gets its break and blank.
    EXPECT_EQ(Apply(L"卒葬祖山，葬", false, withSymbol), L"卒◎\n　葬祖山，\n　葬");
}

TEST(TextFormatRuleApplication, EveryOccurrenceOnce) {
    const auto rules = Rules({{L"配", L'△', 0, 0}});
    EXPECT_EQ(Apply(L"配王氏生配李氏配", true, rules), L"△配王氏生△配李氏△配");
}

class RuleCache : public ::testing::Test {
protected:
    void SetUp() override {
        NewGenealogyRows rows;
        rows.surname = L"王";
        rows.name = L"王氏宗谱";
        ASSERT_TRUE(CreateGenealogyDatabase(m_db, m_folder.File(L"王氏宗谱.ZPD").c_str(), nullptr, 0, rows));
    }
    // A failed assertion can leave a test early with references still held. Releasing until none
    // is left keeps its rules out of the next test.
    void TearDown() override {
        while (TextFormatRuleCache::IsHeld()) TextFormatRuleCache::Release();
    }
    void AddRule(const wchar_t* key, int symbol, int crlf, int blanks) {
        // The numbers are formatted into the statement, while the key is bound, so an empty key or
        // one with special characters reaches the table unchanged.
        sqlite3_stmt* stmt =
            m_db.PrepareF(L"INSERT INTO [symtbl](key,symbol,crlf,blanks) VALUES(?,%d,%d,%d)", symbol, crlf, blanks);
        ASSERT_TRUE(KDatabase::BindText(stmt, 1, key));
        ASSERT_TRUE(KDatabase::StepAndFinalize(stmt));
    }
    // Hides the free function of the same name and uses the overload without a rule list, so the
    // result depends on whether the cache is held.
    std::wstring Apply(const wchar_t* text, bool noBreaks = true) {
        KString t(text);
        ApplyTextFormatRules(t, noBreaks);
        return Wide(t);
    }

    // Declared before the database so that it is destroyed after it; the file is closed before its
    // folder goes.
    testsupport::ScratchFolder m_folder;
    KDatabase m_db;
};

TEST_F(RuleCache, ReadOncePerHoldingPeriodLongestFirst) {
    // Inserted shortest first, so the order checked below cannot come from the order of the rows.
    AddRule(L"娶", L'○', 0, 0);
    AddRule(L"继娶", L'◎', 0, 0);
    EXPECT_EQ(Apply(L"继娶李氏"), L"继娶李氏");  // not held: nothing applies
    TextFormatRuleCache::Acquire(m_db);
    ASSERT_EQ(TextFormatRuleCache::Rules().size(), 2u);
    EXPECT_EQ(TextFormatRuleCache::Rules()[0].key, L"继娶");
    EXPECT_EQ(Apply(L"娶王氏继娶李氏"), L"○娶王氏◎继娶李氏");

    ASSERT_TRUE(m_db.Exec(L"DELETE FROM [symtbl]"));
    TextFormatRuleCache::Acquire(m_db);  // a nested holder does not read again
    EXPECT_EQ(TextFormatRuleCache::ReferenceCount(), 2);
    EXPECT_EQ(Apply(L"娶王氏"), L"○娶王氏");
    TextFormatRuleCache::Release();
    EXPECT_EQ(Apply(L"娶王氏"), L"○娶王氏");
    // Reload reads the emptied table and leaves the count at 1, so the same text now comes back
    // without a symbol.
    TextFormatRuleCache::Reload(m_db);
    EXPECT_EQ(TextFormatRuleCache::ReferenceCount(), 1);
    EXPECT_EQ(Apply(L"娶王氏"), L"娶王氏");
    TextFormatRuleCache::Release();
    EXPECT_FALSE(TextFormatRuleCache::IsHeld());
}

TEST_F(RuleCache, ReleaseAndReloadWithoutAHolderDoNothing) {
    AddRule(L"娶", L'○', 0, 0);
    TextFormatRuleCache::Release();
    TextFormatRuleCache::Reload(m_db);
    EXPECT_FALSE(TextFormatRuleCache::IsHeld());
    {
        TextFormatRuleHold hold(m_db);
        EXPECT_TRUE(TextFormatRuleCache::IsHeld());
    }
    EXPECT_FALSE(TextFormatRuleCache::IsHeld());
}

TEST_F(RuleCache, UnusableRulesAreSkippedAndNamed) {
    AddRule(L"", L'○', 0, 0);        // would match everywhere
    // 0x110000 is one past the last Unicode code point, 0x10FFFF.
    AddRule(L"葬", 0x110000, 0, 0);  // no character
    AddRule(L"配", 0, 1, 100000);    // blanks out of range
    AddRule(L"(娶", L'○', 0, 0);     // pattern characters are literal text
    std::vector<std::wstring> shown;
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        shown.push_back(r.text);
        EXPECT_EQ(r.flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
        return IDOK;
    });
    TextFormatRuleCache::Acquire(m_db);
    ASSERT_EQ(TextFormatRuleCache::Rules().size(), 1u);
    EXPECT_EQ(TextFormatRuleCache::Rules()[0].key, L"(娶");
    ASSERT_EQ(shown.size(), 3u);
    // Both fragments must stand in the same message, which ties a reason to the rule it belongs
    // to.
    auto shownWith = [&shown](const std::wstring& a, const std::wstring& b) {
        for (const std::wstring& s : shown)
            if (s.find(a) != std::wstring::npos && s.find(b) != std::wstring::npos) return true;
        return false;
    };
    const std::wstring empty =
        L"文字格式规则 " + std::to_wstring(m_db.QueryInt(L"SELECT id FROM [symtbl] WHERE key=''"));
    EXPECT_TRUE(shownWith(empty + L"（关键字“”）", L"没有关键字")) << testing::PrintToString(shown);
    EXPECT_TRUE(shownWith(L"“葬”", L"符号不是一个字符")) << testing::PrintToString(shown);
    EXPECT_TRUE(shownWith(L"“配”", L"缩进的空格数超出范围")) << testing::PrintToString(shown);
    // The symbol lands before the bracket, as the key is the two characters together. The bare 娶
    // has no rule, and the one for 配 was skipped.
    EXPECT_EQ(Apply(L"娶王氏(娶李氏，配张氏"), L"娶王氏○(娶李氏，配张氏");
}

TEST_F(RuleCache, TheComposerAppliesTheHeldRules) {
    AddRule(L"继配", L'◎', 1, 2);
    PersonRecord r;
    r.Reset();
    r.sb_min = L"王五";
    r.sb_fu = L"李四";
    r.sb_bei = 1;
    r.sb_text = L"，配陈氏，继配林氏，葬继配山，\\继配";
    LayoutSettings layout;
    ComposeOptions screen(layout);
    screen.person = &r;
    EXPECT_EQ(ComposeGenealogyText(screen), L"李四长子，配陈氏，继配林氏，葬继配山，继配。");  // not held: as stored
    TextFormatRuleHold hold(m_db);
    // Of the three 继配, the first follows punctuation and the last is escaped, so just the middle
    // one gets ◎. The escaping backslash does not show in the composed text, whether rules are
    // held or not.
    EXPECT_EQ(ComposeGenealogyText(screen), L"李四长子，配陈氏，继配林氏，葬◎继配山，继配。");
    ComposeOptions print(layout);
    print.person = &r;
    print.printLayout = true;
    print.keepMarks = false;
    EXPECT_EQ(ComposeGenealogyText(print),
              L"李四长子，配陈氏，\n\u3000\u3000继配林氏，葬◎\n\u3000\u3000继配山，继配。");
}

}  // namespace
