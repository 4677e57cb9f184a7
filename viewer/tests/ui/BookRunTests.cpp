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

testsupport::EBookSpec GenealogyBook(int pages) {
    testsupport::EBookSpec spec;
    testsupport::EBookVolumeSpec volume;
    volume.name = "\xBE\xED\xD2\xBB";  // 卷一
    volume.pageNumberOffset = 2;
    for (int i = 0; i < pages; ++i) volume.pages.push_back(testsupport::RecordGenealogyPage(i));
    spec.volumes = {volume};
    spec.rightToLeft = 0;
    spec.pictures = {
        testsupport::MakeBmpFile(64, 48, RGB(40, 70, 50)), testsupport::MakeBmpFile(400, 560, RGB(150, 30, 30)),
        testsupport::MakeBmpFile(400, 560, RGB(245, 235, 210)), testsupport::MakeBmpFile(400, 560, RGB(245, 235, 210)),
        testsupport::MakeBmpFile(400, 560, RGB(30, 40, 120))};
    return spec;
}

size_t FilesIn(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    size_t n = 0;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return n;
}

// Whether the bitmap has any pixel that is not white.
bool HasInk(HBITMAP bitmap) {
    BITMAP info{};
    if (::GetObjectA(bitmap, sizeof info, &info) != sizeof info) return false;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(size_t(info.bmWidth) * size_t(info.bmHeight));
    const HDC dc = ::CreateCompatibleDC(nullptr);
    ::GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
    ::DeleteDC(dc);
    for (DWORD p : pixels) {
        if ((p & 0xFFFFFF) != 0xFFFFFF) return true;
    }
    return false;
}

class BookRunTest : public ::testing::Test {
protected:
    void SetUp() override { StartEmfRendering(); }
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
    spec.music = {{"wav", wav}, {"xyz", "not music"}, {"..\\..\\x", wav}};
    BookProgram program(folder, testsupport::BuildEBook(spec));
    ASSERT_TRUE(program.Ready());
    RecordedBoxes boxes;
    KBuffer header;
    ASSERT_TRUE(LoadBookHeader(header));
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
        EXPECT_EQ(book.PageCount(), 6);
        EXPECT_EQ(run.pageOffset, 2);
        EXPECT_EQ(book.Speed(), 1);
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
        EXPECT_EQ(RenderPageBitmap(0, 0, 280), nullptr);

        Pump(100);
        EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-book-front-cover").empty());
        book.SetPosition(2);
        ::InvalidateRect(book.Window(), nullptr, FALSE);
        Pump(200);
        EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-book-spread").empty());
        EXPECT_TRUE(music.PlayNext(book.Window()));
    }
    EXPECT_EQ(FilesIn(temp.Path()), 0u) << "the music files go with the play list";
}

TEST_F(BookRunTest, StartUpFailuresShowTheirMessage) {
    struct Case {
        const char* name;
        int damaged;  // which picture is no picture
        std::int32_t pageCount;
        const wchar_t* message;
    } cases[] = {
        {"front cover", 1, 3, L"加载电子谱封面图片失败！"},
        {"back cover", 4, 3, L"加载电子谱封面图片失败！"},
        {"no pages", -1, 0, L"打开默认分卷失败！"},
    };
    for (const Case& c : cases) {
        testsupport::ScratchFolder folder(L"bookrun");
        testsupport::EBookSpec spec = GenealogyBook(c.pageCount);
        if (c.damaged >= 0) spec.pictures[size_t(c.damaged)] = "no picture at all";
        BookProgram program(folder, testsupport::BuildEBook(spec));
        ASSERT_TRUE(program.Ready());
        RecordedBoxes boxes;
        KBuffer header;
        ASSERT_TRUE(LoadBookHeader(header)) << c.name;
        BookPlayList music((folder.Path() + L"\\").c_str());
        ViewerBook book;
        BookRun run{book, music};
        EXPECT_FALSE(InitBook(header, run)) << c.name;
        EXPECT_EQ(boxes.texts, std::vector<std::wstring>{c.message}) << c.name;
        EXPECT_FALSE(book.Window() && ::IsWindowVisible(book.Window())) << c.name;
        ReleaseBookData();
    }
}

}  // namespace
