#pragma once
// Finding and linking the father of a parsed person: the candidate search,
// the honorific markers of both names, the relation code of heirs, the
// sibling rank and 修正世系. The engine's own steps (FindFather,
// PickFatherCandidate, CheckFatherLineage, CheckOldLineageRange) are members
// of GenealogyTextEngine; these are the helpers dialogs of other subsystems
// call on a father they chose.
//
// Every name goes into a query as a bound parameter and into a pattern only
// escaped (NamePatterns.h): "王(德" finds only 王(德. Every ancestor walk is
// bounded (kMaxAncestorWalk). Writes (completed child entries of the father's
// lists) run in the caller's unit of work: inside InsertPerson they are undone
// with it.
#include "framework/KString.h"
#include "textengine/LinkingDialogs.h"

#include <string>
#include <vector>

struct LinkingContext;

// The father's column(s) that name a child of the relation code, as an SQL
// expression of concatenated columns (the sons' lists for codes outside the
// known ranges).
std::wstring FatherListColumns(int relationCode);

// The candidate fathers of the person into rows (in print order). Returns the
// id of the single candidate, 0 when several remain (rows holds them), -1
// when none (also for sb_bei -1), -2 when the user cancelled the choice of
// the father's old lineage (person->sb_yxid is set when the user chose one).
int FindPersonCandidates(const LinkingContext& context, PersonRecord* person, std::vector<FatherCandidate>& rows,
                         int oldLineage, int excludeId, bool firstCharOptional, int volumeA, int volumeB);

// Marks the honorific endings of the two names after the stored father.
void SyncHonorificSuffixes(const LinkingContext& context, int fatherId, KString& fatherName, KString& childName);
// Heirs: the code from the column that lists the child; others: the father's
// entry of the child completed (/乙/ becomes /甲乙/). 0, or kErrSaveFailed
// when the completed entry could not be written.
int ResolveRelationFromFather(const LinkingContext& context, int fatherId, const wchar_t* childName,
                              short* relationCode);
// Whether the father's column lists the name (its first character optional),
// completing the entry when it lacks it; *writeFailed (when given) is set
// when that completion could not be written.
bool FindNameInFatherColumn(const LinkingContext& context, int fatherId, const wchar_t* name, const wchar_t* column,
                            bool* writeFailed = nullptr);
// True when the code may stand (possibly corrected by the user's answer),
// false when the entry is refused.
bool CheckSiblingRank(const LinkingContext& context, int fatherId, const KString& name, short* relationCode);
// The answer of the rank question's "do not ask again" box, forgotten (it is
// otherwise held for the rest of the run).
void ForgetSiblingRankAnswer();

// 修正世系 of a stored person: the new father's id chosen through the seam, or
// 0. The person's own descendants are never offered.
int CorrectPersonLineage(const LinkingContext& context, int personId);

// Reads the stored person (all columns) into out; false without the row.
bool ReadStoredPerson(const LinkingContext& context, int personId, PersonRecord* out);
// The ids of the person and every descendant, the person first; a cycle in
// sb_fuid is visited once.
std::vector<int> SubtreeIds(const LinkingContext& context, int personId);
