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

#define IDD_BOOK_PANEL 104

#define IDC_BOOK_VOLUME_LIST 1001
#define IDC_BOOK_PASSWORD    1002

// The control panel's controls.
#define IDC_PANEL_AUTO_TURN    1000
#define IDC_PANEL_PAGE         1002
#define IDC_PANEL_SPEED        1003
#define IDC_PANEL_DELAY        1004
#define IDC_PANEL_MUSIC        1007
#define IDC_PANEL_JUMP         1010
#define IDC_PANEL_TO_FRONT     1011
#define IDC_PANEL_TO_BACK      1012
#define IDC_PANEL_TO_PAGE      1013
#define IDC_PANEL_NAME         1014
#define IDC_PANEL_FIND_FIRST   1015
#define IDC_PANEL_FIND_NEXT    1016
#define IDC_PANEL_VOLUME       1017
#define IDC_PANEL_EXIT         1018
#define IDC_PANEL_FIND_GROUP   1020
#define IDC_PANEL_NAME_LABEL   1021
#define IDC_PANEL_LOCATE_GROUP 1022
#define IDC_PANEL_PAGE_LABEL   1023
#define IDC_PANEL_STATUS_LABEL 1024
#define IDC_PANEL_STATUS       1025
#define IDC_PANEL_MINIMISE     1026
