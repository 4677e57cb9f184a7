/*
 * Carries a book from its resources to a closed window. RunBookViewer sets the book source, loads
 * the header, builds the window and play list through InitBook, then pumps messages until the
 * program quits. The header is checked before anything else is read, because the covers, the
 * volume records and the layout take their offsets and sizes from it. The window draws pages
 * through RenderPageBitmap, which reads whichever volume is current, so the page data is released
 * after the window is gone. A file-wide play list pointer joins the window's track-ended callback
 * to the list on the stack.
 */
#include "viewer/ViewerRun.h"

#include "framework/KGdi.h"
#include "framework/KSystem.h"
#include "viewer/BookDialogs.h"
#include "viewer/BookMusic.h"
#include "viewer/BookWindow.h"
#include "viewer/ControlPanel.h"
#include "viewer/EBookData.h"
#include "viewer/LoadingNotice.h"
#include "viewer/ViewerResources.h"
#include "viewer/emf/EmfPagePlayer.h"

namespace {

// The viewer's book window: its pages are the current volume's metafiles.
class ViewerBookWindow : public BookWindow {
public:
    HBITMAP RenderPage(int index, int width, int height) override { return RenderPageBitmap(index, width, height); }
};

// The play list of the run, for the book window's track-ended message.
BookPlayList* g_playList = nullptr;

// Passed to SetTrackEnded as a plain function, so it reaches the list through g_playList; with no
// list set, a late call does nothing.
void PlayNextTrack(HWND window) {
    if (g_playList) g_playList->PlayNext(window);
}

// Null when the images hold no record at the offset. The caller owns the bitmap.
HBITMAP PictureOf(const KBuffer& images, std::uint32_t offset) {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    if (!GetImageRecord(images, offset, &bytes, &size)) return nullptr;
    return BitmapFromPictureData(bytes, size);
}

}  // namespace

// The plain header is tried first, and the password dialog runs when that resource cannot be
// loaded. A plain header that fails to decrypt ends the attempt and does not fall through to the
// dialog.
bool LoadBookHeader(KBuffer& header) {
    header.Free();
    BookResource blob;
    if (blob.Load(kBookHeaderPlain)) {
        if (!DecryptBookHeader(blob.Data(), blob.Size(), BookBuiltInKey(), header)) {
            AppMessageBox(L"文件已损坏！", MB_ICONSTOP);
            return false;
        }
    } else if (blob.Load(kBookHeaderPassword)) {
        PasswordDialog dialog(blob.Data(), blob.Size(), header);
        if (dialog.DoModal(IDD_BOOK_PASSWORD) != IDOK) return false;
    } else {
        AppMessageBox(L"文件已损坏！", MB_ICONSTOP);
        return false;
    }
    // Both branches meet here. This refusal shows no message, unlike the one below it.
    if (!HasBookCheckValue(header)) return false;
    // Deciphered and checked, yet its records reach outside it: damaged.
    if (!IsBookHeaderSound(header)) {
        AppMessageBox(L"文件已损坏！", MB_ICONSTOP);
        return false;
    }
    return true;
}

namespace {

// The inflated picture blob, checked against the header; false after its message.
bool ReadBookImages(const KBuffer& header, KBuffer& images) {
    // A failed load and a failed inflation share one message. The soundness check needs the
    // inflated bytes and runs before PictureOf follows any of the header's offsets into them.
    BookResource blob;
    if (!blob.Load(kBookImages) || !DecodeSizedZlib(blob.Data(), blob.Size(), images)) {
        AppMessageBox(L"读取电子谱数据失败！", MB_ICONWARNING);
        return false;
    }
    if (!IsImageBlobSound(images, HeaderOf(header))) {
        AppMessageBox(L"电子谱数据不合法或已经损坏！", MB_ICONWARNING);
        return false;
    }
    return true;
}

}  // namespace

bool CheckBookImages(const KBuffer& header) {
    KBuffer images;
    return ReadBookImages(header, images);
}

bool LoadCoverImages(const KBuffer& header, BookWindow& book) {
    KBuffer images;
    if (!ReadBookImages(header, images)) return false;
    const EBookHeader& h = HeaderOf(header);
    HBITMAP pictures[5] = {PictureOf(images, h.backgroundOffset), PictureOf(images, h.frontCoverOffset),
                           PictureOf(images, h.insideFrontOffset), PictureOf(images, h.insideBackOffset),
                           PictureOf(images, h.backCoverOffset)};
    // The bitmaps are deleted here when SetImages refuses them; after a success this function
    // leaves them alone. Entries may be null where a picture could not be made, hence the test
    // before DeleteObject.
    if (!book.SetImages(pictures[0], pictures[1], pictures[2], pictures[3], pictures[4], 0, h.pageWidth,
                        h.pageHeight)) {
        for (HBITMAP p : pictures) {
            if (p) ::DeleteObject(p);
        }
        AppMessageBox(L"加载电子谱封面图片失败！", MB_ICONWARNING);
        return false;
    }
    return true;
}

