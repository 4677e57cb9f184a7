/*
 * Drives the password dialog, the volume dialog and the start-up checks of an electronic book over
 * small books built for the purpose. A specification becomes an image, the image a program file in
 * a scratch folder, and the code under test then loads the header, checks the pictures and opens a
 * volume from it. A dialog script answers the modal dialogs and a recorder collects the message
 * texts; both have to exist before the call that brings up a dialog, since that call returns only
 * once the dialog is closed. The open volume is state shared between calls, so tests that open one
 * release the book's data before they end.
 */
#include "viewer/BookDialogs.h"

#include "framework/KMessageSeam.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"
#include "viewer/ViewerResources.h"
#include "viewer/ViewerRun.h"
#include "viewer/tests/BookProgram.h"
#include "viewer/tests/ui/ViewerUiSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using viewertest::RecordedBoxes;

using testsupport::DialogScript;

// The script steps name the dialog they answer by its caption.
const wchar_t kPasswordCaption[] = L"密码验证";
// Split in two because a hexadecimal escape takes in all the hex digits that follow it: in one
// literal, \xEB would swallow the 2024.
const char kPassword[] =
    "\xC3\xDC\xC2\xEB"
    "2024";  // 密码2024 in code page 936

// A book of one volume with two different pages. With an empty password the header lies in the
// plain resource and loads without a question; with a password that resource is missing and the
// dialog has to ask.
testsupport::EBookSpec OneVolumeBook(const std::string& password) {
    testsupport::EBookSpec spec;
    spec.password = password;
    testsupport::EBookVolumeSpec volume;
    volume.name = "\xBE\xED\xD2\xBB";  // 卷一
    volume.pages = {testsupport::RecordGenealogyPage(0), testsupport::RecordGenealogyPage(1)};
    spec.volumes = {volume};
    return spec;
}

// One script step that types a password and presses OK.
DialogScript::Step Type(const char* password) {
    // The step keeps the pointer, not a copy of the text, so the typed string must live until the
    // script has run. The callers pass literals and constants.
    return {kPasswordCaption, [password](HWND dialog) {
                ::SetDlgItemTextA(dialog, IDC_BOOK_PASSWORD, password);
                DialogScript::Press(dialog, IDOK);
            }};
}

struct PasswordCase {
    const char* name;
    std::vector<const char*> typed;  // in order
    bool opens;
    // In the order shown; an empty list demands that no message appears.
    std::vector<std::wstring> messages;
};

class PasswordDialogCases : public ::testing::TestWithParam<PasswordCase> {};

// One dialog is answered for each typed text, and the outcome, the messages and the header are
// compared afterwards.
TEST_P(PasswordDialogCases, AsksUntilRightOrTheThirdWrongTry) {
    const PasswordCase& c = GetParam();
    const testsupport::EBookImage image = testsupport::BuildEBook(OneVolumeBook(kPassword));
    // Makes sure the book really is locked, as otherwise the header would load without a dialog
    // and the case would test nothing.
    ASSERT_EQ(image.resources.count(kBookHeaderPlain), 0u);
    testsupport::ScratchFolder folder(L"ebook");
    BookProgram book(folder, image);
    ASSERT_TRUE(book.Ready());
    RecordedBoxes boxes;
    std::vector<DialogScript::Step> steps;
    for (const char* typed : c.typed) steps.push_back(Type(typed));
    DialogScript script(steps);
    KBuffer header;
    EXPECT_EQ(LoadBookHeader(header), c.opens);
    // Steps left over would mean that the dialog gave up before the expected number of tries.
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(boxes.texts, c.messages);
    if (c.opens) {
        // Built with an explicit length, since the header is binary and may hold zero bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.GetData()), size_t(header.GetLength())),
                  image.plainHeader);
    } else {
        // A refused password must leave nothing in the caller's buffer.
        EXPECT_EQ(header.GetLength(), 0);
    }
}

const std::wstring kWrong = L"输入的密码不正确！";
// Shown in place of the plain "wrong" message at the third wrong try, not after it.
const std::wstring kTooMany = L"输入的密码错误次数太多，不能访问本电子谱！";
const std::wstring kEmpty = L"请输入访问密码！";

