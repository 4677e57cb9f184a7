#pragma once
// Resource ids of the data-entry library (Entry.rc holds the texts).

// Sibling orders: the generation has persons with neither a birth date nor a 行.
#define IDS_SIBLING_ORDER_ASK_PRINT_ORDER 57591
#define IDS_SIBLING_ORDER_UNAVAILABLE     57592

// Dialog 226 "行几信息管理": the sibling orders generation by generation.
#define IDD_SIBLING_ORDER 226
#define IDC_SIBLING_PREVIEW 20
#define IDC_SIBLING_GENERATION 2038
#define IDC_SIBLING_LIST 2051
#define IDC_SIBLING_TYPE 2058

// ---- Photos of an entry (dialog 195 and the record editor's photo slots) ----
#define IDD_ENTRY_PHOTOS         195
#define IDC_PHOTO1_PICTURE       2035
#define IDC_PHOTO2_PICTURE       2036
#define IDC_ENTRY_PHOTO1_SET     2015
#define IDC_ENTRY_PHOTO1_DELETE  2016
#define IDC_ENTRY_PHOTO2_SET     2017
#define IDC_ENTRY_PHOTO2_DELETE  2018
#define IDC_PHOTO1_KEEP_PLACE    2037
#define IDC_PHOTO2_KEEP_PLACE    2068
#define IDR_PHOTO_EMPTY_FRAME    208
#define IDR_PHOTO_KEEP_PLACE     212
#define IDR_PHOTO_TWO_INCH       268
