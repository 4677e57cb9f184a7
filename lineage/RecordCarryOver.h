#pragma once
// Carrying a change of a person's name, or of the children named in his text,
// over to every place that repeats it: the father's children list, the
// children's sb_fu, the children's own names and relation codes, their print
// order, and the names of the lineages founded at them (tblShiXi.sx_name).
//
// Invariants:
//  1. Every operation runs inside the caller's unit of work (the record
//     editor's transaction); each reports a failed statement, so the caller
//     rolls the whole save back instead of keeping half of it.
//  2. Names reach SQL only as bound parameters; table names come from the
//     context and numbers are formatted in.
//  3. A reordering of the children moves whole subtrees, so the print order
//     stays depth-first (VolumeInvariants.h).
#include "framework/KString.h"
#include "textengine/PersonRecord.h"

struct LinkingContext;

// The four texts of a record's 32 children lists.
struct ChildLists {
    KString names;      // the lists joined, "//" made "/", notes （…） removed
    KString signature;  // one letter a list, lower case when it holds names
    KString sons;       // sb_zi1..sb_zi6 as one list
    KString daughters;  // sb_nv1..sb_nv6 as one list
};

void CollectChildLists(const PersonRecord& record, ChildLists& out);

// The person's new name carried over to the father's list, the person's own
// row, the children's sb_fu and the lineage names. newName comes back with
// its G/Z mark where it gets one. False (after the message 谱名修改失败 or a
// failed statement) when the carry-over could not be completed.
bool PropagateRename(const LinkingContext& context, PersonRecord& person, const KString& oldStoredName,
                     KString& newName);

// Whether the children-names text may change from oldNames to newNames
// without orphaning a record; shows its own refusal (57440, 57441, 57442).
bool CheckChildListChange(const LinkingContext& context, int personId, const KString& oldNames,
                          const KString& newNames);

// The refusals of CheckChildListChange.
extern const wchar_t kOneChildAtATimeMessage[];
extern const wchar_t kAddRemoveOrRenameMessage[];
extern const wchar_t kChildBoundToRecordMessage[];

// Renames child records after the list texts, re-derives the children's
// relation codes and sorts their print order after the codes. False when a
// statement failed.
bool UpdateChildrenFromLists(const LinkingContext& context, int personId, const ChildLists& before,
                             const ChildLists& after, const PersonRecord& record);

// 0 when the texts are identical; 1 otherwise. With the same number of names
// a mere reordering renames nothing; each name changed in place renames the
// first child record that bears the old name. ok is cleared by a failed
// statement.
int RenameChildrenFromLists(const LinkingContext& context, int personId, const KString& oldNames,
                            const KString& newNames, bool* ok);

// sb_bei of the children named in list: baseCode when single or the list
// holds one name, else baseCode + place. noteMode 1 cuts a name at "（",
// 2 at the first of "（适盟嫁许".
bool RenumberChildRelations(const LinkingContext& context, int personId, const KString& list, int baseCode, bool single,
                            bool keepTiaoVariants, int noteMode);
