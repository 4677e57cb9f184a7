#pragma once
// The stored page links of a person table (上接/后转 pages, the chart's
// forward and backward pages) are marked stale by clearing the four link
// columns of one row: the print commands ask "is any row's sb_turnnextbkpg
// 0?" to decide whether the whole book must be analysed again.
//
// The row is the one with the smallest sb_id, so the mark holds whatever
// persons exist (person 1 may have been deleted); an empty table has no
// links to mark and succeeds.
class KDatabase;
struct GenealogySession;

// Marks the links of personTable stale; false when the statement failed.
[[nodiscard]] bool MarkPageLinksStale(KDatabase& db, const wchar_t* personTable);
// The same for the session's current person table (the main one when none is set).
[[nodiscard]] bool MarkPageLinksStale(GenealogySession& session);
