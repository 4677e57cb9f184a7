/*
 * Checks file searching, memory and file streams, and path and folder helpers against real Windows
 * files, in scratch folders made for the test. Test files are mostly written with testsupport
 * helpers or Win32 calls, so a result is compared with something the tested code did not produce
 * itself. ASSERT guards the setup and results that later lines depend on, while EXPECT lets a test
 * go on and report further mismatches. Streams and searches are used in sequence within a test, so
 * the order of calls matters: each step starts from the position or open state left by the one
 * before.
 */
#include "framework/KFileStream.h"
#include "framework/KFindFile.h"
#include "framework/KPathHelpers.h"

#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

std::wstring W(const KString& s) { return std::wstring(s.GetString()); }

// A missing path yields INVALID_FILE_ATTRIBUTES, which has all bits set, the directory bit
// included. Without the first comparison a missing path would count as a folder.
bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
// False both for a folder and for a missing path, so a false result alone does not prove that
// nothing is there.
bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Drains a search already started by the caller, whose FindFirst result comes in as first. The
// name is stored before FindNext moves the search on. A set is used because the order of entries
// depends on the file system; it also hides duplicates.
std::set<std::wstring> Names(KFindFile& find, bool first) {
    std::set<std::wstring> names;
    for (bool more = first; more; more = find.FindNext()) names.insert(find.GetFileName());
    return names;
}

// ---- KFindFile ----

