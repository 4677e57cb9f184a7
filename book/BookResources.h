#pragma once
// Resource ids of the book (book/Book.rc). The ids are the system's own.

// ---- Strings ------------------------------------------------------------------
#define IDS_BOOK_WRONG_VOLUME      57413
#define IDS_BOOK_PAGE_SIZE_CHANGED 57485
