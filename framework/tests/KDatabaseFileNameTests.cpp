// Genealogy files are named after the genealogy, in Chinese: the wrapper must
// create and reopen files whose names and folders are not ASCII.
#include "framework/KDatabase.h"

#include "framework/KString.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The key is handed over as bytes with an explicit length of 128, not as a terminated string.
const std::string kKey(128, '\x3A');

// An empty folder puts the file straight into the scratch folder. Otherwise one subfolder is
// created first, because the test expects the wrapper to create the file, not its folder.
struct FileNameCase {
    const char* name;
    const wchar_t* folder;
    const wchar_t* file;
};

class KDatabaseFileNames : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(KDatabaseFileNames, CreateAndReopen) {
    testsupport::ScratchFolder scratch;
    std::wstring folder = scratch.Path();
    if (*GetParam().folder) {
        folder += L"\\";
        folder += GetParam().folder;
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    }
    const std::wstring path = folder + L"\\" + GetParam().file;
    {
        // The inner block ends this connection, so the text read below must come from the file.
        KDatabase db;
        ASSERT_TRUE(db.Create(path.c_str(), kKey.data(), int(kKey.size())));
        ASSERT_TRUE(db.Exec(L"CREATE TABLE t(x text); INSERT INTO t VALUES('陈大');"));
        db.Close();
    }
    // Looks for the exact wide name on disk. If Create and Open garbled the name in the same way,
    // reopening would succeed and hide it.
    EXPECT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    KDatabase db;
    ASSERT_TRUE(db.Open(path.c_str(), kKey.data(), int(kKey.size())));
    KString text;
    db.QueryString(text, L"SELECT x FROM t");
    EXPECT_STREQ(text.GetString(), L"陈大");
}

// An apostrophe is valid in a Windows name but would end a string literal if the path were pasted
// into SQL.
INSTANTIATE_TEST_SUITE_P(Table, KDatabaseFileNames,
                         ::testing::Values(FileNameCase{"ascii", L"", L"Wang.ZPD"},
                                           FileNameCase{"chineseFile", L"", L"王氏.ZPD"},
                                           FileNameCase{"chineseFolder", L"宗谱", L"陈氏宗谱.ZPD"},
                                           FileNameCase{"apostrophe", L"o'neil", L"李氏'谱.ZPD"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