struct FilterCase {
    const char* name;
    const wchar_t* pattern;
    const wchar_t* filter;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FindFileFilter : public ::testing::TestWithParam<FilterCase> {};

// In the four rows the expected filter is what follows the last star: "a*y.Z*PD" gives "PD" and
// "*.*" gives an empty filter. The file any.ZPD matches all four patterns. That matters because a
// failed search leaves GetFolder empty, and the folder check would then fail.
TEST_P(FindFileFilter, TakenFromTheNamePart) {
    ScratchFolder folder;
    ASSERT_TRUE(WriteFileBytes(folder.File(L"any.ZPD"), "x"));
    ASSERT_TRUE(WriteFileBytes(folder.File(L"any.txt"), "x"));
    KFindFile find;
    const std::wstring pattern = folder.Path() + L"\\" + GetParam().pattern;
    find.FindFirst(pattern.c_str(), false);
    EXPECT_EQ(W(find.GetFilter()), GetParam().filter);
    EXPECT_EQ(W(find.GetFolder()), folder.Path() + L"\\");
}

// The lambda turns the case name into part of the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, FindFileFilter,
                         ::testing::Values(FilterCase{"suffix", L"*.ZPD", L".ZPD"},
                                           FilterCase{"anyExtension", L"*.*", L""}, FilterCase{"noDot", L"any*", L""},
                                           FilterCase{"starInTail", L"a*y.Z*PD", L"PD"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindFile, ListsOnlyNamesWithTheSuffix) {
    ScratchFolder folder;
    // Windows may match x.zpdx to *.ZPD through its short 8.3 name, so the search has to compare
    // the suffix itself. The bare name ".ZPD" has nothing before the suffix and is not delivered
    // either, while b.zpd shows that case is ignored.
    for (const wchar_t* name : {L"a.ZPD", L"b.zpd", L"x.zpdx", L"c.txt", L".ZPD", L"zpd"})
        ASSERT_TRUE(WriteFileBytes(folder.File(name), "x"));
    KFindFile find;
    const std::wstring pattern = folder.Path() + L"\\*.ZPD";
    const std::set<std::wstring> names = Names(find, find.FindFirst(pattern.c_str(), false));
    EXPECT_EQ(names, (std::set<std::wstring>{L"a.ZPD", L"b.zpd"}));
}

// With true as second argument FindFirst takes a plain folder path without a pattern and lists all
// of its content. That includes "." and "..", so code that walks down into subfolders must skip
// them with IsDots or it would never finish.
TEST(FindFile, FolderSearchDeliversEveryEntryAndBuildsPaths) {
    ScratchFolder folder;
    ASSERT_TRUE(WriteFileBytes(folder.File(L"f.txt"), "x"));
    ASSERT_TRUE(::CreateDirectoryW(folder.File(L"sub").c_str(), nullptr));
    KFindFile find;
    bool more = find.FindFirst(folder.Path().c_str(), true);
    // The folder went in without a closing backslash and comes back with one, which lets
    // GetFilePath simply join folder and name.
    EXPECT_EQ(W(find.GetFolder()), folder.Path() + L"\\");
    std::set<std::wstring> names;
    int dots = 0;
    for (; more; more = find.FindNext()) {
        names.insert(find.GetFileName());
        dots += find.IsDots();
        if (std::wstring(find.GetFileName()) == L"sub") {
            EXPECT_TRUE(find.HasAttribute(FILE_ATTRIBUTE_DIRECTORY));
            KString path;
            find.GetFilePath(path);
            EXPECT_EQ(W(path), folder.File(L"sub"));
        }
    }
    EXPECT_EQ(names, (std::set<std::wstring>{L".", L"..", L"f.txt", L"sub"}));
    EXPECT_EQ(dots, 2);
}

TEST(FindFile, FailuresKeepTheSystemError) {
    ScratchFolder folder;
    KFindFile find;
    EXPECT_FALSE(find.FindFirst(nullptr, false));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    const std::wstring missing = folder.Path() + L"\\none\\*.ZPD";
    EXPECT_FALSE(find.FindFirst(missing.c_str(), false));
    // Stored at once, because it is compared twice and printed, and a later system call could
    // overwrite the thread's last error.
    const DWORD error = ::GetLastError();
    EXPECT_TRUE(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) << error;
    EXPECT_TRUE(find.GetFolder().IsEmpty());
    // 300 letters push the path beyond MAX_PATH (260). The search reports this as an invalid name,
    // just as it does for a null pattern.
    const std::wstring tooLong = folder.Path() + L"\\" + std::wstring(300, L'a') + L"\\*.ZPD";
    EXPECT_FALSE(find.FindFirst(tooLong.c_str(), false));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    // After a failed FindFirst there is no search to continue, and FindNext must say so with
    // false.
    EXPECT_FALSE(find.FindNext());
}

// ---- Streams ----

TEST(MemStream, AttachedReadsInPieces) {
    const char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    KMemStream stream;
    EXPECT_FALSE(stream.Attach(nullptr, 10));
    EXPECT_FALSE(stream.Attach(data, 0));
    ASSERT_TRUE(stream.Attach(data, 10));
    char out[4];
    // Ten bytes in pieces of four come out as 4, 4 and 2. Only the next read, at the very end,
    // gives -1, so a short count is not an error. Asking for zero bytes gives 0 even at the end.
    EXPECT_EQ(stream.Read(out, 4), 4);
    EXPECT_EQ(stream.Read(out, 4), 4);
    EXPECT_EQ(stream.Read(out, 4), 2);
    // The last read stored 8 and 9 in out[0] and out[1].
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(stream.Read(out, 4), -1);
    EXPECT_EQ(stream.Read(out, 0), 0);
    // The second argument is the origin: 0 start, 1 current position, 2 end; 3 is refused. From
    // the end, -1 leads to 10 - 1 = 9. From there +2 would be 11, past the size of 10, so it
    // fails. A refused seek leaves the position alone, as Tell shows.
    EXPECT_TRUE(stream.Seek(3, 0));
    EXPECT_FALSE(stream.Seek(11, 0));
    EXPECT_EQ(stream.Tell(), 3);
    EXPECT_TRUE(stream.Seek(-1, 2));
    EXPECT_EQ(stream.Tell(), 9);
    EXPECT_FALSE(stream.Seek(2, 1));
    EXPECT_FALSE(stream.Seek(0, 3));
    EXPECT_EQ(stream.Write(data, 1), -1);  // the caller's bytes stay read-only
    // Attached bytes still belong to the caller, so there is nothing to hand over.
    EXPECT_EQ(stream.Detach(), nullptr);
}

TEST(MemStream, CreatedGrowsAndDetaches) {
    KMemStream stream;
    ASSERT_TRUE(stream.Create());
    EXPECT_EQ(stream.Write("abc", 3), 3);
    EXPECT_EQ(stream.Write("defgh", 5), 5);
    EXPECT_EQ(stream.GetSize(), 8);
    // A created stream refuses to seek, even to offset 0 with data present.
    EXPECT_FALSE(stream.Seek(0, 0));
    // Detach passes ownership to the caller, who must release the buffer with std::free. The
    // stream is left with size and position 0.
    std::uint8_t* bytes = stream.Detach();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, "abcdefgh", 8), 0);
    std::free(bytes);
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_FALSE(stream.Seek(0, 0));
}

