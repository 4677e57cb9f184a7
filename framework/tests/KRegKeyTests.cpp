/*
 * Checks KRegKey against the live Windows registry. The fixture runs its tests once under the
 * current user and once under the machine root, where writing normally needs administrator rights.
 * It sets the application title first, because the default key is expected to be built from it,
 * and deletes the test values afterwards so that the next run again starts without them. Two plain
 * tests cover a key that does not exist yet and an object without a root.
 */
#include "framework/KRegKey.h"

#include "framework/KBuffer.h"
#include "framework/KSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const wchar_t kTitle[] = L"翎帆宗谱管理系统";
// Has to stay "Software\" followed by kTitle, since the default key is compared with it.
const wchar_t kProgramKey[] = L"Software\\翎帆宗谱管理系统";

// Each test works on values of its own, removed again afterwards, under the
// program's key of the current user and of the machine.
class RegKey : public ::testing::TestWithParam<HKEY> {
protected:
    void SetUp() override { SetAppTitle(kTitle); }
    void TearDown() override {
        for (const wchar_t* name : {L"TestDword", L"TestBinary", L"TestEmpty", L"TestWide"})
            ::RegDeleteKeyValueW(GetParam(), kProgramKey, name);
    }
};

TEST_P(RegKey, DefaultKeyIsTheProgramsOwn) {
    KRegKey key(GetParam());
    EXPECT_EQ(key.GetRoot(), GetParam());
    EXPECT_EQ(std::wstring(key.GetSubKey()), kProgramKey);
    KRegKey other(GetParam(), L"Software\\Other");
    EXPECT_EQ(std::wstring(other.GetSubKey()), L"Software\\Other");
}

TEST_P(RegKey, DwordRoundTripAndDefaults) {
    KRegKey key(GetParam());
    // Nothing has been written yet, so the caller's default must come back.
    EXPECT_EQ(key.ReadDword(L"TestDword", -7), -7);
    ASSERT_TRUE(key.WriteDword(L"TestDword", 0x12345678));
    EXPECT_EQ(key.ReadDword(L"TestDword", 0), 0x12345678);
    ASSERT_TRUE(key.WriteDword(L"TestDword", -2));
    EXPECT_EQ(key.ReadDword(L"TestDword", 0), -2);
    // Written where other programs look for it.
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    DWORD type = 0;
    ASSERT_EQ(::RegGetValueW(GetParam(), kProgramKey, L"TestDword", RRF_RT_ANY, &type, &value, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // -2 stored in 32 bits is 0xFFFFFFFE.
    EXPECT_EQ(value, 0xFFFFFFFEu);
}

TEST_P(RegKey, LongBinaryIsNoDword) {
    KRegKey key(GetParam());
    const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(key.WriteBinary(L"TestBinary", eight, 8));
    EXPECT_EQ(key.ReadDword(L"TestBinary", 42), 42);
    // The lowest byte comes first, so these four bytes read as the number 1.
    const unsigned char four[4] = {1, 0, 0, 0};
    ASSERT_TRUE(key.WriteBinary(L"TestBinary", four, 4));
    EXPECT_EQ(key.ReadDword(L"TestBinary", 42), 1);   // the type does not matter
}

TEST_P(RegKey, BinaryRoundTrip) {
    KRegKey key(GetParam());
    KBuffer buffer;
    EXPECT_FALSE(key.ReadBinary(L"TestBinary", buffer));
    // The zero inside makes this 6 + 1 + 8 + 1 = 16 bytes with the terminator; a text comparison
    // would stop after "layout".
    const char data[] = "layout\0settings";
    ASSERT_TRUE(key.WriteBinary(L"TestBinary", data, sizeof(data)));
    ASSERT_TRUE(key.ReadBinary(L"TestBinary", buffer));
    ASSERT_EQ(buffer.GetLength(), static_cast<int>(sizeof(data)));
    EXPECT_EQ(std::memcmp(buffer.GetData(), data, sizeof(data)), 0);
    // An existing value of no bytes reads successfully with length 0, whereas the missing value
    // above fails.
    ASSERT_TRUE(key.WriteBinary(L"TestEmpty", nullptr, 0));
    ASSERT_TRUE(key.ReadBinary(L"TestEmpty", buffer));
    EXPECT_EQ(buffer.GetLength(), 0);
}

INSTANTIATE_TEST_SUITE_P(Roots, RegKey, ::testing::Values(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE),
                         [](const auto& info) {
                             return std::string(info.param == HKEY_CURRENT_USER ? "currentUser" : "localMachine");
                         });

TEST(RegKeyCreation, WriteCreatesTheKey) {
    const wchar_t sub[] = L"Software\\翎帆宗谱管理系统\\TestNewKey";
    ::RegDeleteKeyW(HKEY_CURRENT_USER, sub);
    KRegKey key(HKEY_CURRENT_USER, sub);
    EXPECT_EQ(key.ReadDword(L"x", 5), 5);
    ASSERT_TRUE(key.WriteDword(L"x", 9));
    EXPECT_EQ(key.ReadDword(L"x", 5), 9);
    // The deletion succeeds only if the write really created the key.
    EXPECT_EQ(::RegDeleteKeyW(HKEY_CURRENT_USER, sub), ERROR_SUCCESS);
}

TEST(RegKeyCreation, NoRootNoKey) {
    KRegKey key;
    EXPECT_FALSE(key.SetKey(nullptr, L"Software"));
    EXPECT_EQ(key.ReadDword(L"x", 3), 3);
    EXPECT_FALSE(key.WriteDword(L"x", 1));
    KBuffer buffer;
    EXPECT_FALSE(key.ReadBinary(L"x", buffer));
}

}  // namespace
