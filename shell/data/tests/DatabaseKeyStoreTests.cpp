/*
 * Tests the key store file and the installation key held in memory. The file tests work in scratch
 * folders: they create a store, read it back, damage or replace it, and check that reading then
 * gives null. Others check that creation never replaces an existing file, that a database opens
 * only with the key it was made with, and that the held key lasts until it is freed.
 */
#include "shell/data/DatabaseKeyStore.h"

#include "framework/DatabaseSettings.h"
#include "framework/KArchive.h"
#include "framework/KBuffer.h"
#include "framework/KDatabase.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, because a
// value of 128 or more moved up 24 bits would reach the sign bit of an int.
std::uint32_t Dword(const KeyRecord& r, int at) {
    return r[size_t(at)] | (r[size_t(at) + 1] << 8) | (r[size_t(at) + 2] << 16) |
           (std::uint32_t(r[size_t(at) + 3]) << 24);
}

TEST(DatabaseKeyStore, CreatedWhenMissingWithRandomKeyAndReadBackOnTheNextStart) {
    ScratchFolder folder;
    const std::wstring path = folder.File(kKeyStoreFileName);
    // A missing file gives null and is not created by reading.
    EXPECT_EQ(ReadKeyStore(path.c_str()), nullptr);
    auto created = CreateKeyStore(path.c_str());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(Dword(*created, kKeyStoreCheck1Offset), kKeyStoreCheck1);
    EXPECT_EQ(Dword(*created, kKeyStoreCheck2Offset), kKeyStoreCheck2);
    // Among 128 random bytes about half a zero byte is expected (128 / 256), so a count of 12 or
    // more points to a key that was never filled.
    int zeros = 0;
    for (int i = 0; i < kDatabaseKeyLength; ++i) zeros += DatabaseKeyBytes(*created)[i] == 0;
    EXPECT_LT(zeros, 12) << "128 random bytes are hardly ever this empty";

    std::string file;
    ASSERT_TRUE(ReadFileBytes(path, file));
    // The stored file is 16 bytes longer than the 384-byte record.
    EXPECT_EQ(file.size(), 384u + 16u);
    // The first 16 key bytes are enough for the search: a key stored as it is would contain them.
    EXPECT_EQ(file.find(std::string(reinterpret_cast<const char*>(DatabaseKeyBytes(*created)), 16)), std::string::npos)
        << "the key never stands in the file in the clear";

    auto read = ReadKeyStore(path.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, *created);
}

TEST(DatabaseKeyStore, AnExistingFileIsNeverOverwritten) {
    ScratchFolder folder;
    const std::wstring path = folder.File(kKeyStoreFileName);
    auto first = CreateKeyStore(path.c_str());
    ASSERT_NE(first, nullptr);
    std::string before, after;
    ASSERT_TRUE(ReadFileBytes(path, before));
    EXPECT_EQ(CreateKeyStore(path.c_str()), nullptr);
    // The existence of the file decides, not its content: even four bytes that are no key store
    // block creation.
    ASSERT_TRUE(WriteFileBytes(folder.File(L"junk.dat"), "junk"));
    EXPECT_EQ(CreateKeyStore(folder.File(L"junk.dat").c_str()), nullptr);
    ASSERT_TRUE(ReadFileBytes(path, after));
    EXPECT_EQ(before, after);
    EXPECT_EQ(CreateKeyStore(folder.File(L"no such folder\\key.dat").c_str()), nullptr);
}

// One way to spoil a store. make receives the bytes of a valid file and returns those to put in
// its place; the cases that build their own record ignore the argument.
struct ForeignCase {
    const char* name;
    std::string (*make)(const std::string& good);
};

// Wraps the first length bytes of a record under the given key text, so a case can vary the text,
// the length or the content alone.
std::string Sealed(const KeyRecord& record, int length, const wchar_t* keyText) {
    KBuffer block;
    EXPECT_TRUE(WriteProtectedBlock(record.data(), length, keyText, block));
    return std::string(reinterpret_cast<const char*>(block.GetData()), size_t(block.GetLength()));
}

// A record that is zero except for the two check values, stored lowest byte first as Dword reads
// them.
KeyRecord GoodRecord() {
    KeyRecord r{};
    for (int i = 0; i < 4; ++i) {
        r[size_t(kKeyStoreCheck1Offset + i)] = std::uint8_t(kKeyStoreCheck1 >> (8 * i));
        r[size_t(kKeyStoreCheck2Offset + i)] = std::uint8_t(kKeyStoreCheck2 >> (8 * i));
    }
    return r;
}

