// The photos of an entry through the image class: the record editor's two
// slots and dialog 195, with picture files chosen through the file-dialog
// seam and the messages answered through the message-box seam.
#include "entry/EntryPhotoDialog.h"
#include "entry/EntryResources.h"
#include "framework/KFileDialogs.h"
#include "framework/KMessageSeam.h"
#include "framework/KPathHelpers.h"
#include "framework/KRecordset.h"
#include "lineage/LineageResources.h"
#include "lineage/PersonEditDialog.h"
#include "lineage/tests/ui/EditorTestSupport.h"
#include "printing/KDib.h"
#include "printing/PhotoImages.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

using testsupport::DialogScript;

namespace {

// The answer to the next file dialog; empty stands for a user who cancels. It is global because
// the hook is a plain function with no place for a context.
std::wstring g_chosenFile;

// Stands in for the system's open dialog and keeps its contract: FALSE for cancel, or TRUE with
// the path in the caller's buffer.
BOOL WINAPI ChooseScriptedFile(OPENFILENAMEW* ofn) {
    if (g_chosenFile.empty()) return FALSE;
    std::wcsncpy(ofn->lpstrFile, g_chosenFile.c_str(), ofn->nMaxFile);
    ofn->nFileOffset = 0;
    return TRUE;
}

// A JPEG of w x h pixels in one colour, at the quality given.
KBuffer MakeJpeg(int w, int h, int quality, COLORREF colour = RGB(200, 60, 30)) {
    KDib dib;
    EXPECT_NE(dib.Create(w, h, 24), nullptr);
    // Pixels whose x + y is a multiple of 7 are dark, (3, 4) for one, which gives diagonal stripes
    // over the colour.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dib.SetPixelRGB(x, y, (x + y) % 7 ? colour : RGB(20, 20, 20));
    KBuffer bytes;
    EXPECT_TRUE(dib.SaveJpeg(bytes, quality));
    return bytes;
}

// Copies into a vector so that whole photos can be compared with one expectation; an empty buffer
// gives an empty vector.
std::vector<unsigned char> Bytes(const KBuffer& b) { return {b.GetData(), b.GetData() + b.GetLength()}; }

// The message is sent, not posted, so the button's handler, with any dialog or message it brings
// up, has finished when this returns. The checks after a click depend on that.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

class EntryPhotoTest : public EditorGenealogy {
protected:
    // The base fixture comes first, since the person and the picture files need its database and
    // folder. The previous image maker is kept so that TearDown can put it back for other tests.
    void SetUp() override {
        EditorGenealogy::SetUp();
        m_previousMaker = SetPhotoImageMaker(MakeDibPhotoImage);
        KFileDialogCalls calls;
        calls.getOpenFileName = ChooseScriptedFile;
        SetFileDialogCalls(&calls);
        // The global outlives a test, so a path left by the last one must not answer a dialog
        // here.
        g_chosenFile.clear();
        m_person = Insert(L"王德，王始祖长子");
        ASSERT_GT(m_person, 0);
        // The shape decides how a picture counts: 30 x 40 is a one-inch photo for one slot, 60 x
        // 40 a two-inch photo that needs both.
        m_high = WriteFile(L"high.jpg", MakeJpeg(30, 40, 80));
        m_wide = WriteFile(L"wide.jpg", MakeJpeg(60, 40, 80));
    }
    // The global hooks are taken out before the base fixture closes down what it set up.
    void TearDown() override {
        SetFileDialogCalls(nullptr);
        SetPhotoImageMaker(m_previousMaker);
        EditorGenealogy::TearDown();
    }

    std::wstring WriteFile(const wchar_t* name, const KBuffer& bytes) {
        const std::wstring path = m_folder.File(name);
        EXPECT_TRUE(WriteFileData(path.c_str(), bytes.GetData(), bytes.GetLength()));
        return path;
    }
    // For contents built as a string. The length is passed along, so zero bytes inside, as in a
    // bitmap header, are written too.
    std::wstring WriteFile(const wchar_t* name, const std::string& bytes) {
        const std::wstring path = m_folder.File(name);
        EXPECT_TRUE(WriteFileData(path.c_str(), bytes.data(), static_cast<int>(bytes.size())));
        return path;
    }

    // Chooses the file in the slot's upload button (the file dialog answers).
    static void Upload(HWND dialog, int button, const std::wstring& file) {
        // The path has to be in place before the click, because the file dialog is answered while
        // the click is still being handled.
        g_chosenFile = file;
        Click(dialog, button);
    }

