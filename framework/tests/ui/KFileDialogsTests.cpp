/*
 * Checks the open, save and folder dialogs by swapping the system calls for fakes that record what
 * they are given and return a scripted answer. A test fills g_fake, calls one of the dialog
 * functions, then reads back g_fake and the folder remembered in the current user's registry. The
 * fixture installs the fakes and clears both remembered folders before a test, then undoes this
 * afterwards, so one test's folder cannot become another's starting point. The last test opens a
 * real dialog instead and answers it from a second thread, because the call blocks until the
 * dialog closes.
 */
#include "framework/KFileDialogs.h"

#include "testsupport/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring W(const KString& s) { return std::wstring(s.GetString()); }

std::wstring StoredFolder(const wchar_t* key) {
    wchar_t buffer[512] = {};
    // The registry call counts bytes, not characters, so this is 1024 for the 512 characters.
    DWORD bytes = sizeof(buffer);
    if (::RegGetValueW(HKEY_CURRENT_USER, key, kLastVisitedFolderValue, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
        ERROR_SUCCESS)
        return L"<none>";
    return buffer;
}

// The result is dropped because the value may not exist, which is already the state wanted.
void ForgetFolder(const wchar_t* key) { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, kLastVisitedFolderValue); }

// What the fake dialogs saw and answer.
struct FakeDialog {
    bool ok = true;
    std::wstring chosen;  // the path the user "picks"
    // Index in chosen where the file name starts; a real dialog works this out itself, so a test
    // must keep the two in step.
    int fileOffset = 0;
    DWORD structSize = 0;
    DWORD flags = 0;
    std::wstring title;
    std::wstring initialFolder;
    std::wstring filter;  // terminators shown as '|'
    std::wstring prefilled;
    std::wstring defaultExtension;
    UINT browseFlags = 0;
    // Handed to the browse callback as the picker's window; stays null unless a test creates one.
    HWND browseWindow = nullptr;
};
// Global because the fakes are plain function pointers and have no object to keep their state in.
FakeDialog g_fake;

// Serves as both the open and the save dialog. The strings are copied during the call, so the
// tests don't depend on how long the caller's buffers live.
BOOL WINAPI FakeFileDialog(OPENFILENAMEW* ofn) {
    g_fake.structSize = ofn->lStructSize;
    g_fake.flags = ofn->Flags;
    g_fake.title = ofn->lpstrTitle ? ofn->lpstrTitle : L"";
    g_fake.initialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : L"<none>";
    // Has to be read before the answer is written, because the same buffer carries the suggested
    // name in and the chosen path out.
    g_fake.prefilled = ofn->lpstrFile;
    g_fake.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : L"";
    g_fake.filter.clear();
    // The filter is a run of zero-terminated strings closed by an empty one. Each step skips a
    // string and its terminator, so "A", "*.ZP", "" is recorded as "A|*.ZP|". A null filter
    // records nothing.
    for (const wchar_t* p = ofn->lpstrFilter; p && *p; p += wcslen(p) + 1) g_fake.filter += std::wstring(p) + L"|";
    // A cancelled dialog leaves the caller's buffer and offset as they were.
    if (!g_fake.ok) return FALSE;
    // wcsncpy fills the rest of the buffer with zeros, so nMaxFile must be its true length in
    // characters.
    wcsncpy(ofn->lpstrFile, g_fake.chosen.c_str(), ofn->nMaxFile);
    ofn->nFileOffset = static_cast<WORD>(g_fake.fileOffset);
    return TRUE;
}

// Records the request, then plays the picker's start-up message to the callback before answering.
// The callback is called without a null check, so the caller has to supply one. The returned item
// list belongs to the caller.
PIDLIST_ABSOLUTE WINAPI FakeBrowse(BROWSEINFOW* info) {
    g_fake.title = info->lpszTitle ? info->lpszTitle : L"";
    g_fake.browseFlags = info->ulFlags;
    // The dialog tells its callback it has started; the callback may select.
    info->lpfn(g_fake.browseWindow, BFFM_INITIALIZED, 0, info->lParam);
    if (!g_fake.ok) return nullptr;
    // A path that cannot be resolved gives null, which looks the same as a cancel, so chosen has
    // to name an existing folder.
    return ::ILCreateFromPathW(g_fake.chosen.c_str());
}

