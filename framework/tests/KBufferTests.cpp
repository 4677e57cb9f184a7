/*
 * Exercises a byte buffer whose copies share one block of storage until one of them changes. The
 * tests fill a buffer, copy it, then write to, free or destroy one holder and check that the
 * others still read the old bytes. Content gives the bytes up to the length, while ZeroBehind
 * looks past it for the zeros that let the same bytes be read as wide text. Several tests compare
 * data pointers, because equal content alone cannot tell sharing from copying.
 */
#include "framework/KBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Content(const KBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

// Reads two bytes beyond the length, room for one UTF-16 zero. Use it only where the buffer has
// reserved that room: a block just attached has none until SetLength reallocates it.
bool ZeroBehind(const KBuffer& buffer) {
    const uint8_t* data = buffer.GetData();
    return data && data[buffer.GetLength()] == 0 && data[buffer.GetLength() + 1] == 0;
}

TEST(KBuffer, EmptyBufferHasNoStorage) {
    KBuffer buffer;
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetLength(), 0);
    EXPECT_EQ(buffer.GetCapacity(), 0);
    // With no storage GetText must still return a readable string, since building a std::wstring
    // from null is undefined.
    EXPECT_EQ(std::wstring(buffer.GetText()), L"");
}

TEST(KBuffer, ReserveWithSetLengthOnEmpty) {
    KBuffer buffer;
    // The true argument makes the reserved size the length as well; the capacity of 10 does not
    // count the zeros behind.
    ASSERT_TRUE(buffer.Reserve(10, true));
    EXPECT_EQ(buffer.GetLength(), 10);
    EXPECT_EQ(buffer.GetCapacity(), 10);
    EXPECT_TRUE(ZeroBehind(buffer));
    KBuffer sized(6, false);
    EXPECT_EQ(sized.GetCapacity(), 6);
    EXPECT_EQ(sized.GetLength(), 0);
}

TEST(KBuffer, SetAndAppendKeepTheZeroBehind) {
    KBuffer buffer;
    ASSERT_TRUE(buffer.Set("abc", 3));
    ASSERT_TRUE(buffer.Append("de", 2));
    EXPECT_EQ(Content(buffer), "abcde");
    EXPECT_TRUE(ZeroBehind(buffer));
    EXPECT_TRUE(buffer.Append("x", 0));
    EXPECT_EQ(buffer.GetLength(), 5);
    // Setting nothing empties the buffer but keeps its storage, unlike a buffer that was never
    // filled.
    ASSERT_TRUE(buffer.Set(nullptr, 0));
    EXPECT_EQ(buffer.GetLength(), 0);
    ASSERT_NE(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetData()[0], 0);
}

TEST(KBuffer, AppendOfItsOwnBytesSurvivesGrowth) {
    KBuffer buffer;
    ASSERT_TRUE(buffer.Set("0123456789", 10));
    // The source lies in the block that has to grow, so its 10 bytes must be copied before that
    // block is given up.
    ASSERT_TRUE(buffer.Append(buffer.GetData(), buffer.GetLength()));
    EXPECT_EQ(Content(buffer), "01234567890123456789");
}

TEST(KBuffer, CopyThenAppendToCopyLeavesOriginal) {
    auto* first = new KBuffer;
    ASSERT_TRUE(first->Set("old", 3));
    KBuffer copy(*first);
    EXPECT_EQ(copy.GetData(), first->GetData());
    EXPECT_TRUE(copy.IsShared());
    ASSERT_TRUE(copy.Append("+new", 4));
    EXPECT_EQ(Content(*first), "old");
    EXPECT_EQ(Content(copy), "old+new");
    EXPECT_FALSE(copy.IsShared());
    delete first;
    EXPECT_EQ(Content(copy), "old+new");
}

TEST(KBuffer, DestroyingTheOwnerHandsStorageToTheCopy) {
    auto* first = new KBuffer;
    ASSERT_TRUE(first->Set("kept bytes", 10));
    KBuffer copy;
    copy = *first;
    const uint8_t* storage = first->GetData();
    delete first;
    EXPECT_EQ(copy.GetData(), storage);
    EXPECT_FALSE(copy.IsShared());
    EXPECT_EQ(Content(copy), "kept bytes");
    ASSERT_TRUE(copy.Append("!", 1));  // the copy owns it now and may grow it
    EXPECT_EQ(Content(copy), "kept bytes!");
}

TEST(KBuffer, WritingTheMiddleOfThreeLeavesTheOthersSharing) {
    KBuffer a;
    ASSERT_TRUE(a.Set("shared", 6));
    KBuffer b(a);
    // Copied from a copy, so b stands between two other holders when it leaves the shared block.
    KBuffer c(b);
    const uint8_t* storage = a.GetData();
    ASSERT_TRUE(b.Append("!", 1));
    EXPECT_EQ(a.GetData(), storage);
    EXPECT_EQ(c.GetData(), storage);
    EXPECT_TRUE(a.IsShared());
    EXPECT_TRUE(c.IsShared());
    EXPECT_EQ(Content(b), "shared!");
    // a leaves: c must become the owner and stay valid.
    a.Free();
    EXPECT_EQ(Content(c), "shared");
    EXPECT_FALSE(c.IsShared());
}

