#pragma once
// Splitting off a lineage (另立世系): selected persons become the first column
// of a lineage of their own, with all their descendants. With 原世表仍保留 a
// person also stays in his former place: his row is duplicated, which frees
// his record number by moving every later record up by one; the moves are
// reported so that every open list can follow them.
#include "lineage/LineageInfoDialog.h"
#include "shell/ResultWindow.h"

#include <functional>
#include <string>
#include <vector>

struct LinkingContext;

// One selected person: the generation he is split at, his record number and
// his current lineage.
struct SplitMember {
    int generation;
    int id;
    int lineage;
};

// The persons of the record numbers in record-number order, checked to stand
// in one generation (a one-below relation code allows one generation more,
// 5000 two) and under one founder; false with the message of the first fault.
bool CollectSplitMembers(const LinkingContext& context, const std::vector<int>& ids, std::vector<SplitMember>* members,
                         int* startGeneration, std::wstring* failure);

// How the split asks for the new lineage's name, note and 原世表仍保留: dialog
// 178 unless a test sets another answer.
using LineageInfoQuestion = std::function<bool(LineageInfo& info)>;
LineageInfoQuestion& SplitLineageQuestion();

// Splits the members off into a new lineage in one transaction; the
// record-number moves in order in *shifts. False when the list is empty, the
// user cancelled, or a statement failed (nothing is then changed). Among the
// old book's lineages (tblYuanXi) dialog 1018 may send a person at the start
// generation into another lineage, and dialog 295 puts one below it in the
// first column of the new lineage under placeholder ancestors.
bool SplitLineage(const LinkingContext& context, std::vector<SplitMember> members, int startGeneration,
                  std::vector<PersonIdShift>* shifts);