// Stands in for the folder picker's window: it records the selection the
// callback asks for.
std::wstring g_selection;
// With wParam TRUE the lParam is a path string; otherwise it would be an item list and could not
// be read as text.
LRESULT CALLBACK PickerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BFFM_SETSELECTIONW && wParam == TRUE) g_selection = reinterpret_cast<const wchar_t*>(lParam);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetFolder(kFileDialogKey);
        ForgetFolder(kFolderPickerKey);
        g_fake = FakeDialog{};
        g_selection.clear();
        KFileDialogCalls calls;
        calls.getOpenFileName = FakeFileDialog;
        calls.getSaveFileName = FakeFileDialog;
        calls.browseForFolder = FakeBrowse;
        SetFileDialogCalls(&calls);
    }
    void TearDown() override {
        // The real-dialog test at the end has no fixture of its own, so the fakes must not stay
        // installed after this one.
        SetFileDialogCalls(nullptr);
        ForgetFolder(kFileDialogKey);
        ForgetFolder(kFolderPickerKey);
    }
};

TEST_F(FileDialogs, OpenRemembersTheFolderOfTheChosenFile) {
    g_fake.chosen = L"C:\\data\\family.ZP";
    // "C:\data\" is 8 characters long, so cutting the path at the offset gives the folder with its
    // trailing backslash, as checked below.
    g_fake.fileOffset = 8;
    EXPECT_EQ(W(ShowOpenFileDialog(nullptr, L"宗谱交换文件|*.ZP|所有文件|*.*", nullptr)), L"C:\\data\\family.ZP");
    EXPECT_EQ(g_fake.title, L"打开");
    EXPECT_EQ(g_fake.initialFolder, L"<none>");
    // The bars in the caller's text have become terminators, and the last pattern has one as well.
    EXPECT_EQ(g_fake.filter, L"宗谱交换文件|*.ZP|所有文件|*.*|");
    EXPECT_EQ(g_fake.structSize, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400W));
    const DWORD wanted =
        OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // Masked, so extra flags do not fail the test.
    EXPECT_EQ(g_fake.flags & wanted, wanted);
    EXPECT_EQ(StoredFolder(kFileDialogKey), L"C:\\data\\");
    // The next dialog, open or save, starts there.
    g_fake.chosen = L"D:\\out\\book.LFJBPB";
    // "D:\out\" is 7 characters long.
    g_fake.fileOffset = 7;
    EXPECT_EQ(W(ShowSaveFileDialog(nullptr, L"自定义拼版数据文件|*.LFJBPB", L"新拼版", L"LFJBPB", nullptr)),
              L"D:\\out\\book.LFJBPB");
    EXPECT_EQ(g_fake.initialFolder, L"C:\\data\\");
    EXPECT_EQ(StoredFolder(kFileDialogKey), L"D:\\out\\");
}

TEST_F(FileDialogs, SaveOffersTheDefaultNameAndAsksBeforeOverwriting) {
    g_fake.chosen = L"C:\\x.TXT";
    g_fake.fileOffset = 3;
    // The caller's extra flag has to be added to the standard save flags, not replace them.
    ShowSaveFileDialog(nullptr, L"文本文件|*.TXT", L"王氏宗谱", L"TXT", L"导出", OFN_NOCHANGEDIR);
    EXPECT_EQ(g_fake.prefilled, L"王氏宗谱");
    EXPECT_EQ(g_fake.title, L"导出");
    EXPECT_EQ(g_fake.defaultExtension, L"TXT");
    const DWORD wanted = OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    EXPECT_EQ(g_fake.flags & wanted, wanted);
    // A save may name a file that does not exist yet.
    EXPECT_EQ(g_fake.flags & OFN_FILEMUSTEXIST, 0u);
    // All optional arguments are null: the title falls back to the default and the name box starts
    // empty.
    ShowSaveFileDialog(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_fake.title, L"另存为");
    EXPECT_EQ(g_fake.prefilled, L"");
}

TEST_F(FileDialogs, CancelGivesNothingAndKeepsTheFolder) {
    g_fake.chosen = L"C:\\data\\a.ZP";
    g_fake.fileOffset = 8;
    // This first, accepted call stores the folder that the cancelled one must leave alone.
    ShowOpenFileDialog(nullptr, nullptr, nullptr);
    g_fake.ok = false;
    EXPECT_TRUE(ShowOpenFileDialog(nullptr, nullptr, nullptr).IsEmpty());
    EXPECT_EQ(StoredFolder(kFileDialogKey), L"C:\\data\\");
}

