/*
 * Checks KTextFile from both sides: the read tests put raw bytes into a scratch file and compare
 * the lines that come out, and the write tests compare the raw bytes a KTextFile leaves behind. A
 * file that begins with the bytes FF FE is taken as UTF-16, another as text of the ANSI code page.
 * The expected bytes are built here by Bytes and Utf16, apart from the class under test, so a
 * mistake in its encoding cannot cancel itself out.
 */
#include "framework/KTextFile.h"

#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

// Takes int, not char, because a braced value such as 0xFF would be a narrowing error for a signed
// char. Zero bytes are kept like others.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// UTF-16 little-endian bytes of a text.
std::string Utf16(const std::wstring& text) {
    std::string s;
    // One 16-bit unit at a time, low byte first: U+738B gives 8B 73. Surrogates get no special
    // treatment.
    for (wchar_t c : text) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}

const std::string kMark = Bytes({0xFF, 0xFE});

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::wstring> lines;
};
// GoogleTest finds this by argument lookup and shows the case's name in place of its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class TextFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextFileRead, YieldsTheLines) {
    const ReadCase& c = GetParam();
    ScratchFolder folder;
    const std::wstring path = folder.File(L"lines.txt");
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    KTextFile file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    std::vector<std::wstring> lines;
    KString line;
    // The limit of 100 ends the loop should ReadLine go on giving lines. Each line is copied by
    // its length, so a zero character inside would show up in the comparison.
    while (file.ReadLine(line) && lines.size() < 100)
        lines.emplace_back(line.GetString(), static_cast<size_t>(line.GetLength()));
    EXPECT_EQ(lines, c.lines);
    // The end of the file must hold: asking again after a false gives false once more.
    EXPECT_FALSE(file.ReadLine(line));
}

// CR LF is one line end, a lone CR or LF is one too: in "a\r\r\nb" the first CR ends "a" and the
// CR LF ends an empty line. A line end at the end of the file opens no further line. An odd last
// byte is dropped, while half a surrogate pair is kept as a unit. The texts with a zero inside
// pass their length (3 or 5), since the constructor would otherwise stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFileRead,
    ::testing::Values(
        ReadCase{"utf16CrLf", kMark + Utf16(L"A\r\nB"), {L"A", L"B"}}, ReadCase{"utf16OnlyMark", kMark, {}},
        ReadCase{"utf16LoneCrAndLoneLf", kMark + Utf16(L"a\rb\nc"), {L"a", L"b", L"c"}},
        ReadCase{"utf16CrCrLf", kMark + Utf16(L"a\r\r\nb"), {L"a", L"", L"b"}},
        ReadCase{"utf16TrailingLineEnd", kMark + Utf16(L"王五\r\n"), {L"王五"}},
        ReadCase{"utf16TwoLineFeeds", kMark + Utf16(L"王五\n\n李四"), {L"王五", L"", L"李四"}},
        ReadCase{"utf16OddByteCount", kMark + Utf16(L"AB") + Bytes({0x43}), {L"AB"}},
        ReadCase{"utf16BrokenSurrogateTail", kMark + Utf16(L"A\r\n") + Bytes({0x40, 0xD8}), {L"A", L"\xD840"}},
        ReadCase{"utf16ZeroUnitPassedOver", kMark + Utf16(std::wstring(L"A\0B", 3)), {L"AB"}},
        ReadCase{"ansiCrCrLf", std::string("a\r\r\nb"), {L"a", L"", L"b"}},
        ReadCase{
            "ansiCodePage936", Bytes({0xCD, 0xF5, 0xCE, 0xE5, 0x0D, 0x0A, 0xC0, 0xEE, 0xCB, 0xC4}), {L"王五", L"李四"}},
        ReadCase{"ansiZeroBytePassedOver", std::string("a\0b\nc", 5), {L"ab", L"c"}},
        ReadCase{"oneByteIsAnsi", std::string("x"), {L"x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFileRead, EmptyAndMissingFilesDoNotOpen) {
    ScratchFolder folder;
    const std::wstring empty = folder.File(L"empty.txt");
    ASSERT_TRUE(WriteFileBytes(empty, ""));
    KTextFile file;
    // A file of no bytes fails to open, whereas one holding just the mark opens and has no lines.
    EXPECT_FALSE(file.OpenRead(empty.c_str()));
    EXPECT_FALSE(file.OpenRead(folder.File(L"missing.txt").c_str()));
    EXPECT_FALSE(file.OpenRead(nullptr));
    KString line;
    EXPECT_FALSE(file.ReadLine(line));
}

TEST(TextFileRead, FailedOpenKeepsTheOpenFile) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"a.txt");
    ASSERT_TRUE(WriteFileBytes(path, "one\ntwo"));
    KTextFile file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    KString line;
    ASSERT_TRUE(file.ReadLine(line));
    // The failed open must leave both the file and its read position alone: the next line is
    // "two", not "one" again.
    EXPECT_FALSE(file.OpenRead(folder.File(L"missing.txt").c_str()));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(std::wstring(line.GetString()), L"two");
}

