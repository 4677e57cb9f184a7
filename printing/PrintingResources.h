// Resource and control ids of the printing library. Plain #define lines so
// that windres can read them too.
#pragma once

// --- the print preview window (controls of its in-memory template) ---
#define IDC_PREVIEW_PAGE_VIEW   65295
#define IDC_PREVIEW_PRINT       65292
#define IDC_PREVIEW_SETUP       65291
#define IDC_PREVIEW_ZOOM        65290
#define IDC_PREVIEW_PREVIOUS    65294
#define IDC_PREVIEW_NEXT        65293
#define IDC_PREVIEW_SIDE_NUMBER 65289
#define IDC_PREVIEW_FIND_TEXT   65287
#define IDC_PREVIEW_FIND        65288
#define IDC_PREVIEW_IMPOSITION  65286

// --- messages of the preview and the print job (string table, ids of the
// printing library's range, README) ---
#define IDS_PRINT_NO_PRINTER         23000
#define IDS_PRINT_NO_DEFAULT_PRINTER 23001
#define IDS_PRINT_SETUP_FAILED       23002
#define IDS_PRINT_TURN_THE_STACK     23003
#define IDS_PRINT_PAGINATION_FAILED  23004
#define IDS_PRINT_EMF_FOLDER_FAILED  23005
#define IDS_PRINT_EMF_WRITE_FAILED   23006
#define IDS_FIND_ENTER_TEXT          23010
#define IDS_FIND_ONLY_CURRENT_SIDE   23011
#define IDS_FIND_NOT_FOUND           23012
#define IDS_FIND_FROM_THE_START      23013