TEST_F(FileDialogs, OverlongStoredFolderIsIgnored) {
    // The folder has 3 + 200 + 1 = 204 characters. It is written straight to the registry, since
    // the point is how a value already there is read.
    const std::wstring tooLong = L"C:\\" + std::wstring(200, L'a') + L"\\";
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kFileDialogKey, kLastVisitedFolderValue, REG_SZ, tooLong.c_str(),
                                static_cast<DWORD>((tooLong.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    // The fake records the initial folder before it looks at ok, so a cancelled dialog is enough
    // here.
    g_fake.ok = false;
    ShowOpenFileDialog(nullptr, nullptr, nullptr);
    EXPECT_EQ(g_fake.initialFolder, L"<none>");
}

TEST_F(FileDialogs, FolderPickerOffersTheLastFolderAgain) {
    testsupport::ScratchFolder folder;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PickerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KinloomTestPicker";
    ::RegisterClassW(&wc);
    // A message-only window is never shown but still receives the selection message that the
    // callback sends.
    g_fake.browseWindow =
        ::CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(g_fake.browseWindow, nullptr);
    g_fake.chosen = folder.Path();
    // The returned path gains a backslash while the stored one below has none; the file dialogs,
    // in contrast, store theirs with it.
    EXPECT_EQ(W(BrowseForFolder(nullptr, nullptr)), folder.Path() + L"\\");
    EXPECT_EQ(g_fake.title, L"请选择一个目录：");
    EXPECT_EQ(g_fake.browseFlags, static_cast<UINT>(BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS));
    EXPECT_TRUE(g_selection.empty());  // nothing remembered the first time
    EXPECT_EQ(StoredFolder(kFolderPickerKey), folder.Path());
    // Next time the picker starts on it; cancelling keeps it.
    g_fake.ok = false;
    EXPECT_TRUE(BrowseForFolder(nullptr, L"选择备份目录").IsEmpty());
    EXPECT_EQ(g_selection, folder.Path());
    EXPECT_EQ(g_fake.title, L"选择备份目录");
    EXPECT_EQ(StoredFolder(kFolderPickerKey), folder.Path());
    ::DestroyWindow(g_fake.browseWindow);
}

}  // namespace

namespace {

// Answers the real dialog the way a person would: types the path into the
// file name box and presses OK.
struct DialogAnswer {
    std::wstring title;
    std::wstring path;
    // Set by the helper thread and read by the test after it has waited for that thread.
    bool answered = false;
};

// Runs on its own thread while the test is blocked inside the dialog. It looks for the dialog
// every 50 ms, up to 200 times, so it gives up after about 10 seconds and leaves answered false.
DWORD WINAPI AnswerDialog(void* param) {
    auto* answer = static_cast<DialogAnswer*>(param);
    for (int tries = 0; tries < 200 && !answer->answered; ++tries) {
        ::Sleep(50);
        // Standard dialogs share this window class, so the title is what singles out the right
        // one.
        HWND dialog = ::FindWindowW(L"#32770", answer->title.c_str());
        if (!dialog || !::IsWindowVisible(dialog)) continue;
        // The file name box can have either id. Setting the text of an id that is absent merely
        // fails, so both are tried.
        for (int id : {0x480 /* edt1 */, 0x47C /* cmb13 */}) ::SetDlgItemTextW(dialog, id, answer->path.c_str());
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        answer->answered = true;
    }
    return 0;
}

TEST(FileDialogsForReal, OpenDialogTakesTheTypedFileAndRemembersItsFolder) {
    ForgetFolder(kFileDialogKey);
    testsupport::ScratchFolder folder;
    const std::wstring file = folder.File(L"family.ZP");
    // The open dialog demands an existing file, so without this OK would be refused and the call
    // would not return.
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "x"));
    DialogAnswer answer{L"打开宗谱交换文件", file};
    HANDLE thread = ::CreateThread(nullptr, 0, AnswerDialog, &answer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Blocks until the helper presses OK. The wait that follows allows 15 seconds, longer than the
    // helper's own polling.
    const KString chosen = ShowOpenFileDialog(nullptr, L"宗谱交换文件|*.ZP", answer.title.c_str());
    ::WaitForSingleObject(thread, 15000);
    ::CloseHandle(thread);
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(W(chosen), file);
    EXPECT_EQ(StoredFolder(kFileDialogKey), folder.Path() + L"\\");
    ForgetFolder(kFileDialogKey);
}

}  // namespace