TEST(FileStream, WritesReadsAndSeeks) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"s.bin");
    KFileStream stream;
    // Reading before any open fails with -1 and does not touch the null buffer.
    EXPECT_EQ(stream.Read(nullptr, 1), -1);
    ASSERT_TRUE(stream.OpenWrite(path.c_str(), false));
    EXPECT_EQ(stream.GetReadMode(), 0);
    EXPECT_EQ(stream.Write("hello", 5), 5);
    // The file shares only reading: the stream lets it go before reopening.
    stream.Close();
    // True keeps the existing content and appends: "hello" plus "!" makes the 6 bytes checked
    // below.
    ASSERT_TRUE(stream.OpenWrite(path.c_str(), true));
    EXPECT_EQ(stream.Write("!", 1), 1);
    stream.Close();
    ASSERT_TRUE(stream.OpenRead(path.c_str()));
    EXPECT_EQ(stream.GetReadMode(), 1);
    EXPECT_EQ(stream.GetSize(), 6);
    // Two back from the end of 6 bytes is offset 4, so only "o!" remains and a request for 8 bytes
    // returns 2.
    ASSERT_TRUE(stream.Seek(-2, 2));
    EXPECT_EQ(stream.Tell(), 4);
    // Zero-filled so that the two bytes read form a terminated string for EXPECT_STREQ.
    char out[8] = {};
    EXPECT_EQ(stream.Read(out, 8), 2);
    EXPECT_STREQ(out, "o!");
    EXPECT_FALSE(stream.OpenRead(folder.File(L"missing").c_str()));
    EXPECT_TRUE(stream.IsOpen());  // a failed open leaves the stream as it was
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
}

// ---- Paths ----

struct FullPathCase {
    const char* name;
    const wchar_t* folder;
    const wchar_t* path;
    const wchar_t* full;
};
void PrintTo(const FullPathCase& c, std::ostream* os) { *os << c.name; }

class FullPath : public ::testing::TestWithParam<FullPathCase> {};

// A path with a colon anywhere, or a share path, comes back as it is; others are joined to the
// folder.
TEST_P(FullPath, RelativeToTheFolder) {
    EXPECT_EQ(W(MakeFullPathIn(GetParam().folder, GetParam().path)), GetParam().full);
}