// An empty entry gets its own message and leaves the count alone. In EmptyDoesNotCount five texts
// are typed, two of them wrong; were the empty ones counted, the third entry would already end the
// dialog and the right password would never be asked for.
INSTANTIATE_TEST_SUITE_P(
    Tries, PasswordDialogCases,
    ::testing::Values(PasswordCase{"RightAtOnce", {kPassword}, true, {}},
                      PasswordCase{"RightOnTheThirdTry", {"a", "b", kPassword}, true, {kWrong, kWrong}},
                      PasswordCase{"ThirdWrongEnds", {"a", "b", "c"}, false, {kWrong, kWrong, kTooMany}},
                      PasswordCase{
                          "EmptyDoesNotCount", {"", "a", "", "b", kPassword}, true, {kEmpty, kWrong, kEmpty, kWrong}},
                      // The key is the typed bytes: the same text without its last byte is another key.
                      PasswordCase{"PrefixIsWrong",
                                   {"\xC3\xDC\xC2\xEB"
                                    "202",
                                    kPassword},
                                   true,
                                   {kWrong}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PasswordDialog, CancelGivesUpWithoutAMessage) {
    const testsupport::EBookImage image = testsupport::BuildEBook(OneVolumeBook(kPassword));
    testsupport::ScratchFolder folder(L"ebook");
    BookProgram book(folder, image);
    ASSERT_TRUE(book.Ready());
    RecordedBoxes boxes;
    DialogScript script({{kPasswordCaption, [](HWND dialog) {
                              // Taken before the press, while the dialog is still on the screen.
                              testsupport::SaveWindowScreenshot(dialog, L"viewer_password_dialog");
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    KBuffer header;
    EXPECT_FALSE(LoadBookHeader(header));
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(boxes.texts.empty());
}

// Each case damages its own copy of one good image, so the damages do not add up. The book has no
// password, and no dialog stands between the damage and the refusal.
TEST(BookStart, BooksWithoutAHeaderOrWithADamagedOneAreRefused) {
    testsupport::ScratchFolder folder(L"ebook");
    testsupport::EBookImage image = testsupport::BuildEBook(OneVolumeBook(""));
    struct Case {
        const char* what;
        testsupport::EBookImage image;
        // An empty list means that the refusal gives no message.
        std::vector<std::wstring> messages;
    };
    std::vector<Case> cases;
    cases.push_back({"no book at all", image, {L"文件已损坏！"}});
    cases.back().image.resources.clear();
    cases.push_back({"blob a byte short", image, {L"文件已损坏！"}});
    cases.back().image.resources[kBookHeaderPlain].pop_back();
    std::string plain = image.plainHeader;
    // One bit of the check value is flipped and the header is sealed again with the right key, so
    // it still unseals and the comparison of the check value is what fails.
    plain[124] ^= 1;
    cases.push_back({"wrong check value: silent", image, {}});
    cases.back().image.resources[kBookHeaderPlain] = testsupport::SealHeader(plain, BookBuiltInKey());
    plain = image.plainHeader;
    // Claims nine volumes in a header built for one, so the table of volumes would run past the
    // header's end.
    plain[108] = 9;  // volume count past the header
    cases.push_back({"volume table outside", image, {L"文件已损坏！"}});
    cases.back().image.resources[kBookHeaderPlain] = testsupport::SealHeader(plain, BookBuiltInKey());
    int n = 0;
    for (const Case& c : cases) {
        // A new file name in each round, Damaged0.exe, Damaged1.exe and so on, so no round writes
        // over the program of another.
        BookProgram book(folder, c.image, (L"Damaged" + std::to_wstring(n++) + L".exe").c_str());
        ASSERT_TRUE(book.Ready()) << c.what;
        // New in each round, so a message counts for its own case alone.
        RecordedBoxes boxes;
        KBuffer header;
        EXPECT_FALSE(LoadBookHeader(header)) << c.what;
        EXPECT_EQ(boxes.texts, c.messages) << c.what;
    }
}

// Goes through the whole start with a good book, then with one damaged in two places.
TEST(BookStart, OneVolumeOpensDirectlyAndDamagedPicturesAreRefused) {
    testsupport::ScratchFolder folder(L"ebook");
    const testsupport::EBookSpec spec = OneVolumeBook("");
    const testsupport::EBookImage image = testsupport::BuildEBook(spec);
    {
        BookProgram book(folder, image);
        ASSERT_TRUE(book.Ready());
        RecordedBoxes boxes;
        KBuffer header;
        ASSERT_TRUE(LoadBookHeader(header));
        EXPECT_TRUE(CheckBookImages(header));
        ASSERT_TRUE(OpenStartVolume(header));
        // Compares addresses: the current volume is the very record that VolumeRecord finds in
        // this header, not an equal one.
        EXPECT_EQ(CurrentVolume(), VolumeRecord(header, 0));
        const std::uint8_t* bytes;
        std::uint32_t size;
        // Pages count from zero, so 1 is the second page of the volume.
        ASSERT_TRUE(GetPageMetafile(1, &bytes, &size));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), spec.volumes[0].pages[1]);
        EXPECT_TRUE(boxes.texts.empty());
        // Done while the header still exists, since the current volume is a record found through
        // it.
        ReleaseBookData();
    }
    testsupport::EBookImage broken = image;
    // One bit of the picture resource changes. The header is left as it was, so it still loads and
    // the two later steps are the ones that refuse.
    broken.resources[kBookImages][6] ^= 0x40;
    broken.appended[0] ^= 1;  // the volume's tag
    BookProgram book(folder, broken, L"Broken.exe");
    ASSERT_TRUE(book.Ready());
    RecordedBoxes boxes;
    KBuffer header;
    ASSERT_TRUE(LoadBookHeader(header));
    EXPECT_FALSE(CheckBookImages(header));
    EXPECT_FALSE(OpenStartVolume(header));
    // One message from each refused call, in the order of the calls.
    EXPECT_EQ(boxes.texts, (std::vector<std::wstring>{L"读取电子谱数据失败！", L"打开默认分卷失败！"}));
}

// Builds the book twice: once to measure the finished file, then again with a false data size
// computed from that measure.
TEST(BookStart, DataSaidToStartInsideTheProgramIsRefusedWithTheSizeMessage) {
    testsupport::ScratchFolder folder(L"ebook");
    testsupport::EBookImage image = testsupport::BuildEBook(OneVolumeBook(""));
    std::string bytes;
    std::uint64_t sectionsEnd = 0;
    {
        BookProgram book(folder, image);
        ASSERT_TRUE(book.Ready());
        ASSERT_TRUE(testsupport::ReadFileBytes(book.Path(), bytes));
        ASSERT_TRUE(FileSectionsEnd(book.Path(), &sectionsEnd));
        // In the honest program the appended data starts at or after the end of the sections; the
        // false size below relies on this.
        ASSERT_LE(sectionsEnd, bytes.size() - image.appended.size());
    }
    // Resource 4 naming one byte more than lies after the sections; its value
    // keeps its length, so the program keeps its size.
    const std::uint64_t lie = bytes.size() - sectionsEnd + 1;
    image.resources[kBookDataSize] = std::string(reinterpret_cast<const char*>(&lie), 8);
    BookProgram book(folder, image, L"Lying.exe");
    ASSERT_TRUE(book.Ready());
    std::string lying;
    ASSERT_TRUE(testsupport::ReadFileBytes(book.Path(), lying));
    // Together with the equal section ends below, this shows that the computed size still exceeds
    // the room in the new file by exactly one byte.
    ASSERT_EQ(lying.size(), bytes.size());
    std::uint64_t lyingEnd = 0;
    ASSERT_TRUE(FileSectionsEnd(book.Path(), &lyingEnd));
    ASSERT_EQ(lyingEnd, sectionsEnd);
    RecordedBoxes boxes;
    KBuffer header;
    ASSERT_TRUE(LoadBookHeader(header));
    // The pictures do not depend on the data size, so the refusal belongs to opening the volume.
    EXPECT_TRUE(CheckBookImages(header));
    EXPECT_FALSE(OpenStartVolume(header));
    EXPECT_EQ(boxes.texts, std::vector<std::wstring>{L"初始化电子谱程序失败：无法获取电子谱数据的大小！"});
    EXPECT_EQ(CurrentVolume(), nullptr);
}

// 卷一 and 卷二 with pages, 卷三 without, and one record that is not a volume.
testsupport::EBookSpec FourRecordBook() {
    testsupport::EBookSpec spec;
    const char* names[] = {"\xBE\xED\xD2\xBB", "\xBE\xED\xB6\xFE", "\xB2\xBB\xCA\xC7", "\xBE\xED\xC8\xFD"};
    for (int i = 0; i < 4; ++i) {
        testsupport::EBookVolumeSpec volume;
        volume.name = names[i];
        // Compressed and uncompressed volumes are mixed: the second record is the compressed one.
        volume.compressed = i == 1;
        if (i < 2) volume.pages = {testsupport::RecordGenealogyPage(i)};
        // With this tag the third record is no volume and the list leaves it out. From there on
        // rows and records differ: row 2 of the list is record 3.
        if (i == 2) volume.tag = 0x12345678u;
        spec.volumes.push_back(volume);
    }
    return spec;
}

std::vector<std::string> ListTexts(HWND list) {
    std::vector<std::string> texts;
    for (int i = 0, n = int(::SendMessageA(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
        // LB_GETTEXT takes no buffer size, so the array must be large enough beforehand; the names
        // here are four bytes and a zero.
        char text[64] = {};
        ::SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// Opens the second volume first, so the dialog has a current volume to select, then chooses the
// first one in the dialog.
TEST(BookVolumeDialog, ListsTheVolumesAndOpensTheOneChosen) {
    testsupport::ScratchFolder folder(L"ebook");
    const testsupport::EBookImage image = testsupport::BuildEBook(FourRecordBook());
    BookProgram book(folder, image);
    ASSERT_TRUE(book.Ready());
    // The volume below is opened directly, without OpenStartVolume, so the test locates the
    // appended data itself.
    ASSERT_TRUE(LocateBookData());
    RecordedBoxes boxes;
    KBuffer header;
    ASSERT_TRUE(LoadBookHeader(header));
    ASSERT_TRUE(OpenVolume(VolumeRecord(header, 1)));
    std::vector<std::string> listed;
    std::string caption;
    // A value that no selected row has, so a step that did not run cannot pass for one that did.
    int selectedAtStart = -1;
    int itemHeight = 0;
    // Two steps for one and the same dialog: after the first it is still open with row 0 selected,
    // and the second presses OK on that. Had the OK on the empty volume or the double click closed
    // it, the second step would find no dialog.
    DialogScript script({{L"测试宗谱",
                          [&](HWND dialog) {
                              HWND list = ::GetDlgItem(dialog, IDC_BOOK_VOLUME_LIST);
                              listed = ListTexts(list);
                              selectedAtStart = int(::SendMessageA(list, LB_GETCURSEL, 0, 0));
                              itemHeight = int(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
                              char text[64] = {};
                              ::GetWindowTextA(dialog, text, 64);
                              caption = text;
                              testsupport::SaveWindowScreenshot(dialog, L"viewer_volume_dialog");
                              // 卷三 has no pages: a message, and the dialog stays.
                              ::SendMessageA(list, LB_SETCURSEL, 2, 0);
                              DialogScript::Press(dialog, IDOK);
                              // A double click alone does nothing.
                              ::SendMessageA(list, LB_SETCURSEL, 0, 0);
                              ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BOOK_VOLUME_LIST, LBN_DBLCLK),
                                             reinterpret_cast<LPARAM>(list));
                          }},
                         {L"测试宗谱", [](HWND dialog) { DialogScript::Press(dialog, IDOK); }}});
    BookVolumeDialog dialog(header);
    EXPECT_EQ(dialog.DoModal(IDD_BOOK_VOLUME), IDOK);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(listed, (std::vector<std::string>{"\xBE\xED\xD2\xBB", "\xBE\xED\xB6\xFE", "\xBE\xED\xC8\xFD"}));
    EXPECT_EQ(caption, "\xB2\xE2\xCA\xD4\xD7\xDA\xC6\xD7");
    EXPECT_EQ(selectedAtStart, 1);  // the volume already open
    EXPECT_EQ(itemHeight, 20);
    EXPECT_EQ(boxes.texts, std::vector<std::wstring>{L"选择的分卷中没有包含族谱数据！"});
    // Record 0 replaced record 1, which was open when the dialog started.
    EXPECT_EQ(CurrentVolume(), VolumeRecord(header, 0));
    ReleaseBookData();
}

// A book without volumes still has a header that loads, and the dialog comes up with an empty
// list.
TEST(BookVolumeDialog, WithoutVolumesOnlyCancelLeaves) {
    testsupport::ScratchFolder folder(L"ebook");
    testsupport::EBookSpec spec;
    BookProgram book(folder, testsupport::BuildEBook(spec));
    ASSERT_TRUE(book.Ready());
    RecordedBoxes boxes;
    KBuffer header;
    ASSERT_TRUE(LoadBookHeader(header));
    int count = -1;
    DialogScript script({{L"测试宗谱", [&](HWND dialog) {
                              count = int(::SendDlgItemMessageA(dialog, IDC_BOOK_VOLUME_LIST, LB_GETCOUNT, 0, 0));
                              // If this OK closed the dialog, the start would return with no
                              // volume chosen by the user.
                              DialogScript::Press(dialog, IDOK);  // nothing selected: nothing happens
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    // No volume: the start offers the dialog, and Cancel ends it.
    EXPECT_FALSE(OpenStartVolume(header));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(CurrentVolume(), nullptr);
}

}  // namespace
