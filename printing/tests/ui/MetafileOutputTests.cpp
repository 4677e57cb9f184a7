// Sheet sides into enhanced metafiles: a document that offers the output
// writes "Page %u.EMF" files holding what DrawPage drew, into one folder
// inside the chosen one whatever its name holds, and deletes nothing else.
#include "TestBook.h"

#include "printing/MetafileOutput.h"

#include "framework/KFileDialogs.h"
#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

namespace {

// The folder the picker answers with.
std::wstring g_chosen;
// ILCreateFromPathW allocates a new item list on each call, as SHBrowseForFolder does for its
// caller. The path comes from a global because a plain function pointer can carry no captures.
PIDLIST_ABSOLUTE WINAPI PickChosen(BROWSEINFOW*) { return ::ILCreateFromPathW(g_chosen.c_str()); }

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The text of every text record of a metafile file.
std::wstring MetafileText(const std::wstring& path) {
    HENHMETAFILE file = ::GetEnhMetaFileW(path.c_str());
    if (!file) return {};
    std::vector<BYTE> bytes(::GetEnhMetaFileBits(file, 0, nullptr));
    ::GetEnhMetaFileBits(file, static_cast<UINT>(bytes.size()), bytes.data());
    ::DeleteEnhMetaFile(file);
    std::wstring text;
    // Walks the records by their own sizes. The condition makes sure a whole EMR header lies in
    // the buffer before iType and nSize are read.
    for (size_t at = 0; at + sizeof(EMR) <= bytes.size();) {
        const auto* record = reinterpret_cast<const EMR*>(bytes.data() + at);
        // A size of zero would keep the walk on the same record for ever, and one past the end
        // would lead outside the buffer.
        if (record->nSize < sizeof(EMR) || at + record->nSize > bytes.size()) break;
        if (record->iType == EMR_EXTTEXTOUTW) {
            const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
            // offString counts bytes from the start of the record, while nChars counts UTF-16
            // units, hence the factor.
            if (t->emrtext.offString + t->emrtext.nChars * sizeof(wchar_t) <= record->nSize)
                text.append(reinterpret_cast<const wchar_t*>(bytes.data() + at + t->emrtext.offString),
                            t->emrtext.nChars);
        }
        at += record->nSize;
    }
    // Texts of neighbouring records join without a separator, so only searches for single
    // characters are certain not to match across two records.
    return text;
}

TEST(MetafileOutput, FolderNamesStayOneComponent) {
    struct Case {
        const wchar_t* name;
        const wchar_t* folder;
    };
    // In "..\..\Windows" the leading dots vanish, then backslash, inner dots and backslash give
    // one underscore each. Names with nothing left become "EMF". CON and lpt1.txt are device names
    // even with an extension, COM10 is not, and the ideographic full stop is no dot to Windows.
    const Case cases[] = {{L"王氏宗谱 - 第一卷", L"王氏宗谱 - 第一卷"},
                          {L"..\\..\\Windows", L"___Windows"},
                          {L"C:\\evil", L"C__evil"},
                          {L"a/b:c*d?e\"f<g>h|i", L"a_b_c_d_e_f_g_h_i"},
                          {L"..", L"EMF"},
                          {L" . ", L"EMF"},
                          {L"", L"EMF"},
                          {L"x..y", L"x_y"},
                          {L"CON", L"_CON"},
                          {L"lpt1.txt", L"_lpt1.txt"},
                          {L"COM10", L"COM10"},
                          {L"卷。", L"卷。"}};
    for (const Case& c : cases) {
        const std::wstring got = MetafileFolderName(c.name);
        EXPECT_EQ(got, c.folder) << std::string(c.name, c.name + wcslen(c.name)).size();
        EXPECT_EQ(got.find_first_of(L"\\/:*?\"<>|"), std::wstring::npos);
        EXPECT_EQ(got.find(L".."), std::wstring::npos);
    }
}

TEST(MetafileOutput, SheetSidesBecomeFilesOfTheirPages) {
    testsupport::ScratchFolder scratch;
    g_chosen = scratch.Path();
    KFileDialogCalls calls;
    calls.browseForFolder = PickChosen;
    SetFileDialogCalls(&calls);
    // A file of another job in the document's folder, and one beside it.
    const std::wstring folder = scratch.Path() + L"\\_evil_name\\";
    // This is the name that "..\evil:name" is turned into, made beforehand so that the job meets a
    // folder already in use.
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring keep = folder + L"keep.EMF";
    HANDLE h = ::CreateFileW(keep.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);

    TestBook book(L"", {L"壹壹壹", L"贰贰贰", L"叁叁叁"});
    book.printerName = L"KinloomPDF";
    book.offerEmfOutput = 1;
    book.printToEmf = 1;
    const int result = book.Print(false, L"..\\evil:name");
    SetFileDialogCalls(nullptr);
    ASSERT_EQ(result, kPrintDone);

    const wchar_t* const marks[] = {L"壹", L"贰", L"叁"};
    // Pages count from 1 and marks from 0. Looking for the other two marks as well catches sides
    // written under the wrong number or drawn together.
    for (int n = 1; n <= 3; ++n) {
        const std::wstring path = MetafilePath(folder, n);
        ASSERT_TRUE(Exists(path)) << n;
        const std::wstring text = MetafileText(path);
        EXPECT_NE(text.find(marks[n - 1]), std::wstring::npos) << "page " << n << " lacks its text";
        for (int other = 0; other < 3; ++other) {
            if (other != n - 1) {
                EXPECT_EQ(text.find(marks[other]), std::wstring::npos) << "page " << n;
            }
        }
    }
    EXPECT_FALSE(Exists(MetafilePath(folder, 4)));
    EXPECT_TRUE(Exists(keep)) << "a file the job did not write was deleted";
    // Read as a path, "..\evil:name" would name a stream of a file "evil" beside the scratch
    // folder.
    EXPECT_FALSE(Exists(scratch.Path() + L"\\..\\evil")) << "the name left the chosen folder";
}

}  // namespace
