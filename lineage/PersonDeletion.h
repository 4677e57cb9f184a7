#pragma once
// Deleting persons and emptied lineages, handing a founded lineage on when its
// head goes, and the print-order tools: moving a subtree, swapping two
// records, making room for a block of person ids. Each operation that writes
// more than one row is one unit of work (a transaction, or a savepoint inside
// the caller's) and keeps the invariants of VolumeInvariants.h.
class KBusyWnd;
struct LinkingContext;

// Asks first (unless quiet) and deletes the person, or the person with every
// descendant; record 1 is refused outside a family-tree volume table. False
// when refused or declined.
bool DeletePerson(const LinkingContext& context, int personId, bool quiet, bool dropEmptyOldLineages);
bool DeletePersonRow(const LinkingContext& context, int personId, bool dropEmptyOldLineages);
bool DeletePersonSubtree(const LinkingContext& context, int personId, bool dropEmptyOldLineages);
// These write inside the caller's unit and return false at the first write
// that failed; the caller then rolls its unit back.
[[nodiscard]] bool LeaveLineage(const LinkingContext& context, bool oldSet, int lineageId, int personId,
                                bool dropEmpty);
[[nodiscard]] bool DeleteEmptyLineages(const LinkingContext& context, int oldLineageId, int lineageId);
// Deletes the lineage row and closes the gap in sx_prnord.
[[nodiscard]] bool DeleteLineageRow(const LinkingContext& context, bool oldSet, int lineageId);

bool SwapPrintOrder(const LinkingContext& context, int personA, int personB);
// Moves the person and his descendants as one block before the record that
// has targetPrintOrder (outside the block's own range).
bool MoveSubtreePrintOrder(const LinkingContext& context, int personId, int targetPrintOrder);
// Frees count person ids starting at atId (every reference follows).
bool MakeRoomForRecords(const LinkingContext& context, int atId, int count);

// Re-derives generation and lineage of the descendants of a record, inside
// the caller's unit. False at the first failed write, and when the busy
// window (when given) reports a cancel: the caller rolls back either way, so
// no descendant is left half moved.
[[nodiscard]] bool PropagateLineage(const LinkingContext& context, int fatherGeneration, int fatherId, KBusyWnd* busy);
[[nodiscard]] bool PropagateOldLineage(const LinkingContext& context, int depth, int fatherId, int fromLineage,
                                       int toLineage);
