#pragma once
// Resource ids of the entry program (Scrivlet.rc holds the dialogs and texts).

// The project settings, string-table entries 1 to 5.
#define IDS_PROJECT_TITLE       1
#define IDS_PROJECT_KEY         2
#define IDS_PROJECT_LAOPU_MODE  3
#define IDS_PROJECT_SUSHI_MODE  4
#define IDS_PROJECT_GENERATIONS 5

// Start dialog.
#define IDD_SCRIVLET_START      1000
#define IDB_SCRIVLET_BANNER     212
#define IDC_START_BANNER        10001
#define IDC_START_DATA_FILE     2038
#define IDC_START_NEW_DATA_FILE 2010
#define IDC_START_VOLUME        2237
#define IDC_START_NEW_VOLUME    2011
#define IDC_START_RENAME_VOLUME 2012

// One-line input dialog (data file, volume, generation).
#define IDD_SCRIVLET_INPUT 1003
#define IDC_INPUT_PROMPT   10000
#define IDC_INPUT_TEXT     20

// Text-list entry dialogs (1001 with the lineage choice, 111 without). The
// system numbers the data-entry library's form 111 too (entry/EntryResources.h):
// each keeps the system's number, and this program takes the data-entry
// library's resources without its forms (KINLOOM_ENTRY_WITHOUT_FORMS).
#define IDD_TEXT_ENTRY_LINEAGES 1001
#define IDD_TEXT_ENTRY          111
// Family-tree entry dialogs.
#define IDD_TREE_ENTRY_GROUPS   1004
#define IDD_TREE_ENTRY          1005
#define IDD_TREE_ENTRY_LINEAGES 1006
// The record edit dialogs 213, 1002 and 1007 to 1010 are the data-entry library's.
// Find and lineage dialogs (the join point is the data-entry library's 179).
#define IDD_LIST_FIND   131
#define IDD_ADD_LINEAGE 239

// Controls of the entry dialogs.
#define IDC_ENTRY_TEXT            1000
#define IDC_ENTRY_NOTE            20
#define IDC_ENTRY_PREVIEW         21
#define IDC_ENTRY_BRANCH          22
#define IDC_ENTRY_SIDE_TITLE      23
#define IDC_ENTRY_HOUSE           24
#define IDC_ENTRY_FATHER_RELATION 25
#define IDC_ENTRY_NAME            26
#define IDC_ENTRY_QUICK_NAME      27
#define IDC_ENTRY_LINEAGE         2038
#define IDC_ENTRY_ADD_LINEAGE     2085
#define IDC_ENTRY_PHOTOS          2010
#define IDC_ENTRY_NUMERALS        2158
#define IDC_ENTRY_NO_BLANKS       2159
#define IDC_ENTRY_RECENT          2051
#define IDC_ENTRY_EDIT            2011
#define IDC_ENTRY_SHOW_ALL        2012
#define IDC_ENTRY_FIND            2013
#define IDC_ENTRY_ADD_BROKEN      2194
#define IDC_ENTRY_TEXT_GROUP      2150
#define IDC_ENTRY_OTHER_GROUP     2151

// Controls of the family-tree entry dialogs.
#define IDC_TREE             2143
#define IDC_TREE_ADD_ROOT    2011
#define IDC_TREE_ADD_SIBLING 4
#define IDC_TREE_EXPAND      2199
#define IDC_TREE_FIND        2196
#define IDC_TREE_EDIT        2083
#define IDC_TREE_DELETE      3
#define IDC_TREE_TO_TOP      2197
#define IDC_TREE_UP          2110
#define IDC_TREE_DOWN        2111
#define IDC_TREE_LEVEL_UP    2200
#define IDC_TREE_LEVEL_DOWN  2201
#define IDC_TREE_SAVE_MOVES  2243
// Labels of the tree dialog's right-hand column (they follow a change of size).
#define IDC_TREE_LABEL_BRANCH      2160
#define IDC_TREE_LABEL_HOUSE       2161
#define IDC_TREE_LABEL_SIDE_TITLE  2162
#define IDC_TREE_LABEL_NOTE        2163
#define IDC_TREE_LABEL_LINEAGE     2164
#define IDC_TREE_LABEL_NAME        2165
#define IDC_TREE_LABEL_REQUIRED    2166
#define IDC_TREE_LABEL_QUICK_NAME  2167
#define IDC_TREE_LABEL_QUICK_NOTE  2168
#define IDC_TREE_LABEL_FATHER      2169
#define IDC_TREE_LABEL_FATHER_NOTE 2170
#define IDC_TREE_GENERATION        2198

// Find dialog.
#define IDC_FIND_TEXT 20
#define IDC_FIND_NEXT 2196

// Add-lineage dialog: its controls are entry's IDC_ZP_LINEAGE_*.

// The find request a find dialog sends its owner.
#define WM_SCRIVLET_FIND_NEXT 0x8001
