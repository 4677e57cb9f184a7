#pragma once
// Resource ids of the updater (its dialogs, picture and icon). Read by windres too.

// Wizard pages, by page index 0 to 7.
#define IDD_UPDATE_WELCOME    101
#define IDD_UPDATE_CHECKING   102
#define IDD_UPDATE_NEWVERSION 103
#define IDD_UPDATE_DOWNLOAD   104
#define IDD_UPDATE_INSTALLING 105
#define IDD_UPDATE_FINISHED   106
#define IDD_UPDATE_UPTODATE   107
#define IDD_UPDATE_FAILED     108
// The silent check's reminder.
#define IDD_UPDATE_REMINDER 114

#define IDB_UPDATE_WIZARD 102
#define IDI_UPDATER       111

// Controls of the pages and of the reminder.
#define IDC_UPD_PROGRESS      1000
#define IDC_UPD_TITLE         1001
#define IDC_UPD_TEXT          1002
#define IDC_UPD_LINK_LEAD     1004
#define IDC_UPD_LINK          1005
#define IDC_UPD_VERSION       1006
#define IDC_UPD_NOTES         1007
#define IDC_UPD_PROGRESS_TEXT 1008
#define IDC_UPD_PERCENT       1009
#define IDC_UPD_WARNING       1010
#define IDC_UPD_BUSY          1011
#define IDC_UPD_RESTART_NOTE  1012
#define IDC_UPD_SKIP          1015
