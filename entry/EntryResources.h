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
