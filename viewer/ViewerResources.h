#pragma once
// Ids of Folivue's resources (the viewer library's own range; Folivue links no
// other library's resources but the framework's).
#define IDI_BOOK          101
#define IDD_BOOK_PASSWORD 102
#define IDD_BOOK_VOLUME   103
// The book window's cursors: the right and left page corners (LoadCursorA),
// the zoom window's and the magnifier over the printed pages (LoadImageA).
#define IDC_BOOK_CORNER_RIGHT 105
#define IDC_BOOK_CORNER_LEFT  106
#define IDC_BOOK_ZOOM         107
#define IDC_BOOK_MAGNIFIER    108

#define IDC_BOOK_VOLUME_LIST 1001
#define IDC_BOOK_PASSWORD    1002