// One ".." removes prog from D:\apps\prog. Three would climb above the drive's root, since only
// two folders lie below it, and then the path is returned untouched. Forward slashes become
// backslashes, and a folder that already ends in a backslash does not get a second one.
INSTANTIATE_TEST_SUITE_P(
    Table, FullPath,
    ::testing::Values(FullPathCase{"relative", L"D:\\apps\\prog", L"ZPDATA\\a.ZPD", L"D:\\apps\\prog\\ZPDATA\\a.ZPD"},
                      FullPathCase{"driveUnchanged", L"D:\\apps\\prog", L"C:\\x", L"C:\\x"},
                      FullPathCase{"colonAnywhereUnchanged", L"D:\\apps\\prog", L"a:b", L"a:b"},
                      FullPathCase{"shareUnchanged", L"D:\\apps\\prog", L"\\\\server\\share", L"\\\\server\\share"},
                      FullPathCase{"parent", L"D:\\apps\\prog", L"..\\x", L"D:\\apps\\x"},
                      FullPathCase{"forwardSlashes", L"D:\\apps\\prog", L"a/b", L"D:\\apps\\prog\\a\\b"},
                      FullPathCase{"parentWithSlash", L"D:\\apps\\prog", L"../x", L"D:\\apps\\x"},
                      FullPathCase{"tooManyParents", L"D:\\apps\\prog", L"..\\..\\..\\x", L"..\\..\\..\\x"},
                      FullPathCase{"folderWithBackslash", L"D:\\", L"x", L"D:\\x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Paths, DeviceNamesWhateverTheirExtensionOrCase) {
    for (const wchar_t* name : {L"NUL", L"nul.txt", L"Con.ZP", L"aux", L"PRN.a.b", L"COM1", L"com9.log", L"LPT0",
                                L"lpt\u00B9.txt", L"CONIN$", L"conout$.x", L"CLOCK$", L"nul .zp", L"AUX  "})
        EXPECT_TRUE(IsReservedDeviceName(name)) << std::wstring(name);
    for (const wchar_t* name :
         {L"", L"console", L"NULL", L"COM10", L"COM", L"LPTx", L"a.nul", L"x CON", L"\u5BB6\u8C31.ZP", L".nul"})
        EXPECT_FALSE(IsReservedDeviceName(name)) << std::wstring(name);
    EXPECT_FALSE(IsReservedDeviceName(nullptr));
}

TEST(Paths, ProgramFolderAndName) {
    EXPECT_EQ(W(GetExeName(false)), KINLOOM_TEST_PROGRAM L".exe");
    // This folder has no closing backslash, unlike those from GetTempFolder and GetWindowsFolder,
    // so callers must add one.
    const KString folder = GetProgramFolder();
    EXPECT_EQ(W(GetExeName(true)), W(folder) + L"\\" KINLOOM_TEST_PROGRAM L".exe");
    EXPECT_EQ(W(MakeFullPath(L"ZPDATA\\a.ZPD")), W(folder) + L"\\ZPDATA\\a.ZPD");
    EXPECT_EQ(W(MakeFullPath(L"C:\\x")), L"C:\\x");
}

TEST(Paths, FileExistsAndWriteFileData) {
    ScratchFolder folder;
    const std::wstring path = folder.File(L"data.bin");
    EXPECT_FALSE(FileExists(L"ab"));
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_FALSE(FileExists(path.c_str()));
    ASSERT_TRUE(WriteFileData(path.c_str(), "\x01\x02\x03", 3));
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_FALSE(FileExists(folder.Path().c_str()));  // a folder is no file
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    // The literal is compared as a C string, which would stop at a zero byte, so the test data
    // contains none.
    EXPECT_EQ(bytes, "\x01\x02\x03");
    // WriteFileData does not create missing folders; a caller needs CreateFolderPath first.
    EXPECT_FALSE(WriteFileData(folder.File(L"no\\such\\x.bin").c_str(), "x", 1));
}

TEST(Paths, MapFileReadOnly) {
    ScratchFolder folder;
    const std::wstring empty = folder.File(L"empty");
    const std::wstring full = folder.File(L"full");
    ASSERT_TRUE(WriteFileBytes(empty, ""));
    ASSERT_TRUE(WriteFileBytes(full, "abcdef"));
    // Starts at 99 so that the 0 below proves the size is written even when no view is returned.
    // Windows cannot map an empty file, hence null for it.
    unsigned size = 99;
    EXPECT_EQ(MapFileReadOnly(empty.c_str(), &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(MapFileReadOnly(folder.File(L"missing").c_str()), nullptr);
    const void* view = MapFileReadOnly(full.c_str(), &size);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::memcmp(view, "abcdef", 6), 0);
    // Only the view holds the file: it can be opened for writing by others
    // that share reading, and deleted once unmapped.
    UnmapFile(view);
    EXPECT_TRUE(::DeleteFileW(full.c_str()));
}

TEST(Paths, TempFolderAndFiles) {
    const KString temp = GetTempFolder();
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_EQ(temp.GetAt(temp.GetLength() - 1), L'\\');
    const KString windows = GetWindowsFolder();
    EXPECT_EQ(windows.GetAt(windows.GetLength() - 1), L'\\');
    // The file already exists when the name is returned, which reserves the name, so the caller
    // has to delete it.
    const KString name = MakeTempFileName();
    ASSERT_FALSE(name.IsEmpty());
    EXPECT_TRUE(IsFile(W(name)));
    EXPECT_EQ(W(name.Left(temp.GetLength())), W(temp));
    EXPECT_EQ(W(name.Mid(temp.GetLength(), 3)).size(), 3u);
    KString prefix = name.Mid(temp.GetLength(), 3);
    prefix.MakeLower();
    EXPECT_EQ(W(prefix), L"tmp");
    EXPECT_TRUE(::DeleteFileW(name));
}

TEST(Folders, CreateFolderPathMakesEveryMissingFolder) {
    ScratchFolder folder;
    const std::wstring file = folder.File(L"a\\b\\c.txt");
    // True says that the last part is a file name: a and b are made, c.txt is not. With false the
    // whole path is made into folders.
    EXPECT_TRUE(CreateFolderPath(file.c_str(), true));
    EXPECT_TRUE(IsFolder(folder.File(L"a\\b")));
    EXPECT_FALSE(IsFile(file));
    EXPECT_TRUE(CreateFolderPath(folder.File(L"x/y/z").c_str(), false));
    EXPECT_TRUE(IsFolder(folder.File(L"x\\y\\z")));
    EXPECT_TRUE(CreateFolderPath(folder.File(L"x\\y").c_str(), false));  // already there
    ASSERT_TRUE(WriteFileBytes(folder.File(L"blocker"), "x"));
    // A file stands where a folder is needed, so the path cannot be completed.
    EXPECT_FALSE(CreateFolderPath(folder.File(L"blocker\\inside\\f.txt").c_str(), true));
}

TEST(Folders, DeleteFolderTreeRemovesEverything) {
    ScratchFolder folder;
    const std::wstring tree = folder.File(L"tree");
    ASSERT_TRUE(CreateFolderPath((tree + L"\\one\\two").c_str(), false));
    ASSERT_TRUE(WriteFileBytes(tree + L"\\a.txt", "x"));
    ASSERT_TRUE(WriteFileBytes(tree + L"\\one\\two\\b.txt", "x"));
    EXPECT_TRUE(DeleteFolderTree(tree.c_str(), false));
    EXPECT_FALSE(IsFolder(tree));
    // The tree is gone by now, and deleting a missing folder reports failure.
    EXPECT_FALSE(DeleteFolderTree(tree.c_str(), false));
    EXPECT_TRUE(IsFolder(folder.Path()));
}

TEST(Folders, DeleteFilesInFolderByPattern) {
    ScratchFolder folder;
    ASSERT_TRUE(WriteFileBytes(folder.File(L"a.tmp"), "x"));
    ASSERT_TRUE(WriteFileBytes(folder.File(L"b.tmp"), "x"));
    ASSERT_TRUE(WriteFileBytes(folder.File(L"keep.txt"), "x"));
    // The folder's name matches the pattern too and it is not empty, so the first call must spare
    // it and the second must remove it with its content.
    ASSERT_TRUE(CreateFolderPath(folder.File(L"sub.tmp\\inner").c_str(), false));
    const std::wstring pattern = folder.Path() + L"\\*.tmp";
    DeleteFilesInFolder(pattern.c_str(), false);
    EXPECT_FALSE(IsFile(folder.File(L"a.tmp")));
    EXPECT_FALSE(IsFile(folder.File(L"b.tmp")));
    EXPECT_TRUE(IsFile(folder.File(L"keep.txt")));
    EXPECT_TRUE(IsFolder(folder.File(L"sub.tmp")));
    DeleteFilesInFolder(pattern.c_str(), true);
    EXPECT_FALSE(IsFolder(folder.File(L"sub.tmp")));
    EXPECT_TRUE(IsFile(folder.File(L"keep.txt")));
}

}  // namespace