TEST(TextFileWrite, NewUnicodeFileBeginsWithMark) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"out.txt");
    KTextFile file;
    ASSERT_TRUE(file.OpenWrite(path.c_str(), false, true));
    EXPECT_TRUE(file.IsUnicode());
    // Write counts bytes, not characters, and leaves the mark out: four units make 8. With a count
    // of 2 only the first two characters are written.
    EXPECT_EQ(file.Write(L"王五\r\n"), 8);
    EXPECT_EQ(file.Write(L"李四xyz", 2), 4);
    EXPECT_EQ(file.Write(L""), 0);
    file.Close();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, kMark + Utf16(L"王五\r\n李四"));
    EXPECT_EQ(file.Write(L"x"), -1);  // closed
}

TEST(TextFileWrite, AppendKeepsTheFilesEncoding) {
    ScratchFolder folder;
    const std::wstring unicodePath = folder.File(L"u.txt");
    const std::wstring ansiPath = folder.File(L"a.txt");
    ASSERT_TRUE(WriteFileBytes(unicodePath, kMark + Utf16(L"A\r\n")));
    ASSERT_TRUE(WriteFileBytes(ansiPath, "A\r\n"));
    {
        KTextFile file;
        // Both files are opened with the opposite of their own encoding as the last argument; when
        // appending, what the file already holds decides.
        ASSERT_TRUE(file.OpenWrite(unicodePath.c_str(), true, false));
        EXPECT_TRUE(file.IsUnicode());
        EXPECT_EQ(file.Write(L"B"), 2);
    }
    {
        KTextFile file;
        ASSERT_TRUE(file.OpenWrite(ansiPath.c_str(), true, true));
        EXPECT_FALSE(file.IsUnicode());
        // Two bytes in UTF-16 as well, so the count alone proves nothing here; IsUnicode and the
        // bytes read below do.
        EXPECT_EQ(file.Write(L"王"), 2);
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(unicodePath, bytes));
    EXPECT_EQ(bytes, kMark + Utf16(L"A\r\nB"));
    ASSERT_TRUE(ReadFileBytes(ansiPath, bytes));
    EXPECT_EQ(bytes, std::string("A\r\n") + Bytes({0xCD, 0xF5}));
}

TEST(TextFileWrite, WrittenFileReadsBack) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"round.txt");
    {
        KTextFile file;
        ASSERT_TRUE(file.OpenWrite(path.c_str(), false, true));
        file.Write(L"陈大\r\n陈二\r\n");
    }
    // The writer went with its block, so the file is closed before it is read. The mark must not
    // turn up in the first line.
    KTextFile file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    EXPECT_TRUE(file.IsUnicode());
    KString line;
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(std::wstring(line.GetString()), L"陈大");
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(std::wstring(line.GetString()), L"陈二");
    EXPECT_FALSE(file.ReadLine(line));
}

TEST(TextFileWrite, UnwritablePathFails) {
    ScratchFolder folder;
    KTextFile file;
    // The parent folders do not exist and OpenWrite does not make them.
    EXPECT_FALSE(file.OpenWrite(folder.File(L"no\\such\\folder.txt").c_str(), false, true));
    EXPECT_EQ(file.Write(L"x"), -1);
}

}  // namespace