class DatabaseKeyStoreRefuses : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(DatabaseKeyStoreRefuses, DamagedOrForeignFiles) {
    ScratchFolder folder;
    const std::wstring path = folder.File(kKeyStoreFileName);
    // A real store is made first, so the altered bytes derive from a valid file and the path
    // already exists when they are written.
    ASSERT_NE(CreateKeyStore(path.c_str()), nullptr);
    std::string good;
    ASSERT_TRUE(ReadFileBytes(path, good));
    ASSERT_TRUE(WriteFileBytes(path, GetParam().make(good)));
    EXPECT_EQ(ReadKeyStore(path.c_str()), nullptr);
}

// The first three cases damage the file itself. The other three are sealed properly but differ in
// one point: the key text, one check value, or a length of 383 instead of 384.
INSTANTIATE_TEST_SUITE_P(
    Table, DatabaseKeyStoreRefuses,
    ::testing::Values(
        ForeignCase{"flippedByte",
                    [](const std::string& g) {
                        std::string b = g;
                        b[200] ^= 0x04;
                        return b;
                    }},
        ForeignCase{"cutShort", [](const std::string& g) { return g.substr(0, g.size() - 1); }},
        ForeignCase{"empty", [](const std::string&) { return std::string(); }},
        ForeignCase{"otherKeyText", [](const std::string&) { return Sealed(GoodRecord(), 384, L"OTHER_BUILD_KEYS"); }},
        ForeignCase{"wrongCheckValue",
                    [](const std::string&) {
                        KeyRecord r = GoodRecord();
                        // Flips the lowest bit of the second check value; the key text and length
                        // stay right, so only the check on the content can refuse this record.
                        r[size_t(kKeyStoreCheck2Offset)] ^= 1;
                        return Sealed(r, 384, kKeyStoreKeyText);
                    }},
        ForeignCase{"shortRecord", [](const std::string&) { return Sealed(GoodRecord(), 383, kKeyStoreKeyText); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DatabaseKeyStore, AGenealogyOfOneInstallationDoesNotOpenInAnother) {
    ScratchFolder one, two;
    auto keyOne = CreateKeyStore(one.File(kKeyStoreFileName).c_str());
    auto keyTwo = CreateKeyStore(two.File(kKeyStoreFileName).c_str());
    ASSERT_NE(keyOne, nullptr);
    ASSERT_NE(keyTwo, nullptr);
    EXPECT_NE(*keyOne, *keyTwo);
    const std::wstring path = one.File(L"g.ZPD");
    {
        // The inner scope destroys this database object before the file is opened again below.
        KDatabase db;
        ASSERT_TRUE(db.Create(path.c_str(), DatabaseKeyBytes(*keyOne), kDatabaseKeyLength));
        ASSERT_TRUE(db.Exec(L"CREATE TABLE t(x)"));
    }
    KDatabase db;
    // The wrong key is tried first on the same object. The right key must still work afterwards,
    // which shows that the refusal came from the key and that the failed attempt did no harm to
    // the file.
    EXPECT_FALSE(db.Open(path.c_str(), DatabaseKeyBytes(*keyTwo), kDatabaseKeyLength));
    EXPECT_TRUE(db.Open(path.c_str(), DatabaseKeyBytes(*keyOne), kDatabaseKeyLength));
}

TEST(DatabaseKeyStore, StartUpReadsTheFileOrMakesItAndFailsWhenNeitherWorks) {
    ScratchFolder folder;
    const std::wstring path = folder.File(kKeyStoreFileName);
    ASSERT_TRUE(LoadInstallationKey(path.c_str()));  // made
    ASSERT_NE(InstallationKey(), nullptr);
    // Copied by value, because the held record is gone after FreeInstallationKey and the second
    // load needs something to be compared with.
    const KeyRecord first = *InstallationKey();
    FreeInstallationKey();
    ASSERT_TRUE(LoadInstallationKey(path.c_str()));  // read back on the next start
    EXPECT_EQ(*InstallationKey(), first);
    FreeInstallationKey();

    // A damaged file cannot be read and, being there, is not replaced.
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    bytes[30] ^= 1;
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    EXPECT_FALSE(LoadInstallationKey(path.c_str()));
    EXPECT_EQ(InstallationKey(), nullptr);
    // Here both ways fail: there is no file to read, and no folder in which to create one.
    EXPECT_FALSE(LoadInstallationKey(folder.File(L"missing folder\\key.dat").c_str()));
}

TEST(DatabaseKeyStore, InstallationKeyIsHeldUntilFreed) {
    auto record = std::make_unique<KeyRecord>(GoodRecord());
    // The copy is taken before the move, which leaves record empty.
    const KeyRecord copy = *record;
    SetInstallationKey(std::move(record));
    ASSERT_NE(InstallationKey(), nullptr);
    EXPECT_EQ(*InstallationKey(), copy);
    FreeInstallationKey();
    EXPECT_EQ(InstallationKey(), nullptr);
}

}  // namespace
