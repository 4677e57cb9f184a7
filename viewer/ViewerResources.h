#pragma once
// Ids of Folivue's resources (the viewer library's own range; Folivue links no
// other library's resources but the framework's).
#define IDI_BOOK          101
#define IDD_BOOK_PASSWORD 102
#define IDD_BOOK_VOLUME   103

#define IDC_BOOK_VOLUME_LIST 1001
#define IDC_BOOK_PASSWORD    1002
