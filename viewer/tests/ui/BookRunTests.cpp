// The start of a book in-process: InitBook over a book written on a copy of
// Folivue.exe, the book window it makes, its real pages, its music files and
// the start-up's messages.
#include "viewer/ViewerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KMessageSeam.h"
#include "testsupport/EmfPages.h"
#include "testsupport/Screenshot.h"
#include "viewer/BookMusic.h"
#include "viewer/BookWindow.h"
#include "viewer/EBookData.h"
#include "viewer/emf/EmfPagePlayer.h"
#include "viewer/tests/BookProgram.h"
#include "viewer/tests/ui/MusicTestSupport.h"
#include "viewer/tests/ui/ViewerUiSupport.h"

namespace {

using namespace viewertest;

class ViewerBook : public BookWindow {
public:
    HBITMAP RenderPage(int index, int width, int height) override { return RenderPageBitmap(index, width, height); }
};

// Builds a one-volume book of the given number of recorded pages. Zero gives a volume with no
// pages, which the failure test uses to make the start-up stop.
testsupport::EBookSpec GenealogyBook(int pages) {
    testsupport::EBookSpec spec;
    testsupport::EBookVolumeSpec volume;
    volume.name = "\xBE\xED\xD2\xBB";  // 卷一
    volume.pageNumberOffset = 2;
    for (int i = 0; i < pages; ++i) volume.pages.push_back(testsupport::RecordGenealogyPage(i));
    spec.volumes = {volume};
    spec.rightToLeft = 0;
    // The order matters, since the tests damage pictures by index: 0 is the background, 1 the
    // front cover, 2 and 3 the insides of the covers, 4 the back cover.
    spec.pictures = {
        testsupport::MakeBmpFile(64, 48, RGB(40, 70, 50)), testsupport::MakeBmpFile(400, 560, RGB(150, 30, 30)),
        testsupport::MakeBmpFile(400, 560, RGB(245, 235, 210)), testsupport::MakeBmpFile(400, 560, RGB(245, 235, 210)),
        testsupport::MakeBmpFile(400, 560, RGB(30, 40, 120))};
    return spec;
}

// Whether the bitmap has any pixel that is not white.
bool HasInk(HBITMAP bitmap) {
    BITMAP info{};
    // A null or invalid bitmap also answers false, so a caller expecting a white page must first
    // assert that it has a bitmap.
    if (::GetObjectA(bitmap, sizeof info, &info) != sizeof info) return false;
    BITMAPINFO bi{};
    // The negative height asks for rows from the top down. At 32 bits a pixel no row is padded, so
    // width times height DWORDs hold the picture exactly.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(size_t(info.bmWidth) * size_t(info.bmHeight));
    const HDC dc = ::CreateCompatibleDC(nullptr);
    ::GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
    ::DeleteDC(dc);
    for (DWORD p : pixels) {
        // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is masked off before
        // comparing with white.
        if ((p & 0xFFFFFF) != 0xFFFFFF) return true;
    }
    return false;
}

// A book written on a copy of Folivue.exe and made the book source, its
// header read, a play list in its folder.
struct WrittenBook {
    // Members are initialised in the order they are declared, not the order written here: the
    // folder must exist before the program is written into it, and header must be constructed
    // before read fills it. Destruction runs backwards, so the play list goes before its folder.
    // If the program is not ready the header is not loaded and read is false.
    explicit WrittenBook(const testsupport::EBookSpec& spec)
        : program(folder, testsupport::BuildEBook(spec)),
          read(program.Ready() && LoadBookHeader(header)),
          music((folder.Path() + L"\\").c_str()) {}
    testsupport::ScratchFolder folder{L"bookrun"};
    BookProgram program;
    KBuffer header;
    bool read;
    BookPlayList music;
};

class BookRunTest : public ::testing::Test {
protected:
    void SetUp() override { StartEmfRendering(); }
    // Takes whatever is left off the queue without dispatching it, including the WM_QUIT a
    // destroyed book window posts, which would otherwise end a later test's loop. The book data is
    // released while EMF rendering is still running.
    void TearDown() override {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        ReleaseBookData();
        EndEmfRendering();
    }
};

TEST_F(BookRunTest, InitBookShowsTheFrontCoverWithTheHeadersValuesAndRealPages) {
    testsupport::ScratchFolder folder(L"bookrun");
    testsupport::EBookSpec spec = GenealogyBook(5);
    spec.turnPeriod = 0;  // taken as the lowest speed
    spec.autoTurnDelay = -1;
    const std::string wav = musictest::ToneWavBytes(0.5, 22050, 1, 16);
    // Three tracks go in and two are expected out: the wav and the xyz, whose content is not
    // checked when it is listed, while the extension that climbs out of the folder is dropped.
    spec.music = {{"wav", wav}, {"xyz", "not music"}, {"..\\..\\x", wav}};
    BookProgram program(folder, testsupport::BuildEBook(spec));
    ASSERT_TRUE(program.Ready());
    RecordedBoxes boxes;
    KBuffer header;
    ASSERT_TRUE(LoadBookHeader(header));
    // The music gets a folder of its own, so that counting its files does not count the program
    // written in the other one.
    testsupport::ScratchFolder temp(L"bookmusic");
    {
        BookPlayList music((temp.Path() + L"\\").c_str());
        ViewerBook book;
        BookRun run{book, music};
        ASSERT_TRUE(InitBook(header, run));
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_TRUE(::IsWindowVisible(book.Window()));
        EXPECT_TRUE(::GetWindowLongA(book.Window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_EQ(book.Position(), -2) << "the front cover";
        // Five pages are rounded up to six, so that each spread has a left and a right page; index
        // 5 is the added one.
        EXPECT_EQ(book.PageCount(), 6);
        EXPECT_EQ(run.pageOffset, 2);
        EXPECT_EQ(book.Speed(), 1);
        // The header's delay of -1 is replaced by 1000.
        EXPECT_EQ(book.Delay(), 1000);
        EXPECT_FALSE(book.RightToLeft());
        EXPECT_TRUE(book.CurrentLayout().ok);
        EXPECT_EQ(music.Count(), 2) << "the unsafe extension is skipped";
        EXPECT_EQ(FilesIn(temp.Path()), 2u) << "no placeholder left";

        // Real pages: ink on the volume's pages, white past them.
        HBITMAP page = RenderPageBitmap(0, 200, 280);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(HasInk(page));
        ::DeleteObject(page);
        HBITMAP blank = RenderPageBitmap(5, 200, 280);
        ASSERT_NE(blank, nullptr);
        EXPECT_FALSE(HasInk(blank)) << "the page that evens the count is white";
        ::DeleteObject(blank);
        // A width of zero yields no bitmap at all, not an empty one.
        EXPECT_EQ(RenderPageBitmap(0, 0, 280), nullptr);

        Pump(100);
        EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-book-front-cover").empty());
        // Position 2 shows page 1 on the left and page 2 on the right, which is why the double
        // click below, 40 pixels inside the left printed area, must zoom page 1.
        book.SetPosition(2);
        ::InvalidateRect(book.Window(), nullptr, FALSE);
        Pump(200);
        EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-book-spread").empty());
        // A real page enlarged in the zoom window.
        const auto& l = book.CurrentLayout();
        ::SendMessageA(book.Window(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(l.printedX + 40, l.printedY + 40));
        ASSERT_NE(book.ZoomWindowHandle(), nullptr);
        EXPECT_EQ(book.zoom.page, 1);
        EXPECT_TRUE(HasInk(book.zoom.bitmap));
        Pump(200);
        EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-book-zoom").empty());
        ::SendMessageA(book.ZoomWindowHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_EQ(book.ZoomWindowHandle(), nullptr);
        EXPECT_TRUE(music.PlayNext(book.Window()));
    }
    // Checked after the inner block, where the book window is destroyed first and the play list,
    // declared before it, last.
    EXPECT_EQ(FilesIn(temp.Path()), 0u) << "the music files go with the play list";
}

TEST_F(BookRunTest, StartUpFailuresShowTheirMessage) {
    struct Case {
        const char* name;
        // An index into spec.pictures, or -1 to leave them all whole.
        int damaged;  // which picture is no picture
        std::int32_t pageCount;
        const wchar_t* message;
    } cases[] = {
        {"front cover", 1, 3, L"加载电子谱封面图片失败！"},
        {"back cover", 4, 3, L"加载电子谱封面图片失败！"},
        {"no pages", -1, 0, L"打开默认分卷失败！"},
    };
    for (const Case& c : cases) {
        testsupport::EBookSpec spec = GenealogyBook(c.pageCount);
        if (c.damaged >= 0) spec.pictures[size_t(c.damaged)] = "no picture at all";
        RecordedBoxes boxes;
        WrittenBook written(spec);
        // The header itself must load, so that the failure below comes from InitBook and not from
        // reading the file.
        ASSERT_TRUE(written.read) << c.name;
        ViewerBook book;
        BookRun run{book, written.music};
        EXPECT_FALSE(InitBook(written.header, run)) << c.name;
        // Comparing the whole list also catches a second message or a missing one. The boxes are
        // made anew for each case, so nothing carries over.
        EXPECT_EQ(boxes.texts, std::vector<std::wstring>{c.message}) << c.name;
        // Passes whether InitBook failed before making a window or left one hidden.
        EXPECT_FALSE(book.Window() && ::IsWindowVisible(book.Window())) << c.name;
        ReleaseBookData();
    }
}

TEST_F(BookRunTest, DamagedHeaderValuesAndPicturesOpenAndTurnWhatTheyCan) {
    struct Case {
        const char* name;
        void (*damage)(testsupport::EBookSpec&);
        // Whether a layout is expected. InitBook must succeed either way: bad sizes still open the
        // book, but it then stays at the front cover.
        bool laidOut;
    } cases[] = {
        {"1 x 1 covers",
         [](testsupport::EBookSpec& s) {
             // Starts at 1 to leave the background picture whole.
             for (int i = 1; i < 5; ++i) s.pictures[size_t(i)] = testsupport::MakeBmpFile(1, 1, RGB(200, 0, 0));
         },
         true},
        {"a title of 32 bytes and no zero", [](testsupport::EBookSpec& s) { s.title = std::string(40, 'T'); }, true},
        {"design width 0", [](testsupport::EBookSpec& s) { s.designWidth = 0; }, false},
        {"design height -5", [](testsupport::EBookSpec& s) { s.designHeight = -5; }, false},
        {"printed area 0 wide", [](testsupport::EBookSpec& s) { s.pageWidth = 0; }, false},
        {"printed area 1 x 30,000",
         [](testsupport::EBookSpec& s) {
             s.pageWidth = 1;
             s.pageHeight = 30000;
         },
         false},
        {"speed -1 and delay 0",
         [](testsupport::EBookSpec& s) {
             s.turnPeriod = -1;
             s.autoTurnDelay = 0;
             s.autoTurnAtStart = 1;
         },
         true},
    };
    for (const Case& c : cases) {
        testsupport::EBookSpec spec = GenealogyBook(3);
        c.damage(spec);
        RecordedBoxes boxes;
        WrittenBook written(spec);
        ASSERT_TRUE(written.read) << c.name;
        // The inner block destroys the book window before ReleaseBookData runs, since a living
        // window can still ask for pages.
        const KBuffer& header = written.header;
        {
            ViewerBook book;
            BookRun run{book, written.music};
            ASSERT_TRUE(InitBook(header, run)) << c.name;
            EXPECT_TRUE(boxes.texts.empty()) << c.name;
            EXPECT_EQ(book.CurrentLayout().ok, c.laidOut) << c.name;
            char title[64] = {};
            ::GetWindowTextA(book.Window(), title, sizeof title);
            EXPECT_EQ(std::string(title), BookTitle(header)) << c.name;
            // The 40 letters put in the title come back as at most 32. The buffer holds 64, so it
            // is not what cuts them.
            EXPECT_LE(std::string(title).size(), 32u) << c.name;
            // Automatic turning is switched on here from the header's flag. From then on the
            // window ignores keys, so in that case the timer alone does the turning.
            if (HeaderOf(header).autoTurnAtStart) book.SetAutoTurn(true);
            // Keys and ticks turn what can be turned, and nothing else.
            for (int i = 0; i < 3; ++i) {
                ::SendMessageA(book.Window(), WM_KEYDOWN, VK_LEFT, 0);
                // With no layout no turn begins, so this returns at once; otherwise it waits up to
                // three seconds for the page to settle before the next key.
                PumpUntil([&] { return !book.Turning(); }, 3000);
            }
            if (!c.laidOut) {
                EXPECT_EQ(book.Position(), -2) << c.name;
            }
            Pump(50);
        }
        ReleaseBookData();
    }
}

// The sample book a person pages through (README): two volumes with their
// page-number offsets and a name index, covers, a WAV tone and an MP3 track,
// pages running right to left, written beside the screenshots.
TEST(SampleBook, IsWrittenForAPersonToPageThrough) {
    // Only the pictures and common values are kept from this book; its empty volume is cleared and
    // replaced below. No window is opened, so the test needs neither the fixture nor EMF
    // rendering.
    testsupport::EBookSpec spec = GenealogyBook(0);
    spec.rightToLeft = 1;
    spec.volumes.clear();
    testsupport::EBookVolumeSpec first, second;
    first.name = "\xBE\xED\xD2\xBB";   // 卷一
    second.name = "\xBE\xED\xB6\xFE";  // 卷二
    second.pageNumberOffset = 12;
    for (int i = 0; i < 11; ++i) first.pages.push_back(testsupport::RecordGenealogyPage(i));
    // Recorded from number 20 on, so that these pages differ from the first volume's 0 to 10.
    for (int i = 0; i < 8; ++i) second.pages.push_back(testsupport::RecordGenealogyPage(20 + i));
    first.names = {{L"@张三@", 3}, {L"@李四GZ@", 7}, {L"@王五@", 10}};
    second.names = {{L"@赵六@", 15}};
    spec.volumes = {first, second};
    std::string mp3;
    ASSERT_TRUE(testsupport::ReadFileBytes(testsupport::TestDataFile(L"plain.mp3"), mp3));
    spec.music = {{"wav", musictest::ToneWavBytes(3.0, 22050, 1, 16)}, {"mp3", mp3}};
    // Outside any scratch folder, so the program is still there to be opened after the tests end.
    const std::wstring path = testsupport::ScreenshotFolder() + L"\\folivue-sample-book.exe";
    ASSERT_TRUE(testsupport::WriteEBookProgram(testsupport::FolivueExePath(), path, testsupport::BuildEBook(spec)));
    EXPECT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