bool OpenStartVolume(const KBuffer& header) {
    if (!LocateBookData()) {
        AppMessageBox(L"初始化电子谱程序失败：无法获取电子谱数据的大小！", MB_ICONWARNING);
        return false;
    }
    // A count of exactly 1 opens record 0 without asking; any other count, 0 included, goes to the
    // dialog.
    if (HeaderOf(header).volumeCount == 1) {
        const EBookVolume* volume = VolumeRecord(header, 0);
        // A volume whose data cannot be read is refused with the same message
        // as a record that is not a volume, not silently.
        if (volume == nullptr || !IsListedVolume(*volume) || volume->pageCount < 1 || !OpenVolume(volume)) {
            AppMessageBox(L"打开默认分卷失败！", MB_ICONWARNING);
            return false;
        }
        return true;
    }
    BookVolumeDialog dialog(header);
    return dialog.DoModal(IDD_BOOK_VOLUME) == IDOK;
}

HBITMAP RenderPageBitmap(int index, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    BITMAPINFO bi{};
    // A positive height makes the bitmap bottom-up, and BI_RGB allows an image size of 0.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    const HBITMAP bitmap = dc ? ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap) {
        // White is painted before the page is looked up, so a bad index, a missing volume or an
        // unreadable metafile still yields a white page instead of the black of fresh bitmap
        // memory.
        const HGDIOBJ old = ::SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        const EBookVolume* volume = CurrentVolume();
        const std::uint8_t* page = nullptr;
        std::uint32_t size = 0;
        if (index >= 0 && volume && index < volume->pageCount && GetPageMetafile(index, &page, &size)) {
            const HENHMETAFILE metafile = MakeEmfPage(page, size);
            if (metafile) {
                EmfPagePlayer player;
                player.RenderEmfPage(dc, metafile, &all);
                ::DeleteEnhMetaFile(metafile);
            }
        }
        ::SelectObject(dc, old);
    }
    // The bitmap was selected out just before, so it is returned free of any DC and the caller
    // must delete it. This cleanup also runs when no bitmap was made.
    if (dc) ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}

bool InitBook(const KBuffer& header, BookRun& run) {
    const EBookHeader& h = HeaderOf(header);
    LoadingNotice notice;
    notice.Show(L"正在加载电子谱，请稍候...");
    if (!run.book.Create(BookTitle(header).c_str(), IDI_BOOK, IDI_BOOK, h.rightToLeft != 0)) {
        notice.Close();
        AppMessageBox(L"初始化电子谱程序失败！", MB_ICONWARNING);
        return false;
    }
    bookgeometry::LayoutInput values;
    values.mode = h.keepNaturalSize;
    values.designWidth = h.designWidth, values.designHeight = h.designHeight;
    values.left = h.leftMargin, values.top = h.topMargin, values.right = h.rightMargin, values.bottom = h.bottomMargin;
    values.insetX = h.insetX, values.insetY = h.insetY;
    run.book.SetLayoutValues(values);
    // The notice goes before any message, so that the message is not hidden
    // behind it.
    auto fail = [&notice] {
        notice.Close();
        return false;
    };
    if (!LoadCoverImages(header, run.book)) return fail();
    // Music is optional: a blob that cannot be loaded or inflated is passed over without a message
    // and the book opens silent.
    if (h.musicCount > 0) {
        BookResource blob;
        KBuffer music;
        if (blob.Load(kBookMusic) && DecodeSizedZlib(blob.Data(), blob.Size(), music))
            run.music.AddBookMusic(header, music);
    }
    // Closed before the volume step, which may show a dialog or message of its own; later failures
    // therefore return directly and not through fail.
    notice.Close();
    if (!OpenStartVolume(header)) return false;
    const EBookVolume* volume = CurrentVolume();
    if (!volume) return false;
    // These values can be set only once a volume is open. The offset is kept in run because the
    // panel that needs it is created later.
    run.pageOffset = volume->pageNumberOffset;
    run.book.SetPageCount(volume->pageCount);
    run.book.SetSpeed(h.turnPeriod);
    run.book.SetDelay(h.autoTurnDelay);
    ::SetWindowPos(run.book.Window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

int RunBookViewer(HINSTANCE instance) {
    SetBookSource(instance, nullptr);
    KBuffer header;
    if (!LoadBookHeader(header)) return 0;
    StartEmfRendering();
    {
        BookPlayList music;
        ViewerBookWindow book;
        BookRun run{book, music};
        // Set before the callback is registered and before the first track starts, so a
        // track-ended message finds the list.
        g_playList = &music;
        book.SetTrackEnded(PlayNextTrack);
        if (InitBook(header, run)) {
            music.PlayNext(book.Window());
            if (HeaderOf(header).autoTurnAtStart != 0) book.SetAutoTurn(true);
            ControlPanelDialog panel(book, music, header);
            panel.SetPageOffset(run.pageOffset);
            if (panel.Open()) book.SetPanel(panel.Hwnd());
            ::SetActiveWindow(book.Window());
            MSG msg;
            // Ends on WM_QUIT, which returns 0, and on an error, which returns -1.
            while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
                // Keyboard messages the panel uses for its own navigation are consumed here and
                // must not be dispatched a second time.
                if (panel.Hwnd() && ::IsDialogMessageA(panel.Hwnd(), &msg)) continue;
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            // The window drops its panel handle before the panel is destroyed.
            book.SetPanel(nullptr);
            panel.DestroyWindow();
            music.StopMusic();
        }
        // Cleared on both outcomes of InitBook while the list still exists. The locals then die in
        // reverse order, the window before the list, so a callback from the closing window meets a
        // null pointer.
        g_playList = nullptr;
        // The book window goes before the page data it renders from.
    }
    ReleaseBookData();
    EndEmfRendering();
    return 0;
}
