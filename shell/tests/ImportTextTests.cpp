// Text files for the import list: the lines as kept, the code pages read,
// and the rewrite that keeps the old file until the new one is whole.
#include "shell/ImportText.h"

#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

std::wstring Utf16(const std::string& bytes) {
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

TEST(ImportText, LinesLoseTheLeadingBlankPairOnlyAndTakeFullWidthPunctuation) {
    const struct {
        const wchar_t* line;
        const wchar_t* kept;
    } cases[] = {
        {L" \u3000王德，生子一 \u3000", L"王德，生子一"},
        {L" \u3000 \u3000", L""},
        {L"\u3000 王德", L"\u3000\u3000王德"},
        {L" 王德", L"\u3000王德"},
        {L"<实名>王德,生子一", L"《实名》王德，生子一"},
        {L"王德/王仁|王义\\王礼", L"王德/王仁|王义\\王礼"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanImportLine(c.line), c.kept) << testing::PrintToString(std::wstring(c.line));
}

TEST(ImportText, ReadsUtf16WithItsMarkAndTheAnsiCodePageOtherwise) {
    testsupport::ScratchFolder folder;
    std::vector<std::wstring> lines;
    // GBK: 王德 (CD F5 B5 C2), a blank line, 生子 (C9 FA D7 D3).
    const std::wstring gbk = folder.File(L"gbk.txt");
    ASSERT_TRUE(WriteBytes(gbk, "\xCD\xF5\xB5\xC2\r\n\r\n\xC9\xFA\xD7\xD3\n"));
    ASSERT_TRUE(ReadImportTextFile(gbk.c_str(), lines));
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"王德", L"生子"}));
    const std::wstring utf16 = folder.File(L"utf16.txt");
    const std::wstring text = L"\uFEFF甲\r\n \u3000乙\r\n";
    ASSERT_TRUE(WriteBytes(utf16, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)));
    ASSERT_TRUE(ReadImportTextFile(utf16.c_str(), lines));
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"甲", L"乙"}));
    // Blank lines only: read, no line kept.
    const std::wstring blank = folder.File(L"blank.txt");
    ASSERT_TRUE(WriteBytes(blank, "\r\n  \r\n\r\n"));
    ASSERT_TRUE(ReadImportTextFile(blank.c_str(), lines));
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"\u3000\u3000"}));
    EXPECT_FALSE(ReadImportTextFile(folder.File(L"missing.txt").c_str(), lines));
}

TEST(ImportText, RewriteReplacesTheFileOnlyWhenTheNewTextIsWhole) {
    testsupport::ScratchFolder folder;
    const std::wstring path = folder.File(L"queue.txt");
    ASSERT_TRUE(RewriteImportTextFile(path.c_str(), {L"一", L"二", L"三", L"四", L"五"}));
    ASSERT_TRUE(RewriteImportTextFile(path.c_str(), {L"一", L"三", L"五"}));
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFileBytes(path, bytes));
    EXPECT_EQ(Utf16(bytes), L"\uFEFF一\r\n三\r\n五\r\n");
    // The file beside it cannot be made: the old file stays as it was.
    ASSERT_TRUE(CreateDirectoryW((path + L".new").c_str(), nullptr));
    EXPECT_FALSE(RewriteImportTextFile(path.c_str(), {L"三"}));
    ASSERT_TRUE(testsupport::ReadFileBytes(path, bytes));
    EXPECT_EQ(Utf16(bytes), L"\uFEFF一\r\n三\r\n五\r\n");
    RemoveDirectoryW((path + L".new").c_str());
}

}  // namespace
