#pragma once
// The invariants every change of persons keeps, checked by code: a test (or a
// repair tool) calls CheckVolumeInvariants after each step and expects an
// empty list.
//  1. The print orders of the person table are 1..n, each once.
//  2. They are depth-first: each person follows his father, and a person's
//     descendants stand together right after him.
//  3. Every sb_fuid names a person of the table or is -1 (the root value).
//  4. No person is his own ancestor.
//  5. sb_children is the number of persons whose sb_fuid names the person.
//  6. Every lineage a person names exists, and sx_peoples of every lineage
//     with members (or whose head is a person of the table, or that is
//     automatic, sx_yi >= 0, even with no members left) is the number of
//     persons naming it (tblShiXi by sb_sxid outside the old-lineage
//     arrangement, tblYuanXi by sb_yxid when it exists).
//  7. The numbered print orders of each lineage table (sx_prnord ≥ 1) are
//     1..k, each once.
//  8. A child's generation (sb_shi) is his father's plus the step of his
//     relation (RelationGenerationStep: 2 for 91, 92 and grandson heirs, 3
//     for great-grandson heirs, else 1), except in the first generation of a
//     founded lineage (sx_yi -1), whose start the lineage manager sets.
//  9. Every person names a lineage of the open genealogy's set (its lineage
//     column is above 0).
#include <string>
#include <vector>

struct LinkingContext;

// What is wrong, one text a fault (at most a few per kind, then a count);
// empty when the volume is sound.
std::vector<std::wstring> CheckVolumeInvariants(const LinkingContext& context);
// The faults joined by line feeds, for a test's failure message.
std::wstring JoinInvariantFaults(const std::vector<std::wstring>& faults);
