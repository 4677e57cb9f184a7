/*
 * Pins the byte formats of KArchive and of the protected block by comparing them with bytes
 * written out by hand, then reading them back. The archive half covers string length prefixes,
 * narrow strings, typed values and reads that run short. The block half rebuilds the checksum, the
 * count and the chained Blowfish region independently, then checks which keys, sizes and damaged
 * inputs are refused. Small helpers copy results into vectors so that whole byte ranges compare in
 * one expectation.
 */
#include "framework/KArchive.h"

#include "framework/Blowfish.h"
#include "framework/KBuffer.h"
#include "framework/KString.h"
#include "framework/KSubclass.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes out, so a later read can attach to them independently of the writing archive.
Bytes Written(KArchive& a) { return Bytes(a.GetData(), a.GetData() + a.GetLength()); }

struct LengthCase {
    const char* name;
    size_t units;
    Bytes prefix;  // what stands before the units
};

// The prefix is the mark FF FE FF and then a length of one byte, or FF and a word, or FF FF FF and
// a dword. The table sits on both sides of each switch: 254 and 255, 65533 and 65534. A word
// length of 65534 would be the bytes FE FF, which after FF are the mark itself, so that length
// already needs the dword.
class ArchiveStringLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ArchiveStringLengths, WritesThePrefixAndReadsTheTextBack) {
    const LengthCase& c = GetParam();
    std::wstring text(c.units, L'字');
    // A first unit with a zero high byte shows the byte order: 41 00 means low byte first.
    if (!text.empty()) text[0] = L'A';
    KArchive out;
    out.WriteString(text.c_str());
    Bytes bytes = Written(out);
    // No terminator is written: 254 units take 4 + 508 = 512 bytes.
    ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * c.units);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);
    if (c.units > 0) {
        EXPECT_EQ(bytes[c.prefix.size()], 0x41);
        EXPECT_EQ(bytes[c.prefix.size() + 1], 0x00);
    }
    KArchive in;
    in.AttachForRead(bytes.data(), bytes.size());
    // Starts with old text so that reading an empty string must visibly replace it.
    KString back(L"old");
    in.ReadString(back);
    EXPECT_EQ(std::wstring(back.GetString(), size_t(back.GetLength())), text);
    EXPECT_EQ(in.GetRemaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveStringLengths,
    ::testing::Values(LengthCase{"empty", 0, {0xFF, 0xFE, 0xFF, 0x00}},
                      LengthCase{"oneUnit", 1, {0xFF, 0xFE, 0xFF, 0x01}},
                      LengthCase{"units254", 254, {0xFF, 0xFE, 0xFF, 0xFE}},
                      LengthCase{"units255", 255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
                      LengthCase{"units65533", 65533, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
                      LengthCase{"units65534", 65534, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

struct NarrowCase {
    const char* name;
    Bytes bytes;
    const wchar_t* text;
};

// Without the FF FE FF mark each character is one byte, and the length widens in the same steps:
// one byte, FF and a word, or FF FF FF and a dword.
class ArchiveNarrowStrings : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(ArchiveNarrowStrings, ReadsOlderFiles) {
    KArchive in;
    in.AttachForRead(GetParam().bytes.data(), GetParam().bytes.size());
    KString text;
    in.ReadString(text);
    EXPECT_STREQ(text.GetString(), GetParam().text);
    EXPECT_EQ(in.GetRemaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ArchiveNarrowStrings,
                         ::testing::Values(NarrowCase{"byteLength", {0x03, 'a', 'b', 'c'}, L"abc"},
                                           NarrowCase{"wordLength", {0xFF, 0x03, 0x00, 'x', 'y', 'z'}, L"xyz"},
                                           NarrowCase{
                                               "dwordLength", {0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 'h', 'i'}, L"hi"},
                                           NarrowCase{"empty", {0x00}, L""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ShortCase {
    const char* name;
    Bytes bytes;
};

// Each input promises more than it holds. "wideLengthCut" ends inside the word length; "hugeDword"
// claims 0x7FFFFFFF units, whose byte count would not fit a signed 32-bit integer, with two bytes
// present.
class ArchiveShortStrings : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ArchiveShortStrings, ThrowAndLeaveTheTextAndCursorAlone) {
    KArchive in;
    in.AttachForRead(GetParam().bytes.data(), GetParam().bytes.size());
    KString text(L"kept");
    // Caught by hand because the thrown int itself is checked, not just its type.
    try {
        in.ReadString(text);
        FAIL() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, static_cast<int>(KFatalCode::ArchiveFault));
        EXPECT_EQ(code, 111);
    }
    EXPECT_STREQ(text.GetString(), L"kept");
    // The cursor is back at the start even where the prefix was readable, so a failed read
    // consumes nothing.
    EXPECT_EQ(in.GetRemaining(), GetParam().bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveShortStrings,
    ::testing::Values(ShortCase{"nothing", {}}, ShortCase{"wideUnitsMissing", {0xFF, 0xFE, 0xFF, 0x03, 'a', 0}},
                      ShortCase{"wideLengthCut", {0xFF, 0xFE, 0xFF, 0xFF, 0x01}},
                      ShortCase{"narrowBytesMissing", {0x05, 'a', 'b'}},
                      ShortCase{"hugeDword", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KArchive, TypedValuesAreLittleEndianAndShortReadsThrow) {
    KArchive out(2);  // grows many times
    out.WriteByte(0x12);
    out.WriteWord(0x3456);
    out.WriteDword(0x789ABCDEu);
    ASSERT_TRUE(out.WriteBytes("xy", 2));
    // A null pointer is accepted when the count is zero, and adds no bytes.
    ASSERT_TRUE(out.WriteBytes(nullptr, 0));
    EXPECT_EQ(Written(out), (Bytes{0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 'x', 'y'}));

    Bytes bytes = Written(out);
    KArchive in;
    in.AttachForRead(bytes.data(), bytes.size());
    std::uint8_t b;
    std::uint16_t w;
    std::uint32_t d;
    in.ReadByte(b);
    in.ReadWord(w);
    in.ReadDword(d);
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(d, 0x789ABCDEu);
    char rest[3] = {};
    // ReadBytes reports a short read by returning false and leaves the cursor in place, so the two
    // bytes can still be read; the typed reads throw instead.
    EXPECT_FALSE(in.ReadBytes(rest, 3));
    EXPECT_EQ(in.GetRemaining(), 2u);
    EXPECT_TRUE(in.ReadBytes(rest, 2));
    EXPECT_THROW(in.ReadByte(b), int);
    KArchive empty;
    // A null source counts as empty whatever length is passed with it.
    empty.AttachForRead(nullptr, 10);
    EXPECT_EQ(empty.GetRemaining(), 0u);
    EXPECT_THROW(empty.ReadWord(w), int);
}

Bytes Block(const Bytes& data, const wchar_t* key) {
    KBuffer block;
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
    EXPECT_TRUE(WriteProtectedBlock(data.data(), int(data.size()), key, block));
    return Bytes(block.GetData(), block.GetData() + block.GetLength());
}

std::uint32_t Dword(const Bytes& b, size_t at) {
    // The top byte is widened to unsigned before the shift, so a value of 0x80 or more does not
    // reach the sign bit of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

class ProtectedBlockSizes : public ::testing::TestWithParam<int> {};

// The block is C, N, then the region data, C, N, where C is the checksum and N the count; only the
// region is enciphered, in whole 8-byte blocks. With n = 5 the region has 13 bytes: 8 are
// enciphered, and the last 5, the final byte of C and all of N, stay plain.
TEST_P(ProtectedBlockSizes, LayoutIsChecksumCountDataChecksumCountWithWholeBlocksEnciphered) {
    const int n = GetParam();
    Bytes data(static_cast<size_t>(n), 0);
    // 37 is odd, so no value repeats within 256 bytes and misplaced data shows up.
    for (int i = 0; i < n; ++i) data[size_t(i)] = std::uint8_t(i * 37 + 1);
    const Bytes block = Block(data, L"THE_KEY_TEXT");
    ASSERT_EQ(block.size(), size_t(n) + 16);
    const std::uint32_t c = ProtectedBlockChecksum(data.data(), n);
    EXPECT_EQ(Dword(block, 0), c);
    EXPECT_EQ(Dword(block, 4), std::uint32_t(n));

    // Deciphering the region by hand gives data, C, N; the tail stays plain.
    Bytes region(block.begin() + 8, block.end());
    const size_t whole = region.size() / 8 * 8;
    Bytes expected = data;
    for (std::uint32_t v : {c, std::uint32_t(n)})
        for (int i = 0; i < 4; ++i) expected.push_back(std::uint8_t(v >> (8 * i)));
    EXPECT_EQ(Bytes(region.begin() + whole, region.end()), Bytes(expected.begin() + whole, expected.end()));
    auto context = std::make_unique<BlowfishContext>();
    // 12 is the length of the key text without its terminator; zero means success.
    ASSERT_EQ(BlowfishInit(reinterpret_cast<const std::uint8_t*>("THE_KEY_TEXT"), 12, *context), 0);
    std::uint8_t previous[8] = {};
    for (size_t off = 0; off < whole; off += 8) {
        std::uint8_t plain[8];
        BlowfishCryptBlock(&region[off], plain, *context, false);
        // Each block was XORed with the enciphered block before it, the first with zeros, so the
        // same XOR after deciphering restores the data.
        for (int i = 0; i < 8; ++i) plain[i] ^= previous[i];
        EXPECT_EQ(Bytes(plain, plain + 8), Bytes(expected.begin() + off, expected.begin() + off + 8)) << off;
        // The enciphered bytes are kept for the next block, not the deciphered ones.
        std::copy(&region[off], &region[off] + 8, previous);
    }

    KBuffer back;
    ASSERT_TRUE(ReadProtectedBlock(block.data(), int(block.size()), L"THE_KEY_TEXT", back));
    EXPECT_EQ(Bytes(back.GetData(), back.GetData() + back.GetLength()), data);
}

// 0 and 8 leave no plain tail, 1 and 5 leave one, and 384 chains 49 blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, ProtectedBlockSizes, ::testing::Values(0, 1, 5, 8, 384),
                         [](const auto& info) { return "n" + std::to_string(info.param); });

TEST(ProtectedBlock, EmptyDataIsSixteenBytesWithZeroChecksumAndCount) {
    const Bytes block = Block({}, L"K");
    ASSERT_EQ(block.size(), 16u);
    EXPECT_EQ(Dword(block, 0), 0u);
    EXPECT_EQ(Dword(block, 4), 0u);
    // The region holds only a zero checksum and a zero count, yet must not appear as zeros.
    EXPECT_NE(Bytes(block.begin() + 8, block.end()), Bytes(8, 0));
}

TEST(ProtectedBlock, RefusesWrongKeysSizesAndDamage) {
    Bytes data(40, 0x5A);
    const Bytes block = Block(data, L"RIGHT_KEY");
    KBuffer out;
    // Filled beforehand to show that a refused read empties the output.
    ASSERT_TRUE(out.Set("junk", 4));
    EXPECT_FALSE(ReadProtectedBlock(block.data(), int(block.size()), L"WRONG_KEY", out));
    EXPECT_EQ(out.GetLength(), 0);
    // The size must agree with the count: 40 data bytes need exactly 56, so 55 fails. The next
    // call is below the 16-byte minimum.
    EXPECT_FALSE(ReadProtectedBlock(block.data(), int(block.size()) - 1, L"RIGHT_KEY", out));
    EXPECT_FALSE(ReadProtectedBlock(block.data(), 15, L"RIGHT_KEY", out));
    Bytes damaged = block;
    // Byte 20 lies in the second enciphered block, so the damage reaches the deciphered data.
    damaged[20] ^= 0x80;
    EXPECT_FALSE(ReadProtectedBlock(damaged.data(), int(damaged.size()), L"RIGHT_KEY", out));
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_TRUE(ReadProtectedBlock(block.data(), int(block.size()), L"RIGHT_KEY", out));
    // An empty key text would leave the data plain: refused.
    KBuffer plain;
    EXPECT_FALSE(WriteProtectedBlock(data.data(), int(data.size()), L"", plain));
}

// A key text is enciphered as its bytes in the ANSI code page (936 under the
// Chinese locale the tests run in): the wide text and its code-page bytes given
// as a key make the same block, and each opens the other's.
TEST(ProtectedBlock, WideKeyTextIsItsAnsiBytes) {
    ASSERT_EQ(::GetACP(), 936u);
    const Bytes data(29, 0x3C);
    // The literal is split because a hex escape takes every hex digit that follows: \xEB42 would
    // be read as one value.
    const char ansiKey[] =
        "\xC3\xDC\xC2\xEB"
        "42";  // 密码42
    const auto* key = reinterpret_cast<const std::uint8_t*>(ansiKey);
    KBuffer fromBytes;
    // Six bytes: two for each Chinese character and one for each digit, without the terminator.
    ASSERT_TRUE(WriteProtectedBlockWithKey(data.data(), int(data.size()), key, 6, fromBytes));
    EXPECT_EQ(Bytes(fromBytes.GetData(), fromBytes.GetData() + fromBytes.GetLength()), Block(data, L"密码42"));
    KBuffer back;
    ASSERT_TRUE(ReadProtectedBlock(fromBytes.GetData(), fromBytes.GetLength(), L"密码42", back));
    EXPECT_EQ(Bytes(back.GetData(), back.GetData() + back.GetLength()), data);
    const Bytes wide = Block(data, L"密码42");
    ASSERT_TRUE(ReadProtectedBlockWithKey(wide.data(), int(wide.size()), key, 6, back));
    EXPECT_EQ(Bytes(back.GetData(), back.GetData() + back.GetLength()), data);
    // One byte of the key less is another key; an empty key is refused.
    EXPECT_FALSE(ReadProtectedBlockWithKey(wide.data(), int(wide.size()), key, 5, back));
    EXPECT_EQ(back.GetLength(), 0);
    EXPECT_FALSE(ReadProtectedBlockWithKey(wide.data(), int(wide.size()), key, 0, back));
    EXPECT_FALSE(WriteProtectedBlockWithKey(data.data(), int(data.size()), key, 0, back));
}

TEST(ProtectedBlock, ChecksumMultipliesAndAddsEachByte) {
    const std::uint8_t one[] = {7};
    EXPECT_EQ(ProtectedBlockChecksum(one, 1), 7u);
    const std::uint8_t two[] = {7, 9};
    // The bytes {1, 0} give 1 * m + 0, which yields the multiplier without writing it down; {7, 9}
    // must then give 7 * m + 9, wrapping at 32 bits.
    const std::uint32_t m = ProtectedBlockChecksum(std::array<std::uint8_t, 2>{1, 0}.data(), 2);
    EXPECT_EQ(ProtectedBlockChecksum(two, 2), 7u * m + 9u);
    EXPECT_EQ(ProtectedBlockChecksum(nullptr, 0), 0u);
}

}  // namespace
