/*
 * Checks small system helpers against the running Windows and the text file class against known
 * bytes. The expected values are computed in the test or read back through the plain Windows
 * calls. Reading tests go mostly through LinesOf, which opens bytes in memory and collects lines
 * until ReadLine fails, while the writing test uses a real file in a scratch folder and compares
 * its raw bytes.
 */
#include "framework/KSystemQueries.h"
#include "framework/KTextFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty string has no digits and counts as false, so a caller needs no separate check for it. A
// sign fails as well.
TEST(KStringDigits, IsAllDigits) {
    EXPECT_FALSE(IsAllDigits(KString(L"")));
    EXPECT_TRUE(IsAllDigits(KString(L"007")));
    EXPECT_FALSE(IsAllDigits(KString(L"7a")));
    EXPECT_FALSE(IsAllDigits(KString(L"-1")));
    EXPECT_FALSE(IsAllDigits(KString(L"１２")));  // full-width digits are not digits here
}

// Each step is h * 33 + unit, so "ab" gives 97 * 33 + 98 = 3299. The long text overflows 32 bits,
// where unsigned arithmetic wraps by definition.
TEST(HashString, MultipliesBy33FromZeroAndWraps) {
    EXPECT_EQ(HashString(L""), 0u);
    EXPECT_EQ(HashString(L"a"), 97u);
    EXPECT_EQ(HashString(L"ab"), 97u * 33u + 98u);
    unsigned h = 0;
    const std::wstring longText(40, L'\x4E2D');
    for (wchar_t c : longText) h = h * 33u + c;
    EXPECT_EQ(HashString(longText.c_str()), h);
}

TEST(SystemFolders, EndWithBackslash) {
    const KString exe = GetExeFolder();
    ASSERT_FALSE(exe.IsEmpty());
    EXPECT_EQ(exe.GetAt(exe.GetLength() - 1), L'\\');
    wchar_t module[MAX_PATH];
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // module path begins with the folder.
    EXPECT_EQ(std::wstring(module).rfind(exe.GetString(), 0), 0u);
    const KString sys = GetSystemFolder();
    ASSERT_GT(sys.GetLength(), 3);
    EXPECT_EQ(sys.GetAt(sys.GetLength() - 1), L'\\');
}

TEST(SystemErrorText, KnownCodeHasText) { EXPECT_FALSE(FormatSystemErrorText(ERROR_FILE_NOT_FOUND).IsEmpty()); }

TEST(RegistryString, ReadsValueAndEmptiesOnMissing) {
    const wchar_t* key = L"Software\\KinloomTests\\RegistryString";
    HKEY h = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
    const wchar_t value[] = L"C:\\Start Up";
    ::RegSetValueExW(h, L"Startup", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
    // Stored without its terminator: the text still ends.
    ::RegSetValueExW(h, L"Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"xyz"), 3 * sizeof(wchar_t));
    ::RegCloseKey(h);
    // Old text in the output shows whether a read really replaces or clears it.
    KString out(L"old");
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, key, L"Startup", out));
    EXPECT_EQ(out, value);
    EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, key, L"Bare", out));
    EXPECT_EQ(out, L"xyz");
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, key, L"Missing", out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, L"Software\\KinloomTests\\NoSuchKey", L"x", out));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KinloomTests\\RegistryString");
}

// A failed open returns a marker line, so it cannot be mistaken for a file without lines.
std::vector<std::wstring> LinesOf(const std::string& bytes) {
    KTextFile file;
    std::vector<std::wstring> lines;
    if (!file.OpenMemory(bytes.data(), static_cast<unsigned>(bytes.size()))) return {L"<not opened>"};
    KString line;
    while (file.ReadLine(line)) lines.emplace_back(line.GetString());
    return lines;
}

TEST(KTextFileMemory, Utf16AndAnsiReadTheSameLines) {
    // The length is passed because the bytes contain zeros, and the literal is split because the
    // hex escape would otherwise take the following a as another digit.
    const std::string unicode(
        "\xFF\xFE"
        "a\0\r\0\n\0b\0",
        10);
    EXPECT_EQ(LinesOf(unicode), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(LinesOf("a\r\nb"), (std::vector<std::wstring>{L"a", L"b"}));
    // A carriage return alone also ends a line, so two in a row enclose an empty one. The line end
    // at the close of the data does not start a further line.
    EXPECT_EQ(LinesOf("a\r\rb\n"), (std::vector<std::wstring>{L"a", L"", L"b"}));
    EXPECT_TRUE(LinesOf("").empty());
    // One byte FF alone is ANSI, not a mark.
    EXPECT_EQ(LinesOf("\xFF").size(), 1u);
}

TEST(KTextFileMemory, ReopeningFromMemoryDropsTheEarlierData) {
    KTextFile file;
    const std::string first = "one\ntwo";
    const std::string second = "three";
    ASSERT_TRUE(file.OpenMemory(first.data(), static_cast<unsigned>(first.size())));
    KString line;
    ASSERT_TRUE(file.ReadLine(line));
    // The line "two" is still unread here; any leftover position or data would show up in the next
    // read.
    ASSERT_TRUE(file.OpenMemory(second.data(), static_cast<unsigned>(second.size())));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, L"three");
    EXPECT_FALSE(file.ReadLine(line));
}

}  // namespace

#include "testsupport/TestFiles.h"

namespace {

TEST(KTextFileWrite, WriteFormatWritesAnsiWithoutLineEnd) {
    testsupport::ScratchFolder dir(L"textfmt");
    const std::wstring path = dir.File(L"f.bat");
    KTextFile file;
    ASSERT_TRUE(file.OpenWrite(path.c_str(), false, false));
    // The count is that of the bytes written: 15 for the command and one for the line feed, which
    // is not widened to a carriage return pair.
    EXPECT_EQ(file.WriteFormat(L"del \"%s\" %d\n", L"C:\\a b", 12), 16);
    // The file is closed before it is read back, so the comparison sees the finished contents.
    file.Close();
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, "del \"C:\\a b\" 12\n");
}

}  // namespace
