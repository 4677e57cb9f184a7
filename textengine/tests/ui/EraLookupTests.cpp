/*
 * Fills a real combo box with the dynasties, then with the eras of one dynasty, and checks texts,
 * item data and the initial selection. The item data is what links an entry to its table row.
 */
#include "textengine/EraLookup.h"

#include "textengine/EraTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring ItemText(HWND combo, int index) {
    wchar_t text[128] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

class LookupCombo : public ::testing::Test {
protected:
    void SetUp() override {
        // A popup window needs no parent, and without WS_VISIBLE it stays off the screen.
        m_combo = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 300, 400, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_combo, nullptr);
    }
    void TearDown() override { ::DestroyWindow(m_combo); }
    HWND m_combo = nullptr;
};

TEST_F(LookupCombo, DynastiesInOrderWithTheRepublicSelected) {
    FillDynastyCombo(m_combo);
    ASSERT_EQ(::SendMessageW(m_combo, CB_GETCOUNT, 0, 0), 69);
    EXPECT_EQ(ItemText(m_combo, 0), L"西周 (前841－前771)");
    EXPECT_EQ(::SendMessageW(m_combo, CB_GETITEMDATA, 57, 0), 57);
    EXPECT_EQ(::SendMessageW(m_combo, CB_GETCURSEL, 0, 0), 68);
    EXPECT_EQ(ItemText(m_combo, 68), L"中华民国 (1912－1949)");
}

TEST_F(LookupCombo, ErasOfADynastyWithTheirRows) {
    FillEraCombo(m_combo, 67);  // 清
    // <全部> and thirteen eras, so the last era has index 13.
    ASSERT_EQ(::SendMessageW(m_combo, CB_GETCOUNT, 0, 0), 14);
    EXPECT_EQ(ItemText(m_combo, 0), L"<全部>");
    // -1 stands for all eras, since no table row has that index.
    EXPECT_EQ(::SendMessageW(m_combo, CB_GETITEMDATA, 0, 0), -1);
    EXPECT_EQ(ItemText(m_combo, 7), L"【高宗】乾隆");
    // The item data is the row in the whole era table, 100, not the position 7 in this list.
    EXPECT_EQ(::SendMessageW(m_combo, CB_GETITEMDATA, 7, 0), 100);
    EXPECT_EQ(::SendMessageW(m_combo, CB_GETCURSEL, 0, 0), 13);  // the last era
    FillEraCombo(m_combo, 68);                                   // 民国 has no dynasty pattern: only <全部>
    EXPECT_EQ(::SendMessageW(m_combo, CB_GETCOUNT, 0, 0), 1);
}

}  // namespace