    void StorePhoto(const wchar_t* column, const KBuffer& bytes) {
        EditorGenealogy::StorePhoto(m_person, column, bytes.GetData(), bytes.GetLength());
    }
    // Reads the column straight from the database, past the editor, so it shows what was really
    // saved. A missing row gives an empty result.
    std::vector<unsigned char> StoredPhoto(const wchar_t* column) {
        KRecordset row(&m_db);
        EXPECT_TRUE(row.OpenF(L"SELECT %s FROM [tblShiBiao] WHERE sb_id=%d", column, m_person));
        KBuffer bytes;
        if (!row.IsEOF()) row.GetBlobInto(0, bytes);
        return Bytes(bytes);
    }

    // Runs the editor on the test's person, lets act work the open dialog and returns the code it
    // closed with. act must press a button that closes it.
    int Edit(std::function<void(HWND)> act) { return EditorGenealogy::Edit(m_person, std::move(act)); }

    PhotoImageMaker m_previousMaker = nullptr;
    int m_person = -1;
    std::wstring m_high, m_wide;
};

}  // namespace

TEST_F(EntryPhotoTest, APhotoChosenInTheEditorIsStoredAsJpeg) {
    const int result = Edit([&](HWND dialog) {
        Upload(dialog, IDC_EDIT_PHOTO1_UPLOAD, m_high);
        EXPECT_TRUE(ItemEnabled(dialog, IDC_EDIT_PHOTO1_DELETE));
        // A place can be kept only in an empty slot.
        EXPECT_FALSE(ItemEnabled(dialog, IDC_PHOTO1_KEEP_PLACE));
        EXPECT_TRUE(ItemEnabled(dialog, IDC_EDIT_PHOTO2_UPLOAD)) << "a one-inch photo leaves the other slot free";
        testsupport::SaveWindowScreenshot(dialog, L"person-edit-photo");
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(m_messages.empty());
    const std::vector<unsigned char> stored = StoredPhoto(L"sb_photo1");
    // The size is asserted before the first two bytes are read. FF D8 is how every JPEG begins,
    // and the decoding below shows that the picture kept its size.
    ASSERT_GT(stored.size(), 2u);
    EXPECT_EQ(stored[0], 0xFF);
    EXPECT_EQ(stored[1], 0xD8);
    KDib back;
    ASSERT_TRUE(back.LoadFromMemory(stored.data(), static_cast<int>(stored.size())));
    EXPECT_EQ(back.GetWidth(), 30);
    EXPECT_EQ(back.GetHeight(), 40);
    EXPECT_TRUE(StoredPhoto(L"sb_photo2").empty());
}

// A kept place is stored in the photo's own column as the one byte 0x01, so readers of the column
// must tell it from a picture. While it is set, the slot offers neither upload nor delete.
TEST_F(EntryPhotoTest, KeepingThePlaceStoresItsSingleByte) {
    const int result = Edit([&](HWND dialog) {
        Click(dialog, IDC_PHOTO2_KEEP_PLACE);
        EXPECT_FALSE(ItemEnabled(dialog, IDC_EDIT_PHOTO2_UPLOAD));
        EXPECT_FALSE(ItemEnabled(dialog, IDC_EDIT_PHOTO2_DELETE));
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(StoredPhoto(L"sb_photo2"), std::vector<unsigned char>{0x01});
    EXPECT_TRUE(StoredPhoto(L"sb_photo1").empty());
}

// Goes through the rule in both directions: a wide photo in slot 1 shuts slot 2 until it is
// deleted, and a photo in slot 2 then keeps a wide one out of slot 1.
TEST_F(EntryPhotoTest, AWidePictureBlocksTheOtherSlotUntilItGoes) {
    const int result = Edit([&](HWND dialog) {
        Upload(dialog, IDC_EDIT_PHOTO1_UPLOAD, m_wide);
        EXPECT_FALSE(ItemEnabled(dialog, IDC_EDIT_PHOTO2_UPLOAD));
        EXPECT_FALSE(ItemEnabled(dialog, IDC_EDIT_PHOTO2_DELETE));
        EXPECT_FALSE(ItemEnabled(dialog, IDC_PHOTO2_KEEP_PLACE));
        Click(dialog, IDC_EDIT_PHOTO1_DELETE);
        EXPECT_TRUE(ItemEnabled(dialog, IDC_EDIT_PHOTO2_UPLOAD)) << "deleting the two-inch photo frees the slot";
        EXPECT_TRUE(ItemEnabled(dialog, IDC_PHOTO2_KEEP_PLACE));
        // With a one-inch photo in slot 2 a wide one is refused in slot 1.
        Upload(dialog, IDC_EDIT_PHOTO2_UPLOAD, m_high);
        Upload(dialog, IDC_EDIT_PHOTO1_UPLOAD, m_wide);
        EXPECT_TRUE(ItemEnabled(dialog, IDC_EDIT_PHOTO2_DELETE));
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The one message belongs to the last upload. The first wide picture was taken without any,
    // since slot 2 was empty then.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], kTwoInchPhotoRefusedMessage);
    EXPECT_TRUE(StoredPhoto(L"sb_photo1").empty()) << "the refused picture was not taken";
    EXPECT_FALSE(StoredPhoto(L"sb_photo2").empty());
}

// The blocking must also be worked out when the dialog opens, from what is stored, and from slot 2
// towards slot 1.
TEST_F(EntryPhotoTest, AStoredWidePhotoShowsTheOtherSlotBlocked) {
    StorePhoto(L"sb_photo2", MakeJpeg(60, 40, 80));
    const int result = Edit([&](HWND dialog) {
        EXPECT_FALSE(ItemEnabled(dialog, IDC_EDIT_PHOTO1_UPLOAD));
        EXPECT_FALSE(ItemEnabled(dialog, IDC_PHOTO1_KEEP_PLACE));
        EXPECT_TRUE(ItemEnabled(dialog, IDC_EDIT_PHOTO2_DELETE));
        DialogScript::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(EntryPhotoTest, APhotoSurvivesAnEditOfAnotherFieldByteForByte) {
    // Quality 95: a new encoding at 75 would give other bytes.
    const KBuffer original = MakeJpeg(30, 40, 95);
    StorePhoto(L"sb_photo1", original);
    StorePhoto(L"sb_photo2", MakeJpeg(30, 40, 60, RGB(0, 90, 200)));
    // The second photo is read back before the edit, to be compared with the column afterwards.
    const std::vector<unsigned char> second = StoredPhoto(L"sb_photo2");
    const int result = Edit([&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_EDIT_MEMO, L"附记");
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Text(m_person, L"sb_memo"), L"附记");
    // Equal bytes prove that an untouched photo is written back as it was. Decoding and encoding
    // it again would lose quality with every edit of the entry.
    EXPECT_EQ(StoredPhoto(L"sb_photo1"), Bytes(original));
    EXPECT_EQ(StoredPhoto(L"sb_photo2"), second);
}

TEST_F(EntryPhotoTest, StoredBytesThatDoNotDecodeAreKept) {
    KBuffer broken;
    // The 24 bytes are the two with which a JPEG begins, 21 characters of text and the terminating
    // zero: enough to look like a photo, but nothing to decode.
    ASSERT_TRUE(broken.Set("\xFF\xD8 not really a picture", 24));
    StorePhoto(L"sb_photo1", broken);
    // Each flag starts as the opposite of what is expected, so the test fails if the script never
    // runs.
    bool upload = false, remove = false, keep = true;
    const int result = Edit([&](HWND dialog) {
        upload = ItemEnabled(dialog, IDC_EDIT_PHOTO1_UPLOAD);
        remove = ItemEnabled(dialog, IDC_EDIT_PHOTO1_DELETE);
        keep = ItemEnabled(dialog, IDC_PHOTO1_KEEP_PLACE);
        // The undecodable photo still holds its place: a wide one is refused.
        Upload(dialog, IDC_EDIT_PHOTO2_UPLOAD, m_wide);
        SetDlgItemTextW(dialog, IDC_EDIT_MEMO, L"附记");
        DialogScript::Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(upload);
    EXPECT_TRUE(remove);
    EXPECT_FALSE(keep);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], kTwoInchPhotoRefusedMessage);
    // Saving must not drop what the program cannot show, so the bytes come back unchanged although
    // the memo was edited.
    EXPECT_EQ(StoredPhoto(L"sb_photo1"), Bytes(broken));
}

namespace {

// One row of the table: the test's name, the file name in the test folder, its contents and the
// message the editor must give.
struct BadFileCase {
    const char* name;
    const wchar_t* file;
    std::string content;  // empty: the file does not exist
    const wchar_t* message;
};

// The second base adds the table row as a parameter to the fixture, which is itself not
// parameterised.
class EntryPhotoRefusesFile : public EntryPhotoTest, public ::testing::WithParamInterface<BadFileCase> {};

// A BMP header that claims 40000 x 40000 pixels of 24 bits over a few bytes.
std::string HugeBitmap() {
    // 54 bytes of headers, 14 for the file and 40 for the picture, and 16 bytes of pixels.
    std::string b(54 + 16, '\0');
    // BMP numbers are stored low byte first: 40000 is 0x9C40 and becomes 40 9C 00 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    // Width and height ask for 40000 * 40000 * 3 = 4,800,000,000 bytes, more than 32 bits can
    // count. The picture has to be refused from its header, before a size computed from it is
    // used.
    put32(18, 40000);
    put32(22, 40000);
    b[26] = 1;
    b[28] = 24;
    return b;
}

}  // namespace

TEST_P(EntryPhotoRefusesFile, WithItsMessageAndTheSlotUnchanged) {
    const BadFileCase& c = GetParam();
    // Without contents only the path is made and nothing is written, so the upload meets a file
    // that is not there.
    const std::wstring path = c.content.empty() ? m_folder.File(c.file) : WriteFile(c.file, c.content);
    const int result = Edit([&](HWND dialog) {
        Upload(dialog, IDC_EDIT_PHOTO1_UPLOAD, path);
        EXPECT_FALSE(ItemEnabled(dialog, IDC_EDIT_PHOTO1_DELETE)) << "the slot stays empty";
        EXPECT_TRUE(ItemEnabled(dialog, IDC_PHOTO1_KEEP_PLACE));
        DialogScript::Press(dialog, IDOK);
    });
    // A refused file does not hold the editor up: OK still saves and closes, with the slot as it
    // was before.
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], c.message);
    EXPECT_TRUE(StoredPhoto(L"sb_photo1").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryPhotoRefusesFile,
    ::testing::Values(BadFileCase{"notAPicture", L"notes.jpg", "genealogy notes, not a picture",
                                  kPhotoNotAPictureMessage},
                      BadFileCase{"hugePicture", L"huge.bmp", HugeBitmap(), kPhotoNotAPictureMessage},
                      BadFileCase{"missingFile", L"gone.jpg", "", kPhotoFileUnreadableMessage}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

TEST_F(EntryPhotoTest, DialogShowsTheBuffersAndRewritesThemOnlyOnOk) {
    KBuffer photo1 = MakeJpeg(30, 40, 95), photo2;
    // The bytes are copied now, because the dialog works on the buffers themselves and may rewrite
    // them.
    const std::vector<unsigned char> first = Bytes(photo1);
    bool firstDelete = false;
    {
        // The script must exist before Run, which returns only when the dialog has closed; the
        // scripted steps are found by the window title. Each script has its own block, so the
        // first is gone before the second begins.
        DialogScript script({{L"设置谱文相片", [&](HWND dialog) {
                                  firstDelete = ItemEnabled(dialog, IDC_ENTRY_PHOTO1_DELETE);
                                  Upload(dialog, IDC_ENTRY_PHOTO2_SET, m_high);
                                  testsupport::SaveWindowScreenshot(dialog, L"entry-photo-dialog");
                                  DialogScript::Press(dialog, IDCANCEL);
                              }}});
        EntryPhotoDialog dialog(&photo1, &photo2);
        EXPECT_EQ(dialog.Run(), IDCANCEL);
    }
    EXPECT_TRUE(firstDelete);
    EXPECT_TRUE(photo2.IsEmpty()) << "Cancel leaves the buffers";
    {
        DialogScript script({{L"设置谱文相片", [&](HWND dialog) {
                                  Upload(dialog, IDC_ENTRY_PHOTO2_SET, m_wide);
                                  // Also shows that the cancelled round gave no message: the one
                                  // counted is the refusal of the wide picture just chosen.
                                  EXPECT_EQ(m_messages.size(), 1u) << "slot 1 holds a photo";
                                  Click(dialog, IDC_PHOTO2_KEEP_PLACE);
                                  DialogScript::Press(dialog, IDOK);
                              }}});
        EntryPhotoDialog dialog(&photo1, &photo2);
        EXPECT_EQ(dialog.Run(), IDOK);
    }
    EXPECT_EQ(Bytes(photo1), first) << "the unchanged photo keeps its bytes";
    EXPECT_EQ(Bytes(photo2), std::vector<unsigned char>{0x01});
}

TEST_F(EntryPhotoTest, DialogWithAWidePhotoInSlotTwoBlocksSlotOne) {
    KBuffer photo1, photo2 = MakeJpeg(60, 40, 80);
    DialogScript script({{L"设置谱文相片", [&](HWND dialog) {
                              EXPECT_FALSE(ItemEnabled(dialog, IDC_ENTRY_PHOTO1_SET));
                              EXPECT_FALSE(ItemEnabled(dialog, IDC_PHOTO1_KEEP_PLACE));
                              // Deleting the wide photo frees slot 1 at once, but the caller's
                              // buffer is emptied only through OK.
                              Click(dialog, IDC_ENTRY_PHOTO2_DELETE);
                              EXPECT_TRUE(ItemEnabled(dialog, IDC_ENTRY_PHOTO1_SET));
                              EXPECT_TRUE(ItemEnabled(dialog, IDC_PHOTO1_KEEP_PLACE));
                              DialogScript::Press(dialog, IDOK);
                          }}});
    EntryPhotoDialog dialog(&photo1, &photo2);
    EXPECT_EQ(dialog.Run(), IDOK);
    EXPECT_TRUE(photo1.IsEmpty());
    EXPECT_TRUE(photo2.IsEmpty());
}
