#pragma once
// What the preview command of a volume (40003) does before the book is made:
// every person without a lineage gets one, and the number of persons whose
// cross-volume page references are still open, which the print-volume dialog
// offers to analyse.
#include <memory>
#include <string>

class BookDocument;
class KDatabase;
class LayoutSettings;
struct BookSource;
struct LinkingContext;

struct LineageAssignment {
    bool committed = false;  // the unit was kept (also when nobody lacked a lineage)
    int assigned = 0;        // persons updated (the lineage counters raised for exactly these)
    int withoutLineage = 0;  // persons for whom no lineage could be found or made (left at 0)
};

// Gives every person of the context's person table whose lineage column is 0
// the lineage FindOrCreatePersonLineage finds or makes for him, and raises
// that lineage's person count. One unit: when any statement fails nothing of
// it is kept, the new lineage rows included. A person whose row the UPDATE
// did not change raises no counter.
LineageAssignment AssignMissingLineages(const LinkingContext& context);

// The open-references count handed to the print-volume dialog: the persons
// without a forward page-turn link when the layout prints such links (a
// turn-back style with continuation page numbers, or the hanging-line chart
// with page references of its entries), else 0.
int OpenPageReferences(KDatabase& db, const std::wstring& quotedPersonTable, const LayoutSettings& layout);

// The book document of the program for a volume: the book with the page
// layouts of the styles.
std::unique_ptr<BookDocument> MakeBookDocument(const BookSource& source, int volumeId, bool redNames,
                                               bool pageLinksValid);