TEST(KBuffer, ReserveOrSetOnSharedBufferDropsOnlyItsOwnContent) {
    KBuffer a;
    ASSERT_TRUE(a.Set("abc", 3));
    KBuffer b(a);
    // Unlike Append, Reserve does not carry the shared content over: b starts empty.
    ASSERT_TRUE(b.Reserve(4));
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_EQ(Content(a), "abc");
    KBuffer c(a);
    ASSERT_TRUE(c.Set("xyz!", 4));
    EXPECT_EQ(Content(a), "abc");
    EXPECT_EQ(Content(c), "xyz!");
}

TEST(KBuffer, FormatGivesUtf16WithoutTerminator) {
    KBuffer buffer;
    ASSERT_TRUE(buffer.Format(L"%d", 42));
    // The length counts bytes: two characters of two bytes each, terminator left out.
    EXPECT_EQ(buffer.GetLength(), 4);
    EXPECT_TRUE(ZeroBehind(buffer));
    EXPECT_EQ(std::wstring(buffer.GetText()), L"42");
    ASSERT_TRUE(buffer.AppendFormat(L"-%s", L"宗谱"));
    EXPECT_EQ(std::wstring(buffer.GetText()), L"42-宗谱");
    ASSERT_TRUE(buffer.Format(L"%s", L"x"));  // replaces, does not append
    EXPECT_EQ(std::wstring(buffer.GetText()), L"x");
    ASSERT_TRUE(buffer.AppendNumber(-5));
    // With false the number is written as unsigned, so -1 becomes 4294967295 right behind the
    // "-5".
    ASSERT_TRUE(buffer.AppendNumber(-1, false));
    EXPECT_EQ(std::wstring(buffer.GetText()), L"x-54294967295");
}

TEST(KBuffer, NullOrOverLongFormat) {
    KBuffer buffer;
    ASSERT_TRUE(buffer.Set("abcd", 4));
    EXPECT_TRUE(buffer.Format(nullptr));
    EXPECT_EQ(buffer.GetLength(), 0);
    ASSERT_TRUE(buffer.Set("abcd", 4));
    // The width comes from the argument, and 0x7FFFFFFF characters cannot be held. Format has then
    // already lost the old content, while AppendFormat below must keep it.
    EXPECT_FALSE(buffer.Format(L"%*d", 0x7FFFFFFF, 1));
    EXPECT_EQ(buffer.GetLength(), 0);
    ASSERT_TRUE(buffer.Set("abcd", 4));
    EXPECT_FALSE(buffer.AppendFormat(L"%*d", 0x7FFFFFFF, 1));
    EXPECT_EQ(Content(buffer), "abcd");
}

TEST(KBuffer, CopyToZeroFillsOrCuts) {
    KBuffer buffer;
    ASSERT_TRUE(buffer.Set("abc", 3));
    char large[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    buffer.CopyTo(large, 6);
    EXPECT_EQ(std::string(large, 6), std::string("abc\0\0\0", 6));
    // The '#' is a guard: a cut copy writes exactly two bytes and no terminator.
    char small[3] = {'x', 'x', '#'};
    buffer.CopyTo(small, 2);
    EXPECT_EQ(std::string(small, 3), "ab#");
}

TEST(KBuffer, AttachedBlockIsOwnedAndGrowsSafely) {
    KBuffer buffer;
    auto* block = static_cast<char*>(std::malloc(4));
    std::memcpy(block, "wxyz", 4);
    // The buffer owns the block from here on, so the test does not free it.
    buffer.Attach(block, 4);
    EXPECT_EQ(buffer.GetCapacity(), 4);
    EXPECT_EQ(Content(buffer), "wxyz");
    ASSERT_TRUE(buffer.SetLength(4));  // needs room for the zero: reallocates
    EXPECT_TRUE(ZeroBehind(buffer));
    ASSERT_TRUE(buffer.Append("!", 1));
    EXPECT_EQ(Content(buffer), "wxyz!");
}

TEST(KBuffer, SetLengthKeepsContentAndGrows) {
    KBuffer buffer;
    ASSERT_TRUE(buffer.Set("abcdef", 6));
    ASSERT_TRUE(buffer.SetLength(2));
    EXPECT_EQ(Content(buffer), "ab");
    EXPECT_TRUE(ZeroBehind(buffer));
    ASSERT_TRUE(buffer.SetLength(100));
    EXPECT_EQ(buffer.GetLength(), 100);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "ab", 2), 0);
}

}  // namespace
