/*
 * Pins down how a password becomes a stored record and how a typed password is checked against
 * what is stored. The derivation is first held against known PBKDF2 outputs; records are then
 * built from a fixed salt, so their exact text can be predicted, and altered to see that they stop
 * matching. A stored value may be null, plain text or a record, and text that merely resembles a
 * record counts as plain, which is the rule the Verify and Classify tables both rest on. The tests
 * share constants and helpers but no changing state, so their order does not matter.
 */
#include "shell/data/GenealogyPassword.h"

#include <gtest/gtest.h>

#include <string>

using namespace GenealogyPassword;

namespace {

// Writes the high half of a byte before the low half, so 0xAE becomes "ae". The digits are lower
// case because both the vectors and the records are compared as text.
std::string Hex(const std::uint8_t* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// In a record these bytes read 0102030405060708090a0b0c0d0e0f10, the same text as SALT below.
const std::uint8_t kFixedSalt[kSaltBytes] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// EXPECT is used because a googletest ASSERT cannot leave a function that returns a value; after a
// failure the caller goes on with whatever is in the record. With the default of 2 iterations the
// record has 15 + 1 + 1 + 32 + 1 + 64 = 114 characters.
std::wstring FixedRecord(const wchar_t* password, std::uint32_t iterations = 2) {
    std::wstring record;
    EXPECT_TRUE(MakeRecordWithSalt(password, kFixedSalt, iterations, record));
    return record;
}

}  // namespace

// The published PBKDF2-HMAC-SHA256 vectors: the derivation really is the
// standard one, so records stay readable by any later implementation.
TEST(GenealogyPassword, DerivationMatchesPublishedVectors) {
    struct Vector {
        std::uint32_t iterations;
        const char* hex;
    };
    const Vector vectors[] = {
        {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const Vector& v : vectors) {
        // Cleared for each vector, so an earlier result cannot pass for the next one.
        std::uint8_t out[32] = {};
        ASSERT_TRUE(DerivePbkdf2Sha256("password", 8, "salt", 4, v.iterations, out, sizeof out));
        EXPECT_EQ(Hex(out, sizeof out), v.hex) << v.iterations << " iterations";
    }
}

TEST(GenealogyPassword, RecordHasTheFixedShape) {
    std::wstring record = FixedRecord(L"abc", 40000);
    // marker, work factor, 16 salt bytes, 32 digest bytes; hex in lower case
    ASSERT_EQ(record.rfind(L"$pbkdf2-sha256$40000$0102030405060708090a0b0c0d0e0f10$", 0), 0u) << record;
    // The marker with both its dollar signs is 15 characters and "40000" is 5, so the whole comes
    // to 118. The length changes with the number of digits in the work factor.
    EXPECT_EQ(record.size(), 15u + 5 + 1 + 32 + 1 + 64);
    EXPECT_EQ(record.find_first_of(L"ABCDEF"), std::wstring::npos);
    EXPECT_EQ(Classify(record.c_str()), StoredKind::Record);
    // the digest is of the UTF-16LE bytes of the text
    std::uint8_t digest[32];
    // Three UTF-16 characters without the terminator make 6 bytes. Counting the terminator, or
    // hashing another encoding, would give a different digest and make existing records
    // unverifiable.
    ASSERT_TRUE(DerivePbkdf2Sha256(L"abc", 6, kFixedSalt, 16, 40000, digest, sizeof digest));
    std::string tail(record.end() - 64, record.end());
    EXPECT_EQ(tail, Hex(digest, 32));
}

TEST(GenealogyPassword, NewRecordsUseFreshSaltsAndTheWorkFactor) {
    std::wstring a, b;
    ASSERT_TRUE(MakeRecord(L"口令123", a));
    ASSERT_TRUE(MakeRecord(L"口令123", b));
    // Equal records would show that two stored values hide the same password, so the salt must
    // differ from call to call.
    EXPECT_NE(a, b) << "two records of one password share their salt";
    EXPECT_EQ(a.rfind(L"$pbkdf2-sha256$" + std::to_wstring(kIterations) + L"$", 0), 0u);
    EXPECT_TRUE(Verify(L"口令123", a.c_str()));
    EXPECT_TRUE(Verify(L"口令123", b.c_str()));
    // Only the last character differs from the right password.
    EXPECT_FALSE(Verify(L"口令124", a.c_str()));
    EXPECT_EQ(a.find(L"口令123"), std::wstring::npos);
}

TEST(GenealogyPassword, VerifyUsesTheWorkFactorOfTheRecord) {
    std::wstring record = FixedRecord(L"secret", 3);
    EXPECT_TRUE(Verify(L"secret", record.c_str()));
    // the same digest claimed for another count of iterations no longer matches
    std::wstring other = record;
    // Index 15 is the first character after the marker, here the whole work factor "3". The edited
    // text is still well formed, so the mismatch comes from deriving with 4 rounds and not from
    // the shape.
    other.replace(15, 1, L"4");
    EXPECT_FALSE(Verify(L"secret", other.c_str()));
}

// One row of the table below. The name becomes the test's suffix, so it must be unique and made of
// letters, digits or underscores.
struct VerifyCase {
    const char* name;
    const wchar_t* typed;
    const wchar_t* stored;  // "@record:" + password means a record of that password
    bool expected;
};

class PasswordVerification : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(PasswordVerification, MatchesExactlyTheRightText) {
    const VerifyCase& c = GetParam();
    // Declared outside the branch because storedArg may point into it until Verify has returned.
    std::wstring stored;
    const wchar_t* storedArg = c.stored;
    // Calling rfind with position 0 tests for a prefix. Null is ruled out first, since a
    // std::wstring cannot be built from it; a null stored value goes to Verify as it is. The
    // prefix has 8 characters, hence the offset in the next line.
    if (c.stored && std::wstring(c.stored).rfind(L"@record:", 0) == 0) {
        stored = FixedRecord(c.stored + 8);
        storedArg = stored.c_str();
    }
    EXPECT_EQ(Verify(c.typed, storedArg), c.expected);
}

// Null and empty stored values both mean no password, and a null typed text counts as empty. Only
// the stored side expands "@record:", so typing that text does not match. The U+FFFF literals are
// split because a hex escape would otherwise swallow the following b as another digit.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordVerification,
    ::testing::Values(
        VerifyCase{"noneMatchesEmpty", L"", nullptr, true}, VerifyCase{"emptyMatchesEmpty", L"", L"", true},
        VerifyCase{"noneRefusesText", L"x", nullptr, false}, VerifyCase{"emptyRefusesText", L"x", L"", false},
        VerifyCase{"nullTypedIsEmpty", nullptr, L"", true}, VerifyCase{"plainEqual", L"old pass", L"old pass", true},
        VerifyCase{"plainPrefix", L"old", L"old pass", false},
        VerifyCase{"plainLonger", L"old pass!", L"old pass", false},
        VerifyCase{"plainCase", L"Old pass", L"old pass", false},
        VerifyCase{"plainEmptyTyped", L"", L"old pass", false}, VerifyCase{"recordRight", L"x", L"@record:x", true},
        VerifyCase{"recordWrong", L"y", L"@record:x", false}, VerifyCase{"recordEmptyTyped", L"", L"@record:x", false},
        VerifyCase{"recordOfEmptyText", L"", L"@record:", true},
        VerifyCase{"apostropheAndSql", L"a' OR '1'='1", L"@record:a' OR '1'='1", true},
        VerifyCase{"sqlTextIsNotAWildcard", L"' OR 1=1 --", L"@record:x", false},
        VerifyCase{"typedStarCharacter",
                   L"a\xFFFF"
                   L"b",
                   L"@record:a\xFFFF"
                   L"b",
                   true},
        VerifyCase{"typedRecordTextIsNotTheRecord", L"@record:x", L"@record:x", false},
        VerifyCase{"chinese", L"宗谱口令", L"@record:宗谱口令", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClassifyCase {
    const char* name;
    const wchar_t* stored;
    StoredKind kind;
};

class StoredPasswordKind : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(StoredPasswordKind, TellsRecordsFromPlainValues) { EXPECT_EQ(Classify(GetParam().stored), GetParam().kind); }

// These are macros so that adjacent wide literals join into one record at compile time. Classify
// is given no password, so salt and digest need only the right shape: 32 and 64 lower-case hex
// digits.
#define SALT   L"0102030405060708090a0b0c0d0e0f10"
#define DIGEST L"ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"

// Apart from the null, empty, plain and well-formed rows, each case spoils one part of a record
// and expects Plain, not an error. 99999999999 does not fit in 32 bits, and "02" is refused
// although its value would be 2.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredPasswordKind,
    ::testing::Values(ClassifyCase{"null", nullptr, StoredKind::None}, ClassifyCase{"empty", L"", StoredKind::None},
                      ClassifyCase{"plain", L"abc", StoredKind::Plain},
                      ClassifyCase{"wellFormed", L"$pbkdf2-sha256$2$" SALT L"$" DIGEST, StoredKind::Record},
                      ClassifyCase{"markerAlone", L"$pbkdf2-sha256$", StoredKind::Plain},
                      ClassifyCase{"zeroIterations", L"$pbkdf2-sha256$0$" SALT L"$" DIGEST, StoredKind::Plain},
                      ClassifyCase{"leadingZero", L"$pbkdf2-sha256$02$" SALT L"$" DIGEST, StoredKind::Plain},
                      ClassifyCase{"hugeIterations", L"$pbkdf2-sha256$99999999999$" SALT L"$" DIGEST,
                                   StoredKind::Plain},
                      ClassifyCase{"noIterations", L"$pbkdf2-sha256$$" SALT L"$" DIGEST, StoredKind::Plain},
                      ClassifyCase{"shortSalt", L"$pbkdf2-sha256$2$0102$" DIGEST, StoredKind::Plain},
                      ClassifyCase{"upperHex",
                                   L"$pbkdf2-sha256$2$" SALT L"$"
                                   L"AE4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43",
                                   StoredKind::Plain},
                      ClassifyCase{"digestTooLong", L"$pbkdf2-sha256$2$" SALT L"$" DIGEST L"0", StoredKind::Plain},
                      ClassifyCase{"otherAlgorithm", L"$pbkdf2-sha1$2$" SALT L"$" DIGEST, StoredKind::Plain}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenealogyPassword, DamagedRecordNeverVerifies) {
    std::wstring record = FixedRecord(L"x");
    ASSERT_TRUE(Verify(L"x", record.c_str()));
    // In this 114-character record the salt fills positions 17 to 48 and the digest 50 to 113. The
    // three positions are therefore the last digest digit, one inside the digest (74) and one
    // inside the salt (20).
    for (std::size_t at : {record.size() - 1, record.size() - 40, std::size_t(20)}) {
        std::wstring damaged = record;
        // The replacement is again a hex digit and differs from the old one, so the text remains a
        // well-formed record with a wrong value.
        damaged[at] = damaged[at] == L'0' ? L'1' : L'0';
        EXPECT_FALSE(Verify(L"x", damaged.c_str())) << "damaged at " << at;
    }
    // a malformed record is only a plain value: its own text matches, nothing else
    std::wstring cut = record.substr(0, record.size() - 1);
    EXPECT_FALSE(Verify(L"x", cut.c_str()));
}

TEST(GenealogyPassword, ConstantTimeEqualCompares) {
    EXPECT_TRUE(ConstantTimeEqual("abc", 3, "abc", 3));
    EXPECT_FALSE(ConstantTimeEqual("abc", 3, "abd", 3));
    // The contents agree over the first three bytes, so only the differing lengths can make this
    // false.
    EXPECT_FALSE(ConstantTimeEqual("abc", 3, "abc\0", 4));
    EXPECT_FALSE(ConstantTimeEqual("", 0, "a", 1));
    EXPECT_TRUE(ConstantTimeEqual("", 0, "", 0));
}

TEST(GenealogyPassword, WorkFactorOutOfRangeIsRefused) {
    // Starts with text in it to show that a refusal empties the output and does not leave an old
    // value that could be stored by mistake.
    std::wstring record = L"left over";
    EXPECT_FALSE(MakeRecordWithSalt(L"x", kFixedSalt, 0, record));
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(MakeRecordWithSalt(L"x", kFixedSalt, kMaxIterations + 1, record));
}
