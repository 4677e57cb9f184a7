#pragma once
// Folivue's run: the book header read and deciphered (asking the access
// password where the book has one), the loading notice, the book window with
// its covers, the music files, a volume opened, the control panel, the message
// loop, and at the end the music stopped and its files deleted.
#include "framework/KBuffer.h"
#include "framework/KWin32.h"

class BookWindow;
class BookPlayList;
class ControlPanelDialog;

// Reads the header from resource 0 under the built-in key, or from resource 1
// through the password dialog. False (after its message, or silently when the
// reader gave up or a resource-0 header lacks the check value) when there is no
// usable header.
bool LoadBookHeader(KBuffer& header);
// Checks the picture blob (resource 2) against the header; false after its message.
bool CheckBookImages(const KBuffer& header);
// The five pictures given to the book window; false after its message.
bool LoadCoverImages(const KBuffer& header, BookWindow& book);
// Finds the appended data and opens the volume to start with: the only one of
// a one-volume book, else the one chosen in the volume dialog. False after its
// message, or silently on Cancel.
bool OpenStartVolume(const KBuffer& header);

// The page source of the viewer's book window: page index of the current
// volume drawn white-backed at the size; indices past the volume's pages (the
// page that evens an odd count) stay white. Null when no bitmap can be made.
HBITMAP RenderPageBitmap(int index, int width, int height);

// What InitBook builds: the book window, ready and shown, its music files
// written, a volume open, the panel's page-number offset.
struct BookRun {
    BookWindow& book;
    BookPlayList& music;
    int pageOffset = 0;
};
// The loading notice, the book window, its covers, the appended data, the
// music files and the volume; false after its message (or silently on Cancel).
bool InitBook(const KBuffer& header, BookRun& run);

// Folivue's entry: 0 in every case.
int RunBookViewer(HINSTANCE instance);
