#include "viewer/ViewerRun.h"

#include "framework/KSystem.h"
#include "viewer/BookDialogs.h"
#include "viewer/EBookData.h"
#include "viewer/ViewerResources.h"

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
    if (!HasBookCheckValue(header)) return false;
    // Deciphered and checked, yet its records reach outside it: damaged.
    if (!IsBookHeaderSound(header)) {
        AppMessageBox(L"文件已损坏！", MB_ICONSTOP);
        return false;
    }
    return true;
}

bool CheckBookImages(const KBuffer& header) {
    BookResource blob;
    KBuffer images;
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

bool OpenStartVolume(const KBuffer& header) {
    if (!LocateBookData()) {
        AppMessageBox(L"初始化电子谱程序失败：无法获取电子谱数据的大小！", MB_ICONWARNING);
        return false;
    }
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

int RunBookViewer(HINSTANCE instance) {
    SetBookSource(instance, nullptr);
    KBuffer header;
    if (!LoadBookHeader(header)) return 0;
    if (CheckBookImages(header) && OpenStartVolume(header)) {
        // The book window, its page turning, the control panel and the music
        // come in a later stage of Folivue; the start ends here with the book
        // read and the volume open.
    }
    ReleaseBookData();
    return 0;
}
