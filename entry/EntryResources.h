#pragma once
// Resource ids of the data-entry library (Entry.rc holds the texts).

// Sibling orders: the generation has persons with neither a birth date nor a 行.
#define IDS_SIBLING_ORDER_ASK_PRINT_ORDER 57591
#define IDS_SIBLING_ORDER_UNAVAILABLE     57592
