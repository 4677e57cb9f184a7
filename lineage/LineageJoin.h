#pragma once
// Joining a detached lineage (a branch inserted with its fathers only
// described) to the fathers its root records name: the candidate groups with
// their match rate, the join of all roots to a fully matching group and the
// bind of one root to a father the user chose.
//
// Invariants:
//  1. A join and a bind are each one unit (a savepoint inside the caller's
//     transaction, so also inside the lineage manager's pending edit): a stop
//     undoes every root bound before it, with the father lists rewritten
//     for them.
//  2. A root is never bound under one of its own descendants; every walk up
//     the fathers ends on a repeated id.
//  3. Names reach SQL only bound; the check for an existing child of the
//     name compares texts, it builds no pattern.
#include "framework/KString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct LinkingContext;

// The candidates of one lineage for the roots of a detached lineage.
struct JoinCandidateGroup {
    bool fullMatch = false;
    int lineageId = 0;
    int lastPrintOrder = 0;
    std::wstring label;
    std::vector<std::wstring> names;  // the roots last matched (without markers)
    std::map<int, int> matches;       // root id -> candidate father id
};

// The detached lineages of the open genealogy: lineage id and label.
std::vector<std::pair<int, std::wstring>> DetachedLineages(const LinkingContext& context);

// The groups for the roots of lineage D (in the order of their lineages);
// *roots: how many roots D has.
std::vector<std::unique_ptr<JoinCandidateGroup>> ComputeJoinCandidates(const LinkingContext& context, int lineage,
                                                                       int* roots);
// "【匹配率: 66%】<1条记录未匹配>" of a group.
std::wstring MatchRateText(const JoinCandidateGroup& group, int roots);

// Binds every root of D to its match in the group; false (with *warning set
// when the user is to be told) after a stop, with nothing kept.
bool JoinDetachedLineage(const LinkingContext& context, int lineage, const JoinCandidateGroup& group,
                         std::wstring* warning);
// Binds one root to the father. False with *warning empty when the sibling
// check refused, or set (the existing child, no relation word, a cycle).
bool BindRootToFather(const LinkingContext& context, int rootId, int fatherId, std::wstring* warning);
