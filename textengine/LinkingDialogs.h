#pragma once
// The seam through which linking a person to the father asks the user. The
// text engine builds no window: the data-entry subsystem plugs its dialogs in
// (choosing the father 123, renaming the child 124, binding a namesake 132,
// the father's old lineage 255, the sibling-rank question), and tests answer
// them. A null seam in the LinkingContext answers every question as
// cancelled (the rank question as Cancel) and shows nothing.
//
// Contract for every implementation:
//  1. Each call is made inside the insertion's unit of work (a transaction, or
//     a savepoint when the caller holds one): whatever an answer writes into
//     the database through context.db (a renamed child entry, a rewritten
//     list of the father) is kept only when the whole insertion succeeds and
//     is rolled back with it otherwise. An implementation never begins,
//     commits or rolls back itself.
//  2. A cancel is a result (0, false, kCancel), never an exception.
//  3. Person texts handed in are the record as the search has it so far;
//     an implementation may change only what its method says.
#include "textengine/PersonRecord.h"

#include <string>
#include <vector>

struct LinkingContext;

// One row of a candidate list: a possible father.
struct FatherCandidate {
    int id = 0;
    std::wstring name;    // sb_min as stored
    int fatherId = -1;    // sb_fuid
    int oldLineage = -1;  // sb_yxid
    int lineage = 0;      // sb_sxid
};

enum class SiblingRankAnswer { kYes, kNo, kCancel };

class LinkingDialogs {
public:
    virtual ~LinkingDialogs() = default;

    // No stored record fits the father's name (dialog 123): the user picks the
    // father among the records of the father's generation (fatherGeneration,
    // a stored sb_shi, -1 unknown) in the two volumes (0 and 0: all). The
    // chosen sb_id, or 0 on Cancel.
    virtual int ChooseFather(const LinkingContext& context, const PersonRecord& person, int volumeA, int volumeB,
                             int fatherGeneration) = 0;
    // The father's lists do not name the child (dialog 124): the user renames
    // the child (person->sb_min) or rewrites the father's list (in the database).
    // True on OK.
    virtual bool RenameChild(const LinkingContext& context, int fatherId, PersonRecord* person) = 0;
    // Several records fit (dialog 132): the chosen candidate's id, or 0.
    virtual int BindSameName(const LinkingContext& context, const std::vector<FatherCandidate>& candidates,
                             const PersonRecord& person) = 0;
    // The only fitting records stand in other old lineages (dialog 255): the
    // chosen candidate's id with *oldLineage set to the lineage the user chose
    // for the person, or 0.
    virtual int ChooseFatherLineage(const LinkingContext& context, const std::vector<FatherCandidate>& candidates,
                                    const PersonRecord& person, int* oldLineage) = 0;
    // The entered rank differs from the father's list: the message is the
    // whole question (Yes, No, Cancel, exclamation icon). *remember reports the
    // state of the box "do not ask again" (held for the rest of the run).
    virtual SiblingRankAnswer AskSiblingRank(const wchar_t* message, bool* remember) = 0;
    // A refusal shown with the warning icon and OK.
    virtual void Warn(const wchar_t* message) = 0;
    // The honorific question of a short name ending in 公 or 祖 (Yes/No).
    virtual bool AskHonorific(const wchar_t* question) = 0;
    // 修正世系 (dialog 146): the candidates (never the person's own
    // descendants) other than the current father; the dialog rebinds the
    // record and returns the new father's id, or 0 on Cancel.
    virtual int CorrectLineage(const LinkingContext& context, const std::vector<FatherCandidate>& candidates,
                               const PersonRecord& person) = 0;
};

// The seam the insertion hands the new person's lineage to: the lineage
// subsystem implements it (it lives above the text engine). Called inside the
// insertion's unit of work, after the row is written.
class PersonLineageAssigner {
public:
    virtual ~PersonLineageAssigner() = default;
    // The tblShiXi lineage of the person (FindOrCreatePersonLineage) and,
    // through shizu, its base lineage; -1 when none can be found or made, and
    // the insertion is then undone.
    virtual int AssignLineage(const LinkingContext& context, int generation, int personId, int& shizu,
                              int volumeId) = 0;
};
